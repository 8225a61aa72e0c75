// Sessions that come back: the comics open when the program is quit reopen, in their
// tabs and at their pages, at the next start that names no file.
#include "MainWindowTesting.h"
#include "SettingsStore.h"
#include "window/OpenComicsSession.h"
#include "window/Options.h"

#include <QCheckBox>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

using namespace MainWindowTesting;
using TestSupport::ProcessEventsUntil;

namespace {

class OpenComicsSessionTest : public ::testing::Test {
protected:
    void SetUp() override { TestSupport::SettingsStore()->remove("Session"); }

    // What main does when no file is named: reopen, then wait for the tabs to settle.
    static void StartWithNoFile(MainWindow& window) {
        OpenComicsSession::Reopen(window, window.Settings(), [&window] { return window.IsOpeningComics(); });
        ASSERT_TRUE(ProcessEventsUntil([&] { return !window.IsOpeningComics(); }));
    }

    static std::string TabPath(MainWindow& window, int index) {
        auto* comic = qobject_cast<ComicViewWidget*>(Tabs(window)->widget(index));
        return comic ? comic->Path() : std::string("<home>");
    }

    static int PageOf(MainWindow& window, int index) {
        bool second = false;
        auto* comic = qobject_cast<ComicViewWidget*>(Tabs(window)->widget(index));
        return comic ? comic->CurrentPage(second) : -1;
    }

    // Quits through the toolbar's quit button, as a user would.
    static void Quit(MainWindow& window) {
        QToolBar* toolBar = window.findChild<QToolBar*>("mainToolBar");
        auto* button = qobject_cast<QToolButton*>(toolBar->widgetForAction(Action(window, "action_Close")));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ("Quit", button->text().remove('&'));
        button->click();
        EXPECT_FALSE(window.isVisible());
    }

    TestSupport::TempDir _folder;
};

TEST_F(OpenComicsSessionTest, QuittingWithTwoComicsOpenBringsBothBackAtTheirPagesWithTheSelectedTab) {
    const std::string first = MakeComic(_folder, "First.cbz", 6);
    const std::string second = MakeComic(_folder, "Second.cbz", 5);
    {
        MainWindow window;
        window.show();
        Launch(window, first);
        Launch(window, second);
        ASSERT_EQ(3, Tabs(window)->count());
        // Each comic is turned while its tab is shown, as a reader does.
        for (const auto& [tab, page] : {std::pair{2, 2}, std::pair{1, 4}}) {
            Tabs(window)->setCurrentIndex(tab);
            window.SelectedComicWidget()->Session().SetPage(page);
            ASSERT_TRUE(TestSupport::WaitSettled(*window.SelectedComicWidget()->findChild<ComicView*>()));
        }
        Quit(window);
    }

    MainWindow window;
    window.show();
    StartWithNoFile(window);
    ASSERT_EQ(3, Tabs(window)->count());
    EXPECT_EQ("<home>", TabPath(window, 0));
    EXPECT_EQ(first, TabPath(window, 1));
    EXPECT_EQ(second, TabPath(window, 2));
    EXPECT_TRUE(ProcessEventsUntil([&] { return Tabs(window)->currentIndex() == 1; }));
    // A tab's page is known once its view has the comic's listing.
    EXPECT_TRUE(ProcessEventsUntil([&] { return PageOf(window, 1) == 4 && PageOf(window, 2) == 2; }))
        << PageOf(window, 1) << " " << PageOf(window, 2);
}

TEST_F(OpenComicsSessionTest, GoneFilesAreSkippedQuietlyAndTheHomeTabStaysSelectedWhenItWas) {
    const std::string kept = MakeComic(_folder, "Kept.cbz", 3);
    const std::string gone = MakeComic(_folder, "Gone.cbz", 3);
    {
        MainWindow window;
        Launch(window, gone);
        Launch(window, kept);
        Tabs(window)->setCurrentIndex(0);
        window.close();
    }
    std::filesystem::remove(gone);

    // No dialog is scripted: a message box about the gone file would fail the test.
    MainWindow window;
    StartWithNoFile(window);
    ASSERT_EQ(2, Tabs(window)->count());
    EXPECT_EQ(kept, TabPath(window, 1));
    EXPECT_TRUE(ProcessEventsUntil([&] { return Tabs(window)->currentIndex() == 0; }));
}

TEST_F(OpenComicsSessionTest, TheOptionIsOnByDefaultAndOffOpensNothing) {
    const std::string comic = MakeComic(_folder, "Comic.cbz", 3);
    {
        MainWindow window;
        Launch(window, comic);
        window.close();
    }
    {
        ReaderSettings settings;
        Options options(settings);
        auto* reopen = options.findChild<QCheckBox*>("checkBoxReopenComics");
        ASSERT_NE(reopen, nullptr);
        EXPECT_EQ("Reopen comics at start", reopen->text());
        EXPECT_TRUE(reopen->isChecked());
        reopen->setChecked(false);
        options.accept();
    }
    EXPECT_FALSE(ReaderSettings().ReopenComicsAtStart());

    MainWindow window;
    StartWithNoFile(window);
    EXPECT_EQ(1, Tabs(window)->count());
    window.Settings().SetReopenComicsAtStart(true);
}

} // namespace
