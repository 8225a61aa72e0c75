// The recent-comics menu: order, limit, persistence, missing files and safe rebuilds.
#include "common/DesktopSettings.h"
#include "common/NativePath.h"
#include "DialogScript.h"
#include "window/RecentComicMenu.h"
#include "TempDir.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QSettings>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using TestSupport::TempDir;

namespace {

// Reads the texts from the live actions rather than from RecentComics(), so a test can compare the
// two and notice a menu that has fallen out of step with its list. The placeholder counts as well:
// an empty list gives one text, not none.
QStringList EntryTexts(const RecentComicMenu& menu) {
    QStringList texts;
    for (QAction* action : menu.actions())
        texts << action->text();
    return texts;
}

// Looks up the list through a QSettings object of its own, with the same scope and names. Objects
// on the same location share their state within one process, so a change the menu has made shows
// here even before it reaches the disk.
QStringList StoredList() {
    QSettings settings(QSettings::UserScope, DesktopSettings::CompanyName,
                       DesktopSettings::ApplicationName);
    return settings.value("RecentComics").toStringList();
}

// The match is on the exact entry text, so it suits only paths that are shown unchanged. Callers
// trigger the result directly, so the path must be in the menu at that moment.
QAction* EntryFor(const RecentComicMenu& menu, const QString& path) {
    for (QAction* action : menu.actions())
        if (action->text() == path)
            return action;
    return nullptr;
}

class RecentComicMenuTest : public ::testing::Test {
protected:
    // The content is no real archive; these tests need only an ordinary file at the returned path,
    // which lies in a folder that belongs to the one test.
    std::string Existing(const std::string& name) {
        const std::string path = _folder.File(name);
        TestSupport::WriteFileBytes(path, "comic");
        return path;
    }
    TempDir _folder;
};

TEST_F(RecentComicMenuTest, EmptyListShowsOneDisabledEntry) {
    RecentComicMenu menu(nullptr);
    // An empty list still yields one action, so a count of one does not by itself mean that a
    // comic is listed.
    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_EQ(menu.actions()[0]->text(), "No recent items");
    EXPECT_FALSE(menu.actions()[0]->isEnabled());
    EXPECT_FALSE(menu.actions()[0]->icon().isNull());
}

TEST_F(RecentComicMenuTest, KeepsTheTenNewestWithoutExactDuplicatesAcrossARestart) {
    {
        RecentComicMenu menu(nullptr);
        // Eleven paths go into a list of ten, so issue0 drops out and issue10 to issue1 remain.
        // Adding issue5 again moves it to the front and the count stays ten. ISSUE5 differs in
        // case and counts as new, which pushes out issue1 and leaves issue2 last. None of these
        // files is created here: adding does not depend on the file being there.
        for (int i = 0; i < 11; ++i)
            menu.AddComic("/comics/issue" + std::to_string(i) + ".cbz");
        menu.AddComic("/comics/issue5.cbz");
        menu.AddComic("/comics/ISSUE5.cbz");

        const QStringList expected{"/comics/ISSUE5.cbz",  "/comics/issue5.cbz", "/comics/issue10.cbz",
                                   "/comics/issue9.cbz",  "/comics/issue8.cbz", "/comics/issue7.cbz",
                                   "/comics/issue6.cbz",  "/comics/issue4.cbz", "/comics/issue3.cbz",
                                   "/comics/issue2.cbz"};
        EXPECT_EQ(menu.RecentComics(), expected);
        EXPECT_EQ(EntryTexts(menu), expected);
        EXPECT_EQ(StoredList(), expected);
    }
    // The first menu is gone by now, so this one can know the ten paths only from the settings.
    RecentComicMenu restarted(nullptr);
    EXPECT_EQ(restarted.RecentComics().size(), 10);
    EXPECT_EQ(restarted.RecentComics().front(), "/comics/ISSUE5.cbz");
    EXPECT_EQ(restarted.RecentComics().back(), "/comics/issue2.cbz");
}

TEST_F(RecentComicMenuTest, ChoosingAnExistingEntryAsksToOpenItWithoutReordering) {
    const std::string first = Existing("first.cbz");
    const std::string second = Existing("second.cbz");
    RecentComicMenu menu(nullptr);
    menu.AddComic(first);
    menu.AddComic(second);
    std::vector<std::string> opened;
    QObject::connect(&menu, &RecentComicMenu::RecentClicked, [&](std::string path) { opened.push_back(path); });

    // The connected lambda only records the path and never calls AddComic. The order must
    // therefore stay as it was, with the second comic in front, because choosing an entry does not
    // itself move it.
    EntryFor(menu, QString::fromStdString(first))->trigger();
    EXPECT_EQ(opened, std::vector<std::string>{first});
    EXPECT_EQ(menu.RecentComics().front().toStdString(), second);
}

TEST_F(RecentComicMenuTest, MissingFileIsRemovedOnlyWhenTheUserSaysYes) {
    const std::string kept = Existing("kept.cbz");
    // Only the path is made, no file is written, so this entry is missing from the start.
    const std::string gone = _folder.File("gone.cbz");
    RecentComicMenu menu(nullptr);
    menu.AddComic(kept);
    menu.AddComic(gone);
    bool opened = false;
    QObject::connect(&menu, &RecentComicMenu::RecentClicked, [&](std::string) { opened = true; });

    DialogScript dialogs;
    // The answer has to be queued before the trigger, because the question is asked and answered
    // inside trigger().
    dialogs.AnswerMessage(QMessageBox::No);
    EntryFor(menu, QString::fromStdString(gone))->trigger();
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    const auto& question = dialogs.Messages()[0];
    EXPECT_EQ(question.title, "Open");
    EXPECT_EQ(question.text, "“gone.cbz” no longer exists.");
    EXPECT_EQ(question.informativeText, "Would you like to remove from the recent list?");
    EXPECT_EQ(question.icon, QMessageBox::Warning);
    EXPECT_EQ(question.buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(question.defaultButton, QMessageBox::Yes);
    EXPECT_EQ(question.parent, nullptr);
    // After No both entries remain, so the same missing path can be chosen again below.
    EXPECT_EQ(menu.RecentComics().size(), 2);

    dialogs.AnswerMessage(QMessageBox::Yes);
    EntryFor(menu, QString::fromStdString(gone))->trigger();
    EXPECT_EQ(menu.RecentComics(), QStringList{QString::fromStdString(kept)});
    EXPECT_EQ(StoredList(), QStringList{QString::fromStdString(kept)});
    EXPECT_FALSE(opened);

    // A folder is no comic file either; removing the last entry leaves the placeholder.
    std::filesystem::remove(kept);
    std::filesystem::create_directory(kept);
    dialogs.AnswerMessage(QMessageBox::Yes);
    EntryFor(menu, QString::fromStdString(kept))->trigger();
    EXPECT_TRUE(menu.RecentComics().isEmpty());
    // No event loop runs in this test, so deletions that were put off are carried out only by this
    // call.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(EntryTexts(menu), QStringList{"No recent items"});
    EXPECT_FALSE(opened);
}

TEST_F(RecentComicMenuTest, ReopeningFromAnEntryRebuildsTheMenuSafely) {
    const std::string first = Existing("first.cbz");
    const std::string second = Existing("second.cbz");
    RecentComicMenu menu(nullptr);
    menu.AddComic(first);
    menu.AddComic(second);
    // What the main window does: opening the comic records it, which rebuilds the
    // menu from inside the chosen entry's own signal.
    QObject::connect(&menu, &RecentComicMenu::RecentClicked, &menu, &RecentComicMenu::AddComic);
    // A QPointer turns null when its object is destroyed, which tells an entry that was really
    // deleted from one merely taken out of the menu.
    QPointer<QAction> chosen = EntryFor(menu, QString::fromStdString(first));

    chosen->trigger();
    EXPECT_EQ(menu.RecentComics().front().toStdString(), first);
    // The extra parentheses keep the macro from splitting its argument at the comma inside the
    // braces. The texts are already right here, before the flush below, so replaced entries must
    // leave the menu at once and only their destruction may wait.
    EXPECT_EQ(EntryTexts(menu), (QStringList{QString::fromStdString(first), QString::fromStdString(second)}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(chosen.isNull());
    EXPECT_EQ(menu.actions().size(), 2);
}

TEST_F(RecentComicMenuTest, AmpersandsInPathsAreShownLiterally) {
    const std::string path = Existing("Tom & Jerry.cbz");
    RecentComicMenu menu(nullptr);
    menu.AddComic(path);
    std::vector<std::string> opened;
    QObject::connect(&menu, &RecentComicMenu::RecentClicked, [&](std::string p) { opened.push_back(p); });
    ASSERT_EQ(menu.actions().size(), 1);
    // The icon text is derived from the action's text: a single ampersand marks a shortcut and is
    // dropped, a doubled one becomes one. It equals the path only if the menu doubled the
    // ampersand.
    EXPECT_EQ(menu.actions()[0]->iconText().toStdString(), path);
    menu.actions()[0]->trigger();
    EXPECT_EQ(opened, std::vector<std::string>{path});
}

} // namespace

namespace {

// The stored file as text, past the store's cache in this process.
QString StoredFileText() {
    QSettings settings(QSettings::UserScope, DesktopSettings::CompanyName, DesktopSettings::ApplicationName);
    // Writes out pending changes first; otherwise the file read below could lack what the menu has
    // just stored.
    settings.sync();
    QFile file(settings.fileName());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Names that are not UTF-8 are kept as their bytes: stored so that they read back, and
// handed out again as the same bytes; names that are UTF-8 are stored as they were.
TEST_F(RecentComicMenuTest, NamesThatAreNotUtf8AreStoredAndOpenedAsTheirBytes) {
    // A lone E9 or E8 byte followed by a full stop is not valid UTF-8, while C3 A9 is. The third
    // name also has "file:" in its middle, which must not change how it is stored.
    const std::string latin = Existing("Caf\xe9.cbz");
    const std::string close = Existing("Caf\xe8.cbz");
    const std::string plain = Existing("Caf\xc3\xa9 file:.cbz");
    {
        RecentComicMenu menu(nullptr);
        // The newest comes first, so adding plain, close, latin gives latin, close, plain when the
        // entries are triggered in order below.
        for (const std::string& path : {plain, close, latin})
            menu.AddComic(path);
        EXPECT_EQ(menu.RecentComics().size(), 3) << "two names apart only in a byte stay two";
    }
    const QString stored = StoredFileText();
    EXPECT_TRUE(stored.contains("Caf%E9.cbz")) << stored.toStdString();
    EXPECT_TRUE(stored.contains(QString::fromStdString(plain))) << stored.toStdString();

    RecentComicMenu restarted(nullptr);
    ASSERT_EQ(restarted.RecentComics().size(), 3);
    std::vector<std::string> opened;
    QObject::connect(&restarted, &RecentComicMenu::RecentClicked, [&](std::string path) { opened.push_back(path); });
    for (int i = 0; i < 3; ++i)
        restarted.actions()[i]->trigger();
    EXPECT_EQ(opened, (std::vector<std::string>{latin, close, plain}));
}

TEST(NativePathStoredText, EveryNameReadsBackAndUtf8NamesAreKeptAsTheyAre) {
    const struct {
        const char* bytes;
        bool plain; // stored as the name itself
    } cases[] = {
        {"/comics/plain.cbz", true},
        {"/comics/Caf\xc3\xa9 100%.cbz", true},
        {"/comics/Caf\xe9 100%.cbz", false},
        {"/comics/\xff\xfe/a b.cbz", false},
        {"file:///comics/odd.cbz", false}, // a name that looks like what is stored for the others
        {"", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        // The round trip runs from bytes to path, to stored text, back to path and back to bytes.
        // The percent signs in the cases test the escaping: "100%" must come back as it was
        // whether or not the name was stored escaped.
        const QString path = NativePath::Decode(QByteArray(c.bytes));
        const QString stored = NativePath::ToStoredText(path);
        EXPECT_EQ(stored == path, c.plain);
        // Converting to UTF-8 replaces an unpaired surrogate, so text that holds one would come
        // back different.
        EXPECT_EQ(stored, QString::fromUtf8(stored.toUtf8())) << "valid Unicode, which any text store keeps";
        EXPECT_EQ(NativePath::EncodeToString(NativePath::FromStoredText(stored)), c.bytes);
    }
}

} // namespace
