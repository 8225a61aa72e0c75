// The settings store: a file written by the current version reads back through the typed
// accessors and is written again byte for byte; defaults hold for absent or unusable values.
#include "common/DesktopSettings.h"
#include "DialogScript.h"
#include "SettingsStore.h"
#include "TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// The macro has to be a string literal, as the compiler joins it to the rest. An absolute source
// path makes the test independent of the working directory.
const QString fixture = QStringLiteral(TESSARINE_SOURCE_DIR "/tests/desktop/data/Tessarine.conf");
const QString comic = QStringLiteral("/home/reader/Comics/Zone A/a.cbz");
// The space matters: in the older key both slashes and spaces become underscores, giving
// _home_reader_Comics_old_one.cbz.
const QString oldComic = QStringLiteral("/home/reader/Comics/old one.cbz");

// A file that cannot be opened gives an empty array, so it shows up as a failed comparison in the
// calling test.
QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(DesktopSettings, ReadsAFileOfTheCurrentVersionAndWritesItBackUnchanged) {
    TestSupport::TempDir folder;
    const QString copy = QString::fromStdString(folder.File("read.conf"));
    ASSERT_TRUE(QFile::copy(fixture, copy)) << fixture.toStdString();
    const QString written = QString::fromStdString(folder.File("written.conf"));
    {
        // Both objects live in this block so that they are destroyed, and the new file is fully
        // written, before its bytes are compared. Each value is checked and then handed from one
        // to the other; a setting left out here would be missing from the written file.
        const DesktopSettings stored(copy);
        DesktopSettings out(written);
        EXPECT_EQ(stored.OpenDirectory(), "/home/reader/Comics/Zone A");
        out.SetOpenDirectory(stored.OpenDirectory());
        ASSERT_TRUE(stored.WindowState());
        // The length of 13 is spelled out because the data begins with a zero byte, at which a C
        // string would already end.
        EXPECT_EQ(*stored.WindowState(), QByteArray("\x00\x00\x00\xff\x00\x00\x00\x00\xfd\x00\x00\x00\x01", 13));
        out.SetWindowState(*stored.WindowState());
        ASSERT_TRUE(stored.WindowGeometry());
        out.SetWindowGeometry(*stored.WindowGeometry());
        EXPECT_FALSE(stored.MenuFull());
        out.SetMenuFull(stored.MenuFull());
        EXPECT_TRUE(stored.TabsShown());
        out.SetTabsShown(stored.TabsShown());
        // The second path has a comma, which must not split it into two entries, and letters
        // outside ASCII, which must survive the encoding.
        EXPECT_EQ(stored.RecentComics(), QStringList({comic, QString::fromUtf8("/home/reader/Comics/Ünï, cödé.cbr")}));
        out.SetRecentComics(stored.RecentComics());
        EXPECT_EQ(stored.LibrarySplitFactor().size(), 16);
        out.SetLibrarySplitFactor(stored.LibrarySplitFactor());
        EXPECT_EQ(stored.InitialLibraryDirectory(), "/home/reader/Comics");
        out.SetInitialLibraryDirectory(stored.InitialLibraryDirectory());
        EXPECT_EQ(stored.InitialExportLibraryDirectory(), "/home/reader/Lists");
        out.SetInitialExportLibraryDirectory(stored.InitialExportLibraryDirectory());
        EXPECT_FALSE(stored.CheckVersionAtStartUp());
        out.SetCheckVersionAtStartUp(stored.CheckVersionAtStartUp());

        EXPECT_EQ(stored.KeyBinding("LastPage"), QStringList({"End", "Ctrl+L"}));
        out.SetKeyBinding("LastPage", *stored.KeyBinding("LastPage"));
        // Every key taken away is not the same as never rebound.
        EXPECT_EQ(stored.KeyBinding("Quit"), QStringList());
        out.SetKeyBinding("Quit", *stored.KeyBinding("Quit"));
        // Nothing is passed on for Home: setting even an empty list would record it as a key taken
        // away.
        EXPECT_EQ(stored.KeyBinding("Home"), std::nullopt);

        EXPECT_EQ(stored.ComicPage(comic), 3);
        out.SetComicPage(comic, *stored.ComicPage(comic));
        EXPECT_EQ(stored.ComicFit(comic), 1);
        out.SetComicFit(comic, *stored.ComicFit(comic));
        EXPECT_EQ(stored.ComicView(comic), 1);
        out.SetComicView(comic, *stored.ComicView(comic));
        EXPECT_EQ(stored.ComicRightToLeft(comic), true);
        out.SetComicRightToLeft(comic, *stored.ComicRightToLeft(comic));
        // A stored false is a value of its own, distinct from nullopt, which stands for a comic
        // without a stored choice.
        EXPECT_EQ(stored.ComicSpreadOffset(comic), false);
        out.SetComicSpreadOffset(comic, *stored.ComicSpreadOffset(comic));
        // Only the page of comics read by older versions, under the folded key.
        EXPECT_EQ(stored.ComicPage(oldComic), 7);
        EXPECT_EQ(stored.ComicFit(oldComic), std::nullopt);
    }
    // The older key is only ever read; everything else comes out as the program wrote it.
    QByteArray expected = Bytes(fixture);
    // The page under the older key was read above but not passed on, so its section is taken out
    // of the expected text. Should the fixture's wording change, replace finds nothing and the
    // comparison fails.
    expected.replace("\n[PageMemory]\n_home_reader_Comics_old_one.cbz=7\n", "");
    EXPECT_EQ(Bytes(written).toStdString(), expected.toStdString());
}

