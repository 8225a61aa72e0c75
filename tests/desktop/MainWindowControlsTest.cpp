// The window's reading controls as a user meets them: real key presses through the
// shortcuts, the go-to-page prompt, drops, the page counter and the title.
#include "ReaderOptions.h"
#include "DialogScript.h"
#include "EventLoopWait.h"
#include "commands/KeyMap.h"
#include "MainWindowTesting.h"

#include <QApplication>
#include <QDropEvent>
#include <QGraphicsView>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QTextBrowser>
#include <QToolBar>
#include <QTreeView>
#include <QUrl>

#include <gtest/gtest.h>

using namespace MainWindowTesting;

namespace {

// Drives a complete MainWindow with synthesized keys, clicks, drags and action triggers, then
// reads the result back from the session, the status labels, the tabs and the actions. OpenComic
// shows and activates the window before it launches a comic, since Qt matches window shortcuts
// only in an active window, and it waits for the page list because later steps depend on the page
// count. Type then sends keys to a chosen widget, and Page reads back the zero-based position.
// Answers to prompts go into a DialogScript before the input that raises the prompt.
class MainWindowControlsTest : public ::testing::Test {
protected:
    // A shown, active window with one comic of `pages` pages selected.
    ComicViewWidget* OpenComic(MainWindow& window, int pages, const std::string& name = "comic.cbz") {
        window.show();
        window.activateWindow();
        // A non-fatal check is needed here: the ASSERT macros return without a value, so they
        // don't compile in a function that returns a pointer.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        Launch(window, MakeComic(_folder, name, pages));
        // This may be null when the launch selects no comic. The expectation below tests the
        // pointer first, so such a launch is reported instead of dereferenced.
        ComicViewWidget* comic = window.SelectedComicWidget();
        // Pages are listed and drawn in the background.
        EXPECT_TRUE(comic && TestSupport::ProcessEventsUntil([&] { return comic->Session().NumberOfPages() == pages; }));
        return comic;
    }
    static int Page(ComicViewWidget* comic) {
        // CurrentPage also reports through this argument; the tests here need only the returned
        // index, so the flag is dropped.
        bool second = false;
        return comic->CurrentPage(second);
    }
    // Sends a key the way the platform does, so shortcuts take it first.
    static void Type(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
    }

    // As a fixture member it is destroyed after the locals of the test body, so the comic files
    // exist for as long as the window that reads them.
    TestSupport::TempDir _folder;
};

TEST_F(MainWindowControlsTest, PagingKeysReachTheComicThroughTheViewThatHasTheFocus) {
    MainWindow window;
    ComicViewWidget* comic = OpenComic(window, 6);
    ASSERT_NE(comic, nullptr);
    QWidget* view = comic->findChild<QGraphicsView*>();
    // Opening a comic has to hand the focus to its page view. Without that, the keys below would
    // be sent to a widget the user is not typing in.
    ASSERT_EQ(QApplication::focusWidget(), view);

    // Each step starts where the one before it ended, so the order matters: from index 0 the pages
    // run 1, 2, 1, 5, 5, 0, 5, 4. The second Right at index 5 shows that the last page does not
    // wrap.
    const struct {
        const char* label;
        int key;
        Qt::KeyboardModifiers modifiers;
        int page;
    } steps[] = {
        {"Right", Qt::Key_Right, Qt::NoModifier, 1},    {"]", Qt::Key_BracketRight, Qt::NoModifier, 2},
        {"Left", Qt::Key_Left, Qt::NoModifier, 1},      {"End", Qt::Key_End, Qt::NoModifier, 5},
        {"Right at the end", Qt::Key_Right, Qt::NoModifier, 5},
        {"Ctrl+Home", Qt::Key_Home, Qt::ControlModifier, 0},
        {"Ctrl+End", Qt::Key_End, Qt::ControlModifier, 5}, {"[", Qt::Key_BracketLeft, Qt::NoModifier, 4},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.label);
        Type(view, step.key, step.modifiers);
        // The outcome of the wait is dropped on purpose: if it times out, the comparison below
        // still runs and prints the page that was really reached.
        TestSupport::ProcessEventsUntil([&] { return Page(comic) == step.page; }, 3000);
        EXPECT_EQ(Page(comic), step.page);
    }
    // The last step left index 4, which the label counts from one as page 5.
    EXPECT_TRUE(TestSupport::ProcessEventsUntil([&] { return LabelText(window, "pageLabel") == "Page: 5 of 6"; }));
}

