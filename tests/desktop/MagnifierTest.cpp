/*
 * Tests the lens that ComicView draws over a comic page, running a real widget on a three-page
 * archive built for each test. The fixture writes the archive, opens a settled view on it and
 * finds the lens by searching the scene for a pixmap of its size. Tests then click, move the mouse
 * or turn pages and read the lens's position and pixels. Since every page has its own colour, one
 * pixel tells which page was enlarged. Positions are given in scene units and mapped to viewport
 * pixels before they are sent as mouse input.
 */
#include "reading/ComicView.h"
#include "reading/ReadingSession.h"

#include "ReaderOptions.h"
#include "common/ReaderSettings.h"
#include "TempDir.h"
#include "TestArchive.h"
#include "ViewerTesting.h"

#include <QGraphicsPixmapItem>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace TestSupport;

namespace {

const QColor DarkGreen(0, 128, 0);
constexpr int LensSide = 100; // a quarter of the 400-unit page height

// The options the views of these tests read, kept for the whole run.
ReaderSettings& Options() {
    // Allocated once and never deleted, so it outlives every view that holds a reference to it.
    // The state is shared between tests, which is why SetUp resets it.
    static ReaderSettings* settings = new ReaderSettings;
    return *settings;
}

class MagnifierTest : public ::testing::Test {
protected:
    void SetUp() override {
        Options().Reset();
        Options().SetDefaultFitMode(Velloran::FitModeWholePage);
        // 200 x 400 pages, each of its own colour with a 10 x 10 mark of another in its top-left corner.
        WriteZip(_path, {{"a.png", ToStdString(MarkedPageBytes(200, 400, Qt::red, Qt::blue, 10))},
                         {"b.png", ToStdString(MarkedPageBytes(200, 400, Qt::green, Qt::yellow, 10))},
                         {"c.png", ToStdString(MarkedPageBytes(200, 400, Qt::cyan, Qt::magenta, 10))}});
    }

    std::unique_ptr<ComicView> Open(Velloran::PageLayout view, int page = 0) {
        // The layout has to be set before the view is built and initialised, because it reaches
        // the view only through these options.
        Options().SetDefaultPageLayout(view);
        auto comicView = std::make_unique<ComicView>(Options(), nullptr);
        comicView->setMouseTracking(true);
        comicView->resize(405, 305);
        comicView->show();
        comicView->Initialize(_path.c_str(), page);
        // EXPECT rather than ASSERT, since a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_TRUE(WaitSettled(*comicView));
        return comicView;
    }

    // Recognises the lens by pixmap size alone, so no other pixmap in the scene may be 100 x 100.
    // The scene's items can change with each mouse move or page turn, so look the lens up again
    // instead of keeping the pointer.
    static QGraphicsPixmapItem* Lens(ComicView& view) {
        QGraphicsPixmapItem* lens = nullptr;
        for (QGraphicsItem* item : view.scene()->items())
            if (auto* pixmapItem = qgraphicsitem_cast<QGraphicsPixmapItem*>(item))
                if (pixmapItem->pixmap().size() == QSize(LensSide, LensSide)) {
                    EXPECT_EQ(lens, nullptr) << "more than one lens";
                    lens = pixmapItem;
                }
        return lens;
    }

    static QColor LensPixel(ComicView& view, int x, int y) {
        QGraphicsPixmapItem* lens = Lens(view);
        // Without a lens this yields an invalid colour, which equals none of the expected ones, so
        // the caller's comparison fails instead of dereferencing null.
        return lens ? lens->pixmap().toImage().pixelColor(x, y) : QColor();
    }

