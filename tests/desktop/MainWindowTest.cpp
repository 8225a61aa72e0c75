// The main window: opening comics, tabs, the home tab, the Open dialog and the saved layout.
#include "common/NativePath.h"
#include "libraries/LibraryViewContent.h"
#include "reading/ComicMemory.h"
#include "window/ComicDockWidget.h"
#include "window/ComicLaunchEvent.h"
#include "window/ComicOpenReport.h"
#include "window/ComicSelectionTabWidget.h"
#include "ComicUtilities.h"
#include "reading/ComicViewWidget.h"
#include "reading/ReadingSession.h"
#include "common/ReaderSettings.h"
#include "document/ComicDocument.h"
#include "reading/PageLoader.h"
#include "DialogScript.h"
#include "EventLoopWait.h"
#include "window/MainWindow.h"
#include "window/RecentComicMenu.h"
#include "TempDir.h"
#include "TestImages.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QTabBar>
#include <QToolBar>
#include <QTranslator>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

using TestSupport::ColorPage;
using TestSupport::TempDir;

namespace {

// Drives a real MainWindow through launch events, toolbar actions and scripted dialogs, then
// checks the tabs, labels, recent list and layout that result. Comics are written into a temporary
// folder that belongs to one test, because gtest builds a new fixture for each. Opening goes on in
// the background, so a check on tabs has to follow WaitUntilOpened, which runs the event loop
// until the window has nothing left to open. Restart tests let one window go and build a second in
// the same process, so whatever the second one knows has come through stored settings.
class MainWindowTest : public ::testing::Test {
protected:
    // A small readable comic at the given file name inside the test folder.
    std::string MakeComic(const std::string& name, int pages = 3) {
        const std::string path = _folder.File(name);
        std::vector<ColorPage> content;
        // Numbering from 100 gives the page numbers one width: three pages become page100.png to
        // page102.png, which sort alike by name and by number.
        for (int i = 0; i < pages; ++i)
            content.push_back({"page" + std::to_string(100 + i) + ".png", 40, 60, QColor(20 * i, 80, 160)});
        TestSupport::WriteColorComic(path, content);
        return path;
    }

    // Comics are listed in the background before their tab opens.
    static void Launch(MainWindow& window, const std::string& path) {
        // sendEvent delivers before it returns and does not take ownership, so the event can live
        // on the stack. What is still pending afterwards is the listing, hence the wait.
        ComicLaunchEvent launch(path.c_str());
        QCoreApplication::sendEvent(&window, &launch);
        WaitUntilOpened(window);
    }
    static void WaitUntilOpened(MainWindow& window) {
        // ASSERT_TRUE returns from this helper only. After a timeout the calling test carries on
        // with its next line, so later checks may fail as a consequence of this one.
        ASSERT_TRUE(TestSupport::ProcessEventsUntil([&] { return !window.IsOpeningComics(); }));
    }

    // Looked up by object name. findChild gives null when no child of that type has the name, and
    // callers use the result unchecked, so renaming the widget breaks them at once.
    static ComicSelectionTabWidget* Tabs(MainWindow& window) {
        return window.findChild<ComicSelectionTabWidget*>("tabWidget");
    }
    static QAction* Action(MainWindow& window, const char* name) { return window.findChild<QAction*>(name); }
    static QString LabelText(MainWindow& window, const char* name) {
        return window.findChild<QLabel*>(name)->text();
    }
    static QStringList Recent(MainWindow& window) { return window.findChild<RecentComicMenu*>()->RecentComics(); }
    static std::string TabPath(MainWindow& window, int index) {
        // The cast gives null for the home page or an index without a tab. The placeholder equals
        // no comic's path, so a wrong tab shows up as a readable mismatch instead of a crash.
        auto* comic = qobject_cast<ComicViewWidget*>(Tabs(window)->widget(index));
        return comic ? comic->Path() : std::string("<not a comic>");
    }