TEST_F(MainWindowControlsTest, TheLibraryTreeKeepsItsOwnArrowKeys) {
    TestSupport::TempDir shelf;
    MakeComic(shelf, "shelved.cbz", 1);
    // Stored before the window is constructed, so that the window finds the library when it fills
    // its tree; the row count below confirms it.
    StoreLibrary("Shelf", shelf.Path());
    MainWindow window;
    ComicViewWidget* comic = OpenComic(window, 6);
    auto* tree = window.findChild<QTreeView*>("treeViewLibraries");
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->model()->rowCount(), 1);
    const QModelIndex library = tree->model()->index(0, 0);
    tree->setCurrentIndex(library);
    // Right expands a collapsed row but moves into an expanded one, so the library has to start
    // collapsed for the key to have a visible effect.
    tree->collapseAll();
    tree->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), tree);

    Type(tree, Qt::Key_Right);
    EXPECT_TRUE(tree->isExpanded(library));
    Type(tree, Qt::Key_End);
    // The expanded library has a row below it, so End leaves the library row. The comic staying at
    // index 0 shows that the window did not take the same key for its last page command.
    EXPECT_NE(tree->currentIndex(), library);
    EXPECT_EQ(Page(comic), 0);
    // Keys with Ctrl are still the window's.
    Type(tree, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(Page(comic), 5);
}

TEST_F(MainWindowControlsTest, GoToPageAsksWithinTheComicsPagesByKeyAndByCounterClick) {
    MainWindow window;
    ComicViewWidget* comic = OpenComic(window, 7);
    DialogScript dialogs;
    // Queued before the key, because the prompt is raised and answered while the key click is
    // still being handled.
    dialogs.AnswerInteger(true, 4);
    Type(comic->findChild<QGraphicsView*>(), Qt::Key_G, Qt::ControlModifier);
    ASSERT_EQ(dialogs.IntegerRequests().size(), 1u);
    const UserDialogs::IntegerRequest& asked = dialogs.IntegerRequests().front();
    // The prompt counts from one while the session counts from zero: index 0 is offered as 1, the
    // seven pages give the range 1 to 7, and the answer 4 lands on index 3.
    EXPECT_EQ(asked.value, 1);
    EXPECT_EQ(asked.minimum, 1);
    EXPECT_EQ(asked.maximum, 7);
    EXPECT_EQ(asked.parent, &window);
    EXPECT_EQ(Page(comic), 3);
    EXPECT_EQ(LabelText(window, "pageLabel"), "Page: 4 of 7");

    // The counter in the status bar asks too; cancelling leaves the page, and an answer out
    // of range goes no further than the last page.
    auto* counter = window.findChild<QLabel*>("pageLabel");
    dialogs.AnswerInteger(false);
    QTest::mouseClick(counter, Qt::LeftButton);
    // The prompt now starts from the page reached by the first answer, index 3 shown as 4, and not
    // from 1 again.
    EXPECT_EQ(dialogs.IntegerRequests().back().value, 4);
    EXPECT_EQ(Page(comic), 3);
    // The script returns 99 although the prompt's maximum is 7, so the limit has to be applied
    // again after the answer; the result is index 6.
    dialogs.AnswerInteger(true, 99);
    QTest::mouseClick(counter, Qt::LeftButton);
    EXPECT_EQ(Page(comic), 6);
    EXPECT_EQ(dialogs.IntegerRequests().size(), 3u);
}

