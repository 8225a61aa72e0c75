// The continuous view through the main window: its key and action, scrolling to the
// end, the place kept per comic, border cropping in both views and rotation.
#include "ReaderOptions.h"
#include "common/ReaderSettings.h"
#include "MainWindowTesting.h"
#include "TestArchive.h"
#include "reading/ContinuousLayout.h"
#include "reading/ContinuousView.h"

#include <QGraphicsPixmapItem>
#include <QKeyEvent>
#include <QPainter>

#include <gtest/gtest.h>

using namespace MainWindowTesting;

namespace {

void Press(QWidget& target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(&target, &press);
}

std::string MakeFramedComic(const TestSupport::TempDir& folder, const std::string& name, int pages, int width,
                            int height, int frame) {
    const std::string path = folder.File(name);
    std::vector<TestSupport::ArchiveEntry> entries;
    for (int i = 0; i < pages; ++i)
        entries.push_back({"p" + std::to_string(100 + i) + ".png",
                           TestSupport::ToStdString(TestSupport::FramedPageBytes(width, height, frame, QColor(200, 20 * i, 40)))});
    TestSupport::WriteZip(path, entries);
    return path;
}

class ContinuousWindowTest : public ::testing::Test {
protected:
    // Opens the comic in a shown window; the page view may never settle here, as the
    // continuous view may be the one shown.
    ComicViewWidget* Open(MainWindow& window, const std::string& path) {
        window.resize(900, 700);
        window.show();
        ComicLaunchEvent launch(path.c_str());
        QCoreApplication::sendEvent(&window, &launch);
        TestSupport::ProcessEventsUntil([&] { return !window.IsOpeningComics(); });
        auto* comic = qobject_cast<ComicViewWidget*>(window.SelectedComicWidget());
        TestSupport::ProcessEventsUntil([&] { return comic && comic->Session().NumberOfPages() > 0; });
        return comic;
    }

    static ContinuousView* Strip(ComicViewWidget* comic) { return comic->Continuous()->View(); }

    // Every page's size known and every band in view drawn.
    static bool StripSettled(ContinuousView* strip) {
        return TestSupport::ProcessEventsUntil([&] {
            const auto& geometry = strip->Geometry();
            for (int page = 0; page < geometry.PageCount(); ++page)
                if (geometry.PageSize(page).width == geometry.PageSize(page).height)
                    return false; // a page of unknown size stands as a square
            return strip->PendingRequests() == 0;
        });
    }

