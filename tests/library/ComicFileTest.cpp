#include "ArgumentException.h"
#include "CbzComicFile.h"
#include "ComicFile.h"
#include "FileFormatMinizipException.h"
#include "TempDir.h"
#include "TestArchive.h"
#include "VZip.h"

#include "ComicTesting.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <thread>

using namespace Velloran;
using TestSupport::Bytes;
using TestSupport::FileFailure;
using TestSupport::Open;
using TestSupport::ArchiveEntry;
using TestSupport::TempDir;

namespace {



// Page bytes with zeros and high bytes in them, different per page.
std::string PageBytes(int page) {
    std::string bytes("\xff\xd8\x00page", 7);
    bytes += std::to_string(page);
    bytes += std::string(static_cast<std::size_t>(page) * 37 % 500, static_cast<char>(page));
    return bytes;
}

template <typename Call> std::pair<std::string, int> MinizipFailure(Call call) {
    try {
        call();
    } catch (const FileFormatMinizipException& e) {
        return {e.what(), e.Code()};
    }
    return {"no exception", -1};
}


} // namespace

TEST(ComicFileFactory, ClassifiesExtensionsIgnoringCase) {
    const struct {
        const char* extension;
        int kind;
    } cases[] = {{"cbz", 0}, {"ZIP", 0}, {"CbR", 1}, {"rar", 1}, {"cb7", 3}, {"epub", 2}, {"", 2}, {"cbz ", 2}, {"b/comic", 2}};
    for (const auto& c : cases)
        EXPECT_EQ(ComicFile::ClassifyFileExtension(c.extension), c.kind) << c.extension;
    EXPECT_EQ(ComicFile::ClassifyFileExtension(nullptr), ComicFile::ComicFileTypeUnknown);
}

TEST(ComicFileFactory, CreatesTheReaderForTheTrimmedPathWithoutTouchingTheFile) {
    std::unique_ptr<ComicFile> zip(ComicFile::CreateComicFile("  /comics/x.cbz \t"));
    EXPECT_NE(dynamic_cast<CbzComicFile*>(zip.get()), nullptr);
    EXPECT_EQ(zip->FilePath(), "/comics/x.cbz");
    EXPECT_EQ(zip->NumberOfPages(), 0);

    std::unique_ptr<ComicFile> rar(ComicFile::CreateComicFile("/missing/Comic.CBR"));
    EXPECT_EQ(dynamic_cast<CbzComicFile*>(rar.get()), nullptr);
    EXPECT_EQ(rar->FilePath(), "/missing/Comic.CBR");
    ComicFile::DisposeComicFile(nullptr);
}

TEST(ComicFileFactory, RefusesEmptyPathsAndUnknownExtensions) {
    for (const char* empty : {static_cast<const char*>(nullptr), ""}) {
        try {
            ComicFile::CreateComicFile(empty);
            FAIL() << "no exception";
        } catch (const ArgumentException& e) {
            EXPECT_STREQ(e.what(), "The file path cannot be empty.");
        }
    }
    // Blanks pass the emptiness test but have no extension after trimming.
    for (const char* path : {"   ", "/a.b/comic", "comic.", "comic.epub", "comic.cbz.txt"}) {
        try {
            ComicFile::CreateComicFile(path);
            FAIL() << path;
        } catch (const FileFormatException& e) {
            EXPECT_STREQ(e.what(), "The file extension was not recognized as a valid format.") << path;
        }
    }
}