    TempDir _folder;
};

TEST_F(MainWindowTest, StartsWithTheHomeTabOnlyAndTheVersionInTitleAndPage) {
    MainWindow window;
    ASSERT_EQ(Tabs(window)->count(), 1);
    EXPECT_EQ(Tabs(window)->tabText(0), "Home");
    EXPECT_EQ(window.SelectedComicWidget(), nullptr);
    // Only the start of the title is fixed here; whatever follows the version is free to change.
    EXPECT_TRUE(window.windowTitle().startsWith("Tessarine Desktop :: v1.40")) << window.windowTitle().toStdString();

    // Compared as plain text, so markup inside the page cannot split the version string. The raw
    // placeholder is looked for separately, since one replaced occurrence would not rule out
    // another left behind.
    const QString home = window.findChild<QTextBrowser*>("textBrowserHome")->toPlainText();
    EXPECT_TRUE(home.contains("Tessarine v1.40")) << home.toStdString();
    EXPECT_FALSE(home.contains("{VERSION}"));
    EXPECT_FALSE(window.windowTitle().contains("{VERSION}"));

    // Nothing has changed tabs yet, so the comic labels are still blank.
    EXPECT_EQ(LabelText(window, "fileLabel"), "");
    EXPECT_EQ(LabelText(window, "libraryLabel"), "Library: 0 comic(s)");
}

// The page order is the window's option at the moment a comic is asked for: the
// listing on the worker is handed it and reads no shared option.
TEST_F(MainWindowTest, ComicsAreListedInThePageOrderOfTheWindowsSettings) {
    const std::string path = _folder.File("order.cbz");
    // The two names sort differently under the two orders: by name, capital B (code 66) precedes a
    // (code 97), while natural order puts a.png first.
    TestSupport::WriteColorComic(path, {{"a.png", 40, 60, Qt::red}, {"B.png", 40, 60, Qt::blue}});
    const struct {
        Velloran::PageOrder order;
        std::vector<std::string> names;
    } cases[] = {{Velloran::PageOrderNatural, {"a.png", "B.png"}}, {Velloran::PageOrderByName, {"B.png", "a.png"}}};
    for (const auto& c : cases) {
        // A window for each case: in a shared one the second launch would only select the tab
        // already open, and the document would keep the order of the first case.
        MainWindow window;
        window.Settings().SetPageOrder(c.order);
        Launch(window, path);
        ASSERT_NE(window.SelectedComicWidget(), nullptr);
        const auto document = window.SelectedComicWidget()->Session().Loader()->Document();
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(document->PageNames(), c.names);
    }
}

TEST_F(MainWindowTest, LaunchEventsOpenComicsInOrderAndSelectTheLast) {
    const std::string first = MakeComic("Some.Series.001.cbz");
    const std::string second = MakeComic("Other.cbr.zip");
    MainWindow window;
    Launch(window, first);
    Launch(window, second);

    // The home tab holds index 0, so two comics make three tabs and the first comic sits at index
    // 1.
    ASSERT_EQ(Tabs(window)->count(), 3);
    EXPECT_EQ(TabPath(window, 1), first);
    EXPECT_EQ(TabPath(window, 2), second);
    EXPECT_EQ(Tabs(window)->currentIndex(), 2);
    EXPECT_EQ(window.SelectedComicWidget(), Tabs(window)->widget(2));
    // Only the last extension goes before the name is cleaned.
    EXPECT_EQ(Tabs(window)->tabText(1).toStdString(),
              Velloran::ComicUtilities::GetPrettyComicName("Some.Series.001"));
    EXPECT_EQ(Tabs(window)->tabText(2).toStdString(), Velloran::ComicUtilities::GetPrettyComicName("Other.cbr"));
    // The recent list runs from newest to oldest, the reverse of the tab order.
    EXPECT_EQ(Recent(window), (QStringList{QString::fromStdString(second), QString::fromStdString(first)}));
    EXPECT_EQ(LabelText(window, "fileLabel"), "File: " + QString::fromStdString(second));
}

TEST_F(MainWindowTest, ComicsAskedForInARowAreListedInTheBackgroundAndOpenInOrderOnce) {
    // Thirty pages against three give the first comic more to list, so tabs added in order of
    // completion rather than of request would be likely to show up here.
    const std::string first = MakeComic("first.cbz", 30);
    const std::string second = MakeComic("second.cbz");
    MainWindow window;
    // The event loop does not run between these sends, so all three requests are waiting together.
    // The third repeats the first, and must not produce a tab of its own.
    for (const std::string& path : {first, second, first}) {
        ComicLaunchEvent launch(path.c_str());
        QCoreApplication::sendEvent(&window, &launch);
    }
    // None was listed on this thread, so no tab is there yet.
    EXPECT_TRUE(window.IsOpeningComics());
    EXPECT_EQ(Tabs(window)->count(), 1);

    WaitUntilOpened(window);
    // Three requests, but two distinct comics: with the home tab that makes three tabs, not four.
    ASSERT_EQ(Tabs(window)->count(), 3);
    EXPECT_EQ(TabPath(window, 1), first);
    EXPECT_EQ(TabPath(window, 2), second);
    // The repeated request came last and selects the tab already open.
    EXPECT_EQ(Tabs(window)->currentIndex(), 1);
}

TEST_F(MainWindowTest, RefusesNonComicsBeforeMissingFilesNamingTheFile) {
    const std::string text = _folder.File("story.txt");
    TestSupport::WriteFileBytes(text, "not a comic");
    const std::string folderNamedLikeComic = _folder.File("folder.cbz");
    // A directory passes the check on the extension and does exist, so it has to be refused for
    // what it is rather than for its name.
    std::filesystem::create_directory(folderNamedLikeComic);
    const std::string emptyComic = _folder.File("empty.cbz");
    TestSupport::WriteFileBytes(emptyComic, "");
    const std::string textNamedLikeComic = _folder.File("letter.cbr");
    TestSupport::WriteFileBytes(textNamedLikeComic, "Dear reader, this is no comic.");
    const std::string damaged = _folder.File("damaged.cbz");
    // The four leading bytes are the signature that opens a ZIP entry, so the file looks like an
    // archive until it is read; the 200 filler bytes then make loading fail. That separates it
    // from letter.cbr, which has no archive signature at all.
    TestSupport::WriteFileBytes(damaged, std::string("PK\x03\x04", 4) + std::string(200, 'x'));
    // The two absent files pin down the order of the checks. missing.txt is refused for its
    // extension although it does not exist, while story.cbz has an accepted extension and so gets
    // as far as the check for existence.
    const struct {
        std::string path;
        const char* message;
    } cases[] = {
        {text, "The specified file is not a recognized comic file."},
        {_folder.File("story.cbz"), "The file no longer exists."},
        {_folder.File("missing.txt"), "The specified file is not a recognized comic file."},
        {folderNamedLikeComic, "This is not a comic archive."},
        {emptyComic, "The file is empty."},
        {textNamedLikeComic, "This is not a comic archive."},
        {damaged, "The file could not be loaded."},
    };
    MainWindow window;
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.path);
        // A new script for each file starts with an empty message list, so the count of one below
        // covers this launch alone, although the window is shared by all the cases.
        DialogScript dialogs;
        Launch(window, entry.path);
        ASSERT_EQ(dialogs.Messages().size(), 1u);
        const auto& message = dialogs.Messages().front();
        const QString name = QFileInfo(QString::fromStdString(entry.path)).fileName();
        // The message names the file without its folder: story.txt, not the full path in the
        // temporary folder.
        EXPECT_EQ(message.text, "Could not open “" + name + "”.");
        EXPECT_EQ(message.informativeText, entry.message);
        EXPECT_EQ(message.title, "Open");
        EXPECT_EQ(message.icon, QMessageBox::Critical);
        EXPECT_EQ(message.buttons, QMessageBox::Ok);
        EXPECT_EQ(message.parent, &window);
        // A refusal leaves no trace: the shared window still has just its home tab and an empty
        // recent list after each case.
        EXPECT_EQ(Tabs(window)->count(), 1);
        EXPECT_TRUE(Recent(window).isEmpty());
    }
}

