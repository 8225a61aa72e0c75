/*
 * Exercises the desktop reader's saved options, its choice of text colour and its page decoding,
 * using real files and pixmaps. The Persistence tests take one ReaderSettings through Load, some
 * changes and Store, then judge the outcome by the bytes on disk, the state read back and the
 * message boxes gathered by a DialogScript. That script is set up before the first Load or Store
 * so that it can record what they show. The settings path depends on a process-wide folder
 * override, so a test that redirects it has to put it back. Some tests also change file modes or
 * the effective user, which makes the order of their steps matter.
 */
#include "ReaderOptions.h"
#include "common/ContrastColor.h"
#include "common/DesktopComicUtilities.h"
#include "common/DesktopSettings.h"
#include "common/ProgramVersion.h"
#include "common/ReaderSettings.h"
#include "VIni.h"
#include "DialogScript.h"
#include "TempDir.h"
#include "SolidPng.h"
#include "TestImages.h"
#include "WriteFailure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

using Velloran::ReaderOptions;
using Lines = std::vector<std::string>;

namespace {

// Asks for the folder anew on each call, so the path follows an override set in between. The
// question itself creates the folder, which is why tests can write the file straight away.
std::string SettingsFile() {
    return (DesktopSettings::ConfigurationFolder() + "Tessarine.ini").toStdString();
}

// Hands over the length with the pointer, because encoded images contain zero bytes and cannot be
// measured like a C string.
Velloran::VByteArray ToVByteArray(const QByteArray& bytes) {
    return Velloran::VByteArray(bytes.constData(), static_cast<long>(bytes.size()));
}

// Ends the last line with a newline too: {"a", "b"} gives "a\nb\n". The whole-file comparisons
// count on that final newline.
std::string Joined(const Lines& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// The options file through the settings object the program holds.
class Persistence : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so the options in memory start afresh. The
    // file on disk is outside the fixture and is not reset with it.
    ReaderSettings _settings;

    // The size check comes first because front() on an empty list is undefined. A failed ASSERT
    // leaves just this helper; the calling test carries on.
    static void ExpectFailureBox(const DialogScript& dialogs, const char* title, const char* text) {
        ASSERT_EQ(dialogs.Messages().size(), 1u);
        const UserDialogs::MessageRequest& box = dialogs.Messages().front();
        EXPECT_EQ(box.parent, nullptr);
        EXPECT_EQ(box.icon, QMessageBox::Critical);
        EXPECT_EQ(box.title, title);
        EXPECT_EQ(box.text, text);
        EXPECT_EQ(box.buttons, QMessageBox::Ok);
    }
};

} // namespace

TEST(DesktopComicUtilities, NamesAndVersion) {
    EXPECT_STREQ(DesktopSettings::CompanyName, "Velloran");
    EXPECT_STREQ(DesktopSettings::ApplicationName, "Tessarine");
    EXPECT_STREQ(ProgramVersion::VersionString, "v1.40");
    // The number is not worked out from the text: v1.40 goes with 16, so a new version means
    // changing both expectations.
    EXPECT_EQ(ProgramVersion::VersionNumber, 16);
}

TEST(DesktopComicUtilities, SettingsFolderIsUnderTheUserDataFolderAndIsCreated) {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString expected = base + "/Velloran/Tessarine/";
    // Has to come before the first ConfigurationFolder() call, which creates the folder as a side
    // effect.
    EXPECT_FALSE(QDir(expected).exists());
    EXPECT_EQ(DesktopSettings::ConfigurationFolder(), expected);
    EXPECT_TRUE(QDir(expected).exists());
    // On Linux, Qt takes GenericDataLocation from XDG_DATA_HOME, so the folder follows the
    // environment the tests run in.
    EXPECT_TRUE(expected.startsWith(qEnvironmentVariable("XDG_DATA_HOME")));

    TestSupport::TempDir folder;
    // The override replaces the base folder alone; "/Velloran/Tessarine/" is still appended, and
    // the slash passed at the end here does not end up doubled.
    DesktopSettings::SetConfigurationFolderOverride(QString::fromStdString(folder.Path()) + "/");
    EXPECT_EQ(DesktopSettings::ConfigurationFolder(),
              QString::fromStdString(folder.Path()) + "/Velloran/Tessarine/");
    // Cancels the override. It outlives this test otherwise, and later tests in the same process
    // would look in a temporary folder that is gone.
    DesktopSettings::SetConfigurationFolderOverride(QString());
    EXPECT_EQ(DesktopSettings::ConfigurationFolder(), expected);
}

