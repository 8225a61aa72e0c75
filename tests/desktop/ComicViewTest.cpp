/*
 * Drives ComicView on small comics written to a temporary folder and judges it by what reaches the
 * screen: the items in the scene, the transform, the scroll bars and grabbed viewport pixels. Each
 * page is filled with a colour from PageColors, so Describe can turn a scene into a short text
 * such as "0+1". Open writes the layout and fit into the shared Options() before it builds a view,
 * and SetUp resets those options for each test. Pages are loaded in the background: PageItems,
 * TextItems and Describe wait for the view to settle, while code that reads scroll bars or pixels
 * after a page turn has to call WaitSettled first.
 */
#include "reading/ComicView.h"
#include "reading/ReadingSession.h"

#include "ReaderOptions.h"
#include "common/ReaderSettings.h"
#include "TempDir.h"
#include "TestArchive.h"
#include "TestImages.h"
#include "ViewerTesting.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsTextItem>
#include <QScrollBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <filesystem>
#include <limits>
#include <memory>

using namespace TestSupport;

namespace {

// The index is the page number. Describe compares colours exactly, so the entries must differ from
// each other and from the background, and the pages must be stored without loss.
const QColor PageColors[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::magenta, Qt::cyan};

// The options the views of these tests read, kept for the whole run.
ReaderSettings& Options() {
    // Allocated once and not deleted, so no destructor runs at exit, when other static objects may
    // already be gone.
    static ReaderSettings* settings = new ReaderSettings;
    return *settings;
}

// Page i: a tall page of its own colour and size, unless listed as wide.
std::vector<ColorPage> Pages(int count, const std::vector<int>& widePages = {}) {
    // The count must not exceed the six entries of PageColors, which is indexed by page number.
    std::vector<ColorPage> pages;
    for (int i = 0; i < count; ++i) {
        const bool wide = std::find(widePages.begin(), widePages.end(), i) != widePages.end();
        // Sizes differ from page to page so that a wrong page also shows in the layout. Page 1 is
        // 110 x 160 as a tall page and 310 x 160 as a wide one.
        const int width = wide ? 300 + 10 * i : 100 + 10 * i;
        pages.push_back({"page" + std::to_string(i) + ".png", width, 150 + 10 * i, PageColors[i]});
    }
    return pages;
}

// Returns the pictures in the scene once loading has settled, in stacking order. The tests rely on
// the current page coming first and its neighbour or filler second, also when reading right to
// left.
std::vector<QGraphicsPixmapItem*> PageItems(ComicView& view) {
    EXPECT_TRUE(WaitSettled(view));
    std::vector<QGraphicsPixmapItem*> items;
    for (QGraphicsItem* item : view.scene()->items(Qt::AscendingOrder))
        if (auto* pixmapItem = qgraphicsitem_cast<QGraphicsPixmapItem*>(item))
            items.push_back(pixmapItem);
    return items;
}

// The same for texts, which is how the view shows its error messages.
std::vector<QGraphicsTextItem*> TextItems(ComicView& view) {
    EXPECT_TRUE(WaitSettled(view));
    std::vector<QGraphicsTextItem*> items;
    for (QGraphicsItem* item : view.scene()->items(Qt::AscendingOrder))
        if (auto* textItem = qgraphicsitem_cast<QGraphicsTextItem*>(item))
            items.push_back(textItem);
    return items;
}

// The scene as "0+1" (pages 0 and 1 side by side), "4+_" (page 4 and a blank filler) or
// "1" (page 1 alone); a filler of the wrong size or a misplaced right page is spelled out.
std::string Describe(ComicView& view) {
    // Looked up on each call, because a test may change the background while views are open.
    const QColor background(Options().BackgroundColor());
    std::string text;
    const auto items = PageItems(view);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const QImage image = items[i]->pixmap().toImage();
        // The middle of the picture is far from any blended edge. A null pixmap gives an invalid
        // colour, which matches no page and stays "?".
        const QColor color = image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
        std::string name = "?";
        for (int page = 0; page < 6; ++page)
            if (color == PageColors[page])
                name = std::to_string(page);
        // A blank filler is a pixmap in the background colour, so it is told from a page by colour
        // alone.
        if (color == background)
            name = "_";
        if (i > 0) {
            text += "+";
            // The second item has to start where the first one ends, level with its top: beside
            // page 0, which is 100 wide, that is (100, 0). This holds for left-to-right reading; a
            // mirrored spread would be called misplaced, so such tests look at the items or the
            // pixels themselves.
            if (items[i]->pos() != QPointF(items[0]->sceneBoundingRect().width(), 0))
                name += "@misplaced";
            // A filler has to be as large as the page beside it.
            if (name == "_" && items[i]->pixmap().size() != items[0]->pixmap().size())
                name += "@badsize";
        }
        text += name;
    }
    // Texts come after the pages, so a page left behind under an error message would show up in
    // front of "text:".
    for (QGraphicsTextItem* item : TextItems(view))
        text += "text:" + item->toPlainText().toStdString();
    return text;
}

