/*
 * Checks ReaderOptions: which values its setters take, how it writes itself into a VIni and reads
 * itself back, and how its changes are merged into a file that something else has changed too.
 * Many inputs are lists of ini lines that IniFromLines sends through a real file, and results are
 * read from the getters or from the stored lines. Two rules run through the tests. A value that is
 * not valid leaves the current one in place, and some options write no line while they hold their
 * default and the file lacks their key.
 */
#include "ArgumentException.h"
#include "ComicLibraryAlreadyExistsException.h"
#include "ReaderOptions.h"
#include "TempDir.h"
#include "VIni.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <algorithm>

using namespace Velloran;
using Lines = std::vector<std::string>;
using Libraries = std::map<std::string, std::string>;

namespace {

// Writes a real file so that VIni's own parsing takes part in the test. The folder is local, so
// the returned VIni must already hold its contents when this function ends; callers go on reading
// and changing it.
VIni IniFromLines(const Lines& lines) {
    TestSupport::TempDir folder;
    std::string bytes;
    for (const std::string& line : lines)
        bytes += line + "\n";
    TestSupport::WriteFileBytes(folder.File("state.ini"), bytes);
    return VIni(folder.File("state.ini").c_str());
}

// The page memory budget and the view switches are not covered here; their defaults are checked in
// the tests of those options.
void ExpectDefaults(const ReaderOptions& state) {
    EXPECT_EQ(state.LibraryDirectories(), Libraries{});
    EXPECT_EQ(state.DefaultPageLayout(), PageLayoutOnePage);
    EXPECT_EQ(state.DefaultFitMode(), FitModeScaled);
    EXPECT_EQ(state.TwoPageMoveNumber(), 2);
    EXPECT_EQ(state.BackgroundColor(), "#000000");
    EXPECT_TRUE(state.TwoPageAutodetectWidePage());
    EXPECT_EQ(state.ThumbnailSize(), 150);
    EXPECT_EQ(state.PageOrder(), PageOrderNatural);
}

// The order matters, because the store test compares whole lists of lines: this is how they follow
// VLibraries=0 when there are no libraries.
const Lines DefaultOptionLines = {"DefaultState=0", "DefaultView=0", "TwoPageMove=2", "Backcolor=#000000",
                                  "TwoPageDetectWide=1", "ThumbnailSize=150"};

} // namespace

TEST(ReaderOptions, StartsWithDefaultsAndReinitializeRestoresThem) {
    ReaderOptions state;
    ExpectDefaults(state);
    // Moves each value that ExpectDefaults looks at off its default, so one that Reinitialize left
    // alone would fail the second check.
    state.AddLibraryDirectory("Comics", "/a");
    state.SetDefaultPageLayout(PageLayoutTwoPages);
    state.SetDefaultFitMode(FitModeHeight);
    state.SetTwoPageMoveNumber(1);
    state.SetBackgroundColor("#123456");
    state.SetTwoPageAutodetectWidePage(false);
    state.SetThumbnailSize(300);
    state.SetPageOrder(PageOrderByName);
    state.Reinitialize();
    ExpectDefaults(state);
}

TEST(ReaderOptions, SettersTakeOnlyValidValues) {
    ReaderOptions state;
    // The valid colour comes first, so a bad one that got through would show in the result.
    // "FFFFFFF" has the right length of seven but lacks the leading #.
    for (const char* color : {"#FFFFFF", "#FFF", "FFFFFFF"})
        state.SetBackgroundColor(color);
    EXPECT_EQ(state.BackgroundColor(), "#FFFFFF");
    // 75 is the lowest size taken and 600 the highest; 74 and 601 lie just outside and change
    // nothing.
    for (int size : {75, 74, 601})
        state.SetThumbnailSize(size);
    EXPECT_EQ(state.ThumbnailSize(), 75);
    state.SetThumbnailSize(600);
    EXPECT_EQ(state.ThumbnailSize(), 600);

    // The default is 2, so ending on 1 shows that 1 was taken and that 3, 0 and -1 were ignored.
    for (int number : {1, 3, 0, -1})
        state.SetTwoPageMoveNumber(number);
    EXPECT_EQ(state.TwoPageMoveNumber(), 1);
}

