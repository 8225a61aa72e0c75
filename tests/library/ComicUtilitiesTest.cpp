/*
 * Pins down the helpers for file extensions, image scaling, comic list export and the tidying of
 * comic names. The export tests write into a temporary folder and compare the file byte for byte,
 * so group order, name order and blank lines are all part of the contract. The name tests are
 * tables of input and exact output, followed by a run from several threads and by names built to
 * strain the regular expression engine.
 */
#include "ComicUtilities.h"
#include "FileException.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <thread>

using namespace Velloran;
using TestSupport::TempDir;

TEST(ComicUtilities, GetFileExtensionTakesTheLoweredTextAfterTheLastDot) {
    // The last dot is looked for in the whole path, not in its final component, so "/a.b/comic"
    // yields "b/comic". Callers that pass a path with dotted folders get a slash in the result.
    const struct {
        const char* path;
        const char* extension;
    } cases[] = {{"Comic.CBZ", "cbz"},   {"comic.", ""},           {"comic", ""},
                 {"/a.b/comic", "b/comic"}, {"a.tar.Rar", "rar"}, {".cbr", "cbr"}};
    for (const auto& c : cases)
        EXPECT_EQ(ComicUtilities::GetFileExtension(c.path), c.extension) << c.path;
    EXPECT_EQ(ComicUtilities::GetFileExtension(nullptr), "");
}

TEST(ComicUtilities, SupportedImageExtensionsInTheirOrder) {
    // The vectors are compared element by element, so reordering the list fails as surely as
    // dropping an entry.
    EXPECT_EQ(ComicUtilities::SupportedImageExtensions(),
              (std::vector<std::string>{"png", "jpg", "jpeg", "bmp", "gif", "tif", "tiff"}));
}

TEST(ComicUtilities, ScaleKeepAspectRatioTakesTheSmallerFactor) {
    // The factors are 80/800 = 0.1 and 80/400 = 0.2, and the smaller one keeps both sides inside
    // the box. The next case has 2 and 3 and gives 2, so small images are enlarged as well.
    EXPECT_DOUBLE_EQ(ComicUtilities::ScaleKeepAspectRatio(800, 400, 80, 80), 0.1);
    EXPECT_DOUBLE_EQ(ComicUtilities::ScaleKeepAspectRatio(100, 100, 200, 300), 2.0);
    EXPECT_DOUBLE_EQ(ComicUtilities::ScaleKeepAspectRatio(3, 7, 1, 1), 1.0 / 7.0);
}

TEST(ComicUtilities, SaveComicListWritesSortedGroups) {
    TempDir dir;
    const std::string path = dir.File("list.txt");
    TestSupport::WriteFileBytes(path, "old content that must disappear\n");
    ComicUtilities::ComicListMap comics;
    // Names inside a group are sorted without regard to case, which puts "Aquaman" before
    // "batman", and the accented name comes after "Zorro". The groups themselves follow byte
    // order, so "Heroes" precedes "alpha". A group without comics still gets its heading, rule and
    // blank line.
    comics["Heroes"] = {"batman", "Aquaman", "\xc3\x89lan", "Zorro"};
    comics["Empty"] = {};
    comics["alpha"] = {"x"};
    ComicUtilities::SaveComicList(comics, path.c_str());
    const std::string line(23, '=');
    EXPECT_EQ(TestSupport::ReadFileBytes(path), "Empty\n" + line + "\n\n" + "Heroes\n" + line +
                                                    "\nAquaman\nbatman\nZorro\n\xc3\x89lan\n\n" + "alpha\n" + line +
                                                    "\nx\n\n");

    // An empty map still opens and truncates the file, so the list saved above disappears.
    ComicUtilities::SaveComicList({}, path.c_str());
    EXPECT_EQ(TestSupport::ReadFileBytes(path), "");
}

TEST(ComicUtilities, SaveComicListReportsUnwritablePaths) {
    TempDir dir;
    // The first path lies in a folder that does not exist, the second is itself a folder; both
    // must fail when the file is opened.
    for (const std::string& path : {dir.File("missing/list.txt"), dir.Path()}) {
        try {
            ComicUtilities::SaveComicList({{"a", {"b"}}}, path.c_str());
            FAIL() << path;
        } catch (const FileException& e) {
            EXPECT_STREQ(e.what(), "The file could not be opened for write.");
        }
    }
}