// Views are local to the tests and therefore gone before _dir is destroyed.
class ComicViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The options object is shared by the whole run, so whatever an earlier test set has to be
        // cleared. Wide page detection starts switched off and is turned on by the tests that need
        // it.
        Options().Reset();
        Options().SetTwoPageDetectWide(false);
    }

    // Calls with the same name replace the file. A test that needs two comics side by side has to
    // pass different names.
    std::string WriteComic(const std::vector<ColorPage>& pages, const std::string& name = "comic.cbz") {
        const std::string path = _dir.File(name);
        WriteColorComic(path, pages);
        return path;
    }

    // Builds a view and returns it with its first page drawn. The layout and fit go in through the
    // options, which the view reads, so they are set before it exists.
    std::unique_ptr<ComicView> Open(const std::string& path, int page = 0,
                                    Velloran::PageLayout view = Velloran::PageLayoutOnePage,
                                    Velloran::FitMode state = Velloran::FitModeWholePage) {
        Options().SetDefaultPageLayout(view);
        Options().SetDefaultFitMode(state);
        auto comicView = std::make_unique<ComicView>(Options(), nullptr);
        comicView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        comicView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // With the scroll bars off, this size leaves about 400 x 300 for the page. The scale
        // factors expected in the fit tests are worked out from that area, so they change if the
        // size does.
        comicView->resize(405, 305);
        comicView->show();
        // The view is resized and shown before the comic is loaded, so the first fit is already
        // calculated for the final size.
        comicView->Initialize(path.c_str(), page);
        EXPECT_TRUE(WaitSettled(*comicView));
        return comicView;
    }

    TempDir _dir;
};

// One walk through a comic in the two-page layout, opened at page start. The number of moves made
// is one less than the number of entries in shown.
struct WalkCase {
    const char* name;
    std::vector<ColorPage> pages;
    int moveNumber;
    bool detectWide;
    int start;
    bool forward;
    std::vector<std::string> shown; // first the opening spread, then one per move
};

TEST_F(ComicViewTest, TwoPageWalksFollowStepFillersAndWidePages) {
    // A walk that cannot go on repeats its last spread. With four pages and step 2 the move from
    // "2+3" would reach page 4, which does not exist, so it stops at page 3 and gives "3+_". With
    // detection on, a wide page stands alone: when page 1 is wide, page 0 gets a filler, "1"
    // follows by itself and pairing resumes with "2+3".
    const WalkCase cases[] = {
        {"five pages step 2", Pages(5), 2, false, 0, true, {"0+1", "2+3", "4+_", "4+_"}},
        {"four pages step 2", Pages(4), 2, false, 0, true, {"0+1", "2+3", "3+_", "3+_"}},
        {"move number 0 is 2", Pages(5), 0, false, 0, true, {"0+1", "2+3", "4+_", "4+_"}},
        {"move number 3 is 2", Pages(5), 3, false, 0, true, {"0+1", "2+3", "4+_", "4+_"}},
        {"step 1", Pages(5), 1, false, 0, true, {"0+1", "1+2", "2+3", "3+4", "4+_", "4+_"}},
        {"back from page 1", Pages(5), 2, false, 1, false, {"1+2", "0+1", "0+1"}},
        {"back by two", Pages(5), 2, false, 4, false, {"4+_", "2+3", "0+1"}},
        {"wide next page", Pages(4, {1}), 2, true, 0, true, {"0+_", "1", "2+3", "3+_", "3+_"}},
        {"wide current page", Pages(3, {0}), 2, true, 0, true, {"0", "1+2", "2+_"}},
        {"back over a wide page", Pages(4, {1}), 2, true, 3, false, {"3+_", "2+3", "1", "0+_", "0+_"}},
        {"wide pages ignored", Pages(4, {1}), 2, false, 0, true, {"0+1", "2+3", "3+_"}},
    };
    for (const WalkCase& walk : cases) {
        SCOPED_TRACE(walk.name);
        // A valid step goes in first, so that if the setter refuses 0 or 3, the step of an earlier
        // case cannot stay in force.
        Options().SetTwoPageMoveNumber(2);
        Options().SetTwoPageMoveNumber(walk.moveNumber);
        Options().SetTwoPageDetectWide(walk.detectWide);
        auto view = Open(WriteComic(walk.pages), walk.start, Velloran::PageLayoutTwoPages);
        std::vector<std::string> shown{Describe(*view)};
        // Entry 0 is the spread the view opened with, so the moves start at 1.
        for (std::size_t move = 1; move < walk.shown.size(); ++move) {
            if (walk.forward)
                view->Session().PageForward();
            else
                view->Session().PageBack();
            shown.push_back(Describe(*view));
            // A real second page has a plus sign and no filler: true for "2+3", false for "4+_"
            // and for a wide page "1".
            const bool realSecondPage = shown.back().find('+') != std::string::npos &&
                                        shown.back().find('_') == std::string::npos;
            EXPECT_EQ(view->SecondPageVisible(), realSecondPage) << shown.back();
        }
        // Compares the walk as a whole, so a failure prints all the spreads in order.
        EXPECT_EQ(shown, walk.shown);
    }
}

// The page shown is painted before the next pages are read: their decodes would take the
// cores the painting needs.
TEST_F(ComicViewTest, ReadsAheadOnlyOnceThePageIsPainted) {
    const std::string path = WriteComic(Pages(5));
    Options().SetDefaultPageLayout(Velloran::PageLayoutOnePage);
    // Built by hand instead of with Open, because the signal has to be connected before the comic
    // is loaded.
    ComicView view(Options(), nullptr);
    view.resize(405, 305);
    view.show();
    // Stays at -1 if page 1 is never announced, which the check for 0 would then catch.
    int pendingWhenShown = -1;
    QObject::connect(&view, &ComicView::PageShown, [&](int page, bool) {
        if (page == 1)
            pendingWhenShown = view.Session().Loader()->PendingCount();
    });
    view.Initialize(path.c_str(), 1);
    ASSERT_TRUE(WaitSettled(view));
    // No read was waiting at the moment page 1 was shown; the loop below then finds the other
    // pages loaded, the one before it as well as those after.
    EXPECT_EQ(pendingWhenShown, 0);
    for (int page : {0, 2, 3, 4})
        EXPECT_NE(view.Session().Loader()->Find(page), nullptr) << page;
}