TEST(ReaderOptions, LibrariesRefuseDuplicatesIgnoringCaseAndStayOrderedByName) {
    ReaderOptions state;
    state.AddLibraryDirectory("Other", "/b");
    state.AddLibraryDirectory("Comics", "/a");
    // Name and path are each enough for a clash: "comics" and "OTHER" repeat a name in another
    // case with a new path, while "Third" is a new name whose path /A repeats /a.
    const struct {
        const char* name;
        const char* directory;
    } duplicates[] = {{"comics", "/c"}, {"Third", "/A"}, {"OTHER", "/d"}};
    for (const auto& d : duplicates) {
        try {
            state.AddLibraryDirectory(d.name, d.directory);
            ADD_FAILURE() << d.name << " was added";
        } catch (const ComicLibraryAlreadyExistsException& error) {
            EXPECT_STREQ(error.what(), "The library already exists.");
        }
    }
    // Unlike adding, removing compares the exact case, so "comics" leaves "Comics" in place. An
    // unknown name is passed over without an exception.
    state.RemoveLibraryDirectory("comics");
    state.RemoveLibraryDirectory("Missing");
    EXPECT_EQ(state.LibraryDirectories(), (Libraries{{"Comics", "/a"}, {"Other", "/b"}}));
    state.RemoveLibraryDirectory("Comics");
    EXPECT_EQ(state.LibraryDirectories(), (Libraries{{"Other", "/b"}}));
}

// Compares complete line lists, so an extra line fails as well as a wrong order. With a library,
// the options come in the reverse of DefaultOptionLines and VLibraries=1 stands last in its
// section; without one, VLibraries=0 comes first, the options follow in the listed order, and no
// [VLibraries] section is written.
TEST(ReaderOptionsStore, WritesTheSectionsInTheirKnownOrder) {
    ReaderOptions withLibrary;
    withLibrary.AddLibraryDirectory("Comics", "/home/u/Comics");
    VIni ini;
    withLibrary.StoreState(ini);
    EXPECT_EQ(ini.Lines(), (Lines{"[VComicState]", "ThumbnailSize=150", "TwoPageDetectWide=1", "Backcolor=#000000",
                                  "TwoPageMove=2", "DefaultView=0", "DefaultState=0", "VLibraries=1", "[VLibraries]",
                                  "Name0=Comics", "Path0=/home/u/Comics"}));

    ReaderOptions empty;
    VIni emptyIni;
    empty.StoreState(emptyIni);
    Lines expected{"[VComicState]", "VLibraries=0"};
    expected.insert(expected.end(), DefaultOptionLines.begin(), DefaultOptionLines.end());
    EXPECT_EQ(emptyIni.Lines(), expected);
}

TEST(ReaderOptionsStore, RemovedLibrariesLeaveNoKeysAndOtherSectionsSurvive) {
    ReaderOptions state;
    state.AddLibraryDirectory("A", "/a");
    state.AddLibraryDirectory("B", "/b");
    VIni ini = IniFromLines({"; mine", "[Other]", "keep=1"});
    state.StoreState(ini);
    // The first store wrote A and B as numbers 0 and 1. Now B has to move to number 0 and the old
    // Name1 and Path1 have to go, or the section would keep keys of a library that no longer
    // exists.
    state.RemoveLibraryDirectory("A");
    state.SetThumbnailSize(200);
    state.StoreState(ini);
    EXPECT_EQ(ini.GetValueForKey("Other", "keep"), "1");
    EXPECT_EQ(ini.GetKeysForSection("VLibraries"), (Lines{"Name0", "Path0"}));
    EXPECT_EQ(ini.GetValueForKey("VLibraries", "Name0"), "B");
    EXPECT_EQ(ini.GetValueForKey("VComicState", "VLibraries"), "1");
    EXPECT_EQ(ini.GetValueForKey("VComicState", "ThumbnailSize"), "200");
    // The comment line above the first section has to survive both stores.
    EXPECT_EQ(ini.Lines().front(), "; mine");
}