TEST_F(Persistence, WithoutAFileLoadKeepsDefaultsAndStoreCreatesIt) {
    DialogScript dialogs;
    // 300 differs from the default of 150, so the check after Load can tell "left alone" from
    // "reset". A missing file leaves memory as it is, whereas an unreadable one brings the
    // defaults back.
    _settings.SetThumbnailSize(300);
    _settings.Load();
    EXPECT_EQ(_settings.ThumbnailSize(), 300);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(SettingsFile())));

    _settings.AddLibraryDirectory("Comics", "/home/u/Comics");
    _settings.SetThumbnailSize(150);
    _settings.Store();
    // Compares every byte, so key order and default values count as well. The VLibraries key holds
    // the number of entries, and the entries in the section of that name are numbered from 0: a
    // count of 1 goes with Name0 and Path0.
    EXPECT_EQ(TestSupport::ReadFileBytes(SettingsFile()),
              Joined({"[VComicState]", "ThumbnailSize=150", "TwoPageDetectWide=1", "Backcolor=#000000",
                      "TwoPageMove=2", "DefaultView=0", "DefaultState=0", "VLibraries=1", "[VLibraries]",
                      "Name0=Comics", "Path0=/home/u/Comics"}));
    EXPECT_TRUE(dialogs.Messages().empty());
}

TEST_F(Persistence, StoreKeepsForeignSectionsAndLoadReadsTheStateBack) {
    DialogScript dialogs;
    // No Load comes before this Store. The old [VLibraries] entry has no count in a [VComicState]
    // section to go with it, and it is replaced rather than merged.
    TestSupport::WriteFileBytes(SettingsFile(), Joined({"; written by hand", "[Plugins]", "Enabled=yes", "[VLibraries]",
                                                        "Name0=Gone", "Path0=/gone"}));
    ReaderSettings& state = _settings;
    state.AddLibraryDirectory("Comics", "/home/u/Comics");
    state.SetDefaultFitMode(Velloran::FitModeWidth);
    state.SetBackgroundColor(QColor("#336699"));
    _settings.Store();

    const std::string written = TestSupport::ReadFileBytes(SettingsFile());
    // rfind with position 0 can match at the start only, so a result of 0 means "begins with this
    // text".
    EXPECT_EQ(written.rfind("; written by hand\n[Plugins]\nEnabled=yes\n", 0), 0u) << written;
    EXPECT_EQ(written.find("Gone"), std::string::npos) << written;

    // Empties the state in memory, so that what is checked after Load can only have come from the
    // file.
    state.Reset();
    _settings.Load();
    EXPECT_EQ(state.LibraryDirectories(), (std::map<std::string, std::string>{{"Comics", "/home/u/Comics"}}));
    EXPECT_EQ(state.DefaultFitMode(), Velloran::FitModeWidth);
    EXPECT_EQ(state.BackgroundColor().name(), "#336699");
    EXPECT_TRUE(dialogs.Messages().empty());
}

TEST_F(Persistence, ALibraryFolderWithAnEqualSignDoesNotStopLaterSaves) {
    DialogScript dialogs;
    ReaderSettings& state = _settings;
    // The line becomes Path0=/home/u/a=b and has to be split at its first equal sign. The second
    // Store matters because it meets a file that already holds this line.
    state.AddLibraryDirectory("Mixed", "/home/u/a=b");
    _settings.Store();
    state.SetThumbnailSize(420);
    _settings.Store();
    EXPECT_TRUE(dialogs.Messages().empty());

    state.Reset();
    _settings.Load();
    EXPECT_EQ(state.LibraryDirectories(), (std::map<std::string, std::string>{{"Mixed", "/home/u/a=b"}}));
    EXPECT_EQ(state.ThumbnailSize(), 420);
}