TEST_F(ComicViewTest, OnePageViewMovesByOneWithinTheComic) {
    auto view = Open(WriteComic(Pages(3)));
    EXPECT_EQ(Describe(*view), "0");
    // Going back from the first page changes nothing.
    view->Session().PageBack();
    EXPECT_EQ(Describe(*view), "0");
    view->Session().PageForward();
    view->Session().PageForward();
    // The comic ends at page 2, so the third turn has nowhere to go and stays there.
    view->Session().PageForward();
    EXPECT_EQ(Describe(*view), "2");
    EXPECT_EQ(view->Session().CurrentPage(), 2);
    view->Session().PageBack();
    EXPECT_EQ(Describe(*view), "1");
    EXPECT_FALSE(view->SecondPageVisible());
}

TEST_F(ComicViewTest, SwitchingViewsAndSetPageRedrawTheCurrentPage) {
    auto view = Open(WriteComic(Pages(4)));
    view->Session().SetPage(2);
    EXPECT_EQ(Describe(*view), "2");
    // Changing the layout keeps the current page, which becomes the first of the spread.
    view->Session().SetView(Velloran::PageLayoutTwoPages);
    EXPECT_EQ(Describe(*view), "2+3");
    view->Session().SetPage(4); // not a page: nothing happens
    view->Session().SetPage(-1);
    EXPECT_EQ(Describe(*view), "2+3");
    view->Session().SetView(static_cast<Velloran::PageLayout>(2)); // any other value is one page
    EXPECT_EQ(Describe(*view), "2");
}

TEST_F(ComicViewTest, InitializeWithAnOutOfRangePageShowsTheFirstPage) {
    const std::string path = WriteComic(Pages(3));
    for (int page : {3, 99, -1, 2}) {
        SCOPED_TRACE(page);
        auto view = Open(path, page);
        // Page 3 is just past the end of three pages. Unlike SetPage, which ignores such a number,
        // opening falls back to page 0, because something has to be shown.
        const int expected = page == 2 ? 2 : 0;
        EXPECT_EQ(view->Session().CurrentPage(), expected);
        EXPECT_EQ(Describe(*view), std::to_string(expected));
        EXPECT_EQ(view->Session().NumberOfPages(), 3);
    }
}

// What one fit mode should give: viewScale is the view's real transform, scaleFactor is that scale
// divided by the whole-page scale, and announced lists the ScaleChanged signals sent by the
// switch.
struct FitCase {
    Velloran::FitMode state;
    double viewScale;
    double scaleFactor;
    std::vector<double> announced;
};

TEST_F(ComicViewTest, FitModesScaleRelativeToTheWholePage) {
    // A 100 x 200 page in a 405 x 305 view: width ratio 4, height ratio 1.5, fit all 1.5.
    const std::string path = WriteComic({{"tall.png", 100, 200, Qt::red}});
    // Fit to width scales by 4 where the whole page needs 1.5, so the factor is 4 / 1.5, about
    // 2.67. The last row expects no signal because the view was already opened in that mode; it
    // keeps its factor of 1.75, which gives a real scale of 2.625.
    const FitCase cases[] = {
        {Velloran::FitModeWholePage, 1.5, 1.0, {1.0}},
        {Velloran::FitModeWidth, 4.0, 4.0 / 1.5, {4.0 / 1.5}},
        {Velloran::FitModeHeight, 1.5, 1.0, {1.0}},
        {Velloran::FitModeScaled, 1.5 * 1.75, 1.75, {}},
    };
    for (const FitCase& fit : cases) {
        SCOPED_TRACE(fit.state);
        auto view = Open(path, 0, Velloran::PageLayoutOnePage, Velloran::FitModeScaled);
        // The expected numbers hold for this size alone, so a window that was resized from outside
        // should fail here and not in the sums below.
        ASSERT_EQ(view->size(), QSize(405, 305));
        std::vector<double> announced;
        // Connected after opening, so that the signals sent while the comic loaded are not
        // counted.
        QObject::connect(&view->Session(), &ReadingSession::ScaleChanged, [&](double scale) { announced.push_back(scale); });
        view->Session().SetState(fit.state);
        // Both axes must have the same scale, or the page would be distorted.
        EXPECT_DOUBLE_EQ(view->transform().m11(), fit.viewScale);
        EXPECT_DOUBLE_EQ(view->transform().m22(), fit.viewScale);
        EXPECT_DOUBLE_EQ(view->Session().ScaleFactor(), fit.scaleFactor);
        ASSERT_EQ(announced.size(), fit.announced.size());
        for (std::size_t i = 0; i < announced.size(); ++i)
            EXPECT_DOUBLE_EQ(announced[i], fit.announced[i]);
    }
}

TEST_F(ComicViewTest, FitAllShowsTheWholeSpreadCentred) {
    auto view = Open(WriteComic({{"a.png", 100, 200, Qt::red}, {"b.png", 100, 200, Qt::green}}), 0,
                     Velloran::PageLayoutTwoPages);
    // The 200 x 200 spread is scaled by 1.5 to 300 x 300 in the middle of the viewport.
    const QImage shown = GrabViewport(*view);
    const QPoint centre(shown.width() / 2, shown.height() / 2);
    // On screen each page is 150 wide, so 75 to either side of the centre is the middle of a page.
    // The points 140 away lie just inside the corners of the 300 x 300 spread.
    EXPECT_EQ(shown.pixelColor(centre + QPoint(-75, 0)), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(centre + QPoint(75, 0)), QColor(Qt::green));
    EXPECT_EQ(shown.pixelColor(centre + QPoint(-140, -140)), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(centre + QPoint(140, 140)), QColor(Qt::green));
    // About 50 pixels of background are left on either side, so a point 5 from the edge is well
    // clear of the spread.
    EXPECT_EQ(shown.pixelColor(5, centre.y()), QColor(Qt::black));
    EXPECT_EQ(shown.pixelColor(shown.width() - 5, centre.y()), QColor(Qt::black));
}