TEST(ReaderOptionsStore, LibrariesWithAnEqualSignOrPaddingRoundTrip) {
    ReaderOptions state;
    state.AddLibraryDirectory("a=b", "/home/u/x=y");
    state.AddLibraryDirectory(" spaced ", "/home/u/trailing ");
    VIni ini;
    state.StoreState(ini);
    // Saving and opening the file again makes the text go through parsing, where an equal sign
    // inside a name or a space at its end could be lost; loading from the first VIni would not
    // show that.
    TestSupport::TempDir folder;
    ini.Save(folder.File("state.ini").c_str());
    VIni loadedIni(folder.File("state.ini").c_str());
    ReaderOptions loaded;
    loaded.LoadState(loadedIni);
    EXPECT_EQ(loaded.LibraryDirectories(), state.LibraryDirectories());
}

TEST(ReaderOptionsLoad, ReadsOptionsAndLibrariesTableOfFiles) {
    struct Expected {
        Libraries libraries;
        // These follow the ini keys, not the getters: state comes from DefaultState and is
        // compared with the fit mode, view comes from DefaultView and is compared with the page
        // layout.
        int state, view, move;
        std::string color;
        bool wide;
        int size;
    };
    const Expected defaults{{}, 0, 0, 2, "#000000", true, 150};
    // VLibraries must be present for anything to load: without it even ThumbnailSize=300 is
    // ignored, while the text "x" is enough to let the options through. The count limits the
    // index, not the number of libraries found, so 3 with Name1 missing still gives A and C. Text
    // that is not a number is read as 0 and then checked like any other value: "big" becomes 0, is
    // out of range and leaves 150, but "no" turns wide page detection off. The empty
    // TwoPageDetectWide keeps its default.
    const struct {
        const char* what;
        Lines lines;
        Expected expected;
    } cases[] = {
        {"all options",
         {"[VComicState]", "VLibraries=0", "DefaultState=3", "DefaultView=1", "TwoPageMove=1", "Backcolor=#102030",
          "TwoPageDetectWide=0", "ThumbnailSize=600"},
         {{}, 3, 1, 1, "#102030", false, 600}},
        {"no library count loads nothing",
         {"[VComicState]", "DefaultState=3", "ThumbnailSize=300", "[VLibraries]", "Name0=A", "Path0=/a"},
         defaults},
        {"missing Name1 skips that library only",
         {"[VComicState]", "VLibraries=3", "ThumbnailSize=300", "[VLibraries]", "Name0=A", "Path0=/a", "Path1=/b",
          "Name2=C", "Path2=/c"},
         {{{"A", "/a"}, {"C", "/c"}}, 0, 0, 2, "#000000", true, 300}},
        {"count limits the libraries read",
         {"[VComicState]", "VLibraries=1", "[VLibraries]", "Name0=A", "Path0=/a", "Name1=B", "Path1=/b"},
         {{{"A", "/a"}}, 0, 0, 2, "#000000", true, 150}},
        {"index without canonical digits is not a library",
         {"[VComicState]", "VLibraries=2", "[VLibraries]", "Name01=A", "Path01=/a", "Name1=B", "Path1=/b"},
         {{{"B", "/b"}}, 0, 0, 2, "#000000", true, 150}},
        {"DefaultView 2 is kept",
         {"[VComicState]", "VLibraries=x", "DefaultView=2"},
         {{}, 0, 2, 2, "#000000", true, 150}},
        {"DefaultView 3 is the continuous view",
         {"[VComicState]", "VLibraries=0", "DefaultView=3"},
         {{}, 0, 3, 2, "#000000", true, 150}},
        {"out of range values keep the current ones",
         {"[VComicState]", "VLibraries=0", "DefaultState=4", "DefaultView=4", "TwoPageMove=3", "Backcolor=#FFF",
          "TwoPageDetectWide=", "ThumbnailSize=601"},
         defaults},
        {"non-numeric texts count as 0",
         {"[VComicState]", "VLibraries=0", "DefaultState=abc", "DefaultView=x", "TwoPageMove=y", "TwoPageDetectWide=no",
          "ThumbnailSize=big"},
         {{}, 0, 0, 2, "#000000", false, 150}},
        {"huge count does not hang",
         {"[VComicState]", "VLibraries=9223372036854775807", "[VLibraries]", "Name5=A", "Path5=/a"},
         {{{"A", "/a"}}, 0, 0, 2, "#000000", true, 150}},
    };
    for (const auto& c : cases) {
        // A fresh state for each row, so a value that was kept shows up as the default.
        ReaderOptions state;
        VIni ini = IniFromLines(c.lines);
        state.LoadState(ini);
        EXPECT_EQ(state.LibraryDirectories(), c.expected.libraries) << c.what;
        EXPECT_EQ(state.DefaultFitMode(), c.expected.state) << c.what;
        EXPECT_EQ(state.DefaultPageLayout(), c.expected.view) << c.what;
        EXPECT_EQ(state.TwoPageMoveNumber(), c.expected.move) << c.what;
        EXPECT_EQ(state.BackgroundColor(), c.expected.color) << c.what;
        EXPECT_EQ(state.TwoPageAutodetectWidePage(), c.expected.wide) << c.what;
        EXPECT_EQ(state.ThumbnailSize(), c.expected.size) << c.what;
    }
}