TEST_F(MainWindowControlsTest, CtrlWClosesTheTabAndZoomKeysScaleThePage) {
    MainWindow window;
    ComicViewWidget* comic = OpenComic(window, 3);
    QWidget* view = comic->findChild<QGraphicsView*>();
    // A fixed start makes the steps exact: plus goes from 2.0 to 2.5, minus returns to 2.0, and
    // Ctrl+0 has a scale other than 1.0 to reset.
    comic->Session().SetScaleFactor(2.0);
    Type(view, Qt::Key_Plus);
    EXPECT_DOUBLE_EQ(comic->Session().ScaleFactor(), 2.5);
    Type(view, Qt::Key_Minus);
    EXPECT_DOUBLE_EQ(comic->Session().ScaleFactor(), 2.0);
    Type(view, Qt::Key_0, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(comic->Session().ScaleFactor(), 1.0);

    Type(view, Qt::Key_W, Qt::ControlModifier);
    // Only the home tab is left, and it holds no comic. The comic and view pointers are not used
    // after this, as closing the tab may destroy them.
    EXPECT_EQ(Tabs(window)->count(), 1);
    EXPECT_EQ(window.SelectedComicWidget(), nullptr);
}

TEST_F(MainWindowControlsTest, CounterAndTitleFollowTheViewAndTheSelectedComic) {
    MainWindow window;
    // Taken before a comic opens, to compare with the title once the home tab is selected again.
    const QString plainTitle = window.windowTitle();
    ComicViewWidget* comic = OpenComic(window, 6, "My Comic.cbz");
    // The title drops the file extension and joins the name with an en dash, which is why the
    // literal is read as UTF-8.
    EXPECT_EQ(window.windowTitle(), QString::fromUtf8("My Comic \u2013 Tessarine"));
    Type(comic->findChild<QGraphicsView*>(), Qt::Key_2);
    EXPECT_EQ(LabelText(window, "pageLabel"), "Page: 1/2 of 6");
    // The view's own button switches back: the counter follows as well.
    comic->findChild<QToolButton*>("toolButton1")->click();
    EXPECT_EQ(LabelText(window, "pageLabel"), "Page: 1 of 6");

    // A comic with no page has nothing to count or to go to.
    const std::string empty = _folder.File("empty.cbz");
    // A valid archive without a single picture: it still opens, but with a page count of zero.
    TestSupport::WriteZip(empty, {{"notes.txt", "no pictures here"}});
    Launch(window, empty);
    EXPECT_EQ(LabelText(window, "pageLabel"), "No pages");
    EXPECT_FALSE(window.Keys()->Action("GoToPage")->isEnabled());

    Tabs(window)->setCurrentIndex(0);
    EXPECT_EQ(window.windowTitle(), plainTitle);
}

TEST_F(MainWindowControlsTest, ToolTipsAndTheHomeHelpShowTheKeys) {
    MainWindow window;
    EXPECT_EQ(Action(window, "action_PageFoward")->text(), "Forward");
    EXPECT_EQ(Action(window, "action_PageFoward")->toolTip(), "Forward (])");
    EXPECT_EQ(Action(window, "action_Open")->toolTip(), "Open (Ctrl+O)");
    // Plain text leaves out the markup, so each line can be matched whole even if its key and its
    // description are formatted differently.
    const QString help = window.findChild<QTextBrowser*>("textBrowserHome")->toPlainText();
    for (const char* line : {"], Forward: Next page", "Ctrl+O: Open a comic file directly",
                             "Ctrl+Tab: Switch between comic tabs", "6: Fit to width and height",
                             "Home, F1, Ctrl+H: Home"})
        EXPECT_TRUE(help.contains(line)) << line;
    // A command whose description equals its name must not be printed twice, and the template's
    // placeholder must have been replaced.
    EXPECT_FALSE(help.contains("Page forward: Page forward"));
    EXPECT_FALSE(help.contains("{KEYS}"));
}

TEST_F(MainWindowControlsTest, DroppedComicsOpenAndDroppedFoldersBecomeLibraries) {
    MainWindow window;
    ComicViewWidget* first = OpenComic(window, 2, "first.cbz");
    const std::string second = MakeComic(_folder, "second.cbz", 2);
    TestSupport::TempDir shelf;
    MakeComic(shelf, "inside.cbz", 1);

    // Dropped on the page view, which takes no drops of its own.
    QWidget* target = first->findChild<QGraphicsView*>()->viewport();
    // The drag events keep only a pointer to this object, so it is declared before them and
    // outlives them.
    QMimeData data;
    // One drop carries both kinds, a comic file and a folder, so the window has to sort them
    // itself.
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(second)), QUrl::fromLocalFile(QString::fromStdString(shelf.Path()))});
    const QPoint middle = target->rect().center();
    QDragEnterEvent enter(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    ASSERT_TRUE(enter.isAccepted());
    DialogScript dialogs;
    // The dropped folder needs a library name, so the answer is ready before the drop is sent.
    dialogs.AnswerText(true, "Shelf");
    QDropEvent drop(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    EXPECT_TRUE(drop.isAccepted());

    // The drop may be acted on after the event returns, so the test runs the event loop. Three
    // tabs are home, the first comic and the dropped one; the folder adds none.
    ASSERT_TRUE(TestSupport::ProcessEventsUntil([&] { return Tabs(window)->count() == 3; }));
    EXPECT_EQ(window.SelectedComicWidget()->Path(), second);
    ASSERT_TRUE(TestSupport::ProcessEventsUntil([&] { return !dialogs.TextRequests().empty(); }));
    EXPECT_EQ(dialogs.TextRequests().front().title, "Library Name");
    const auto libraries = window.Settings().LibraryDirectories();
    EXPECT_EQ(libraries.count("Shelf"), 1u);

    // Text is not ours to take: a widget that takes no drops refuses it, but files it
    // does take for the window.
    QWidget* label = window.findChild<QLabel*>("fileLabel");
    QMimeData text;
    text.setText("hello");
    QDragEnterEvent textEnter(QPoint(1, 1), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    // Starting from refused means that an accepted event can only be the work of a handler that
    // saw it.
    textEnter.ignore();
    QCoreApplication::sendEvent(label, &textEnter);
    EXPECT_FALSE(textEnter.isAccepted());
    QDragEnterEvent fileEnter(QPoint(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    fileEnter.ignore();
    QCoreApplication::sendEvent(label, &fileEnter);
    EXPECT_TRUE(fileEnter.isAccepted());
}

TEST_F(MainWindowControlsTest, FitButtonsShowTheSelectedComicsFitAndComicSwitchesWaitForAComic) {
    MainWindow window;
    QAction* width = Action(window, "action_FitWidth");
    QAction* height = Action(window, "action_FitHeight");
    QAction* all = Action(window, "action_FitAll");
    // Nothing to switch before a comic opens.
    for (const char* name : {"action_RightToLeft", "action_SpreadOffset"}) {
        QAction* action = window.findChild<QAction*>(name);
        ASSERT_NE(action, nullptr) << name;
        EXPECT_FALSE(action->isEnabled()) << name;
    }
    ComicViewWidget* comic = OpenComic(window, 3);
    for (QAction* fit : {width, height, all})
        EXPECT_TRUE(fit->isCheckable());
    // Puts all three buttons into one string, so that comparing with "W" also proves that H and A
    // are off, and an empty string means no fit at all.
    const auto checked = [&] {
        return std::string(width->isChecked() ? "W" : "") + (height->isChecked() ? "H" : "") +
               (all->isChecked() ? "A" : "");
    };
    width->trigger();
    EXPECT_EQ(checked(), "W");
    all->trigger();
    EXPECT_EQ(checked(), "A");
    // Triggering the active one keeps it on; a free zoom leaves every fit.
    all->trigger();
    EXPECT_EQ(checked(), "A");
    QWidget* view = comic->findChild<QGraphicsView*>();
    Type(view, Qt::Key_Plus);
    EXPECT_EQ(checked(), "");
    height->trigger();
    EXPECT_EQ(checked(), "H");
    // Another comic shows its own fit; home shows none.
    ComicViewWidget* other = OpenComic(window, 2, "other.cbz");
    // Set on the session and not through an action, so the button has to follow the session's own
    // change.
    other->Session().SetState(Velloran::FitModeWidth);
    EXPECT_EQ(checked(), "W");
    Tabs(window)->setCurrentWidget(comic);
    // Each comic keeps its own fit: height was chosen for this one before the other was opened
    // with width.
    EXPECT_EQ(checked(), "H");
    Tabs(window)->setCurrentIndex(0);
    EXPECT_EQ(checked(), "");
    EXPECT_FALSE(window.findChild<QAction*>("action_RightToLeft")->isEnabled());
}

} // namespace