TEST_F(ComicViewTest, ScaleFactorIgnoresValuesBelowOneAndWithinTheDeadBand) {
    const std::string path = WriteComic({{"tall.png", 100, 200, Qt::red}});
    struct Case {
        double before;
        double requested;
        bool accepted;
    };
    // The rows at 2.0 pin the dead band from both sides: a change of 0.09 is ignored and one of
    // 0.15 is accepted. NaN needs a row of its own because it compares false with any number, so a
    // test for "too small" or "too close" does not catch it.
    const Case cases[] = {
        {1.0, 0.99, false},
        {1.0, 1.05, false},
        {1.0, 1.25, true},
        {2.0, 1.91, false},
        {2.0, 2.09, false},
        {2.0, 1.85, true},
        {1.0, std::numeric_limits<double>::quiet_NaN(), false},
        {1.0, std::numeric_limits<double>::infinity(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested);
        auto view = Open(path);
        // A view opened to show the whole page already has the factor 1.0.
        if (c.before != 1.0)
            view->Session().SetScaleFactor(c.before);
        const Velloran::FitMode stateBefore = view->Session().State();
        std::vector<double> announced;
        QObject::connect(&view->Session(), &ReadingSession::ScaleChanged, [&](double scale) { announced.push_back(scale); });
        view->Session().SetScaleFactor(c.requested);
        if (c.accepted) {
            // An accepted factor also leaves the whole-page fit, since the two cannot hold
            // together.
            EXPECT_EQ(view->Session().State(), Velloran::FitModeScaled);
            EXPECT_DOUBLE_EQ(view->Session().ScaleFactor(), c.requested);
            EXPECT_EQ(announced, std::vector<double>{c.requested});
            // The factor counts from the whole-page scale, which is 1.5 for this page in this
            // view.
            EXPECT_DOUBLE_EQ(view->transform().m11(), 1.5 * c.requested);
        } else {
            EXPECT_EQ(view->Session().State(), stateBefore);
            EXPECT_DOUBLE_EQ(view->Session().ScaleFactor(), c.before);
            EXPECT_TRUE(announced.empty());
        }
        // Checked for refused values too: a NaN or infinity that reached the transform would spoil
        // all later drawing.
        EXPECT_TRUE(std::isfinite(view->transform().m11()));
    }
}

TEST_F(ComicViewTest, FitAllReportsOneWhateverTheFreeFactorWas) {
    auto view = Open(WriteComic(Pages(1)), 0, Velloran::PageLayoutOnePage, Velloran::FitModeScaled);
    view->Session().SetScaleFactor(3.0);
    EXPECT_DOUBLE_EQ(view->Session().ScaleFactor(), 3.0);
    view->Session().SetState(Velloran::FitModeWholePage);
    // The whole-page fit is the unit the factor is measured in, so the earlier 3.0 must not show
    // through.
    EXPECT_DOUBLE_EQ(view->Session().ScaleFactor(), 1.0);
}

TEST_F(ComicViewTest, ClickTurnsForwardFromHalfTheWidthAndBackLeftOfIt) {
    auto view = Open(WriteComic(Pages(5)), 2);
    int userChanges = 0;
    QObject::connect(view.get(), &ComicView::UserPageChange, [&] { ++userChanges; });
    // The view is 405 wide, so the border is at 202: a click there turns forward and one at 201
    // turns back.
    const int half = view->width() / 2;

    Click(*view, QPoint(half, 40));
    EXPECT_EQ(view->Session().CurrentPage(), 3);
    Click(*view, QPoint(half - 1, 40));
    EXPECT_EQ(view->Session().CurrentPage(), 2);
    EXPECT_EQ(userChanges, 2);

    // A drag of one pixel is no click.
    SendMouse(*view, QEvent::MouseButtonPress, QPoint(half + 20, 40), Qt::LeftButton, Qt::LeftButton);
    SendMouse(*view, QEvent::MouseButtonRelease, QPoint(half + 21, 40), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(view->Session().CurrentPage(), 2);
    EXPECT_EQ(userChanges, 2);

    // Clicking past the end still reports the user's page change.
    view->Session().SetPage(4);
    Click(*view, QPoint(half + 20, 40));
    EXPECT_EQ(view->Session().CurrentPage(), 4);
    EXPECT_EQ(userChanges, 3);
    EXPECT_EQ(Describe(*view), "4");
}

// Full screen, the command keys are the reading actions' (see the main window's tests):
// the view itself only leaves on Escape and reads on with the page keys.
TEST_F(ComicViewTest, FullScreenViewLeavesOnEscapeAndLeavesCommandKeysToTheActions) {
    auto view = std::make_unique<ComicView>(Options(), nullptr);
    // The modality is what sets this view apart from the embedded one in the next test, where
    // Escape closes nothing.
    view->setWindowModality(Qt::ApplicationModal);
    view->resize(405, 305);
    view->show();
    view->Initialize(WriteComic(Pages(5)).c_str(), 2);
    ASSERT_TRUE(WaitSettled(*view));
    int closes = 0;
    QObject::connect(view.get(), &ComicView::ViewClosed, [&] { ++closes; });
    const Velloran::FitMode fit = view->Session().State();

    PressKey(*view, Qt::Key_BracketRight, "]");
    PressKey(*view, Qt::Key_4, "4");
    PressKey(*view, Qt::Key_F11);
    EXPECT_EQ(view->Session().CurrentPage(), 2);
    EXPECT_EQ(view->Session().State(), fit);
    EXPECT_EQ(closes, 0);

    // Escape has to work even while Shift is held down.
    PressKey(*view, Qt::Key_Escape, QString(), Qt::ShiftModifier);
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(view->isVisible()); // closing only asks the tab to take the view back
}

TEST_F(ComicViewTest, EmbeddedViewLeavesKeysToItsWindow) {
    auto view = Open(WriteComic(Pages(3)));
    int closes = 0;
    QObject::connect(view.get(), &ComicView::ViewClosed, [&] { ++closes; });
    // These keys would turn the page, change the layout or close a full-screen view. Embedded in a
    // window they must have no effect on the view itself.
    PressKey(*view, Qt::Key_BracketRight, "]");
    PressKey(*view, Qt::Key_2, "2");
    PressKey(*view, Qt::Key_Escape);
    EXPECT_EQ(view->Session().CurrentPage(), 0);
    EXPECT_EQ(view->Session().View(), Velloran::PageLayoutOnePage);
    EXPECT_EQ(closes, 0);
}

TEST_F(ComicViewTest, ComicsThatCannotBeShownDrawTheirErrorText) {
    const std::string notAComic = _dir.File("broken.cbz");
    WriteFileBytes(notAComic, "this is no zip archive");
    const std::string noPages = _dir.File("empty.cbz");
    // A sound archive that just holds a text file and a folder entry, so it opens but has no
    // pages.
    WriteZip(noPages, {{"notes.txt", "hello"}, {"scans/", ""}});
    // Holds a real comic, but under an extension that is not taken for one.
    const std::string wrongKind = _dir.File("pages.txt");
    WriteColorComic(wrongKind, Pages(1));

    // A comic that did not open leaves the current page at -1. An archive that opened without any
    // pages leaves it at 0.
    const struct {
        std::string path;
        std::string text;
        int currentPage;
    } cases[] = {
        {_dir.File("missing.cbz"), "The file could not be read.", -1},
        {notAComic, "The file could not be read.", -1},
        {wrongKind, "The file could not be read.", -1},
        {"", "The file could not be read.", -1},
        {noPages, "No pages exist in the file.", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto view = Open(c.path);
        EXPECT_EQ(Describe(*view), "text:" + c.text);
        const auto texts = TextItems(*view);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0]->font().family(), "Comic Sans");
        EXPECT_FALSE(texts[0]->font().italic());
        EXPECT_EQ(texts[0]->defaultTextColor(), QColor(Qt::white));
        EXPECT_EQ(view->Session().NumberOfPages(), 0);
        EXPECT_EQ(view->Session().CurrentPage(), c.currentPage);

        // Nothing the user does changes or breaks the view.
        view->Session().PageForward();
        view->Session().PageBack();
        Click(*view, QPoint(300, 40));
        Click(*view, QPoint(300, 40), Qt::RightButton);
        MoveMouse(*view, QPoint(30, 30));
        view->Session().SetState(Velloran::FitModeWidth);
        view->Session().SetView(Velloran::PageLayoutTwoPages);
        // Neither paging, clicking, moving the mouse nor changing fit or layout may replace the
        // message or add a second one.
        EXPECT_EQ(Describe(*view), "text:" + c.text);
    }
}

TEST_F(ComicViewTest, ErrorTextIsDrawnInWhiteOnTheBackground) {
    auto view = Open(_dir.File("missing.cbz"));
    const QImage shown = GrabViewport(*view);
    // Counts the nearly white pixels, which can just be the letters of the message.
    int light = 0;
    int other = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QColor color = shown.pixelColor(x, y);
            if (color.lightness() > 200)
                ++light;
            else if (color != QColor(Qt::black))
                ++other;
        }
    // A low bound, so that the result does not depend on which font the machine puts in.
    EXPECT_GT(light, 20);
    EXPECT_EQ(shown.pixelColor(shown.width() - 2, shown.height() - 2), QColor(Qt::black));
}