TEST(ReaderOptionsLoad, PageMemoryBudgetLoadsWhenValidAndOldFilesKeepTheDefault) {
    // This is 268435456 bytes, expected both when the key is absent and when its value is refused.
    const long long defaultBudget = 256LL * 1024 * 1024;
    // 5000000000 does not fit in 32 bits, so that row fails if the budget passes through a
    // narrower type on the way. The values 1000, "lots" and -5 are refused and leave the default.
    const struct {
        Lines lines;
        long long expected;
    } cases[] = {
        {{"[VComicState]", "VLibraries=0"}, defaultBudget},
        {{"[VComicState]", "VLibraries=0", "PageMemoryBudget=1073741824"}, 1073741824LL},
        {{"[VComicState]", "VLibraries=0", "PageMemoryBudget=5000000000"}, 5000000000LL},
        {{"[VComicState]", "VLibraries=0", "PageMemoryBudget=1000"}, defaultBudget},
        {{"[VComicState]", "VLibraries=0", "PageMemoryBudget=lots"}, defaultBudget},
        {{"[VComicState]", "VLibraries=0", "PageMemoryBudget=-5"}, defaultBudget},
    };
    for (const auto& c : cases) {
        ReaderOptions state;
        VIni ini = IniFromLines(c.lines);
        state.LoadState(ini);
        EXPECT_EQ(state.PageMemoryBudget(), c.expected) << c.lines.back();
    }
    ReaderOptions state;
    // Uses a budget other than the default, so the value that comes back can only have come
    // through the stored line.
    state.SetPageMemoryBudget(64LL * 1024 * 1024);
    VIni ini;
    state.StoreState(ini);
    ReaderOptions reloaded;
    reloaded.LoadState(ini);
    EXPECT_EQ(reloaded.PageMemoryBudget(), 64LL * 1024 * 1024);
}

TEST(ReaderOptionsLoad, LibraryRepeatedInOtherCaseIsSkippedWithALogLine) {
    ReaderOptions state;
    VIni ini = IniFromLines({"[VComicState]", "VLibraries=3", "ThumbnailSize=300", "[VLibraries]", "Name0=A",
                             "Path0=/a", "Name1=a", "Path1=/b", "Name2=C", "Path2=/c"});
    std::ostringstream log;
    // Sends the error stream into a string while loading. The old buffer is put back before the
    // checks, because std::cerr would otherwise keep pointing at the local log after the test
    // ends.
    std::streambuf* previous = std::cerr.rdbuf(log.rdbuf());
    state.LoadState(ini);
    std::cerr.rdbuf(previous);
    EXPECT_EQ(state.LibraryDirectories(), (Libraries{{"A", "/a"}, {"C", "/c"}}));
    EXPECT_EQ(state.ThumbnailSize(), 300);
    // The log has to name the skipped library and its path, so the entry that was left out can be
    // told from the "A" that was kept.
    EXPECT_NE(log.str().find("\"a\" (/b)"), std::string::npos) << log.str();

    // The next save keeps the libraries that were loaded.
    VIni saved;
    state.StoreState(saved);
    ReaderOptions reloaded;
    reloaded.LoadState(saved);
    EXPECT_EQ(reloaded.LibraryDirectories(), state.LibraryDirectories());
}