// Files asked for together (a command line, a drop, the Open dialog) fail in one box,
// whether they are refused at once or only once listed, and the good ones still open.
TEST_F(MainWindowTest, SeveralFailuresOfOneRequestAreToldInOneBoxNamingEachFile) {
    const std::string text = _folder.File("notes.txt");
    TestSupport::WriteFileBytes(text, "not a comic");
    const std::string empty = _folder.File("empty.cbz");
    TestSupport::WriteFileBytes(empty, "");
    const std::string good = MakeComic("good.cbz");
    const std::string letter = _folder.File("letter.cbr");
    TestSupport::WriteFileBytes(letter, "Dear reader, this is no comic.");
    // The lines keep the order of the requests, with good.cbz simply left out, and no line break
    // follows the last one.
    const QString expected = "notes.txt: The specified file is not a recognized comic file.\n"
                             "empty.cbz: The file is empty.\n"
                             "letter.cbr: This is not a comic archive.";
    {
        // The block ends this script and this window before the second half sets up its own pair.
        // The script is declared first, so it outlives the window that may still show a box.
        DialogScript dialogs;
        MainWindow window;
        // The four events are sent without running the event loop in between, which makes them one
        // request to the window. Waiting after each one, as Launch does, would not exercise the
        // shared box.
        for (const std::string& path : {text, empty, good, letter}) {
            ComicLaunchEvent launch(path.c_str());
            QCoreApplication::sendEvent(&window, &launch);
        }
        WaitUntilOpened(window);
        ASSERT_EQ(dialogs.Messages().size(), 1u);
        EXPECT_EQ(dialogs.Messages()[0].text, "3 comics could not be opened.");
        EXPECT_EQ(dialogs.Messages()[0].informativeText, expected);
        // One home tab and good.cbz: the failures on either side of it in the request did not hold
        // it back.
        ASSERT_EQ(Tabs(window)->count(), 2);
        EXPECT_EQ(TabPath(window, 1), good);
    }
    // The Open dialog takes several files at once.
    DialogScript dialogs;
    // The answer has to be queued before the action is triggered, because the dialog is answered
    // from the script while trigger is still running.
    dialogs.AnswerOpenFiles({QString::fromStdString(text), QString::fromStdString(empty),
                             QString::fromStdString(letter)});
    MainWindow window;
    Action(window, "action_Open")->trigger();
    WaitUntilOpened(window);
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    // The same three failures give the same text through the dialog as through launch events; only
    // the route into the window differs.
    EXPECT_EQ(dialogs.Messages()[0].informativeText, expected);

    // Two files of one name are told apart by their folders.
    const std::string nested = _folder.File("other");
    std::filesystem::create_directory(nested);
    const std::string twin = nested + "/empty.cbz";
    TestSupport::WriteFileBytes(twin, "");
    QString shown, details;
    // Describe is called directly, with no window. Both files are called empty.cbz, so the bare
    // name would give two lines that look the same; each line therefore starts with the full path.
    ComicOpenReport::Describe({{QString::fromStdString(empty), "A"}, {QString::fromStdString(twin), "B"}}, &shown,
                              &details);
    EXPECT_EQ(details, QString::fromStdString(empty) + ": A\n" + QString::fromStdString(twin) + ": B");
}