TEST_F(Persistence, ALibraryRepeatedInOtherCaseIsSkippedAndTheOthersLoad) {
    DialogScript dialogs;
    // Path1=/A repeats Path0=/a once case is ignored, although the names A and B differ. Entry 1
    // is dropped and entry 2 still loads, so a duplicate must not end the loop over the three
    // entries.
    const std::string contents = Joined({"[VComicState]", "VLibraries=3", "ThumbnailSize=300", "[VLibraries]",
                                         "Name0=A", "Path0=/a", "Name1=B", "Path1=/A", "Name2=C", "Path2=/c"});
    TestSupport::WriteFileBytes(SettingsFile(), contents);
    _settings.Load();
    EXPECT_TRUE(dialogs.Messages().empty());
    EXPECT_EQ(_settings.LibraryDirectories(), (std::map<std::string, std::string>{{"A", "/a"}, {"C", "/c"}}));
    EXPECT_EQ(_settings.ThumbnailSize(), 300);
    // Load does not tidy the file: the skipped entry is still on disk afterwards.
    EXPECT_EQ(TestSupport::ReadFileBytes(SettingsFile()), contents);
}

TEST_F(Persistence, AnUnreadableFileLoadsDefaultsAfterTheLoadBoxAndStaysOnDisk) {
    DialogScript dialogs;
    // A folder where the file should be opens but cannot be read as settings.
    std::filesystem::create_directories(SettingsFile());
    // A value other than the default, so that the 150 expected below proves a reset took place.
    _settings.SetThumbnailSize(300);
    _settings.Load();
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    const UserDialogs::MessageRequest& box = dialogs.Messages().front();
    EXPECT_EQ(box.title, "Load");
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    // Which file, why, and what to do.
    EXPECT_TRUE(box.text.contains(QString::fromStdString(SettingsFile()))) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains("it is a folder, not a file")) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains("move it aside")) << box.text.toStdString();
    EXPECT_EQ(_settings.LastLoadStatus(), ReaderOptionsFile::LoadStatus::Unreadable);
    EXPECT_EQ(_settings.ThumbnailSize(), 150);
    EXPECT_TRUE(std::filesystem::is_directory(SettingsFile()));
    // Later tests write a plain file at this path, which a folder left behind would prevent.
    std::filesystem::remove(SettingsFile());
}

TEST_F(Persistence, AFailedSaveShowsTheSaveBoxAndKeepsFileAndState) {
    DialogScript dialogs;
    const std::string contents = Joined({"[VComicState]", "VLibraries=0", "ThumbnailSize=300"});
    TestSupport::WriteFileBytes(SettingsFile(), contents);
    _settings.AddLibraryDirectory("Comics", "/c");
    {
        // The block limits how long the folder refuses writes. As root, the effective user must
        // also be back before geteuid() is asked below, or the wrong branch would run.
        TestSupport::UnwritableFolder readOnly(DesktopSettings::ConfigurationFolder().toStdString());
        _settings.Store();
    }
    // As root the save runs as "nobody", to whom the root-owned file is read-only.
    if (geteuid() == 0) {
        ASSERT_EQ(dialogs.Messages().size(), 1u);
        EXPECT_EQ(dialogs.Messages().front().title, "Save");
    } else {
        ExpectFailureBox(dialogs, "Save", "Failed to save personal settings. Continuing without saving.");
    }
    EXPECT_EQ(TestSupport::ReadFileBytes(SettingsFile()), contents);
    // A failed save does not roll back the session: the added library is still in memory.
    EXPECT_EQ(_settings.LibraryDirectories().size(), 1u);
}