// Breaks the local header of one stored entry, so reading that entry fails while the
// archive still lists it.
void DamageEntry(const std::string& path, const std::string& entryName) {
    std::string bytes = ReadFileBytes(path);
    // Finds the first mention of the name, which belongs to the local header in front of the data.
    // The directory at the end of the archive names the entry again and stays intact, which is why
    // the page is still listed.
    const auto name = bytes.find(entryName);
    ASSERT_NE(name, std::string::npos);
    ASSERT_GE(name, 30u);
    // A local header takes 30 bytes and the name follows directly, so the signature has to be
    // exactly 30 bytes before it.
    ASSERT_EQ(bytes.substr(name - 30, 4), std::string("PK\x03\x04", 4));
    // Replaces a single byte, so the length of the file and all offsets stay right and the other
    // pages can still be read.
    bytes[name - 30] = 'X';
    WriteFileBytes(path, bytes);
}

TEST_F(ComicViewTest, UnreadablePagesShowAnErrorOrCountAsMissing) {
    const std::string path = WriteComic(Pages(3));
    DamageEntry(path, "page1.png");

    // An unreadable right-hand page leaves a filler; the spread is still drawn.
    auto spread = Open(path, 0, Velloran::PageLayoutTwoPages);
    // Page 1 still counts as a page of the comic, but its place beside page 0 stays blank.
    EXPECT_EQ(Describe(*spread), "0+_");
    EXPECT_FALSE(spread->SecondPageVisible());

    // An unreadable current page shows an error instead of a page.
    auto single = Open(path, 1);
    EXPECT_EQ(Describe(*single), "text:The page could not be read.");
    single->Session().PageForward();
    // Moving off the damaged page has to clear the message and draw the next page as usual.
    EXPECT_EQ(Describe(*single), "2");

    // Paging goes on past it both ways, by key and by click.
    single->Session().PageBack();
    EXPECT_EQ(Describe(*single), "text:The page could not be read.");
    Click(*single, QPoint(10, 40));
    EXPECT_EQ(Describe(*single), "0");
    Click(*single, QPoint(single->width() - 10, 40));
    EXPECT_EQ(Describe(*single), "text:The page could not be read.");
    // The damaged page is the current one although its picture is missing, so the next turn starts
    // from there.
    EXPECT_EQ(single->Session().CurrentPage(), 1);
}