    TestSupport::TempDir _folder;
};

TEST_F(ContinuousWindowTest, KeyThreeSwitchesLayoutAndScrollingReachesTheLastPage) {
    const std::string path = MakeComic(_folder, "comic.cbz", 6);
    MainWindow window;
    ComicViewWidget* comic = Open(window, path);
    ASSERT_NE(comic, nullptr);
    auto* paged = comic->findChild<ComicView*>();
    ContinuousView* strip = Strip(comic);
    ASSERT_TRUE(TestSupport::WaitSettled(*paged));
    EXPECT_FALSE(strip->isVisible());

    Press(window, Qt::Key_3);
    EXPECT_EQ(comic->Session().View(), Velloran::PageLayoutContinuous);
    EXPECT_TRUE(strip->isVisible());
    EXPECT_FALSE(paged->isVisible());
    EXPECT_TRUE(Action(window, "action_ContinuousView")->isChecked());
    // Pages stand one under another: no reading direction, no spread offset.
    EXPECT_FALSE(Action(window, "action_RightToLeft")->isEnabled());
    EXPECT_FALSE(Action(window, "action_SpreadOffset")->isEnabled());
    ASSERT_TRUE(StripSettled(strip));

    // Screens down, by the keys of the view itself, reach the last page.
    for (int i = 0; i < 100 && strip->CurrentPosition().page < 5; ++i)
        Press(*strip, Qt::Key_PageDown);
    EXPECT_EQ(strip->CurrentPosition().page, 5);
    EXPECT_EQ(LabelText(window, "pageLabel"), "Page: 6 of 6");

    Press(window, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(strip->ScrollOffset(), 0);
    EXPECT_EQ(LabelText(window, "pageLabel"), "Page: 1 of 6");
    Press(window, Qt::Key_BracketRight);
    EXPECT_EQ(LabelText(window, "pageLabel"), "Page: 2 of 6");
    Press(window, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(strip->CurrentPosition().page, 5);
    EXPECT_EQ(LabelText(window, "pageLabel"), "Page: 6 of 6");
    // A click turns nothing here.
    const qint64 before = strip->ScrollOffset();
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(strip->viewport(), &click);
    EXPECT_EQ(strip->ScrollOffset(), before);

    // Back to one page, at the page the strip was on.
    Press(window, Qt::Key_1);
    EXPECT_TRUE(paged->isVisible());
    EXPECT_FALSE(strip->isVisible());
    ASSERT_TRUE(TestSupport::WaitSettled(*paged));
    bool second = false;
    EXPECT_EQ(comic->CurrentPage(second), 5);
    EXPECT_TRUE(Action(window, "action_RightToLeft")->isEnabled());
}

// Every fit is the window's width here; choosing one again, the one already on
// included, undoes a zoom.
TEST_F(ContinuousWindowTest, ChoosingAFitAgainUndoesTheZoom) {
    const std::string path = MakeComic(_folder, "comic.cbz", 3);
    MainWindow window;
    ComicViewWidget* comic = Open(window, path);
    ASSERT_NE(comic, nullptr);
    Press(window, Qt::Key_3);
    ContinuousView* strip = Strip(comic);
    ASSERT_TRUE(StripSettled(strip));
    for (int fit : {Qt::Key_4, Qt::Key_5, Qt::Key_6}) {
        SCOPED_TRACE(fit);
        Press(window, fit);
        Press(window, Qt::Key_Plus);
        ASSERT_GT(strip->Zoom(), 1.0);
        Press(window, fit);
        EXPECT_EQ(strip->Zoom(), 1.0);
        EXPECT_EQ(strip->Geometry().PageSize(0).width, strip->viewport()->width());
    }
}

TEST_F(ContinuousWindowTest, FullScreenFollowsLayoutSwitchesAndComesBackHome) {
    const std::string path = MakeComic(_folder, "full.cbz", 6);
    MainWindow window;
    ComicViewWidget* comic = Open(window, path);
    ASSERT_NE(comic, nullptr);
    auto* paged = comic->findChild<ComicView*>();
    ContinuousView* strip = Strip(comic);
    Press(window, Qt::Key_3);
    ASSERT_TRUE(StripSettled(strip));

    Press(window, Qt::Key_F11);
    ASSERT_TRUE(comic->IsFullScreen());
    EXPECT_TRUE(strip->isWindow());
    EXPECT_TRUE(strip->windowState() & Qt::WindowFullScreen);
    Press(*strip, Qt::Key_BracketRight);
    EXPECT_EQ(LabelText(window, "pageLabel"), "Page: 2 of 6");

    // A layout key in full screen hands full screen to the other view, same page.
    Press(*strip, Qt::Key_1);
    EXPECT_EQ(comic->Session().View(), Velloran::PageLayoutOnePage);
    EXPECT_TRUE(comic->IsFullScreen());
    EXPECT_TRUE(paged->isWindow());
    EXPECT_EQ(strip->parentWidget(), comic);
    EXPECT_EQ(LabelText(window, "pageLabel"), "Page: 2 of 6");
    Press(*paged, Qt::Key_3);
    EXPECT_TRUE(strip->isWindow());
    EXPECT_EQ(paged->parentWidget(), comic);

    Press(*strip, Qt::Key_Escape);
    EXPECT_FALSE(comic->IsFullScreen());
    EXPECT_EQ(strip->parentWidget(), comic);
    EXPECT_TRUE(strip->isVisible());
    EXPECT_EQ(strip->CurrentPosition().page, 1);
}

TEST_F(ContinuousWindowTest, TallStripOpensContinuousAndReopensAtTheSameLine) {
    const std::string path = MakeFramedComic(_folder, "strip.cbz", 8, 60, 600, 0);
    Velloran::StripGeometry::Position left;
    {
        MainWindow window;
        ComicViewWidget* comic = Open(window, path);
        ASSERT_NE(comic, nullptr);
        // Never given a layout, pages six times taller than wide open one under another.
        ASSERT_TRUE(TestSupport::ProcessEventsUntil([&] { return comic->Session().View() == Velloran::PageLayoutContinuous; }));
        ContinuousView* strip = Strip(comic);
        ASSERT_TRUE(StripSettled(strip));
        for (int i = 0; i < 3; ++i)
            Press(window, Qt::Key_BracketRight);
        Press(*strip, Qt::Key_Down);
        Press(*strip, Qt::Key_Down);
        left = strip->CurrentPosition();
        EXPECT_EQ(left.page, 3);
        EXPECT_GT(left.offset, 0);
        EXPECT_EQ(LabelText(window, "pageLabel"), "Page: 4 of 8");
    }
    const ComicMemory::View remembered = ComicMemory(path).Read();
    EXPECT_EQ(remembered.view, Velloran::PageLayoutContinuous);
    EXPECT_EQ(remembered.page, left.page);
    EXPECT_EQ(remembered.offset, left.offset);

    MainWindow window;
    ComicViewWidget* comic = Open(window, path);
    ASSERT_NE(comic, nullptr);
    ContinuousView* strip = Strip(comic);
    ASSERT_TRUE(StripSettled(strip));
    EXPECT_EQ(strip->CurrentPosition(), left);
    EXPECT_EQ(LabelText(window, "pageLabel"), "Page: 4 of 8");
}

TEST_F(ContinuousWindowTest, CropCutsBordersInBothViews) {
    // 80 x 120 pages framed by 10 white pixels: cropped, 60 x 100 remain in the page
    // view and 60 x 120 in the continuous view, which keeps the seams.
    const std::string path = MakeFramedComic(_folder, "framed.cbz", 3, 80, 120, 10);
    MainWindow window;
    ComicViewWidget* comic = Open(window, path);
    ASSERT_NE(comic, nullptr);
    auto* paged = comic->findChild<ComicView*>();
    ASSERT_TRUE(TestSupport::WaitSettled(*paged));
    const QRectF whole = paged->scene()->sceneRect();
    EXPECT_NEAR(whole.width(), 80, 1);

    Press(window, Qt::Key_C);
    EXPECT_TRUE(window.Settings().CropBorders());
    EXPECT_TRUE(Action(window, "action_CropBorders")->isChecked());
    ASSERT_TRUE(TestSupport::WaitSettled(*paged));
    const QRectF cropped = paged->scene()->sceneRect();
    EXPECT_NEAR(cropped.width(), 60, 2);
    EXPECT_NEAR(cropped.height(), 100, 2);

    // Two pages of a spread are cut alike and still meet.
    Press(window, Qt::Key_2);
    ASSERT_TRUE(TestSupport::WaitSettled(*paged));
    EXPECT_NEAR(paged->scene()->sceneRect().width(), 120, 3);
    EXPECT_NEAR(paged->scene()->sceneRect().height(), 100, 2);

    Press(window, Qt::Key_3);
    ContinuousView* strip = Strip(comic);
    ASSERT_TRUE(TestSupport::ProcessEventsUntil([&] {
        const auto size = strip->Geometry().PageSize(0);
        return size.width > 0 && std::abs(size.height * 60 - size.width * 120) <= 2 * 60 &&
               strip->PendingRequests() == 0;
    }));
    // The window's left edge shows the page's colour, not its frame (whose top rows stay).
    const QImage shown = strip->viewport()->grab().toImage();
    const QColor edge = shown.pixelColor(6, shown.height() / 2); // uncut, the frame is 100 wide
    EXPECT_EQ(edge.red(), 200) << edge.name().toStdString();
    EXPECT_LT(edge.blue(), 100) << edge.name().toStdString();
}

TEST_F(ContinuousWindowTest, RotationTurnsBothViewsAndIsRememberedPerComic) {
    const std::string path = MakeComic(_folder, "turned.cbz", 3);
    {
        MainWindow window;
        ComicViewWidget* comic = Open(window, path);
        ASSERT_NE(comic, nullptr);
        auto* paged = comic->findChild<ComicView*>();
        ASSERT_TRUE(TestSupport::WaitSettled(*paged));
        Press(window, Qt::Key_Right, Qt::ControlModifier);
        EXPECT_EQ(comic->Rotation(), 90);
        // A quarter turn maps the page's x axis onto the screen's y axis.
        const QTransform turned = paged->transform();
        EXPECT_NEAR(turned.m11(), 0, 1e-9);
        EXPECT_GT(turned.m12(), 0);
        Press(window, Qt::Key_3);
        EXPECT_EQ(Strip(comic)->Rotation(), 90);
        Press(window, Qt::Key_Left, Qt::ControlModifier);
        Press(window, Qt::Key_Left, Qt::ControlModifier);
        EXPECT_EQ(comic->Rotation(), 270);
        EXPECT_EQ(Strip(comic)->Rotation(), 270);
    }
    EXPECT_EQ(ComicMemory(path).Read().rotation, 270);
    MainWindow window;
    ComicViewWidget* comic = Open(window, path);
    ASSERT_NE(comic, nullptr);
    EXPECT_EQ(comic->Rotation(), 270);
    EXPECT_EQ(Strip(comic)->Rotation(), 270);
}

} // namespace