// Another user's file, or one made unreadable: never written over. The session's
// changes wait in memory and reach the file, merged, once it can be read again.
TEST_F(Persistence, AnUnreadableFileIsNeverWrittenOverAndLaterTakesTheChanges) {
    DialogScript dialogs;
    // Root reads everything, so as root the work runs as "nobody", who owns the
    // folder but cannot read the root-owned file.
    TestSupport::TempDir base;
    // User 65534 has to pass through every parent folder to reach the file, so this folder and the
    // Velloran folder in it are opened to others.
    chmod(base.Path().c_str(), 0755);
    DesktopSettings::SetConfigurationFolderOverride(QString::fromStdString(base.Path()));
    const std::string folder = DesktopSettings::ConfigurationFolder().toStdString();
    const std::string file = folder + "Tessarine.ini";
    const std::string contents = Joined({"[Plugins]", "Enabled=yes", "[VComicState]", "VLibraries=1",
                                         "ThumbnailSize=300", "[VLibraries]", "Name0=Kept", "Path0=/kept"});
    TestSupport::WriteFileBytes(file, contents);
    // With mode 0 even the owner is refused, unless the owner is root.
    chmod(file.c_str(), 0);
    const bool asRoot = geteuid() == 0;
    if (asRoot) {
        chmod((base.Path() + "/Velloran").c_str(), 0755);
        // Must happen while still root. Whoever owns the folder could replace the file in it
        // without being able to read it, so an untouched file shows that Store held back by its
        // own rule and was not merely refused by the system.
        ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
        // Changes the effective user alone; the real user remains root, which is what allows the
        // switch back further down.
        ASSERT_EQ(seteuid(65534), 0);
    }
    // Each of the two saves follows a different change, a library and then a colour. Both have to
    // survive until the file can be read, so a later held-back save must not discard what an
    // earlier one was keeping.
    _settings.Load();
    _settings.AddLibraryDirectory("Comics", "/c");
    _settings.Store();
    _settings.SetBackgroundColor(QColor("#224466"));
    _settings.Store();
    if (asRoot)
        ASSERT_EQ(seteuid(0), 0);

    // Told once, at start-up: the saves that follow keep quiet.
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    const UserDialogs::MessageRequest& box = dialogs.Messages().front();
    EXPECT_EQ(box.title, "Load");
    EXPECT_TRUE(box.text.contains(QString::fromStdString(file))) << box.text.toStdString();
    // The reason given depends on the owner: a root-owned file seen by user 65534 belongs to
    // someone else, while one's own file with mode 0 lacks permission.
    EXPECT_TRUE(box.text.contains(asRoot ? "belongs to another user" : "permission")) << box.text.toStdString();
    EXPECT_EQ(_settings.LastLoadStatus(), ReaderOptionsFile::LoadStatus::Unreadable);
    EXPECT_EQ(TestSupport::ReadFileBytes(file), contents);

    // Readable again: the next save keeps the file's library and adds this session's.
    chmod(file.c_str(), 0644);
    // The file says 300 and the session now says 200. On a conflict the session's change wins,
    // while Kept, which this session could not load, is taken over from the file.
    _settings.SetThumbnailSize(200);
    _settings.Store();
    // Put back after Store, which still needs the redirected folder; the checks below use the full
    // path in file.
    DesktopSettings::SetConfigurationFolderOverride(QString());
    EXPECT_EQ(dialogs.Messages().size(), 1u);
    const std::string written = TestSupport::ReadFileBytes(file);
    EXPECT_EQ(written.rfind("[Plugins]\nEnabled=yes\n", 0), 0u) << written;
    ReaderOptions loaded;
    // Reads through a separate ReaderOptions, so the result shows what is in the file and not what
    // _settings remembers.
    Velloran::VIni ini(file.c_str());
    loaded.LoadState(ini);
    EXPECT_EQ(loaded.LibraryDirectories(), (std::map<std::string, std::string>{{"Comics", "/c"}, {"Kept", "/kept"}}));
    EXPECT_EQ(loaded.BackgroundColor(), "#224466");
    EXPECT_EQ(loaded.ThumbnailSize(), 200);
}

TEST_F(Persistence, AReadOnlyFileIsRespectedAndSaidOnceAndAHugeOneIsRefusedOnLoad) {
    DialogScript dialogs;
    const std::string contents = Joined({"[VComicState]", "VLibraries=0", "ThumbnailSize=300"});
    TestSupport::WriteFileBytes(SettingsFile(), contents);
    // There is no separate branch for root, who may write to a 0444 file. The refusal therefore
    // has to come from looking at the file's mode, not from waiting for a write to fail.
    chmod(SettingsFile().c_str(), 0444);
    _settings.Load();
    EXPECT_EQ(_settings.LastLoadStatus(), ReaderOptionsFile::LoadStatus::Loaded);
    _settings.AddLibraryDirectory("Comics", "/c");
    // Of two saves in a row the first reports the read-only file and the second is silent, hence a
    // single box below.
    _settings.Store();
    _settings.Store();
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages()[0].title, "Save");
    EXPECT_TRUE(dialogs.Messages()[0].text.contains("read-only")) << dialogs.Messages()[0].text.toStdString();
    EXPECT_TRUE(dialogs.Messages()[0].text.contains(QString::fromStdString(SettingsFile())));
    EXPECT_EQ(TestSupport::ReadFileBytes(SettingsFile()), contents);
    EXPECT_EQ(_settings.LibraryDirectories().size(), 1u);
    // Needed before truncate, which an ordinary user may not do to a read-only file.
    chmod(SettingsFile().c_str(), 0644);

    // 50 MB on one line: refused on load in no time, and kept as it is.
    ASSERT_EQ(truncate(SettingsFile().c_str(), 50L * 1024 * 1024), 0);
    // The file now has 50 * 1024 * 1024 = 52,428,800 bytes; truncate filled the added part with
    // zero bytes. This refusal gets its own box, the second one of the test.
    _settings.Load();
    ASSERT_EQ(dialogs.Messages().size(), 2u);
    EXPECT_TRUE(dialogs.Messages()[1].text.contains("50 MB")) << dialogs.Messages()[1].text.toStdString();
    // After a refused load, saving must leave the file alone as well, which the unchanged size
    // shows.
    _settings.Store();
    EXPECT_EQ(std::filesystem::file_size(SettingsFile()), 50u * 1024 * 1024);
}