TEST_F(ComicViewTest, ArchiveRemovedAfterOpeningSaysSoOnTheNextTurn) {
    const std::string path = WriteComic(Pages(3));
    auto view = Open(path);
    EXPECT_EQ(Describe(*view), "0");
    // Other pages may have been read ahead by now. The turn still has to notice that the file is
    // gone and not show a page from memory.
    std::filesystem::remove(path);

    view->Session().PageForward();
    EXPECT_EQ(Describe(*view), "text:The file no longer exists.");
    // Just remembered, not compared with a fixed number: the point is that none of the calls below
    // moves away from it.
    const int page = view->Session().CurrentPage();
    view->Session().PageForward();
    view->Session().SetPage(0);
    view->Session().SetState(Velloran::FitModeWidth);
    Click(*view, QPoint(300, 40));
    EXPECT_EQ(view->Session().CurrentPage(), page);
    EXPECT_EQ(Describe(*view), "text:The file no longer exists.");
}

TEST_F(ComicViewTest, PagesThatDoNotDecodeKeepTheTransformFinite) {
    const std::string path = _dir.File("undecodable.cbz");
    // The second entry can be read from the archive, but its bytes are no picture. This is a
    // different failure from a damaged entry and has to end in the same message.
    WriteZip(path, {{"a.png", ToStdString(MakeImageBytes(100, 200, Qt::red))}, {"b.png", "not an image"}});
    for (const auto view : {Velloran::PageLayoutOnePage, Velloran::PageLayoutTwoPages})
        for (const auto state : {Velloran::FitModeScaled, Velloran::FitModeWidth,
                                 Velloran::FitModeHeight, Velloran::FitModeWholePage}) {
            SCOPED_TRACE(testing::Message() << "view " << view << " state " << state);
            auto comicView = Open(path, 1, view, state);
            EXPECT_EQ(comicView->Session().CurrentPage(), 1);
            // Bytes that do not decode are a damaged page like any other.
            EXPECT_EQ(Describe(*comicView), "text:The page could not be read.");
            // A page without a picture has no size to divide by, so a careless fit calculation
            // would end in infinity or NaN.
            const QTransform transform = comicView->transform();
            for (double value : {transform.m11(), transform.m22(), transform.dx(), transform.dy()})
                EXPECT_TRUE(std::isfinite(value));
            EXPECT_TRUE(std::isfinite(comicView->Session().ScaleFactor()));
            // Magnifying and moving the mouse over a page that has no picture must not fail, and
            // paging back afterwards must still work.
            comicView->SetMagnified(true);
            MoveMouse(*comicView, QPoint(200, 150));
            comicView->Session().PageBack();
            // Just the first character is compared because the layouts differ: one page gives "0",
            // two pages give "0+_".
            EXPECT_EQ(Describe(*comicView).substr(0, 1), "0");
        }
}

TEST_F(ComicViewTest, FastTurnsLandOnTheLastPageReachedAndClosingMidLoadIsSafe) {
    std::vector<ColorPage> pages;
    // Names run from p10 to p33, all with two digits, so sorting by name and natural sorting
    // agree. The six colours repeat, which is why page 15 is described as "3" and pages 20 and 21
    // as "2+3".
    for (int i = 0; i < 24; ++i)
        pages.push_back({"p" + std::to_string(10 + i) + ".png", 600, 900, PageColors[i % 6]});
    const std::string path = WriteComic(pages);

    // Presses faster than pages decode move the target at once; the page reached shows.
    auto view = Open(path);
    // No waiting between the turns, so they pile up while pages are still being decoded.
    for (int press = 0; press < 15; ++press)
        view->Session().PageForward();
    // The current page moves with each call and does not wait for a picture.
    EXPECT_EQ(view->Session().CurrentPage(), 15);
    ASSERT_TRUE(WaitSettled(*view));
    EXPECT_EQ(Describe(*view), std::to_string(15 % 6));
    view->Session().SetView(Velloran::PageLayoutTwoPages);
    view->Session().SetPage(20);
    EXPECT_EQ(Describe(*view), std::to_string(20 % 6) + "+" + std::to_string(21 % 6));

    // Closed while its pages are still being read: nothing waits and nothing is left behind.
    for (int round = 0; round < 4; ++round) {
        auto closing = std::make_unique<ComicView>(Options(), nullptr);
        closing->resize(405, 305);
        closing->Initialize(path.c_str(), 10);
        // Even rounds close the view straight after the load was started; odd rounds wait until
        // the pages are listed, so the closing meets the loading at two different stages.
        if (round % 2 == 1)
            ProcessEventsUntil([&] { return closing->Session().NumberOfPages() > 0; });
        closing->Session().PageForward();
        closing.reset();
    }
    // The condition is never met, so this keeps the event loop running for the whole time limit.
    // Late results meant for the closed views arrive while the test can still fail because of
    // them.
    ProcessEventsUntil([] { return false; }, 1000);
}