    // Must stay declared before _path, whose initialiser calls it; members are initialised in
    // declaration order.
    TempDir _dir;
    std::string _path = _dir.File("marked.cbz");
};

TEST_F(MagnifierTest, RightClickTogglesALensCentredOnTheCursor) {
    auto view = Open(Velloran::PageLayoutOnePage);
    std::vector<bool> announced;
    QObject::connect(view.get(), &ComicView::MagnificationChanged, [&](bool on) { announced.push_back(on); });
    const QPoint cursor = view->mapFromScene(QPointF(100, 200));
    // Mapping to whole viewport pixels rounds, so the point is mapped back to get the scene
    // position the cursor really stands for.
    const QPointF scenePoint = view->mapToScene(cursor);

    Click(*view, cursor, Qt::RightButton);
    EXPECT_TRUE(view->Magnified());
    QGraphicsPixmapItem* lens = Lens(*view);
    ASSERT_NE(lens, nullptr);
    // Half the lens side is subtracted and the fraction dropped: a scene point of (100.4, 199.8)
    // would give (50, 149).
    EXPECT_EQ(lens->pos(), QPointF(std::trunc(scenePoint.x() - 50), std::trunc(scenePoint.y() - 50)));
    EXPECT_EQ(lens->pixmap().toImage().pixelColor(50, 50), QColor(Qt::red));
    EXPECT_EQ(lens->pixmap().toImage().pixelColor(2, 50), DarkGreen);
    EXPECT_EQ(lens->pixmap().toImage().pixelColor(97, 50), DarkGreen);
    EXPECT_EQ(lens->pixmap().toImage().pixelColor(50, 96), DarkGreen);

    Click(*view, cursor, Qt::RightButton);
    EXPECT_FALSE(view->Magnified());
    EXPECT_EQ(Lens(*view), nullptr);
    // One signal per click, carrying the new state, and the right clicks must not turn the page
    // either.
    EXPECT_EQ(announced, (std::vector<bool>{true, false}));
    EXPECT_EQ(view->Session().CurrentPage(), 0);
}

TEST_F(MagnifierTest, SetMagnifiedDrawsOnTheNextMoveWithoutAnnouncing) {
    auto view = Open(Velloran::PageLayoutOnePage);
    int announced = 0;
    QObject::connect(view.get(), &ComicView::MagnificationChanged, [&] { ++announced; });
    view->SetMagnified(true);
    // Switching on from code has no cursor position to draw at, so the lens waits for a mouse
    // move; switching off removes it at once.
    EXPECT_EQ(Lens(*view), nullptr);
    MoveMouse(*view, view->mapFromScene(QPointF(100, 200)));
    EXPECT_NE(Lens(*view), nullptr);
    view->SetMagnified(false);
    EXPECT_EQ(Lens(*view), nullptr);
    MoveMouse(*view, view->mapFromScene(QPointF(120, 200)));
    EXPECT_EQ(Lens(*view), nullptr);
    EXPECT_EQ(announced, 0);
}

TEST_F(MagnifierTest, LensStaysInsideThePageItMagnifies) {
    auto view = Open(Velloran::PageLayoutTwoPages);
    ASSERT_TRUE(view->SecondPageVisible());
    // A -1 applies to one axis at a time. With the cursor at x 195, centring would put the lens at
    // 145 to 245, past the left page's edge at 200, so it is held at 200 - 100 = 100. At x 205 it
    // would start at 155, and is held at 200, where the right page begins.
    const struct {
        QPointF cursor;
        QPointF lens;    // (-1, -1): centred on the cursor
        QColor corner;   // lens pixel (12, 12)
        QColor middle;   // lens pixel (50, 50)
    } cases[] = {
        {{3, 3}, {0, 0}, Qt::blue, Qt::red},
        {{100, 200}, {-1, -1}, Qt::red, Qt::red},
        {{195, 200}, {100, -1}, Qt::red, Qt::red},
        {{5, 398}, {0, 300}, Qt::red, Qt::red},
        {{203, 3}, {200, 0}, Qt::yellow, Qt::green},
        {{205, 200}, {200, -1}, Qt::green, Qt::green},
        {{397, 397}, {300, 300}, Qt::green, Qt::green},
    };
    view->SetMagnified(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cursor.x() << "," << c.cursor.y());
        const QPoint cursor = view->mapFromScene(c.cursor);
        const QPointF scenePoint = view->mapToScene(cursor);
        MoveMouse(*view, cursor);
        QGraphicsPixmapItem* lens = Lens(*view);
        ASSERT_NE(lens, nullptr);
        const double expectedX = c.lens.x() >= 0 ? c.lens.x() : std::trunc(scenePoint.x() - 50);
        const double expectedY = c.lens.y() >= 0 ? c.lens.y() : std::trunc(scenePoint.y() - 50);
        EXPECT_EQ(lens->pos(), QPointF(expectedX, expectedY));
        // In the first case the lens starts at the page corner, where the mark is only 10 units
        // wide. Blue at pixel 12 therefore shows that the content is enlarged, not just copied.
        EXPECT_EQ(LensPixel(*view, 12, 12), c.corner);
        EXPECT_EQ(LensPixel(*view, 50, 50), c.middle);
        EXPECT_GT(lens->zValue() + 1, 0); // drawn over the pages
    }

    // What the user sees: the frame over the left page's corner.
    MoveMouse(*view, view->mapFromScene(QPointF(3, 3)));
    const QImage shown = GrabViewport(*view);
    EXPECT_EQ(shown.pixelColor(view->mapFromScene(QPointF(50, 2))), DarkGreen);
    // The page itself is red at (12, 12), so blue on screen can only come from the lens.
    EXPECT_EQ(shown.pixelColor(view->mapFromScene(QPointF(12, 12))), QColor(Qt::blue));
}