// Two windows sharing the file but not a runtime folder: each save keeps the
// libraries and options the other saved meanwhile.
TEST_F(Persistence, ASaveKeepsWhatAnotherWindowSavedMeanwhile) {
    DialogScript dialogs;
    TestSupport::WriteFileBytes(SettingsFile(), Joined({"[VComicState]", "VLibraries=1", "[VLibraries]",
                                                        "Name0=A", "Path0=/a"}));
    _settings.Load();
    // The other window adds B and changes the colour.
    TestSupport::WriteFileBytes(SettingsFile(),
                                Joined({"[VComicState]", "VLibraries=2", "Backcolor=#112233", "[VLibraries]",
                                        "Name0=A", "Path0=/a", "Name1=B", "Path1=/b"}));
    // The session loaded {A}, adds C and removes A, while the file has meanwhile become {A, B}.
    // Writing out the whole session would leave {C} and lose B, so Store has to apply just the
    // changes made since Load, giving {B, C}.
    _settings.AddLibraryDirectory("C", "/c");
    _settings.RemoveLibraryDirectory("A");
    _settings.SetThumbnailSize(300);
    _settings.Store();

    ReaderOptions loaded;
    Velloran::VIni ini(SettingsFile().c_str());
    loaded.LoadState(ini);
    EXPECT_EQ(loaded.LibraryDirectories(), (std::map<std::string, std::string>{{"B", "/b"}, {"C", "/c"}}));
    // This session did not touch the colour, so the other window's value stays; the thumbnail size
    // was changed here and is written.
    EXPECT_EQ(loaded.BackgroundColor(), "#112233");
    EXPECT_EQ(loaded.ThumbnailSize(), 300);
    EXPECT_TRUE(dialogs.Messages().empty());
}

TEST_F(Persistence, StartUpRemovesTemporaryFilesOfKilledSavesOnly) {
    DialogScript dialogs;
    const std::string folder = DesktopSettings::ConfigurationFolder().toStdString();
    // The settings store lies in another folder than the ini file, and Load cleans up in both. The
    // folder is created next because nothing may have been saved there yet.
    const std::string storeFolder = QFileInfo(DesktopSettings().FileName()).absolutePath().toStdString() + "/";
    std::filesystem::create_directories(storeFolder);
    // Process numbers past the kernel's limit belong to no process.
    const std::string gone = folder + "Tessarine.ini.tmp-99999999-0";
    // Carries the number of this live process, so it counts as a save still under way and must
    // stay.
    const std::string running = folder + "Tessarine.ini.tmp-" + std::to_string(getpid()) + "-0";
    // These names hold no process number, so age decides: one is set back an hour and goes, while
    // the fresh one might belong to a save in progress.
    const std::string oldStore = storeFolder + "Tessarine.conf.a1B2c3";
    const std::string freshStore = storeFolder + "Tessarine.conf.d4E5f6";
    // Made just as old as the file that is removed, to show that age alone is not enough: the
    // ending must also look like that of a temporary file.
    const std::string other = storeFolder + "Tessarine.conf.bak";
    for (const std::string& path : {gone, running, oldStore, freshStore, other})
        TestSupport::WriteFileBytes(path, "partial");
    const std::filesystem::file_time_type hourAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    std::filesystem::last_write_time(oldStore, hourAgo);
    std::filesystem::last_write_time(other, hourAgo);

    _settings.Load();
    EXPECT_FALSE(std::filesystem::exists(gone));
    EXPECT_FALSE(std::filesystem::exists(oldStore));
    EXPECT_TRUE(std::filesystem::exists(running));
    EXPECT_TRUE(std::filesystem::exists(freshStore));
    EXPECT_TRUE(std::filesystem::exists(other));
}