TEST(ComicFileModel, SortsPagesByNameOnRequestAndSetsAsideOtherEntries) {
    TempDir dir;
    const std::string path = dir.File("sorted.cbz");
    const std::vector<std::string> names = {"p2.jpg",       "p10.jpg",        "P1.JPG",         "notes.txt",
                                            "Info/ComicInfo.xml", "scans/",  "cover.jpeg.txt", "cover.txt.jpeg",
                                            "__MACOSX/._p1.jpg", "b.Png",     "a.tiff",         "z.webp"};
    std::vector<ArchiveEntry> entries;
    for (std::size_t i = 0; i < names.size(); ++i)
        entries.push_back({names[i], names[i] == "scans/" ? "" : PageBytes(static_cast<int>(i))});
    TestSupport::WriteZip(path, entries);

    std::unique_ptr<ComicFile> comic(ComicFile::CreateComicFile(path.c_str()));
    comic->Initialize(PageOrderByName);
    EXPECT_EQ(comic->ImageList(), (std::vector<std::string>{"P1.JPG", "a.tiff", "b.Png", "cover.txt.jpeg", "p10.jpg",
                                                            "p2.jpg", "z.webp"}));
    EXPECT_EQ(comic->NonImageList(),
              (std::vector<std::string>{"__MACOSX/._p1.jpg", "cover.jpeg.txt", "notes.txt", "scans/"}));
    EXPECT_EQ(comic->NumberOfPages(), 7);

    // Every entry reads back byte for byte, by the name the listing gave.
    for (std::size_t i = 0; i < names.size(); ++i) {
        VByteArray out("stale", 5);
        comic->GetFile(names[i].c_str(), out);
        EXPECT_EQ(Bytes(out), entries[i].bytes) << names[i];
    }
    VByteArray title;
    comic->GetTitleImage(title);
    EXPECT_EQ(Bytes(title), entries[2].bytes);
    VByteArray information("stale", 5);
    EXPECT_TRUE(comic->GetComicInformation(information));
    EXPECT_EQ(Bytes(information), entries[4].bytes);

    // Initialising again rebuilds the same lists rather than adding to them.
    comic->Initialize(PageOrderByName);
    EXPECT_EQ(comic->NumberOfPages(), 7);
    EXPECT_EQ(comic->NonImageList().size(), 4u);
}

TEST(ComicFileModel, OrdersPagesNaturallyByDefaultAndLeavesJunkOut) {
    TempDir dir;
    const std::string path = dir.File("natural.cbz");
    const std::vector<std::string> names = {
        "chapter10/1.jpg", "chapter2/10.jpg", "chapter2/2.jpg", "chapter2/1.jpg", "__MACOSX/chapter2/._1.jpg",
        "__MACOSX/._cover.JPG", "._10.jpg", ".DS_Store", "chapter2/Thumbs.db", "desktop.ini", "Cover.jpg",
        "chapter2/.DS_Store", "notes/__MACOSX.jpg"};
    std::vector<ArchiveEntry> entries;
    for (std::size_t i = 0; i < names.size(); ++i)
        entries.push_back({names[i], PageBytes(static_cast<int>(i))});
    TestSupport::WriteZip(path, entries);

    std::unique_ptr<ComicFile> comic = Open(path);
    EXPECT_EQ(comic->ImageList(), (std::vector<std::string>{"chapter2/1.jpg", "chapter2/2.jpg", "chapter2/10.jpg",
                                                            "chapter10/1.jpg", "Cover.jpg", "notes/__MACOSX.jpg"}));
    EXPECT_EQ(comic->NonImageList().size(), 7u);
    VByteArray title;
    comic->GetTitleImage(title);
    EXPECT_EQ(Bytes(title), entries[3].bytes);

    // The order handed in switches the listing back to byte order.
    comic->Initialize(PageOrderByName);
    EXPECT_EQ(comic->ImageList(), (std::vector<std::string>{"Cover.jpg", "chapter10/1.jpg", "chapter2/1.jpg",
                                                            "chapter2/10.jpg", "chapter2/2.jpg", "notes/__MACOSX.jpg"}));
}

TEST(ComicFileModel, LaterInformationEntryWinsAndEmptyOneReportsFalse) {
    TempDir dir;
    const std::string path = dir.File("info.zip");
    TestSupport::WriteZip(path, {{"comicinfo.xml", "<first/>"}, {"extra/COMICINFO.XML.bak", ""}, {"p.png", "x"}});
    std::unique_ptr<ComicFile> comic = Open(path);
    VByteArray out("stale", 5);
    EXPECT_FALSE(comic->GetComicInformation(out));
    EXPECT_EQ(out.Size(), 0);
    EXPECT_TRUE(comic->NonImageList().empty());
}

