/*
 * Checks how VIni loads, looks up, edits and saves settings text. Most tests write raw bytes into
 * a temporary folder, load them and compare Lines(), a looked-up value or the bytes that Save
 * writes. Lines() shows the text as held in memory: loading trims it, edits change it at once, and
 * Save puts it in a file with plain line feeds. The failure tests also list the folder, because a
 * failed save must keep the old file and leave nothing beside it.
 */
#include "ArgumentException.h"
#include "IOException.h"
#include "TempDir.h"
#include "VIni.h"
#include "WriteFailure.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace Velloran;
using Lines = std::vector<std::string>;
using TestSupport::ReadFileBytes;
using TestSupport::WriteFileBytes;

namespace {

// Writes to the same file name each time, so loops can share one folder: the next call replaces
// the previous input.
VIni LoadBytes(const TestSupport::TempDir& folder, const std::string& bytes) {
    const std::string path = folder.File("settings.ini");
    WriteFileBytes(path, bytes);
    return VIni(path.c_str());
}

std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory iterator gives names in no set order, so they are sorted before being compared.
    // Hidden files are listed too, which would reveal a leftover temporary file with a leading
    // dot.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(IniLoad, KeepsEveryLineTrimmedAndFindsOnlyKeysInsideSections) {
    TestSupport::TempDir folder;
    const VIni ini = LoadBytes(folder, "a = 1\n\n  [S]  \nk =  x y \n; note");
    // Blanks go from the ends of a line but stay inside it, as in "k =  x y". The value itself is
    // trimmed at lookup.
    EXPECT_EQ(ini.Lines(), (Lines{"a = 1", "", "[S]", "k =  x y", "; note"}));
    EXPECT_EQ(ini.GetValueForKey("S", "k"), "x y");
    EXPECT_EQ(ini.GetValueForKey("S", "a"), "");
    // "a = 1" stands before the first header. It is kept as a line, but belongs neither to S nor
    // to a section with an empty name.
    EXPECT_EQ(ini.GetKeysForSection(""), Lines{});

    const std::string saved = folder.File("saved.ini");
    ini.Save(saved.c_str());
    // The last line gains a line feed that the input did not have, and lines are saved in their
    // trimmed form.
    EXPECT_EQ(ReadFileBytes(saved), "a = 1\n\n[S]\nk =  x y\n; note\n");
}