TEST(DesktopComicUtilities, ContrastColourIsWhiteOnlyOnDarkBackgrounds) {
    // The rows sit close around mid-grey: #81807F takes black text, #80807F with one step less red
    // takes white. #000080 takes black although it is a dark blue, so a plain luminance formula
    // would not pass. Text that is no colour gets white.
    const struct {
        const char* background;
        const char* text;
    } cases[] = {
        {"#808080", "#000000"}, {"#808180", "#000000"}, {"#81807F", "#000000"}, {"#80807F", "#FFFFFF"},
        {"#000080", "#000000"}, {"black", "#FFFFFF"},   {"white", "#000000"},   {"not a colour", "#FFFFFF"},
        {"", "#FFFFFF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ContrastColor::ForegroundFor(c.background), c.text) << c.background;
}

TEST(DesktopComicUtilities, WideAndSquarePagesAreDoublePages) {
    // Equal sides count as a double page, and 999 by 1000 is the first size that does not. A null
    // pixmap is 0 by 0 and would pass a bare width >= height test, so it needs its own answer.
    EXPECT_TRUE(DesktopComicUtilities::IsPixmapDoublePage(QPixmap(1000, 1000)));
    EXPECT_TRUE(DesktopComicUtilities::IsPixmapDoublePage(QPixmap(1001, 1000)));
    EXPECT_FALSE(DesktopComicUtilities::IsPixmapDoublePage(QPixmap(999, 1000)));
    EXPECT_FALSE(DesktopComicUtilities::IsPixmapDoublePage(QPixmap()));
}

TEST(DesktopComicUtilities, DecodesAnyKnownFormatAndScalesOnlyWhenBothSidesAreGiven) {
    // The 400 by 200 picture keeps its shape inside the given box: 100 by 100 scales it by 1/4 to
    // 100 by 50, and 1000 by 1000 enlarges it by 2.5 to 1000 by 500. With one side left at 0 it
    // keeps its size.
    const struct {
        const char* format;
        int width, height;
        QSize expected;
    } cases[] = {
        {"PNG", 0, 0, {400, 200}},    {"PNG", 100, 0, {400, 200}},     {"JPG", 0, 100, {400, 200}},
        {"BMP", 100, 100, {100, 50}}, {"PNG", 1000, 1000, {1000, 500}},
    };
    for (const auto& c : cases) {
        Velloran::VByteArray bytes = ToVByteArray(TestSupport::MakeImageBytes(400, 200, Qt::red, c.format));
        const QPixmap pixmap = DesktopComicUtilities::ConvertRawImageToPixmap(bytes, c.width, c.height);
        EXPECT_EQ(pixmap.size(), c.expected) << c.format << " " << c.width << "x" << c.height;
    }
    // Undecodable bytes must give a null pixmap both with and without scaling.
    Velloran::VByteArray garbage("not an image", 12);
    EXPECT_TRUE(DesktopComicUtilities::ConvertRawImageToPixmap(garbage, 0, 0).isNull());
    EXPECT_TRUE(DesktopComicUtilities::ConvertRawImageToPixmap(garbage, 100, 100).isNull());
}

TEST(DesktopComicUtilities, LargeDoublePageScansDecode) {
    // At 4 bytes a pixel this takes 9000 * 6000 * 4 = 216,000,000 bytes, more than Qt 6 lets an
    // image reader allocate by default. Without the raised limit the pixmap would come back null.
    const std::string png = TestSupport::SolidRgbPng(9000, 6000, 10, 200, 30);
    Velloran::VByteArray bytes(png.data(), static_cast<long>(png.size()));
    const QPixmap pixmap = DesktopComicUtilities::ConvertRawImageToPixmap(bytes, 0, 0);
    ASSERT_EQ(pixmap.size(), QSize(9000, 6000));
    // The last pixel of the last row, so a picture decoded only in part would not pass.
    EXPECT_EQ(pixmap.toImage().pixelColor(8999, 5999), QColor(10, 200, 30));
    EXPECT_EQ(QImageReader::allocationLimit(), DesktopComicUtilities::ImageAllocationLimitMegabytes);
}