TEST(ReaderOptionsLoad, FileStartingWithAByteOrderMarkKeepsItsLibraries) {
    TestSupport::TempDir folder;
    const std::string path = folder.File("state.ini");
    // The three leading bytes are the UTF-8 byte order mark. If they were taken as part of the
    // first line, [VComicState] would not be recognised, no library count would be found, and the
    // load would leave the libraries empty.
    TestSupport::WriteFileBytes(path, "\xEF\xBB\xBF[VComicState]\nVLibraries=1\n[VLibraries]\nName0=A\nPath0=/a\n");
    VIni ini(path.c_str());
    ReaderOptions state;
    state.LoadState(ini);
    // Storing into the same VIni and loading the saved file once more checks that the first
    // section is still found after a rewrite.
    state.StoreState(ini);
    ini.Save(path.c_str());
    VIni again(path.c_str());
    ReaderOptions reloaded;
    reloaded.LoadState(again);
    EXPECT_EQ(reloaded.LibraryDirectories(), (Libraries{{"A", "/a"}}));
}

TEST(ReaderOptionsPageOrder, LoadsStoresAndLeavesOlderFilesAsTheyWere) {
    ReaderOptions state;
    // 7 is not a value of the enum, so the setter has to ignore it and keep natural order.
    state.SetPageOrder(static_cast<PageOrder>(7));
    EXPECT_EQ(state.PageOrder(), PageOrderNatural);

    // A file without the key keeps natural order, and storing the default adds no line.
    VIni older = IniFromLines({"[VComicState]", "VLibraries=0", "ThumbnailSize=150"});
    state.LoadState(older);
    EXPECT_EQ(state.PageOrder(), PageOrderNatural);
    state.StoreState(older);
    EXPECT_EQ(std::count(older.Lines().begin(), older.Lines().end(), "PageOrder=0"), 0);

    // By name is stored, loaded back, and set back to natural in the same file.
    state.SetPageOrder(PageOrderByName);
    VIni ini;
    state.StoreState(ini);
    ReaderOptions loaded;
    loaded.LoadState(ini);
    EXPECT_EQ(loaded.PageOrder(), PageOrderByName);
    loaded.SetPageOrder(PageOrderNatural);
    loaded.StoreState(ini);
    // The key is already in the file, so the default has to be written this time. Leaving the line
    // out or untouched would bring back by-name order at the next load.
    EXPECT_EQ(std::count(ini.Lines().begin(), ini.Lines().end(), "PageOrder=0"), 1);

    for (const char* bad : {"PageOrder=2", "PageOrder=-1"}) {
        ReaderOptions other;
        // Starts from the order that is not the default, so that keeping the current value can be
        // told apart from falling back to natural order.
        other.SetPageOrder(PageOrderByName);
        VIni file = IniFromLines({"[VComicState]", "VLibraries=0", bad});
        other.LoadState(file);
        EXPECT_EQ(other.PageOrder(), PageOrderByName) << bad;
    }
}

