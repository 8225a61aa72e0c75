// The reader's settings object: files written by the current version read and write
// back byte for byte through it, and each real change is told once.
#include "common/DesktopSettings.h"
#include "common/ReaderSettings.h"
#include "reading/ReadingSession.h"
#include "DialogScript.h"
#include "TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <vector>

namespace {

using Option = ReaderSettings::Option;

// Tests copy this file into place and work on the copy, so the source tree stays untouched.
const QString fixture = QStringLiteral(TESSARINE_SOURCE_DIR "/tests/desktop/data/Tessarine.conf");

// The name is appended as it is, which relies on the folder ending in a separator.
std::string IniFile() { return (DesktopSettings::ConfigurationFolder() + "Tessarine.ini").toStdString(); }

// A file that cannot be opened gives the same empty array as an empty one, so a caller comparing
// two reads must first make sure that the file is there.
QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Tessarine.ini as the current version writes it, every option away from its default
// and a section of someone else's.
const char* const CurrentIni = "; kept as it is\n"
                               "[Plugins]\n"
                               "Enabled=yes\n"
                               "[VComicState]\n"
                               "EnlargeSmallPages=0\n"
                               "ContinuousGap=1\n"
                               "CropBorders=1\n"
                               "PageOrder=1\n"
                               "PageMemoryBudget=33554432\n"
                               "ThumbnailSize=222\n"
                               "TwoPageDetectWide=0\n"
                               "Backcolor=#FFFFFF\n"
                               "TwoPageMove=1\n"
                               "DefaultView=3\n"
                               "DefaultState=2\n"
                               "VLibraries=2\n"
                               "[VLibraries]\n"
                               "Name0=Comics\n"
                               "Path0=/home/reader/Comics\n"
                               "Name1=Mixed\n"
                               "Path1=/home/reader/a=b\n";

// Collects the options told, in the order of the signals. The lambda holds this, so a recorder
// must stay where it was built and outlive the last change; the connection itself ends with the
// settings object, its context.
struct Recorder {
    explicit Recorder(ReaderSettings& settings) {
        QObject::connect(&settings, &ReaderSettings::Changed, &settings, [this](Option option) { told.push_back(option); });
    }
    std::vector<Option> told;
};

} // namespace

TEST(ReaderSettings, TheOptionsFileOfTheCurrentVersionReadsAndWritesBackUnchanged) {
    DialogScript dialogs;
    TestSupport::WriteFileBytes(IniFile(), CurrentIni);
    ReaderSettings settings;
    settings.Load();
    EXPECT_EQ(settings.LastLoadStatus(), ReaderOptionsFile::LoadStatus::Loaded);
    // The keys do not carry the accessors' names: DefaultState=2 is read as the fit mode and
    // DefaultView=3 as the page layout.
    EXPECT_EQ(settings.DefaultFitMode(), Velloran::FitModeHeight);
    EXPECT_EQ(settings.DefaultPageLayout(), Velloran::PageLayoutContinuous);
    EXPECT_EQ(settings.TwoPageMoveNumber(), 1);
    EXPECT_EQ(settings.BackgroundColor(), QColor(Qt::white));
    EXPECT_FALSE(settings.TwoPageDetectWide());
    EXPECT_EQ(settings.ThumbnailSize(), 222);
    EXPECT_EQ(settings.PageMemoryBudget(), 32LL * 1024 * 1024);
    EXPECT_EQ(settings.PageOrder(), Velloran::PageOrderByName);
    EXPECT_TRUE(settings.CropBorders());
    EXPECT_TRUE(settings.ContinuousGap());
    EXPECT_FALSE(settings.EnlargeSmallPages());
    // VLibraries=2 gives the number of NameN and PathN pairs. A path is split from its key at the
    // first equals sign only, so a=b comes through whole.
    EXPECT_EQ(settings.LibraryDirectories(), (std::map<std::string, std::string>{
                                                  {"Comics", "/home/reader/Comics"}, {"Mixed", "/home/reader/a=b"}}));

    // The options dialog sets every value it shows (the colour in its own spelling);
    // a change taken back is no change either.
    settings.SetDefaultFitMode(settings.DefaultFitMode());
    settings.SetDefaultPageLayout(settings.DefaultPageLayout());
    settings.SetTwoPageMoveNumber(settings.TwoPageMoveNumber());
    // Equal as a colour to the file's #FFFFFF, so the upper-case spelling must survive the store.
    settings.SetBackgroundColor(QColor("#ffffff"));
    settings.SetTwoPageDetectWide(settings.TwoPageDetectWide());
    settings.SetThumbnailSize(300);
    settings.SetThumbnailSize(222);
    settings.SetPageOrder(settings.PageOrder());
    settings.SetCropBorders(false);
    settings.SetCropBorders(true);
    // Added and removed again, the entry must leave neither an extra pair nor a different count
    // behind.
    settings.AddLibraryDirectory("Other", "/other");
    settings.RemoveLibraryDirectory("Other");
    settings.Store();
    // A second store with nothing new must not alter the file either.
    settings.Store();
    EXPECT_EQ(TestSupport::ReadFileBytes(IniFile()), CurrentIni);

    // A real change touches its own line only.
    settings.SetThumbnailSize(300);
    settings.Store();
    std::string expected = CurrentIni;
    // 17 is the length of "ThumbnailSize=222"; the rest of the text, the foreign section and the
    // comment included, has to match as before.
    expected.replace(expected.find("ThumbnailSize=222"), 17, "ThumbnailSize=300");
    EXPECT_EQ(TestSupport::ReadFileBytes(IniFile()), expected);
    EXPECT_TRUE(dialogs.Messages().empty());
}