TEST_F(MainWindowTest, ProtectedComicsAskForTheirPasswordUntilItFitsAndOpen) {
    const QByteArray page = TestSupport::MakeImageBytes(40, 60, Qt::red);
    const std::vector<TestSupport::ArchiveEntry> pages = {{"1.png", TestSupport::ToStdString(page)},
                                                          {"2.png", TestSupport::ToStdString(page)}};
    const std::string zip = _folder.File("locked.cbz");
    const std::string rar = _folder.File("locked.cbr");
    const std::string hidden = _folder.File("hidden.cbr");
    TestSupport::WriteWithTool(zip, pages, {"zip", "-q", "-P", "secret"});
    TestSupport::WriteRar(rar, pages, {"-psecret"});
    // With -p, RAR encrypts the contents but leaves the file names readable; with -hp the headers
    // are encrypted too, so not even the page list can be read without the password. The two files
    // thus meet the need for a password at different stages.
    TestSupport::WriteRar(hidden, pages, {"-hpsecret"});

    for (const std::string& path : {zip, rar, hidden}) {
        SCOPED_TRACE(path);
        DialogScript dialogs;
        // Answers are used up in the order they are queued: the wrong one for the first question,
        // the right one for the second. Exactly two requests therefore show that the window asked
        // again once and then stopped.
        dialogs.AnswerText(true, "wrong");
        dialogs.AnswerText(true, "secret");
        MainWindow window;
        Launch(window, path);
        ASSERT_EQ(dialogs.TextRequests().size(), 2u);
        const QString name = QFileInfo(QString::fromStdString(path)).fileName();
        EXPECT_EQ(dialogs.TextRequests()[0].label, "“" + name + "” is protected by a password.");
        EXPECT_EQ(dialogs.TextRequests()[1].label, "Wrong password for “" + name + "”.");
        ASSERT_EQ(Tabs(window)->count(), 2);
        auto* comic = qobject_cast<ComicViewWidget*>(Tabs(window)->widget(1));
        ASSERT_NE(comic, nullptr);
        // The tab exists before its session knows the pages, so the count is waited for. Reaching
        // 2 shows that the accepted password also served the reading view, not just the listing.
        EXPECT_TRUE(TestSupport::ProcessEventsUntil([&] { return comic->Session().NumberOfPages() == 2; }));
    }

    // Giving up leaves the comic closed, quietly: the user knows why.
    const std::string untold = _folder.File("untold.cbz");
    TestSupport::WriteWithTool(untold, pages, {"zip", "-q", "-P", "secret"});
    DialogScript dialogs;
    // False stands for a cancelled prompt. Launch still returns, because giving up ends the
    // opening just as success does.
    dialogs.AnswerText(false);
    MainWindow window;
    Launch(window, untold);
    EXPECT_EQ(Tabs(window)->count(), 1);
    EXPECT_EQ(dialogs.TextRequests().size(), 1u);
    EXPECT_TRUE(dialogs.Messages().empty());
    // The recent list gets a comic that opened, not one that was merely asked for.
    EXPECT_FALSE(Recent(window).contains(QString::fromStdString(untold)));
}

