// Every key command of the main window reaches what it stands for.
#include "ReaderOptions.h"
#include "DialogScript.h"
#include "window/Options.h"
#include "MainWindowTesting.h"
#include "window/RecentComicMenu.h"
#include "reading/ComicView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <map>

using namespace MainWindowTesting;

namespace {

// Sends key events straight to the window, or to the full-screen page view, and checks which
// actions fire and what they change in the selected comic, the tabs and the dialogs. Press
// bypasses the platform's shortcut matching, so the window's own key handling is what runs, even
// where a test never shows the window. ActionSpy counts triggers by object name, so comparing its
// whole map also proves that no other named action fired. Prompts are answered by a DialogScript
// filled beforehand, while the modal options dialog is closed by a timer that runs inside it.
void Press(MainWindow& window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(&window, &press);
}

// Counts how often each action of the window fires.
class ActionSpy {
public:
    // Connects to the actions that exist at this moment; later ones are not counted. The lambdas
    // capture this spy and the connections last as long as the actions, so no action may fire
    // after the spy is gone.
    explicit ActionSpy(MainWindow& window) {
        for (QAction* action : window.findChildren<QAction*>()) {
            // Leaves out actions without such a name, which could not be told apart in the map.
            if (action->objectName().startsWith("action"))
                QObject::connect(action, &QAction::triggered,
                                 [this, name = action->objectName().toStdString()] { ++_counts[name]; });
        }
    }
    // Returns a copy that the caller may change. An action that never fired has no entry, so an
    // empty map means that nothing was triggered.
    std::map<std::string, int> Counts() const { return _counts; }
    void Clear() { _counts.clear(); }

private:
    std::map<std::string, int> _counts;
};

class MainWindowKeysTest : public ::testing::Test {
protected:
    TestSupport::TempDir _folder;
};

TEST_F(MainWindowKeysTest, EachKeyTriggersItsActionOnce) {
    // Several keys may share one action, as Home, F1 and Ctrl+H do. The last two rows show that
    // modifiers must match exactly: Ctrl+O opens a file, but O alone and Ctrl+Shift+O trigger
    // nothing.
    const struct {
        const char* label;
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* action; // nullptr: no action at all
    } cases[] = {
        {"]", Qt::Key_BracketRight, Qt::NoModifier, "action_PageFoward"},
        {"Forward", Qt::Key_Forward, Qt::NoModifier, "action_PageFoward"},
        {"[", Qt::Key_BracketLeft, Qt::NoModifier, "action_PageBack"},
        {"Back", Qt::Key_Back, Qt::NoModifier, "action_PageBack"},
        {"4", Qt::Key_4, Qt::NoModifier, "action_FitWidth"},
        {"5", Qt::Key_5, Qt::NoModifier, "action_FitHeight"},
        {"6", Qt::Key_6, Qt::NoModifier, "action_FitAll"},
        {"F11", Qt::Key_F11, Qt::NoModifier, "action_FullScreen"},
        {"Home", Qt::Key_Home, Qt::NoModifier, "action_Home"},
        {"F1", Qt::Key_F1, Qt::NoModifier, "action_Home"},
        {"Ctrl+H", Qt::Key_H, Qt::ControlModifier, "action_Home"},
        {"Ctrl+L", Qt::Key_L, Qt::ControlModifier, "action_Libraries"},
        {"Ctrl+T", Qt::Key_T, Qt::ControlModifier, "action_Labels"},
        {"Ctrl+O", Qt::Key_O, Qt::ControlModifier, "action_Open"},
        {"Ctrl+Q", Qt::Key_Q, Qt::ControlModifier, "action_Close"},
        {"Right", Qt::Key_Right, Qt::NoModifier, "action_PageRight"},
        {"Left", Qt::Key_Left, Qt::NoModifier, "action_PageLeft"},
        {"Ctrl+Home", Qt::Key_Home, Qt::ControlModifier, "action_FirstPage"},
        {"End", Qt::Key_End, Qt::NoModifier, "action_LastPage"},
        {"Ctrl+W", Qt::Key_W, Qt::ControlModifier, "action_CloseTab"},
        {"Ctrl+C", Qt::Key_C, Qt::ControlModifier, "action_CloseTab"},
        {"Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier, "action_NextTab"},
        {"+", Qt::Key_Plus, Qt::NoModifier, "action_ZoomIn"},
        {"M", Qt::Key_M, Qt::NoModifier, "action_Magnifier"},
        {"B", Qt::Key_B, Qt::NoModifier, "action_PageBrowser"},
        {"O", Qt::Key_O, Qt::NoModifier, nullptr},
        {"Ctrl+Shift+O", Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier, nullptr},
    };
    const std::string comic = MakeComic(_folder, "comic.cbz", 3);
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.label);
        // The middle page, so that both page actions are enabled.
        RememberPage(comic, 1);
        // Declared before the window, so the script is still there while the window is being
        // destroyed.
        DialogScript dialogs;
        dialogs.AnswerOpenFile(QString()); // Ctrl+O: the user cancels
        MainWindow window;
        window.show();
        Launch(window, comic);
        // Created after the launch, so that actions triggered by opening the comic don't enter the
        // counts.
        ActionSpy spy(window);
        Press(window, entry.key, entry.modifiers);
        std::map<std::string, int> expected;
        // For a row without an action the map stays empty, and the comparison then demands that
        // nothing fired.
        if (entry.action)
            expected[entry.action] = 1;
        EXPECT_EQ(spy.Counts(), expected);
        // Full screen moved the page view into a window of its own; F11 there brings it back.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            // Only the F11 row should leave such a window. It has to be closed before the next
            // row, because an application-modal window blocks input to the other windows.
            if (top != &window && top->windowModality() == Qt::ApplicationModal && top->isVisible()) {
                QKeyEvent leave(QEvent::KeyPress, Qt::Key_F11, Qt::NoModifier);
                QCoreApplication::sendEvent(top, &leave);
            }
        }
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

TEST_F(MainWindowKeysTest, PagesKeysChangeThePageAndViewOfTheSelectedComic) {
    const std::string comic = MakeComic(_folder, "comic.cbz", 6);
    MainWindow window;
    Launch(window, comic);
    ComicViewWidget* view = window.SelectedComicWidget();
    ASSERT_NE(view, nullptr);
    bool second = false;

    Press(window, Qt::Key_BracketRight);
    EXPECT_EQ(view->CurrentPage(second), 1);
    Press(window, Qt::Key_2);
    EXPECT_EQ(view->Session().View(), Velloran::PageLayoutTwoPages);
    Press(window, Qt::Key_1);
    EXPECT_EQ(view->Session().View(), Velloran::PageLayoutOnePage);
    Press(window, Qt::Key_BracketLeft);
    EXPECT_EQ(view->CurrentPage(second), 0);
    Press(window, Qt::Key_4);
    EXPECT_EQ(view->Session().State(), Velloran::FitModeWidth);
    // The tab's magnifier and page browser, and their actions, switch together.
    Press(window, Qt::Key_M);
    EXPECT_TRUE(view->Magnified());
    EXPECT_TRUE(Action(window, "action_Magnifier")->isChecked());
    // Switched off on the widget this time, not by its key, to show that the action follows the
    // view as well as the view follows the action.
    view->SetMagnified(false);
    EXPECT_FALSE(Action(window, "action_Magnifier")->isChecked());
    Press(window, Qt::Key_B);
    EXPECT_TRUE(view->BrowserShown());
    EXPECT_TRUE(Action(window, "action_PageBrowser")->isChecked());

    // On the home tab the page keys have no comic to act on.
    Tabs(window)->setCurrentIndex(0);
    // These keys would give two pages and index 1 if they still reached the comic. Its tab stays
    // open, so the view can be asked afterwards and must report one page and index 0.
    Press(window, Qt::Key_2);
    Press(window, Qt::Key_BracketRight);
    EXPECT_EQ(view->Session().View(), Velloran::PageLayoutOnePage);
    EXPECT_EQ(view->CurrentPage(second), 0);
}

// The reading keys act through the same actions whether the page view sits in its tab or
// fills the screen: R, S and Ctrl+G too, and a fit chosen in full screen is the comic's.
TEST_F(MainWindowKeysTest, ReadingKeysGoThroughTheActionsInTheTabAndInFullScreen) {
    const std::string path = MakeComic(_folder, "comic.cbz", 8);
    // Shared by both windows and both passes, so its requests pile up; the checks therefore look
    // at the latest one.
    DialogScript dialogs;
    {
        // The inner scope destroys this window before the second one opens the same comic, so the
        // second has to rely on what was stored.
        MainWindow window;
        window.show();
        Launch(window, path);
        ComicViewWidget* comic = window.SelectedComicWidget();
        ASSERT_NE(comic, nullptr);
        ReadingSession& session = comic->Session();
        ActionSpy spy(window);
        // The order matters: the full-screen pass begins with the reading direction, spread offset
        // and fit that the pass in the tab left behind.
        for (const bool fullScreen : {false, true}) {
            SCOPED_TRACE(fullScreen ? "full screen" : "in the tab");
            if (fullScreen) {
                Press(window, Qt::Key_F11);
                ASSERT_TRUE(comic->IsFullScreen());
                EXPECT_FALSE(window.findChild<QAction*>("action_FullScreen")->isChecked());
            }
            // In full screen the page view no longer sits in the main window, so the keys have to
            // be sent to it directly.
            QWidget* target = fullScreen ? static_cast<QWidget*>(&comic->PageView()) : &window;
            const auto press = [&](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
                QKeyEvent event(QEvent::KeyPress, key, modifiers);
                QCoreApplication::sendEvent(target, &event);
            };
            spy.Clear();
            // Puts both passes on the same page, so that the forward key leads from index 2 to 3
            // each time.
            session.SetPage(2);
            press(Qt::Key_BracketRight);
            EXPECT_EQ(session.CurrentPage(), 3);
            press(Qt::Key_R);
            // R toggles: the first pass turns it on and the second turns it off again, which makes
            // the expected value the opposite of fullScreen. S works the same way below.
            EXPECT_EQ(session.RightToLeft(), !fullScreen);
            press(Qt::Key_S);
            EXPECT_EQ(session.SpreadOffset(), !fullScreen);
            // The answer counts from one, so 6 becomes index 5.
            dialogs.AnswerInteger(true, 6);
            press(Qt::Key_G, Qt::ControlModifier);
            EXPECT_EQ(session.CurrentPage(), 5);
            ASSERT_FALSE(dialogs.IntegerRequests().empty());
            EXPECT_EQ(dialogs.IntegerRequests().back().parent, target) << "the prompt comes over the page";
            // The passes use different fits, so the second one must really change height to width
            // and can't succeed on a value left from the first.
            press(fullScreen ? Qt::Key_4 : Qt::Key_5);
            EXPECT_EQ(session.State(), fullScreen ? Velloran::FitModeWidth : Velloran::FitModeHeight);
            // Keys of the window are not the full-screen page's.
            dialogs.AnswerOpenFile(QString()); // in the tab, Ctrl+O asks for a file: none
            press(Qt::Key_O, Qt::ControlModifier);
            const std::map<std::string, int> expected = {{"action_PageFoward", 1}, {"action_RightToLeft", 1},
                                                         {"action_SpreadOffset", 1}, {"action_GoToPage", 1},
                                                         {fullScreen ? "action_FitWidth" : "action_FitHeight", 1},
                                                         {"action_Open", fullScreen ? 0 : 1}};
            std::map<std::string, int> counts = spy.Counts();
            // The spy has no entry for an action that never fired, while the expected map lists a
            // zero. This adds the zero in full screen and leaves the count of 1 from the tab
            // alone.
            counts.try_emplace("action_Open", 0);
            EXPECT_EQ(counts, expected);
            if (fullScreen) {
                EXPECT_TRUE(window.findChild<QAction*>("action_FitWidth")->isChecked());
                // Leaves full screen only after the counts were compared, so this key has no part
                // in them.
                press(Qt::Key_F11);
                EXPECT_FALSE(comic->IsFullScreen());
            }
        }
    }
    // Opened again, the comic comes back as it was left in full screen.
    MainWindow window;
    Launch(window, path);
    ASSERT_NE(window.SelectedComicWidget(), nullptr);
    // Width was chosen last, in full screen, and the reading direction was toggled twice, so both
    // must come back in that state.
    EXPECT_EQ(window.SelectedComicWidget()->Session().State(), Velloran::FitModeWidth);
    EXPECT_FALSE(window.SelectedComicWidget()->Session().RightToLeft());
}

TEST_F(MainWindowKeysTest, CtrlTabWrapsFromTheLastTabToTheFirst) {
    MainWindow window;
    Launch(window, MakeComic(_folder, "a.cbz", 1));
    Launch(window, MakeComic(_folder, "b.cbz", 1));
    // Home is tab 0 and each launch selects its new tab, so the second comic stands at index 2,
    // the last one. The next step then goes to 0 and the one after it to 1.
    ASSERT_EQ(Tabs(window)->currentIndex(), 2);
    Press(window, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(Tabs(window)->currentIndex(), 0);
    Press(window, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(Tabs(window)->currentIndex(), 1);

    // Closes tabs as their close buttons would. The loop ends only because each request removes
    // the tab at index 0.
    while (Tabs(window)->count() > 0)
        emit Tabs(window)->tabCloseRequested(0);
    Press(window, Qt::Key_Tab, Qt::ControlModifier);
    // QTabWidget reports -1 when it has no tabs, so the key must cope with an empty window.
    EXPECT_EQ(Tabs(window)->currentIndex(), -1);
}

TEST_F(MainWindowKeysTest, CtrlCClosesTheCurrentTabIncludingHome) {
    MainWindow window;
    Launch(window, MakeComic(_folder, "a.cbz", 1));
    Press(window, Qt::Key_C, Qt::ControlModifier);
    ASSERT_EQ(Tabs(window)->count(), 1);
    EXPECT_EQ(Tabs(window)->tabText(0), "Home");

    Press(window, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Tabs(window)->count(), 0);
    Press(window, Qt::Key_C, Qt::ControlModifier); // nothing left to close
    // Home has to create its tab anew here, as the second Ctrl+C closed the original.
    Press(window, Qt::Key_Home);
    ASSERT_EQ(Tabs(window)->count(), 1);
    EXPECT_EQ(Tabs(window)->tabText(0), "Home");
}

TEST_F(MainWindowKeysTest, CtrlFPutsTheFocusIntoTheLibrarySearch) {
    MainWindow window;
    window.show();
    Press(window, Qt::Key_F, Qt::ControlModifier);
    auto* search = window.findChild<QLineEdit*>("lineEditSearch");
    ASSERT_NE(search, nullptr);
    // Asks the window and not the application, because a window remembers its focus widget even
    // while it is not active.
    EXPECT_EQ(window.focusWidget(), search);
}

TEST_F(MainWindowKeysTest, CtrlRPopsUpTheRecentListUnderItsButton) {
    MainWindow window;
    window.show();
    auto* menu = window.findChild<RecentComicMenu*>();
    Press(window, Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(menu->isVisible());
    auto* toolbar = window.findChild<QToolBar*>("mainToolBar");
    QWidget* button = toolbar->widgetForAction(Action(window, "action_Recent"));
    // The button's geometry is relative to the toolbar, so the toolbar maps its bottom left corner
    // to the screen, where the menu's position is measured.
    EXPECT_EQ(menu->pos(), toolbar->mapToGlobal(button->geometry().bottomLeft()));
    // An open popup holds the mouse and keyboard, so it is closed before the test ends.
    menu->close();
}

TEST_F(MainWindowKeysTest, CtrlPRunsTheOptionsDialogModally) {
    MainWindow window;
    window.show();
    bool optionsShown = false;
    QWidget* parent = nullptr;
    // Set up before the key, since the key press does not return while the dialog runs. The timer
    // fires in the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        // The cast gives null if no dialog or another kind is active; the flag then stays false
        // and the test fails without touching a null pointer.
        auto* options = qobject_cast<Options*>(QApplication::activeModalWidget());
        if (!options)
            return;
        optionsShown = true;
        // Read while the dialog still exists, because it is expected to be gone once the key press
        // returns.
        parent = options->parentWidget();
        // Ends the modal run; without it the key press would not return.
        options->reject();
    });
    Press(window, Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(optionsShown);
    EXPECT_EQ(parent, &window);
    // The dialog does not outlive its run.
    EXPECT_TRUE(window.findChildren<Options*>().isEmpty());
}

} // namespace