TEST_F(ComicViewTest, RightToLeftPutsTheLowerPageRightAndTheLeftHalfReadsOn) {
    auto view = Open(WriteComic(Pages(5)), 0, Velloran::PageLayoutTwoPages);
    view->Session().SetRightToLeft(true);
    ASSERT_TRUE(WaitSettled(*view));
    // The order of the items does not change with the reading direction: item 0 is still the lower
    // page and just its position is mirrored.
    const auto items = PageItems(*view);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_GT(items[0]->x(), 0);      // page 0 on the right
    EXPECT_EQ(items[1]->x(), 0);      // page 1 on the left
    Click(*view, QPoint(10, 40)); // left half: forward
    ASSERT_TRUE(WaitSettled(*view));
    EXPECT_EQ(view->Session().CurrentPage(), 2);
    // The right half now goes back, from the spread starting at page 2 to the one starting at page
    // 0.
    Click(*view, QPoint(view->width() - 10, 40));
    ASSERT_TRUE(WaitSettled(*view));
    EXPECT_EQ(view->Session().CurrentPage(), 0);

    // The spread offset pairs the cover alone, then [1,2].
    view->Session().SetRightToLeft(false);
    view->Session().SetSpreadOffset(true);
    EXPECT_EQ(Describe(*view), "0+_");
    view->Session().PageForward();
    EXPECT_EQ(Describe(*view), "1+2");
    // The last page, 4, is the second half of the pair [3,4], so the spread starts at 3 and does
    // not show page 4 alone.
    view->Session().LastPage();
    EXPECT_EQ(Describe(*view), "3+4");
    view->Session().FirstPage();
    EXPECT_EQ(Describe(*view), "0+_");
}

TEST_F(ComicViewTest, SpaceAndTheWheelTurnOnlyAtTheEdgeOfThePage) {
    // A long page in fit width scrolls before it turns.
    auto view = Open(WriteComic({{"a.png", 100, 1000, Qt::red}, {"b.png", 100, 1000, Qt::green}}), 0,
                     Velloran::PageLayoutOnePage, Velloran::FitModeWidth);
    QScrollBar* bar = view->verticalScrollBar();
    // Fitted to the width, the page is about 4000 pixels high in a view of about 300, so there
    // must be room to scroll.
    ASSERT_GT(bar->maximum(), 0);
    int presses = 0;
    // The limit on presses lets a scroll bar that does not move fail the test instead of hanging
    // it.
    while (bar->value() < bar->maximum() && presses++ < 50)
        PressKey(*view, Qt::Key_Space, " ");
    EXPECT_EQ(view->Session().CurrentPage(), 0);
    PressKey(*view, Qt::Key_Space, " ");
    EXPECT_EQ(view->Session().CurrentPage(), 1);
    ASSERT_TRUE(WaitSettled(*view));

    // The wheel at the top: the first push only meets the edge, the second turns back.
    bar->setValue(bar->minimum());
    // Sends one wheel notch without a gesture phase, as a plain mouse does. A positive delta
    // scrolls up. The event goes to the viewport because that is where a scroll area receives its
    // wheel events.
    const auto wheel = [&](int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const QPointF at(50, 50);
        QWheelEvent event(at, view->viewport()->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, delta), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &event);
    };
    wheel(120);
    EXPECT_EQ(view->Session().CurrentPage(), 1);
    wheel(120);
    EXPECT_EQ(view->Session().CurrentPage(), 0);

    // Ctrl+wheel zooms.
    ASSERT_TRUE(WaitSettled(*view));
    const double before = view->Session().ScaleFactor();
    // Fit to width starts far above the lowest factor: 4 against a whole-page scale of 0.3 is
    // about 13. Zooming out therefore has room to take effect.
    wheel(-120, Qt::ControlModifier);
    EXPECT_LT(view->Session().ScaleFactor(), before);
    EXPECT_EQ(view->Session().CurrentPage(), 0);
}

TEST_F(ComicViewTest, BackgroundColourChangeRepaintsEveryOpenView) {
    const std::string path = WriteComic(Pages(3));
    auto first = Open(path, 2, Velloran::PageLayoutTwoPages);
    auto second = Open(path, 2, Velloran::PageLayoutTwoPages);
    EXPECT_EQ(Describe(*first), "2+_");

    Options().SetBackgroundColor(QColor("#FFFFFF"));
    for (ComicView* view : {first.get(), second.get()}) {
        // Describe now takes white for the background, so "2+_" already requires that the filler
        // was repainted in both views.
        EXPECT_EQ(Describe(*view), "2+_");
        const auto items = PageItems(*view);
        ASSERT_EQ(items.size(), 2u);
        EXPECT_EQ(items[1]->pixmap().toImage().pixelColor(5, 5), QColor(Qt::white));
        const QImage shown = GrabViewport(*view);
        EXPECT_EQ(shown.pixelColor(3, 3), QColor(Qt::white));
        // A quarter of the way across lies on the left page, which must keep its own colour.
        EXPECT_EQ(shown.pixelColor(shown.width() / 4, shown.height() / 2), QColor(PageColors[2]));
    }
    Options().SetBackgroundColor(QColor("#000000"));
}