TEST(ReaderSettings, TheStoreOfTheCurrentVersionStaysAsItWasThroughAReadingSession) {
    const QString store = DesktopSettings().FileName();
    QFile::remove(store);
    // With no options file present, the check at the end can tell whether loading or the session
    // created one.
    QFile::remove(QString::fromStdString(IniFile()));
    // QFile::copy neither creates folders nor overwrites a file, hence the removal above and the
    // folder made here.
    ASSERT_TRUE(QFileInfo(store).absoluteDir().mkpath(QStringLiteral(".")));
    ASSERT_TRUE(QFile::copy(fixture, store)) << fixture.toStdString();
    // The copy takes over the fixture's permissions. Were it read-only, unchanged bytes would
    // prove nothing, since no write could have succeeded.
    QFile::setPermissions(store, QFile::ReadOwner | QFile::WriteOwner);
    const QByteArray before = Bytes(store);
    {
        // The inner scope ends the session and the settings before the store is read again, so
        // whatever their destructors write is compared too.
        ReaderSettings settings;
        settings.Load();
        EXPECT_FALSE(settings.CheckVersionAtStartUp());
        EXPECT_TRUE(settings.ReopenComicsAtStart());
        // Both setters repeat the value just read, which must not cause a write.
        settings.SetCheckVersionAtStartUp(false);
        settings.SetReopenComicsAtStart(true);
        // A remembered comic opened where it is out of reach: its memory is read, never written.
        ReadingSession session(settings);
        session.OpenRemembered("/home/reader/Comics/Zone A/a.cbz", nullptr);
        EXPECT_EQ(session.State(), Velloran::FitModeWidth);
        EXPECT_EQ(session.View(), Velloran::PageLayoutTwoPages);
        EXPECT_TRUE(session.RightToLeft());
        EXPECT_EQ(session.RememberedPage(), 3);
    }
    EXPECT_EQ(Bytes(store), before);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(IniFile()))) << "loading writes no options file";
}

TEST(ReaderSettings, ChangedIsToldOncePerRealChange) {
    ReaderSettings settings;
    Recorder recorder(settings);
    settings.SetThumbnailSize(150); // the default already
    settings.SetThumbnailSize(200);
    settings.SetThumbnailSize(200);
    settings.SetThumbnailSize(10); // refused
    // One BackgroundColor is expected from these three calls: black is the default already, white
    // is the change, and the invalid colour is ignored.
    settings.SetBackgroundColor(QColor("#000000"));
    settings.SetBackgroundColor(QColor(Qt::white));
    settings.SetBackgroundColor(QColor());
    // Only the step to 1 is told; had 3 counted as a change, the list would hold TwoPageMoveNumber
    // twice.
    settings.SetTwoPageMoveNumber(3);
    settings.SetTwoPageMoveNumber(1);
    settings.SetCropBorders(true);
    settings.SetCropBorders(true);
    // 7 is no page order and is ignored, so the valid value after it gives the single PageOrder
    // entry.
    settings.SetPageOrder(static_cast<Velloran::PageOrder>(7));
    settings.SetPageOrder(Velloran::PageOrderByName);
    settings.AddLibraryDirectory("A", "/a");
    // Library names clash regardless of case. The refused addition tells nothing, nor does
    // removing an unknown name, which leaves one Libraries entry for "A".
    EXPECT_ANY_THROW(settings.AddLibraryDirectory("a", "/elsewhere"));
    settings.RemoveLibraryDirectory("Missing");
    // Starting from the value found, the test holds whether the option is on or off: the same
    // value is silent, the opposite is told once, its repeat is silent.
    const bool checking = settings.CheckVersionAtStartUp();
    settings.SetCheckVersionAtStartUp(checking);
    settings.SetCheckVersionAtStartUp(!checking);
    settings.SetCheckVersionAtStartUp(!checking);
    EXPECT_EQ(recorder.told, (std::vector<Option>{Option::ThumbnailSize, Option::BackgroundColor,
                                                  Option::TwoPageMoveNumber, Option::CropBorders, Option::PageOrder,
                                                  Option::Libraries, Option::CheckVersionAtStartUp}));

    // Loading tells what the file changed; back to the defaults tells each option once.
    recorder.told.clear();
    // Loaded over the values set above: ThumbnailSize is 200 already, and options the file does
    // not name keep their values. Library "A" outlasts VLibraries=0 too, as Reset still has
    // Libraries to tell. That leaves ContinuousGap as the one change.
    TestSupport::WriteFileBytes(IniFile(), "[VComicState]\nVLibraries=0\nThumbnailSize=200\nContinuousGap=1\n");
    settings.Load();
    EXPECT_EQ(recorder.told, (std::vector<Option>{Option::ContinuousGap}));
    recorder.told.clear();
    settings.Reset();
    // The order is that of Reset, not of the changes made. CheckVersionAtStartUp was switched
    // above, yet Reset tells nothing for it.
    EXPECT_EQ(recorder.told, (std::vector<Option>{Option::TwoPageMoveNumber, Option::BackgroundColor,
                                                  Option::ThumbnailSize, Option::PageOrder, Option::CropBorders,
                                                  Option::ContinuousGap, Option::Libraries}));
}