TEST(ReaderOptionsViewSwitches, LoadStoreAndLeaveOlderFilesAsTheyWere) {
    ReaderOptions state;
    // EnlargeSmallPages is the one switch of the three that starts on, so its values run opposite
    // to the others below.
    EXPECT_FALSE(state.CropBorders());
    EXPECT_FALSE(state.ContinuousGap());
    EXPECT_TRUE(state.EnlargeSmallPages());

    // Defaults add no line to a file that never had them.
    VIni older = IniFromLines({"[VComicState]", "VLibraries=0"});
    state.StoreState(older);
    // An empty value here stands for a key that is not in the file.
    for (const char* key : {"CropBorders", "ContinuousGap", "EnlargeSmallPages"})
        EXPECT_TRUE(older.GetValueForKey("VComicState", key).empty()) << key;

    state.SetCropBorders(true);
    state.SetContinuousGap(true);
    state.SetEnlargeSmallPages(false);
    VIni ini;
    state.StoreState(ini);
    ReaderOptions loaded;
    loaded.LoadState(ini);
    EXPECT_TRUE(loaded.CropBorders());
    EXPECT_TRUE(loaded.ContinuousGap());
    EXPECT_FALSE(loaded.EnlargeSmallPages());

    // Set back to the defaults, the stored lines follow.
    loaded.SetCropBorders(false);
    loaded.SetContinuousGap(false);
    loaded.SetEnlargeSmallPages(true);
    loaded.StoreState(ini);
    // The keys exist by now, so going back to a default has to rewrite them: skipping the line
    // would leave the earlier choice in the file.
    EXPECT_EQ(ini.GetValueForKey("VComicState", "CropBorders"), "0");
    EXPECT_EQ(ini.GetValueForKey("VComicState", "EnlargeSmallPages"), "1");
}

// Two windows on one file: each save writes only what its own window changed
// since it last loaded or saved, over what the file holds now.
TEST(ReaderOptionsMerge, KeepsTheOtherWindowsLibrariesAndOptions) {
    // The file as both windows last saw it. The merge tells a window's own changes from the
    // other's by comparing against this.
    const VIni baseline = IniFromLines({"[VComicState]", "VLibraries=2", "ThumbnailSize=200", "Backcolor=#000000",
                                        "[VLibraries]", "Name0=A", "Path0=/a", "Name1=Gone", "Path1=/gone"});
    ReaderOptions mine;
    // Loads from a copy so that the baseline itself stays as it was for the merges below.
    VIni loaded = baseline;
    mine.LoadState(loaded);
    mine.AddLibraryDirectory("Mine", "/mine");
    mine.RemoveLibraryDirectory("Gone");
    mine.SetThumbnailSize(300);

    // Meanwhile the other window added B, also added "mine" at /mine, and changed the colour.
    VIni current = IniFromLines({"[Plugins]", "On=1", "[VComicState]", "VLibraries=4", "ThumbnailSize=200",
                                 "Backcolor=#112233", "[VLibraries]", "Name0=A", "Path0=/a", "Name1=B", "Path1=/b",
                                 "Name2=Gone", "Path2=/gone", "Name3=mine", "Path3=/MINE"});
    // Each item in the result comes from a different comparison. "Gone" is still in the file but
    // was removed here, so it goes. B is not in the baseline and was not touched here, so it
    // stays. The size was changed here to 300 and wins, while the colour was not, so #112233
    // stays. "mine" at /MINE clashes with "Mine" at /mine when case is ignored, and this window's
    // spelling is the one kept.
    mine.MergeInto(current, baseline);

    ReaderOptions result;
    result.LoadState(current);
    EXPECT_EQ(result.LibraryDirectories(), (Libraries{{"A", "/a"}, {"B", "/b"}, {"Mine", "/mine"}}));
    EXPECT_EQ(result.ThumbnailSize(), 300);
    EXPECT_EQ(result.BackgroundColor(), "#112233");
    EXPECT_EQ(current.GetValueForKey("Plugins", "On"), "1");

    // A file this program never wrote takes the whole state.
    VIni foreign = IniFromLines({"[Plugins]", "On=1"});
    // This file has no [VComicState] section. Writing only the changes since the baseline would
    // lose library A, which this window loaded and did not touch.
    mine.MergeInto(foreign, baseline);
    ReaderOptions whole;
    whole.LoadState(foreign);
    EXPECT_EQ(whole.LibraryDirectories(), mine.LibraryDirectories());
}