TEST(ComicUtilities, GetPrettyComicNameCleansNames) {
    // A number at the end becomes "#n" without leading zeros, and a volume is cut out and put back
    // as "Vn" behind the remaining text but before the issue: "Batman Vol 2 Issue 05" gives
    // "Batman Issue V2 #5". The cut joins what stood on either side, hence "Batmana V12". At least
    // two characters must precede the issue number, so "A 7" stays while "12 34" changes. Blanks
    // after the number are kept and end up before the "#". In the saturation rows, 4294967297
    // would wrap to 1 in 32 bits.
    const struct {
        const char* name;
        const char* pretty;
    } cases[] = {
        {"Batman 012", "Batman #12"},
        {"Batman #12", "Batman #12"},
        {"Batman - 005", "Batman #5"},
        {"Batman Issue5", "Batman #5"},
        {"Batman Issue 5", "Batman Issue #5"},
        {"Batman - Issue #012", "Batman - Issue #12"},
        {"Batman V2 012", "Batman V2 #12"},
        {"Batman vol2", "Batman V2"},
        {"Batman Volume 2", "Batman Volume #2"},
        {"Spawn Vol 3 (2010)", "Spawn (2010) V3"},
        {"Title V01 c02", "Title c02 V1"},
        {"Batman Vol 2 Issue 05", "Batman Issue V2 #5"},
        {"X-Men 2010", "X-Men #2010"},
        {"100 Bullets 001", "100 Bullets #1"},
        {"Batman 000", "Batman #0"},
        {"Batman 12 ", "Batman  #12"},
        {"Saga 001 (2012)", "Saga 001 (2012)"},
        {"Batman-012", "Batman-012"},
        {"A 7", "A 7"},
        {"Batman 12a", "Batman 12a"},
        // Numbers beyond the signed 32-bit range saturate instead of wrapping.
        {"Batman 99999999999", "Batman #2147483647"},
        {"Batman vol 4294967297 x", "Batman x V2147483647"},
        // Any blank may lead the volume; a v with no number after it is no volume.
        {"Batman\tVol 2 (2010)", "Batman (2010) V2"},
        {"Batman vs Superman", "Batman vs Superman"},
        {"Batman v Superman 003", "Batman v Superman #3"},
        {"", ""},
        {"\xe3\x83\x86\xe3\x82\xad 07", "\xe3\x83\x86\xe3\x82\xad #7"},
        // Dashes, blanks, marks and issue words around the number, as plain names
        // and with a tab, which are read by different paths.
        {"Batman - - 5", "Batman - - 5"},
        {"Batman -5", "Batman -5"},
        {"Batman - 5 ", "Batman  #5"},
        {"Batman  #  5", "Batman  # #5"},
        {"Batman #5#", "Batman #5#"},
        {"Batman i5", "Batman #5"},
        {"Batman iss5", "Batman #5"},
        {"Batman issue#5", "Batman #5"},
        {"Batman ISSUE # 5", "Batman ISSUE # #5"},
        {"Batman issues 5", "Batman issues #5"},
        {"Batman -  Iss 05", "Batman -  Iss #5"},
        {"Batman 12 34 ", "Batman 12  #34"},
        {"ab-  5", "ab #5"},
        {"a - 5", "a - 5"},
        {"12 34", "12 #34"},
        {"Batman- 5", "Batman #5"},
        {"Batman -# 5", "Batman -# #5"},
        {"Batman \t5", "Batman #5"},
        {"Caf\xc3\xa9 05", "Caf\xc3\xa9 #5"},
        {"Batman 001  ", "Batman   #1"},
        // The same for the volume, which may stand anywhere in the name.
        {"Batman - vol#2 x", "Batman x V2"},
        {"Batman Volume# #3 (2010)", "Batman (2010) V3"},
        {"Batman vo 3", "Batman vo #3"},
        {"Batman VOL 2 Vol 3", "Batman Vol V2 #3"},
        {"Batman -vol 2", "Batman -vol #2"},
        {"Batman v 2 - 05", "Batman V2 #5"},
        {"Batman Vol 12a", "Batmana V12"},
        {"Batman vol", "Batman vol"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComicUtilities::GetPrettyComicName(c.name), c.pretty) << "'" << c.name << "'";
}

TEST(ComicUtilities, GetPrettyComicNameGivesSameAnswersFromManyThreads) {
    std::vector<std::thread> threads;
    // The counters exist before the first thread starts and each thread touches its own element,
    // so no lock is needed. They are read after the joins.
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i)
                if (ComicUtilities::GetPrettyComicName("Spawn Vol 3 (2010)") != "Spawn (2010) V3" ||
                    ComicUtilities::GetPrettyComicName("Batman - 005") != "Batman #5")
                    ++wrong[t];
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

TEST(ComicUtilities, GetPrettyComicNameReturnsNamesTheEngineGivesUpOnUnchanged) {
    // The run of tabs makes the issue pattern backtrack until the engine's
    // complexity limit stops it; shorter runs of the same shape are still cleaned.
    const std::string crafted = "Batman V2" + std::string(3500, '\t') + "x";
    // Giving up returns the name as a whole: even the volume, which the shorter variant below
    // moves to the end, stays where it was.
    EXPECT_EQ(ComicUtilities::GetPrettyComicName(crafted), crafted);
    const std::string shorter = "Batman V2" + std::string(20, '\t') + "x";
    EXPECT_EQ(ComicUtilities::GetPrettyComicName(shorter), "Batman" + std::string(20, '\t') + "x V2");
    // Plain blanks never reach the engine for the issue number (at the longest
    // name a file system allows).
    const std::string spaces = "Batman V2" + std::string(240, ' ') + "x";
    EXPECT_EQ(ComicUtilities::GetPrettyComicName(spaces), "Batman" + std::string(240, ' ') + "x V2");
}
