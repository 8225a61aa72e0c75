// The status bar and the page actions follow the selected comic.
#include "ReaderOptions.h"
#include "common/ReaderSettings.h"
#include "MainWindowTesting.h"

#include <gtest/gtest.h>

using namespace MainWindowTesting;

namespace {

// Checks that the labels and page actions of the main window describe the selected comic at its
// present position. Positions are prepared with RememberPage or reached by triggering actions, and
// are then compared with the label text and the enabled state of back and forward. Remembered
// pages count from zero and labels from one, so a remembered 4 reads "Page: 5 of 20".
class MainWindowStatusTest : public ::testing::Test {
protected:
    TestSupport::TempDir _folder;
};

TEST_F(MainWindowStatusTest, PageLabelAndPageActionsFollowThePosition) {
    const struct {
        Velloran::PageLayout view;
        int rememberedPage;
        const char* label;
        bool backEnabled;
        bool forwardEnabled;
    } cases[] = {
        {Velloran::PageLayoutOnePage, 0, "Page: 1 of 20", false, true},
        {Velloran::PageLayoutOnePage, 4, "Page: 5 of 20", true, true},
        {Velloran::PageLayoutOnePage, 19, "Page: 20 of 20", true, false},
        {Velloran::PageLayoutTwoPages, 4, "Page: 5/6 of 20", true, true},
        // The second page shown is the last one, yet the left page is not.
        {Velloran::PageLayoutTwoPages, 18, "Page: 19/20 of 20", true, true},
    };
    // Gives each row a file of its own, so a position stored for one row can't leak into the next.
    int number = 0;
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.label);
        const std::string comic = MakeComic(_folder, "comic" + std::to_string(number++) + ".cbz", 20);
        // Stored before the launch, because the comic takes its starting page from there when it
        // opens.
        RememberPage(comic, entry.rememberedPage);
        MainWindow window;
        // The default layout also has to be set before the launch, as the comic picks it up on
        // opening.
        window.Settings().SetDefaultPageLayout(entry.view);
        Launch(window, comic);
        EXPECT_EQ(LabelText(window, "pageLabel"), entry.label);
        EXPECT_EQ(LabelText(window, "fileLabel"), "File: " + QString::fromStdString(comic));
        EXPECT_EQ(Action(window, "action_PageBack")->isEnabled(), entry.backEnabled);
        EXPECT_EQ(Action(window, "action_PageFoward")->isEnabled(), entry.forwardEnabled);
    }
}

TEST_F(MainWindowStatusTest, PageButtonsMoveTheSelectedComicAndUpdateTheStatus) {
    const std::string comic = MakeComic(_folder, "comic.cbz", 3);
    MainWindow window;
    Launch(window, comic);
    auto* view = qobject_cast<ComicViewWidget*>(window.SelectedComicWidget());
    ASSERT_NE(view, nullptr);

    // Two steps lead from index 0 to 2, the last of three pages, where forward must be disabled.
    // One step back enables it again.
    Action(window, "action_PageFoward")->trigger();
    Action(window, "action_PageFoward")->trigger();
    bool second = false;
    EXPECT_EQ(view->CurrentPage(second), 2);
    EXPECT_EQ(LabelText(window, "pageLabel"), "Page: 3 of 3");
    EXPECT_FALSE(Action(window, "action_PageFoward")->isEnabled());

    Action(window, "action_PageBack")->trigger();
    EXPECT_EQ(LabelText(window, "pageLabel"), "Page: 2 of 3");
    EXPECT_TRUE(Action(window, "action_PageFoward")->isEnabled());

    const struct {
        const char* action;
        Velloran::FitMode state;
    } fits[] = {{"action_FitWidth", Velloran::FitModeWidth},
                {"action_FitHeight", Velloran::FitModeHeight},
                {"action_FitAll", Velloran::FitModeWholePage}};
    // Each fit replaces the one before it, so every action has to set its own mode.
    for (const auto& fit : fits) {
        Action(window, fit.action)->trigger();
        EXPECT_EQ(view->Session().State(), fit.state) << fit.action;
    }
}

TEST_F(MainWindowStatusTest, SwitchingTabsShowsEachComicsOwnPosition) {
    const std::string first = MakeComic(_folder, "first.cbz", 4);
    const std::string second = MakeComic(_folder, "second.cbz", 7);
    // Only the first comic has a stored page: index 2, shown as 3 of 4. The second opens at page
    // 1.
    RememberPage(first, 2);
    MainWindow window;
    Launch(window, first);
    Launch(window, second);
    EXPECT_EQ(LabelText(window, "pageLabel"), "Page: 1 of 7");
    // Index 0 is the home tab, so the first comic is at 1.
    Tabs(window)->setCurrentIndex(1);
    EXPECT_EQ(LabelText(window, "pageLabel"), "Page: 3 of 4");
    EXPECT_EQ(LabelText(window, "fileLabel"), "File: " + QString::fromStdString(first));
}

} // namespace