TEST_F(MainWindowTest, ComicInfoTitlesTheTabAndMarksRightToLeftComics) {
    const std::string described = _folder.File("saga-012.cbz");
    const std::string malformed = _folder.File("Batman 012.cbz");
    const QByteArray page = TestSupport::MakeImageBytes(40, 60, Qt::red);
    // The file name would also yield a title, so the expected text proves that the information
    // inside the archive wins: series Saga, number 12 and the title become one label joined by an
    // en dash.
    TestSupport::WriteZip(described, {{"1.png", TestSupport::ToStdString(page)},
                                      {"ComicInfo.xml", "<ComicInfo><Series>Saga</Series><Number>12</Number>"
                                                        "<Title>The Fall</Title><Manga>YesAndRightToLeft</Manga>"
                                                        "</ComicInfo>"}});
    // The text breaks off inside a tag, so it is not well-formed XML and nothing in it can be
    // used.
    TestSupport::WriteZip(malformed, {{"1.png", TestSupport::ToStdString(page)}, {"ComicInfo.xml", "<ComicInfo><Ti"}});
    // A RAR under a ZIP's name opens as well: content decides.
    const std::string rarNamedZip = _folder.File("rar.cbz");
    TestSupport::WriteRar(rarNamedZip, {{"1.png", TestSupport::ToStdString(page)}});

    MainWindow window;
    Launch(window, described);
    Launch(window, malformed);
    Launch(window, rarNamedZip);
    ASSERT_EQ(Tabs(window)->count(), 4);
    EXPECT_EQ(Tabs(window)->tabText(1), QString::fromUtf8("Saga #12 \u2013 The Fall"));
    EXPECT_EQ(Tabs(window)->tabToolTip(1), Tabs(window)->tabText(1));
    // The reading direction is held twice, as a property on the tab's widget and in the session,
    // and both have to agree.
    EXPECT_TRUE(Tabs(window)->widget(1)->property("rightToLeft").toBool());
    EXPECT_TRUE(qobject_cast<ComicViewWidget*>(Tabs(window)->widget(1))->Session().RightToLeft());
    // Malformed information is ignored without a dialog: the file name is the title.
    EXPECT_EQ(Tabs(window)->tabText(2), "Batman #12");
    EXPECT_FALSE(Tabs(window)->widget(2)->property("rightToLeft").toBool());
    auto* rar = qobject_cast<ComicViewWidget*>(Tabs(window)->widget(3));
    ASSERT_NE(rar, nullptr);
    // A page count of one can only come from reading the archive as RAR, whatever its extension
    // says.
    EXPECT_TRUE(TestSupport::ProcessEventsUntil([&] { return rar->Session().NumberOfPages() == 1; }));
    EXPECT_EQ(Recent(window).size(), 3);
}