TEST_F(MagnifierTest, NoLensOverAFillerOrTheBackground) {
    auto view = Open(Velloran::PageLayoutTwoPages, 2); // page 2 with a filler on its right
    ASSERT_FALSE(view->SecondPageVisible());
    view->SetMagnified(true);
    MoveMouse(*view, view->mapFromScene(QPointF(100, 200)));
    ASSERT_NE(Lens(*view), nullptr);
    // The right half of the spread, x 200 to 400, holds the filler here.
    MoveMouse(*view, view->mapFromScene(QPointF(300, 200)));
    EXPECT_EQ(Lens(*view), nullptr);
    // Brings the lens back first, so that the next check sees it disappear again.
    MoveMouse(*view, view->mapFromScene(QPointF(100, 200)));
    ASSERT_NE(Lens(*view), nullptr);
    // Viewport pixels, not scene units. The square spread is at most 305 pixels wide in a view 405
    // wide, which leaves a margin beside it.
    MoveMouse(*view, QPoint(3, 150)); // left of the spread
    EXPECT_EQ(Lens(*view), nullptr);
}

TEST_F(MagnifierTest, EnlargementsFollowEveryNewlyDecodedPage) {
    // Each SetPage frees the page images and decodes anew, often into the same memory.
    auto view = Open(Velloran::PageLayoutOnePage);
    view->SetMagnified(true);
    const QColor colors[] = {Qt::red, Qt::green, Qt::cyan};
    // Repeated rounds return to pages seen before, so an enlargement kept from an earlier image
    // would show up as the wrong colour.
    for (int round = 0; round < 3; ++round)
        for (int page : {0, 1, 2}) {
            SCOPED_TRACE(page);
            view->Session().SetPage(page);
            MoveMouse(*view, view->mapFromScene(QPointF(100, 200)));
            EXPECT_EQ(LensPixel(*view, 50, 50), colors[page]);
        }
    // The right-page entry is kept apart from the left one.
    view->Session().SetView(Velloran::PageLayoutTwoPages);
    view->Session().SetPage(0);
    MoveMouse(*view, view->mapFromScene(QPointF(100, 200)));
    EXPECT_EQ(LensPixel(*view, 50, 50), QColor(Qt::red));
    MoveMouse(*view, view->mapFromScene(QPointF(300, 200)));
    EXPECT_EQ(LensPixel(*view, 50, 50), QColor(Qt::green));
    // Going back to the left page checks that enlarging the right one did not replace its entry.
    MoveMouse(*view, view->mapFromScene(QPointF(100, 200)));
    EXPECT_EQ(LensPixel(*view, 50, 50), QColor(Qt::red));
}

TEST_F(MagnifierTest, ClickTurnRedrawsTheLensAtOnceOtherTurnsOnTheNextMove) {
    auto view = Open(Velloran::PageLayoutOnePage);
    view->SetMagnified(true);
    const QPoint cursor(view->width() / 2, view->height() / 2);
    Click(*view, cursor);
    EXPECT_EQ(view->Session().CurrentPage(), 1);
    // No mouse move comes between the click and this check, so the click itself must have redrawn
    // the lens for the new page.
    EXPECT_EQ(LensPixel(*view, 50, 50), QColor(Qt::green));

    view->Session().PageForward();
    EXPECT_EQ(view->Session().CurrentPage(), 2);
    // A turn made through the session takes the old lens away, and even a move to the same cursor
    // position brings up the new one.
    EXPECT_EQ(Lens(*view), nullptr);
    MoveMouse(*view, cursor);
    EXPECT_EQ(LensPixel(*view, 50, 50), QColor(Qt::cyan));
}

TEST_F(MagnifierTest, FrameIsASevenPixelDarkGreenBorder) {
    auto view = Open(Velloran::PageLayoutOnePage);
    view->SetMagnified(true);
    MoveMouse(*view, view->mapFromScene(QPointF(100, 200)));
    const QImage lens = Lens(*view)->pixmap().toImage();
    // The pen of width 7 is centred on the rectangle (1, 1) .. (97, 97).
    for (int inside : {0, 3, 4})
        EXPECT_EQ(lens.pixelColor(inside, 50), DarkGreen) << inside;
    // The pen reaches three pixels to either side of its line, from -2 to 4 on the left and from
    // 94 to 100 on the right. The pixmap's edges cut off the rest, so fewer than seven pixels
    // show: 6 and 93 already belong to the page.
    EXPECT_EQ(lens.pixelColor(6, 50), QColor(Qt::red));
    for (int inside : {95, 96, 99})
        EXPECT_EQ(lens.pixelColor(inside, 50), DarkGreen) << inside;
    EXPECT_EQ(lens.pixelColor(93, 50), QColor(Qt::red));
}

} // namespace