TEST(ComicFileModel, ComicWithoutImagesHasNoPagesAndNoTitle) {
    TempDir dir;
    const std::string path = dir.File("text.cbz");
    TestSupport::WriteZip(path, {{"readme.txt", "hello"}});
    std::unique_ptr<ComicFile> comic = Open(path);
    EXPECT_EQ(comic->NumberOfPages(), 0);
    EXPECT_EQ(FileFailure([&] {
                  VByteArray out;
                  comic->GetTitleImage(out);
              }),
              "The file is not loaded or contains no images.");
    VByteArray untouched("keep", 4);
    EXPECT_FALSE(comic->GetComicInformation(untouched));
    EXPECT_EQ(Bytes(untouched), "keep");
}

TEST(ComicFileModel, FailedInitializeLeavesNoPages) {
    TempDir dir;
    const std::string path = dir.File("changing.cbz");
    TestSupport::WriteZip(path, {{"1.jpg", "a"}, {"ComicInfo.xml", "<i/>"}});
    std::unique_ptr<ComicFile> comic = Open(path);
    ASSERT_EQ(comic->NumberOfPages(), 1);
    TestSupport::WriteFileBytes(path, "not a zip archive at all");
    EXPECT_EQ(FileFailure([&] { comic->Initialize(Velloran::PageOrderNatural); }), "The file could not be loaded.");
    EXPECT_EQ(comic->NumberOfPages(), 0);
    VByteArray out;
    EXPECT_FALSE(comic->GetComicInformation(out));
}

TEST(ZipReader, ReadsStoredAndDeflatedEntriesExactly) {
    TempDir dir;
    std::vector<ArchiveEntry> entries = {{"empty.jpg", ""}, {"zeros.bin", std::string(3000, '\0')}};
    for (int i = 0; i < 5; ++i)
        entries.push_back({"dir/page" + std::to_string(i) + ".png", PageBytes(i * 11)});
    for (bool compress : {true, false}) {
        const std::string path = dir.File(compress ? "deflated.cbz" : "stored.cbz");
        TestSupport::WriteZip(path, entries, compress);
        VZip zip(path.c_str());
        EXPECT_EQ(zip.NumberOfEntries(), entries.size());
        std::vector<std::string> listed = {"kept"};
        zip.FileEntries(listed);
        ASSERT_EQ(listed.size(), entries.size() + 1);
        EXPECT_EQ(listed.front(), "kept");
        for (std::size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(listed[i + 1], entries[i].name);
            VByteArray out("stale", 5);
            zip.ReadFile(entries[i].name.c_str(), out);
            EXPECT_EQ(Bytes(out), entries[i].bytes) << entries[i].name;
        }
    }
}

TEST(ZipReader, MissingEntriesAndBadArchivesFailWithTheirMessages) {
    TempDir dir;
    const std::string path = dir.File("case.cbz");
    TestSupport::WriteZip(path, {{"Page1.JPG", "x"}});
    EXPECT_EQ(MinizipFailure([&] {
                  VByteArray out;
                  VZip(path.c_str()).ReadFile("page1.jpg", out);
              }),
              std::make_pair(std::string("The file could not be read."), 0));

    const std::string empty = dir.File("empty.cbz");
    TestSupport::WriteZip(empty, {});
    std::unique_ptr<ComicFile> comic = Open(empty);
    EXPECT_TRUE(comic->ImageList().empty());
    EXPECT_EQ(VZip(empty.c_str()).NumberOfEntries(), 0u);
    EXPECT_EQ(MinizipFailure([&] {
                  VByteArray out;
                  comic->GetFile("p.jpg", out);
              }),
              std::make_pair(std::string("The file could not be read."), 0));

    const std::string notZip = dir.File("fake.cbz");
    TestSupport::WriteFileBytes(notZip, std::string(2000, 'P'));
    const std::string folder = dir.File("folder.cbz");
    std::filesystem::create_directory(folder);
    for (const std::string& bad : {notZip, dir.File("missing.cbz"), folder}) {
        EXPECT_EQ(FileFailure([&] { Open(bad); }), "The file could not be loaded.") << bad;
        EXPECT_EQ(FileFailure([&] {
                      VByteArray out;
                      VZip(bad.c_str()).ReadFile("x", out);
                  }),
                  "The file could not be loaded.");
    }
}