TEST(IniLoad, EachKindOfLineBreakEndsOneLine) {
    // Two different break characters in a row end one line, while the same one twice ends two. So
    // "a\n\r\nb" is a pair and then a single \n, which gives an empty line between a and b. A
    // final break starts no further line: "\r\n" holds one empty line and an empty file holds
    // none.
    const struct {
        const char* bytes;
        Lines lines;
    } cases[] = {
        {"a\nb\n", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\n\rb\n\r", {"a", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\r\rb", {"a", "", "b"}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\n\r\nb", {"a", "", "b"}},
        {"  [S] \r k = v \r\n", {"[S]", "k = v"}},
        {"", {}},
        {"\r\n", {""}},
    };
    TestSupport::TempDir folder;
    for (const auto& c : cases)
        EXPECT_EQ(LoadBytes(folder, c.bytes).Lines(), c.lines) << "input: " << testing::PrintToString(c.bytes);
}

TEST(IniLoad, AFileEditedOnAnotherSystemSavesWithPlainLineFeeds) {
    TestSupport::TempDir folder;
    const VIni ini = LoadBytes(folder, "[S]\r\nk=v\r\n\r\n; c\r\n");
    EXPECT_EQ(ini.GetValueForKey("S", "k"), "v");
    ini.Save(folder.File("out.ini").c_str());
    EXPECT_EQ(ReadFileBytes(folder.File("out.ini")), "[S]\nk=v\n\n; c\n");
}

TEST(IniLoad, MissingFileOrAFolderThrowsReadError) {
    TestSupport::TempDir folder;
    // On Linux a folder can be opened for reading and fails only at the read itself, so it is
    // tried beside the absent file. Both must give the same message.
    for (const std::string& path : {folder.File("absent.ini"), folder.Path()}) {
        try {
            VIni ini(path.c_str());
            ADD_FAILURE() << path << ": no exception";
        } catch (const IOException& error) {
            EXPECT_STREQ(error.what(), "The file could not be opened for read.") << path;
        }
    }
}

TEST(IniLookup, ValuesLoseSurroundingQuotesOnlyAsAPair) {
    // Blanks around the value are trimmed before the quotes come off, so " y " keeps its inner
    // blanks. A lone quote, or one with text after the closing quote, is left as it is. The line
    // splits at the first equal sign, so later ones belong to the value.
    const struct {
        const char* line;
        const char* value;
    } cases[] = {
        {"k=\"x\"", "x"},
        {"k=\"", "\""},
        {"k=\"\"", ""},
        {"k = \" y \" ", " y "},
        {"k=\"a\"b", "\"a\"b"},
        {"k=a=b=c", "a=b=c"},
        {"k=", ""},
    };
    TestSupport::TempDir folder;
    for (const auto& c : cases)
        EXPECT_EQ(LoadBytes(folder, std::string("[S]\n") + c.line + "\n").GetValueForKey("S", "k"), c.value)
            << c.line;
}

TEST(IniLookup, SectionsAndKeysCompareExactlyAndSpanRepeatedBlocks) {
    TestSupport::TempDir folder;
    const VIni ini = LoadBytes(folder, "[Main]\nk=1\n# k=9\nk=2\n[main]\nk=3\nj=5\n[ A ]\nz=0\n[Main]\nm=4\n[abc\nn=6\n");
    // The first of two equal keys wins, and the line starting with # between them is a comment.
    EXPECT_EQ(ini.GetValueForKey("Main", "k"), "1");
    EXPECT_EQ(ini.GetValueForKey("main", "k"), "3");
    EXPECT_EQ(ini.GetValueForKey("Main", "K"), "");
    // Blanks inside the brackets are part of the section name, so "[ A ]" is not found as "A".
    EXPECT_EQ(ini.GetValueForKey(" A ", "z"), "0");
    EXPECT_EQ(ini.GetValueForKey("A", "z"), "");
    // A malformed header does not end the block before it.
    EXPECT_EQ(ini.GetKeysForSection("Main"), (Lines{"k", "k", "m", "n"}));
}

TEST(IniLookup, CastReadsTheLeadingNumberAndLeavesMissingValuesAlone) {
    TestSupport::TempDir folder;
    const VIni ini = LoadBytes(folder, "[S]\nx=12abc\ny=abc\nz=-7\ne=\n");
    // Text with no leading number still counts as found and reads as 0. An empty value counts as
    // missing, like an absent key.
    const struct {
        const char* key;
        bool found;
        long value;
    } cases[] = {{"x", true, 12}, {"y", true, 0}, {"z", true, -7}, {"e", false, 99}, {"missing", false, 99}};
    for (const auto& c : cases) {
        // A starting value that no line in the file holds, so an untouched variable can be told
        // from one set to 0.
        long value = 99;
        EXPECT_EQ(ini.GetValueForKeyCast("S", c.key, value), c.found) << c.key;
        EXPECT_EQ(value, c.value) << c.key;
    }
}

TEST(IniEdit, NewKeysGoFirstBeforeAnotherSectionAndLastAtTheEnd) {
    // With another section after it, a new key goes directly below its header; when its section is
    // last, it goes at the end. An existing key keeps its place, but its whole line is rewritten,
    // so the blanks and quotes of the old "b" line are gone.
    const struct {
        Lines before;
        Lines after;
    } cases[] = {
        {{}, {"[S]", "b=2"}},
        {{"[S]", "a=1", "[T]", "c=3"}, {"[S]", "b=2", "a=1", "[T]", "c=3"}},
        {{"[T]", "c=3", "[S]", "a=1"}, {"[T]", "c=3", "[S]", "a=1", "b=2"}},
        {{"[T]", "c=3"}, {"[T]", "c=3", "[S]", "b=2"}},
        {{"; head", "[S]", "a = 1", "b = \"old\" ", "[T]"}, {"; head", "[S]", "a = 1", "b=2", "[T]"}},
        // The search ends at the first other section; a later block gets a new line.
        {{"[S]", "[T]", "[S]", "b=1"}, {"[S]", "b=2", "[T]", "[S]", "b=1"}},
    };
    TestSupport::TempDir folder;
    for (const auto& c : cases) {
        std::string bytes;
        for (const std::string& line : c.before)
            bytes += line + "\n";
        VIni ini = LoadBytes(folder, bytes);
        ini.SetKeyValueForSection("S", "b", 2L);
        EXPECT_EQ(ini.Lines(), c.after) << testing::PrintToString(c.before);
    }
}

TEST(IniEdit, ValuesRoundTripThroughAFile) {
    const char* values[] = {
        "/home/u/a=b",      // folder names may hold '='
        "x=",               //
        "line\nbreak\r\n",  // escaped on their line
        "  padded ",        // would be trimmed if written bare
        "\"quoted\"",       // would lose its quotes if written bare
        "\"",               //
        "",                 //
        "plain text",       //
        "/data/100%%n%%done", // looks like an escape
        "%%r%%%%p%%",       //
        "100%",             //
        "%%%n%%%",          //
    };
    TestSupport::TempDir folder;
    VIni ini;
    // One section with keys k0 to k11. Since the values share a file, a line break written
    // unescaped would also disturb the lines around it.
    for (std::size_t i = 0; i < std::size(values); ++i)
        ini.SetKeyValueForSection("S", ("k" + std::to_string(i)).c_str(), values[i]);
    const std::string path = folder.File("values.ini");
    ini.Save(path.c_str());
    const VIni loaded(path.c_str());
    // Compared after a real save and load, so escaping, quoting and trimming have to cancel out
    // exactly.
    for (std::size_t i = 0; i < std::size(values); ++i)
        EXPECT_EQ(loaded.GetValueForKey("S", ("k" + std::to_string(i)).c_str()), values[i]) << i;
}

TEST(IniEdit, WritesPlainValuesBareAndEscapesLineBreaks) {
    VIni ini;
    ini.SetKeyValueForSection("VLibraries", "Path0", "/home/u/a=b");
    ini.SetKeyValueForSection("S", "n", "a\nb\rc");
    // The literal 0 could also convert to a null pointer; the expected "zero=0" shows that it is
    // taken as a number.
    ini.SetKeyValueForSection("S", "zero", 0);
    ini.SetKeyValueForSection("S", "p", " x");
    ini.SetKeyValueForSection("S", "pc", "5%");
    // A line feed becomes %%n%%, a carriage return %%r%% and a percent sign %%p%%, so "5%" is
    // stored as 5%%p%%. Quotes are added only where trimming would lose something, as for " x".
    // Sections and keys appear in the order they were set.
    EXPECT_EQ(ini.Lines(), (Lines{"[VLibraries]", "Path0=/home/u/a=b", "[S]", "n=a%%n%%b%%r%%c", "zero=0", "p=\" x\"",
                                  "pc=5%%p%%"}));
}

TEST(IniLookup, FilesWrittenBeforePercentWasEscapedReadAsBefore) {
    // Only complete, known escapes are decoded: %%x%% and the cut-off %%n% stay as they are, and
    // so do single percent signs. In "%%%n%%" the first sign is plain text and the rest is an
    // escape, which gives a percent sign and a line feed.
    const struct {
        const char* stored;
        const char* read;
    } cases[] = {
        {"a%%n%%b", "a\nb"}, {"%%r%%", "\r"},        {"100%done", "100%done"}, {"%%%n%%", "%\n"},
        {"50% off", "50% off"}, {"%%x%%", "%%x%%"}, {"%%n%", "%%n%"},         {"%", "%"},
    };
    TestSupport::TempDir folder;
    for (const auto& c : cases) {
        const VIni ini = LoadBytes(folder, std::string("[S]\nk=") + c.stored + "\n");
        EXPECT_EQ(ini.GetValueForKey("S", "k"), c.read) << c.stored;
    }
}

TEST(IniLoad, AByteOrderMarkIsNotPartOfTheFirstLine) {
    TestSupport::TempDir folder;
    const VIni ini = LoadBytes(folder, "\xEF\xBB\xBF[S]\nk=v\n");
    EXPECT_EQ(ini.Lines(), (Lines{"[S]", "k=v"}));
    // With the three mark bytes still in front, the first line would not start with a bracket and
    // the section would not be found.
    EXPECT_EQ(ini.GetValueForKey("S", "k"), "v");
}

TEST(IniEdit, InvalidNamesThrowAndLeaveTheLinesAlone) {
    using Call = void (*)(VIni&);
    const struct {
        const char* what;
        Call call;
        const char* message;
    } cases[] = {
        {"set section", [](VIni& i) { i.SetKeyValueForSection("a[b]", "k", "v"); }, "The section cannot contain brackets."},
        {"set section ]", [](VIni& i) { i.SetKeyValueForSection("x]", "k", 1L); }, "The section cannot contain brackets."},
        {"set key", [](VIni& i) { i.SetKeyValueForSection("S", "p=q", "v"); }, "The name cannot contain equal sign."},
        {"get key", [](VIni& i) { i.GetValueForKey("S", "p=q"); }, "The name cannot contain equal sign."},
        {"keys", [](VIni& i) { i.GetKeysForSection("[S]"); }, "The section cannot contain brackets."},
        {"remove key", [](VIni& i) { i.RemoveKey("S", "a=b"); }, "The name cannot contain equal sign."},
        {"remove all", [](VIni& i) { i.RemoveAllKeys("S]"); }, "The section cannot contain brackets."},
        // Names a load could not find again.
        {"section line feed", [](VIni& i) { i.SetKeyValueForSection("a\nb", "k", "v"); }, "The section cannot contain line breaks."},
        {"section return", [](VIni& i) { i.SetKeyValueForSection("a\r", "k", 1L); }, "The section cannot contain line breaks."},
        {"key line feed", [](VIni& i) { i.SetKeyValueForSection("S", "k\nx", "v"); }, "The name cannot contain line breaks."},
        {"key leading blank", [](VIni& i) { i.SetKeyValueForSection("S", " k", "v"); }, "The name cannot start or end with blanks."},
        {"key trailing tab", [](VIni& i) { i.SetKeyValueForSection("S", "k\t", "v"); }, "The name cannot start or end with blanks."},
        {"key comment #", [](VIni& i) { i.SetKeyValueForSection("S", "#k", "v"); }, "The name cannot start with '#', ';' or '['."},
        {"key comment ;", [](VIni& i) { i.SetKeyValueForSection("S", ";k", 2L); }, "The name cannot start with '#', ';' or '['."},
        {"key header", [](VIni& i) { i.SetKeyValueForSection("S", "[k", "v"); }, "The name cannot start with '#', ';' or '['."},
    };
    for (const auto& c : cases) {
        VIni ini;
        // Gives the object a known state, so that a call which throws can be shown to have changed
        // nothing.
        ini.SetKeyValueForSection("S", "k", "v");
        try {
            c.call(ini);
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const ArgumentException& error) {
            EXPECT_STREQ(error.what(), c.message) << c.what;
        }
        // Would reveal a new section header added before the key was checked, or a key removed
        // before the name was refused.
        EXPECT_EQ(ini.Lines(), (Lines{"[S]", "k=v"})) << c.what;
    }
}

TEST(IniEdit, RemovingKeysKeepsHeadersCommentsAndOtherSections) {
    TestSupport::TempDir folder;
    VIni ini = LoadBytes(folder, "[L]\nName0=a\n; keep\nPath0=b\nName0=dup\n[T]\nName0=t\n[L]\nx=1\n");
    // Removes the first match only, so the repeated key becomes visible to the next lookup.
    ini.RemoveKey("L", "Name0");
    EXPECT_EQ(ini.GetValueForKey("L", "Name0"), "dup");
    // Removing a key that is not there does nothing and does not throw.
    ini.RemoveKey("L", "absent");
    ini.RemoveAllKeys("L");
    // RemoveAllKeys reaches both [L] blocks: dup, Path0 and x are gone, while the two headers, the
    // comment and the key in [T] remain.
    EXPECT_EQ(ini.Lines(), (Lines{"[L]", "; keep", "[T]", "Name0=t", "[L]"}));
}

TEST(IniSave, ReplacesTheFileAndLeavesNoTemporaryFiles) {
    TestSupport::TempDir folder;
    const std::string path = folder.File("Tessarine.ini");
    // Longer than the new text, so a save that wrote over the file without cutting it would leave
    // a tail behind.
    WriteFileBytes(path, "old contents that are longer than the new ones\n");
    // Unlike the usual 0644 of a new file or the 0600 of one made by mkstemp, so finding it again
    // shows that the mode was carried over.
    chmod(path.c_str(), 0640);
    VIni ini;
    ini.SetKeyValueForSection("S", "k", "v");
    ini.Save(path.c_str());
    EXPECT_EQ(ReadFileBytes(path), "[S]\nk=v\n");
    EXPECT_EQ(FolderEntries(folder.Path()), Lines{"Tessarine.ini"});
    struct stat status {};
    stat(path.c_str(), &status);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
}

TEST(IniSave, ThroughASymbolicLinkReplacesTheLinkedFile) {
    TestSupport::TempDir folder;
    std::filesystem::create_directory(folder.File("real"));
    WriteFileBytes(folder.File("real/settings.ini"), "old\n");
    // A relative target is resolved from the link's own folder, not from the working directory.
    std::filesystem::create_symlink("real/settings.ini", folder.File("link.ini"));
    VIni ini;
    ini.SetKeyValueForSection("S", "k", "v");
    ini.Save(folder.File("link.ini").c_str());
    // Renaming a new file onto the link's path would replace the link itself and leave the real
    // file with its old text.
    EXPECT_TRUE(std::filesystem::is_symlink(folder.File("link.ini")));
    EXPECT_EQ(ReadFileBytes(folder.File("real/settings.ini")), "[S]\nk=v\n");
}

TEST(IniSave, FailuresKeepTheOldFileAndLeaveNoTemporaryFiles) {
    const std::string old = "[S]\nk=old\n";
    VIni large;
    // Builds 200 lines of 46 to 48 bytes, 9494 bytes with the header. That is far beyond the limit
    // of 1024 set below, so the write breaks off partway.
    for (int i = 0; i < 200; ++i)
        large.SetKeyValueForSection("S", ("key" + std::to_string(i)).c_str(), std::string(40, 'x').c_str());

    const struct {
        const char* what;
        void (*fail)(const VIni&, const TestSupport::TempDir&);
    } cases[] = {
        {"disk full mid-write",
         [](const VIni& ini, const TestSupport::TempDir& folder) {
             // This guard, like the one in the next case, is destroyed as the exception leaves the
             // lambda, before the checks below read the folder.
             TestSupport::FileSizeLimit limit(1024);
             ini.Save(folder.File("Tessarine.ini").c_str());
         }},
        {"folder not writable",
         [](const VIni& ini, const TestSupport::TempDir& folder) {
             TestSupport::UnwritableFolder readOnly(folder.Path());
             ini.Save(folder.File("Tessarine.ini").c_str());
         }},
    };
    for (const auto& c : cases) {
        TestSupport::TempDir folder;
        WriteFileBytes(folder.File("Tessarine.ini"), old);
        try {
            c.fail(large, folder);
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const IOException& error) {
            // A write that breaks off later gives the same message as a file that could not be
            // created.
            EXPECT_STREQ(error.what(), "The file could not be opened for write.") << c.what;
        }
        EXPECT_EQ(ReadFileBytes(folder.File("Tessarine.ini")), old) << c.what;
        // A partly written temporary file would show up here as a second name.
        EXPECT_EQ(FolderEntries(folder.Path()), Lines{"Tessarine.ini"}) << c.what;
    }
}

TEST(IniSave, MissingFolderOrAFolderInTheWayThrowsWriteError) {
    TestSupport::TempDir folder;
    std::filesystem::create_directories(folder.File("taken/child"));
    // Three paths that cannot be written: one in a folder that does not exist, one that is itself
    // a folder with contents, and an empty one.
    for (const std::string& path : {folder.File("absent/Tessarine.ini"), folder.File("taken"), std::string()}) {
        try {
            VIni().Save(path.c_str());
            ADD_FAILURE() << path << ": no exception";
        } catch (const IOException& error) {
            EXPECT_STREQ(error.what(), "The file could not be opened for write.") << path;
        }
    }
    // The missing parent folder must not have been created, and no temporary file may be left next
    // to "taken".
    EXPECT_EQ(FolderEntries(folder.Path()), Lines{"taken"});
}

TEST(IniLoad, AFilePastTheSizeLimitIsRefusedWithoutReadingIt) {
    TestSupport::TempDir folder;
    const std::string path = folder.File("huge.ini");
    TestSupport::WriteFileBytes(path, "[VComicState]\nVLibraries=0\n");
    // Stretches the file to 52,428,800 bytes by extending it with zeros, without writing them out.
    // Its start is valid settings text, so the size is the reason for refusing it.
    ASSERT_EQ(::truncate(path.c_str(), 50L * 1024 * 1024), 0);
    try {
        VIni ini(path.c_str());
        FAIL() << "loaded";
    } catch (const IOException& e) {
        EXPECT_STREQ(e.what(), "The file is too large to be a settings file.");
    }
}