TEST_F(MainWindowTest, ReopeningSelectsTheOpenTabIgnoringCaseAndMovesItToTheTopOfRecent) {
    const std::string lower = MakeComic("comic.cbz");
    const std::string upper = MakeComic("COMIC.CBZ");
    const std::string other = MakeComic("other.cbz");
    MainWindow window;
    Launch(window, lower);
    Launch(window, other);
    // COMIC.CBZ matches the open comic.cbz when case is ignored, so tab 1 is selected and keeps
    // the path it was opened with.
    Launch(window, upper);

    ASSERT_EQ(Tabs(window)->count(), 3);
    EXPECT_EQ(Tabs(window)->currentIndex(), 1);
    EXPECT_EQ(TabPath(window, 1), lower);
    // The recent list compares exactly, so both spellings are kept.
    EXPECT_EQ(Recent(window), (QStringList{QString::fromStdString(upper), QString::fromStdString(other),
                                           QString::fromStdString(lower)}));

    // An entry already in the list is moved, not added again: upper, other, lower becomes other,
    // upper, lower, and the size stays at three.
    Launch(window, other);
    EXPECT_EQ(Tabs(window)->count(), 3);
    EXPECT_EQ(Tabs(window)->currentIndex(), 2);
    EXPECT_EQ(Recent(window).front().toStdString(), other);
    EXPECT_EQ(Recent(window).size(), 3);
}

// A comic whose name is not UTF-8 (Latin-1 here) opens from a library and, after a
// restart, from the recent list, and keeps its own page apart from a comic whose name
// differs only in that byte.
TEST_F(MainWindowTest, AComicNamedInBytesThatAreNotUtf8OpensFromALibraryAndTheRecentList) {
    // The hex escape ends at the dot, which is not a hex digit, so the name holds the single byte
    // E9. On its own that byte is not valid UTF-8; a conversion that swapped it for a replacement
    // character would lose the file.
    const std::string latin = MakeComic("Caf\xe9.cbz", 4);
    // Differs in one byte, E8 for E9. If both bytes were decoded to the same replacement
    // character, the two comics would share one remembered page.
    const std::string close = MakeComic("Caf\xe8.cbz", 4);
    {
        MainWindow window;
        // Emitting the panel's signal takes the place of a click in the library. The path travels
        // as a QString, so Decode has to keep the odd byte in a form that can be turned back into
        // the same file name.
        emit window.findChild<LibraryViewContent*>()->ComicChosen(NativePath::Decode(latin));
        WaitUntilOpened(window);
        ASSERT_EQ(Tabs(window)->count(), 2);
        EXPECT_EQ(TabPath(window, 1), latin);
    }
    // Pages count from zero, so 3 is the last page of a four-page comic. The two comics get
    // different values, so that an entry shared between them would show.
    ComicMemory(latin).WritePage(3);
    ComicMemory(close).WritePage(1);
    // This window gets the comic from the stored recent list alone, so the name has now been
    // through the settings as well as through a QString.
    MainWindow window;
    ASSERT_FALSE(Recent(window).isEmpty());
    EXPECT_EQ(NativePath::EncodeToString(Recent(window).front()), latin);
    window.findChild<RecentComicMenu*>()->actions().front()->trigger();
    WaitUntilOpened(window);
    ASSERT_EQ(Tabs(window)->count(), 2);
    EXPECT_EQ(TabPath(window, 1), latin);
    EXPECT_EQ(ComicMemory(latin).Read().page, 3);
    EXPECT_EQ(ComicMemory(close).Read().page, 1);
    // The bulk read and the single read have to find the same entry, so both are checked for the
    // name with the odd byte.
    EXPECT_EQ(ComicMemory::ReadAllPages().PageOf(NativePath::Decode(latin)), 3);
}