TEST(DesktopSettings, AbsentOrUnusableValuesGiveTheDefaults) {
    {
        // Needs a store in which none of these values has been saved yet.
        const DesktopSettings settings;
        EXPECT_EQ(settings.FileName(), qEnvironmentVariable("XDG_CONFIG_HOME") + "/Velloran/Tessarine.conf");
        EXPECT_EQ(settings.OpenDirectory(), QString());
        EXPECT_EQ(settings.WindowState(), std::nullopt);
        EXPECT_TRUE(settings.MenuFull());
        EXPECT_TRUE(settings.TabsShown());
        EXPECT_TRUE(settings.CheckVersionAtStartUp());
        EXPECT_EQ(settings.ComicPage("/nowhere.cbz"), std::nullopt);
    }
    // A port must be a number from 1 to 65535: "http", 0 and 65536 all fall back to 80, while 8080
    // is accepted as text. A host loses its surrounding spaces, and one made of spaces alone gives
    // the default.
    const struct {
        const char* host;
        QVariant port;
        const char* expectedHost;
        int expectedPort;
    } cases[] = {
        {"", QVariant(), DesktopSettings::DefaultVersionCheckHost, 80},
        {"  ", QVariant("http"), DesktopSettings::DefaultVersionCheckHost, 80},
        {" 127.0.0.1 ", QVariant(0), "127.0.0.1", 80},
        {"example.org", QVariant(65536), "example.org", 80},
        {"example.org", QVariant("8080"), "example.org", 8080},
    };
    for (const auto& c : cases) {
        {
            // The store is closed at the end of this block, before DesktopSettings opens it to
            // read.
            const auto store = TestSupport::SettingsStore();
            store->setValue("VersionCheck/Host", c.host);
            // An invalid QVariant stands for a missing key. It has to be removed explicitly, since
            // a port from an earlier row or run would otherwise remain.
            if (c.port.isValid())
                store->setValue("VersionCheck/Port", c.port);
            else
                store->remove("VersionCheck/Port");
        }
        const DesktopSettings settings;
        EXPECT_EQ(settings.VersionCheckHost(), c.expectedHost) << c.host;
        EXPECT_EQ(settings.VersionCheckPort(), c.expectedPort) << c.host;
    }
}

TEST(DesktopSettings, ThePageUnderTheCurrentKeyWinsOverTheOlderOne) {
    const QString path = "/shelf/with space/x.cbz";
    {
        const auto store = TestSupport::SettingsStore();
        store->setValue(DesktopSettings::LegacyPageMemoryKey(path), 9);
    }
    // Each line uses a new DesktopSettings, so every answer comes from the store and not from a
    // value kept in the object.
    EXPECT_EQ(DesktopSettings().ComicPage(path), 9);
    DesktopSettings().SetComicPage(path, 2);
    EXPECT_EQ(DesktopSettings().ComicPage(path), 2);
    // A twin whose path folds to the same older key has no page of its own yet.
    EXPECT_EQ(DesktopSettings().ComicPage("/shelf/with_space/x.cbz"), 9);
}

// Pages reached and the recent list cannot be written (here a file stands where the
// store's folder should be): the first failure of the session is told, once.
TEST(DesktopSettings, AFailedWriteOfReadingPositionsIsToldOncePerSession) {
    DialogScript dialogs;
    const QString folder = QFileInfo(DesktopSettings().FileName()).absolutePath();
    // The folder has to go first, because a file cannot be opened for writing under the name of an
    // existing folder.
    QDir(folder).removeRecursively();
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    { DesktopSettings().RecentComics(); }
    // Lets a box waiting in the event loop appear; without this an empty list would prove little.
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialogs.Messages().empty()) << "reading alone is no failure";

    { DesktopSettings().SetComicPage(comic, 4); }
    { DesktopSettings().SetRecentComics({comic}); }
    QCoreApplication::processEvents();
    // Two separate, short-lived objects failed to write, yet one box is expected. The note that
    // the user has been told must therefore outlive the object, and no earlier write in this
    // process may have failed.
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages().front().title, "Save");
    EXPECT_TRUE(dialogs.Messages().front().text.contains(DesktopSettings().FileName()))
        << dialogs.Messages().front().text.toStdString();
    // Clears the way again, since the store's folder cannot be created while this file has its
    // name.
    QFile::remove(folder);
}