TEST_F(ComicViewTest, ScrollingBackLandsOnThePreviousPagesBottomAndForwardOnTheTop) {
    const ColorPage tall[] = {{"a.png", 100, 1000, Qt::red}, {"b.png", 100, 1000, Qt::green},
                              {"c.png", 100, 1000, Qt::blue}};
    auto view = Open(WriteComic({tall[0], tall[1], tall[2]}), 1, Velloran::PageLayoutOnePage,
                     Velloran::FitModeWidth);
    QScrollBar* bar = view->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // A freshly opened page starts at its top.
    EXPECT_EQ(bar->value(), bar->minimum());
    const auto wheel = [&](int delta) {
        const QPointF at(50, 50);
        QWheelEvent event(at, view->viewport()->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &event);
        EXPECT_TRUE(WaitSettled(*view));
    };
    // Each way back from the top of page 1 lands on page 0's bottom.
    const std::function<void()> backwards[] = {
        [&] { PressKey(*view, Qt::Key_PageUp); },
        [&] { PressKey(*view, Qt::Key_Space, " ", Qt::ShiftModifier); },
        [&] { wheel(120), wheel(120); },
    };
    // Each round starts again at the top of page 1, so the three ways of going back are tested
    // separately. The wheel needs two pushes, as the first one just meets the edge.
    for (const auto& back : backwards) {
        view->Session().SetPage(1);
        ASSERT_TRUE(WaitSettled(*view));
        bar->setValue(bar->minimum());
        back();
        ASSERT_TRUE(WaitSettled(*view));
        EXPECT_EQ(view->Session().CurrentPage(), 0);
        // Reading backwards goes on at the end of the previous page, not at its start.
        EXPECT_EQ(bar->value(), bar->maximum());
    }
    // Forward from the bottom lands on the top; a key turn back lands on the top too.
    PressKey(*view, Qt::Key_PageDown);
    ASSERT_TRUE(WaitSettled(*view));
    EXPECT_EQ(view->Session().CurrentPage(), 1);
    EXPECT_EQ(bar->value(), bar->minimum());
    // Moved to the middle first, so that the position at the top afterwards comes from the turn
    // and is not simply left over.
    bar->setValue(bar->maximum() / 2);
    view->Session().PageBack();
    ASSERT_TRUE(WaitSettled(*view));
    EXPECT_EQ(bar->value(), bar->minimum());
    // At the first page there is nothing to go back to: a later redraw keeps its place.
    PressKey(*view, Qt::Key_PageUp);
    // Were the refused PageUp to leave a request to land at the bottom behind, one of these two
    // redraws would carry it out and jump there.
    view->Session().SetView(Velloran::PageLayoutTwoPages);
    view->Session().SetView(Velloran::PageLayoutOnePage);
    ASSERT_TRUE(WaitSettled(*view));
    EXPECT_EQ(bar->value(), bar->minimum());
}

TEST_F(ComicViewTest, ErrorTextKeepsItsSizeAfterAZoomedPage) {
    const std::string path = WriteComic({{"a.png", 2000, 3000, Qt::red}, {"b.png", 40, 60, Qt::green}});
    DamageEntry(path, "b.png");
    for (const auto state : {Velloran::FitModeWholePage, Velloran::FitModeWidth}) {
        auto view = Open(path, 0, Velloran::PageLayoutOnePage, state);
        // The page is shown at about 0.1 or 0.2 of its size, depending on the fit. A message drawn
        // under that transform would be too small to read, so the error has to reset it.
        ASSERT_LT(view->transform().m11(), 0.5);
        view->Session().PageForward();
        EXPECT_EQ(Describe(*view), "text:The page could not be read.");
        EXPECT_TRUE(view->transform().isIdentity());
        // Missing file text too.
        std::filesystem::remove(path);
        view->Session().PageBack();
        EXPECT_EQ(Describe(*view), "text:The file no longer exists.");
        EXPECT_TRUE(view->transform().isIdentity());
        // Puts the deleted comic back, with the same damage, for the round with the other fit.
        WriteComic({{"a.png", 2000, 3000, Qt::red}, {"b.png", 40, 60, Qt::green}});
        DamageEntry(path, "b.png");
    }
}

TEST_F(ComicViewTest, CtrlWheelZoomKeepsThePointUnderThePointer) {
    auto view = Open(WriteComic({{"a.png", 400, 1200, Qt::red}}), 0, Velloran::PageLayoutOnePage,
                     Velloran::FitModeWidth);
    const QPoint at(300, 200);
    // A notch with Ctrl held; a positive delta zooms in and a negative one out.
    const auto zoom = [&](int delta) {
        QWheelEvent event(QPointF(at), view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &event);
    };
    for (const int delta : {120, 120, -120}) {
        const QPointF before = view->mapToScene(at);
        const double scale = view->transform().m11();
        zoom(delta);
        // If the scale stayed the same, the point would trivially stay too and the checks below
        // would prove nothing.
        ASSERT_NE(view->transform().m11(), scale);
        const QPointF after = view->mapToScene(at);
        // Within a pixel on screen.
        EXPECT_NEAR(after.x(), before.x(), 1.0 / view->transform().m11()) << delta;
        EXPECT_NEAR(after.y(), before.y(), 1.0 / view->transform().m11()) << delta;
    }
}

TEST_F(ComicViewTest, RightToLeftMirrorsALonePageBeforeAWidePage) {
    Options().SetTwoPageDetectWide(true);
    const std::string path = WriteComic(Pages(4, {2}));
    auto view = Open(path, 1, Velloran::PageLayoutTwoPages);
    // Looks 20 pixels to either side of the middle of the view, which is the seam when a page and
    // a filler stand side by side. Describe cannot be used, because it expects the second item on
    // the right.
    const auto grabSides = [&] {
        EXPECT_TRUE(WaitSettled(*view));
        const QImage shown = GrabViewport(*view);
        return std::make_pair(shown.pixelColor(shown.width() / 2 - 20, shown.height() / 2),
                              shown.pixelColor(shown.width() / 2 + 20, shown.height() / 2));
    };
    const QColor background(Options().BackgroundColor());
    // Page 2 is wide, so page 1 stands next to a filler: the page is on the left and the blank
    // half on the right.
    EXPECT_EQ(grabSides(), std::make_pair(PageColors[1], background));
    view->Session().SetRightToLeft(true);
    EXPECT_EQ(grabSides(), std::make_pair(background, PageColors[1]));
    // The wide page alone is centred either way.
    view->Session().PageForward();
    EXPECT_EQ(view->Session().CurrentPage(), 2);
    EXPECT_EQ(grabSides(), std::make_pair(PageColors[2], PageColors[2]));
}

} // namespace