TEST_F(MainWindowTest, ClosingTabsDeletesComicsButKeepsTheHomePageForHome) {
    const std::string first = MakeComic("first.cbz");
    const std::string second = MakeComic("second.cbz");
    MainWindow window;
    Launch(window, first);
    Launch(window, second);
    // A QPointer turns null when its widget is deleted, which makes it possible to ask whether a
    // page was destroyed or only taken out of the tabs.
    QPointer<QWidget> home = Tabs(window)->widget(0);
    QPointer<QWidget> firstView = Tabs(window)->widget(1);

    // Index 0 is the home page here. It leaves the tab bar, three tabs becoming two, but the
    // widget has to survive, because action_Home puts it back.
    emit Tabs(window)->tabCloseRequested(0);
    ASSERT_FALSE(home.isNull());
    EXPECT_EQ(Tabs(window)->count(), 2);
    // The same index now means the first comic, which moved down when the home tab went.
    emit Tabs(window)->tabCloseRequested(0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(firstView.isNull());
    ASSERT_EQ(Tabs(window)->count(), 1);

    Action(window, "action_Home")->trigger();
    ASSERT_EQ(Tabs(window)->count(), 2);
    // The very same widget returns, not a rebuilt page, and it goes in at the front, so the
    // remaining comic moves from index 0 to 1.
    EXPECT_EQ(Tabs(window)->widget(0), home.data());
    EXPECT_EQ(Tabs(window)->tabText(0), "Home");
    EXPECT_EQ(Tabs(window)->currentIndex(), 0);
    EXPECT_EQ(TabPath(window, 1), second);

    // Home with the home tab in place only selects it.
    Tabs(window)->setCurrentIndex(1);
    Action(window, "action_Home")->trigger();
    EXPECT_EQ(Tabs(window)->count(), 2);
    EXPECT_EQ(Tabs(window)->currentIndex(), 0);
}

TEST_F(MainWindowTest, HomeTabDisablesThePageActionsAndSaysSo) {
    const std::string comic = MakeComic("comic.cbz");
    MainWindow window;
    Launch(window, comic);
    for (const char* name : {"action_FitAll", "action_FitWidth", "action_FitHeight", "action_FullScreen"})
        EXPECT_TRUE(Action(window, name)->isEnabled()) << name;

    // Changing the tab is enough to update actions and labels; no event loop runs between this
    // call and the checks.
    Tabs(window)->setCurrentIndex(0);
    for (const char* name : {"action_FitAll", "action_FitWidth", "action_FitHeight", "action_FullScreen",
                             "action_PageBack", "action_PageFoward"})
        EXPECT_FALSE(Action(window, name)->isEnabled()) << name;
    EXPECT_EQ(LabelText(window, "fileLabel"), "Not viewing a comic");
    EXPECT_EQ(LabelText(window, "pageLabel"), "---");

    // With no comic selected the forwarding slots have nothing to act on.
    for (const char* name : {"action_FitAll", "action_PageFoward", "action_FullScreen"})
        Action(window, name)->trigger();
    EXPECT_EQ(Tabs(window)->count(), 2);
}

TEST_F(MainWindowTest, OpenDialogRemembersTheFolderAcrossRuns) {
    const std::string comic = MakeComic("comic.cbz");
    {
        DialogScript dialogs;
        dialogs.AnswerOpenFile(QString::fromStdString(comic));
        MainWindow window;
        Action(window, "action_Open")->trigger();
        ASSERT_EQ(dialogs.FileRequests().size(), 1u);
        EXPECT_EQ(dialogs.FileRequests()[0].caption, "Open Comic");
        EXPECT_EQ(dialogs.FileRequests()[0].filter, "Comic Files (*.cbz *.zip *.cbr *.rar *.cb7 *.7z *.cbt *.tar *.pdf)");
        // Nothing has been opened through the dialog yet, so it is given no starting folder.
        EXPECT_EQ(dialogs.FileRequests()[0].directory, "");
        EXPECT_EQ(dialogs.FileRequests()[0].parent, &window);
        WaitUntilOpened(window);
        ASSERT_EQ(Tabs(window)->count(), 2);
        EXPECT_EQ(TabPath(window, 1), comic);
    }
    DialogScript dialogs;
    // An empty answer is what a cancelled dialog returns. Two are queued because the first cancel
    // could overwrite the stored folder, and only a second dialog would reveal it.
    dialogs.AnswerOpenFile(QString());
    dialogs.AnswerOpenFile(QString());
    MainWindow window;
    Action(window, "action_Open")->trigger();
    Action(window, "action_Open")->trigger();
    ASSERT_EQ(dialogs.FileRequests().size(), 2u);
    // A cancelled dialog leaves the remembered folder alone.
    for (const auto& request : dialogs.FileRequests())
        EXPECT_EQ(request.directory.toStdString(), _folder.Path());
    EXPECT_EQ(Tabs(window)->count(), 1);
}

TEST_F(MainWindowTest, ToolbarFormAndTabBarSurviveARestart) {
    {
        MainWindow window;
        // A child widget counts as visible only once its window is shown, so the tab bar checks
        // below mean nothing without this.
        window.show();
        EXPECT_TRUE(Action(window, "action_Collapse")->isVisible());
        EXPECT_FALSE(Action(window, "action_Show")->isVisible());
        // The two actions stand in for each other: triggering action_Collapse hides it and brings
        // out action_Show.
        Action(window, "action_Collapse")->trigger();
        Action(window, "action_Labels")->trigger();
        EXPECT_FALSE(Tabs(window)->tabBar()->isVisible());
        // Only the bar with the tab labels goes; the page beneath it stays on screen.
        EXPECT_TRUE(Tabs(window)->currentWidget()->isVisible());
        window.close();
    }
    MainWindow window;
    window.show();
    auto* toolbar = window.findChild<QToolBar*>("mainToolBar");
    EXPECT_EQ(toolbar->iconSize(), QSize(16, 16));
    EXPECT_EQ(toolbar->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_FALSE(Action(window, "action_Collapse")->isVisible());
    EXPECT_TRUE(Action(window, "action_Show")->isVisible());
    EXPECT_FALSE(Action(window, "action_Labels")->isChecked());
    EXPECT_FALSE(Tabs(window)->tabBar()->isVisible());

    // Undoing both in the restored window shows that the switches still work from the compact
    // form: icons go from 16 by 16 without text back to 46 by 20 with text under them.
    Action(window, "action_Show")->trigger();
    Action(window, "action_Labels")->trigger();
    EXPECT_EQ(toolbar->iconSize(), QSize(46, 20));
    EXPECT_EQ(toolbar->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    EXPECT_TRUE(Tabs(window)->tabBar()->isVisible());
}

// Answers every text of the window's interface in another language.
class GermanWindow : public QTranslator {
public:
    // A translator that has loaded no file reports itself as empty, and Qt refuses to install an
    // empty one.
    bool isEmpty() const override { return false; }
    // Only the text “Libraries” is answered. A null string tells Qt that there is no translation
    // here, so other texts keep their source wording.
    QString translate(const char*, const char* source, const char*, int) const override {
        const QString text = QString::fromUtf8(source);
        return text == "Libraries" ? QStringLiteral("Bibliotheken") : QString();
    }
};

TEST_F(MainWindowTest, ALayoutSavedInEnglishRestoresUnderATranslation) {
    {
        MainWindow window;
        window.show();
        // Moves the dock by code, as a user would by dragging, so that the later windows have a
        // placement to bring back.
        window.addDockWidget(Qt::RightDockWidgetArea, window.findChild<ComicDockWidget*>("Libraries"));
        window.close();
    }
    // Installed before the window is built, so that the dock gets its title in German from the
    // start.
    GermanWindow german;
    ASSERT_TRUE(QCoreApplication::installTranslator(&german));
    {
        MainWindow window;
        window.show();
        // Found by type rather than by name, so this step does not depend on what the dock is
        // called under a translation. Qt restores docks by object name, which is why a name that
        // followed the language would lose the saved place.
        auto* dock = window.findChild<ComicDockWidget*>();
        ASSERT_NE(dock, nullptr);
        EXPECT_EQ(dock->windowTitle(), "Bibliotheken");
        EXPECT_EQ(window.dockWidgetArea(dock), Qt::RightDockWidgetArea);
        EXPECT_NE(window.findChild<QToolBar*>("mainToolBar"), nullptr);
        window.close();
    }
    QCoreApplication::removeTranslator(&german);
    // Saved under the translation, the layout still restores in English.
    MainWindow window;
    window.show();
    EXPECT_EQ(window.dockWidgetArea(window.findChild<ComicDockWidget*>("Libraries")), Qt::RightDockWidgetArea);
}

TEST_F(MainWindowTest, LibraryPanelSwitchFollowsTheDockAcrossARestart) {
    {
        MainWindow window;
        window.show();
        auto* dock = window.findChild<ComicDockWidget*>("Libraries");
        ASSERT_NE(dock, nullptr);
        EXPECT_TRUE(dock->isVisible());
        EXPECT_TRUE(Action(window, "action_Libraries")->isChecked());
        // Closes the dock itself and leaves the action alone, so the check mark has to follow the
        // panel and not only the other way round.
        dock->close();
        EXPECT_FALSE(Action(window, "action_Libraries")->isChecked());
        window.close();
    }
    MainWindow window;
    window.show();
    auto* dock = window.findChild<ComicDockWidget*>("Libraries");
    EXPECT_FALSE(dock->isVisible());
    EXPECT_FALSE(Action(window, "action_Libraries")->isChecked());
    // The restored switch is off, so one trigger turns it on and has to bring the panel back with
    // it.
    Action(window, "action_Libraries")->trigger();
    EXPECT_TRUE(dock->isVisible());
}

} // namespace