TEST(ZipReader, LongNamesAreReadableUpTo511BytesAndSkippedBeyond) {
    TempDir dir;
    const std::string path = dir.File("long.cbz");
    const std::string longName = std::string(300, 'l') + ".jpg";
    const std::string longestName = std::string(507, 'm') + ".jpg";
    const std::string tooLong = std::string(508, 'n') + ".jpg";
    TestSupport::WriteZip(path, {{longName, "300"}, {tooLong, "512"}, {longestName, "511"}, {"z.jpg", "z"}});
    std::unique_ptr<ComicFile> comic = Open(path);
    EXPECT_EQ(comic->ImageList(), (std::vector<std::string>{longName, longestName, "z.jpg"}));
    VByteArray out;
    comic->GetFile(longName.c_str(), out);
    EXPECT_EQ(Bytes(out), "300");
    comic->GetFile(longestName.c_str(), out);
    EXPECT_EQ(Bytes(out), "511");
    EXPECT_EQ(MinizipFailure([&] { comic->GetFile(tooLong.c_str(), out); }).second, 0);
}

TEST(ZipReader, RefusesEntrySizesBeyondSigned32Bits) {
    TempDir dir;
    const std::string path = dir.File("huge.cbz");
    TestSupport::WriteZip(path, {{"huge.jpg", "tiny"}}, false);
    std::string bytes = TestSupport::ReadFileBytes(path);
    const std::size_t central = bytes.find("PK\x01\x02");
    ASSERT_NE(central, std::string::npos);
    bytes.replace(central + 24, 4, std::string("\x00\x00\x00\x80", 4)); // uncompressed size 2^31
    TestSupport::WriteFileBytes(path, bytes);
    std::unique_ptr<ComicFile> comic = Open(path);
    ASSERT_EQ(comic->NumberOfPages(), 1);
    EXPECT_EQ(MinizipFailure([&] {
                  VByteArray out;
                  comic->GetTitleImage(out);
              }).first,
              "The file could not be read.");
}

TEST(ZipReader, DamagedDataFailsAfterListingStillWorks) {
    TempDir dir;
    const std::string path = dir.File("damaged.cbz");
    std::string page;
    for (int i = 0; i < 4000; ++i)
        page += std::to_string(i * 7919 % 1000);
    TestSupport::WriteZip(path, {{"p.jpg", page}});
    std::string bytes = TestSupport::ReadFileBytes(path);
    for (std::size_t i = 60; i < 200; ++i)
        bytes[i] = static_cast<char>(0xff);
    TestSupport::WriteFileBytes(path, bytes);
    std::unique_ptr<ComicFile> comic = Open(path);
    ASSERT_EQ(comic->NumberOfPages(), 1);
    const auto failure = MinizipFailure([&] {
        VByteArray out;
        comic->GetTitleImage(out);
    });
    EXPECT_EQ(failure.first, "The file could not be read.");
    EXPECT_LT(failure.second, 0);
}

TEST(ZipReader, ThreadsReadTheSameArchiveAtOnce) {
    TempDir dir;
    const std::string path = dir.File("shared.cbz");
    std::vector<ArchiveEntry> entries;
    for (int i = 0; i < 20; ++i)
        entries.push_back({"p" + std::to_string(100 + i) + ".jpg", PageBytes(i)});
    TestSupport::WriteZip(path, entries);
    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            std::unique_ptr<ComicFile> comic = Open(path);
            for (int round = 0; round < 5; ++round)
                for (std::size_t i = 0; i < entries.size(); ++i) {
                    VByteArray out;
                    comic->GetFile(entries[i].name.c_str(), out);
                    if (Bytes(out) != entries[i].bytes)
                        ++mismatches[t];
                }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}
