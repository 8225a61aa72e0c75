#include "reading/ContinuousView.h"
#include "reading/PageBandProvider.h"

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

const QColor PageColours[] = {Qt::magenta, Qt::cyan, Qt::yellow, Qt::red, Qt::blue, Qt::green};

// Answers only when told, with each page in one colour, and remembers what it was asked.
class FakeBandProvider : public PageBandProvider {
public:
    struct Request {
        int page, width, top, height;
    };
    std::map<quint64, Request> open;
    std::vector<Request> asked;
    std::vector<quint64> cancelled;

    void RequestBand(quint64 request, int page, int width, int top, int height) override {
        open[request] = {page, width, top, height};
        asked.push_back({page, width, top, height});
    }
    void CancelBand(quint64 request) override {
        cancelled.push_back(request);
        open.erase(request);
    }
    void Answer(quint64 request, const Request& r) {
        QImage band(r.width, r.height, QImage::Format_RGB32);
        band.fill(PageColours[r.page % 6]);
        emit BandReady(request, band);
    }
    void AnswerAll() {
        while (!open.empty()) {
            const auto [request, r] = *open.begin();
            open.erase(open.begin());
            Answer(request, r);
        }
    }
};

// Five 800 x 2400 pages in a 400 x 300 window: each shown 400 x 1200, 6000 in all.
struct Fixture {
    FakeBandProvider provider;
    ContinuousView view{&provider};

    explicit Fixture(std::vector<QSize> sizes = std::vector<QSize>(5, QSize(800, 2400))) {
        view.resize(400, 300);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.SetPageSizes(sizes);
    }
    void Wheel(QPoint pixels, QPoint angle, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWheelEvent event(QPointF(200, 150), view.mapToGlobal(QPointF(200, 150)), pixels, angle, Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.viewport(), &event);
    }
    QColor ColourAt(int x, int y) { return view.viewport()->grab().toImage().pixelColor(x, y); }
};

TEST(ContinuousViewTest, KeysAndWheelScrollByPixelsLinesScreensAndPageStarts) {
    struct Case {
        const char* name;
        qint64 from;
        std::function<void(Fixture&)> act;
        qint64 to;
    };
    auto key = [](int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        return [k, m](Fixture& f) { QTest::keyClick(&f.view, Qt::Key(k), m); };
    };
    const Case cases[] = {
        {"down a line", 0, key(Qt::Key_Down), 30},
        {"up a line", 40, key(Qt::Key_Up), 10},
        {"not above the top", 0, key(Qt::Key_Up), 0},
        {"page down less a line", 100, key(Qt::Key_PageDown), 370},
        {"space", 100, key(Qt::Key_Space), 370},
        {"shift space", 540, key(Qt::Key_Space, Qt::ShiftModifier), 270},
        {"page up", 270, key(Qt::Key_PageUp), 0},
        {"next page start", 0, key(Qt::Key_BracketRight), 1200},
        {"next page from inside one", 1300, key(Qt::Key_BracketRight), 2400},
        {"previous page start from inside", 1300, key(Qt::Key_BracketLeft), 1200},
        {"previous page from a start", 1200, key(Qt::Key_BracketLeft), 0},
        {"last page start", 0, key(Qt::Key_End, Qt::ControlModifier), 4800},
        {"first page start", 3000, key(Qt::Key_Home, Qt::ControlModifier), 0},
        {"not past the end", 5650, key(Qt::Key_PageDown), 5700},
        {"touchpad pixels", 100, [](Fixture& f) { f.Wheel({0, -45}, {0, -90}); }, 145},
        {"a wheel notch is a line", 100, [](Fixture& f) { f.Wheel({}, {0, -120}); }, 130},
        {"half a notch", 100, [](Fixture& f) { f.Wheel({}, {0, 60}); }, 85},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.view.SetPosition(0, c.from);
        ASSERT_EQ(f.view.ScrollOffset(), c.from);
        c.act(f);
        EXPECT_EQ(f.view.ScrollOffset(), c.to);
    }
}

TEST(ContinuousViewTest, CurrentPageIsTheOneCoveringTheMiddle) {
    Fixture f;
    QSignalSpy pages(&f.view, &ContinuousView::CurrentPageChanged);
    QSignalSpy places(&f.view, &ContinuousView::PositionChanged);
    f.view.SetPosition(0, 1050); // middle at 1200: page 1 starts there
    ASSERT_EQ(pages.count(), 1);
    EXPECT_EQ(pages.last().at(0).toInt(), 1);
    EXPECT_EQ(places.last().at(0).toInt(), 1);
    EXPECT_EQ(places.last().at(1).toLongLong(), -150);
    f.view.SetPosition(0, 1049);
    EXPECT_EQ(pages.last().at(0).toInt(), 0);
    // Scrolling within a page reports the place, not a new page.
    f.view.SetPosition(3, 100);
    QTest::keyClick(&f.view, Qt::Key_Down);
    EXPECT_EQ(pages.last().at(0).toInt(), 3);
    EXPECT_EQ(pages.count(), 3);
    EXPECT_EQ(places.last().at(1).toLongLong(), 130);
    EXPECT_EQ(f.view.CurrentPosition(), (Velloran::StripGeometry::Position{3, 130}));
}

TEST(ContinuousViewTest, DraggingPans) {
    Fixture f;
    f.view.SetPosition(1, 0);
    QTest::mousePress(f.view.viewport(), Qt::LeftButton, {}, QPoint(200, 250));
    QTest::mouseMove(f.view.viewport(), QPoint(200, 150));
    QTest::mouseMove(f.view.viewport(), QPoint(210, 50));
    QTest::mouseRelease(f.view.viewport(), Qt::LeftButton, {}, QPoint(210, 50));
    EXPECT_EQ(f.view.ScrollOffset(), 1400);
    EXPECT_EQ(f.view.CurrentPosition().page, 1);
}

TEST(ContinuousViewTest, AsksForBandsNearTheWindowAndDropsStaleOnes) {
    Fixture f;
    // The window and a window's height under it: [0, 600) of page 0, in 512-row bands.
    ASSERT_EQ(f.provider.open.size(), 2u);
    for (const auto& [request, r] : f.provider.open) {
        EXPECT_EQ(r.page, 0);
        EXPECT_EQ(r.width, 400);
    }
    const auto stale = *f.provider.open.begin();
    QTest::keyClick(&f.view, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(f.provider.cancelled.size(), 2u);
    for (const auto& [request, r] : f.provider.open)
        EXPECT_GE(r.page, 3);
    // A late answer to a cancelled request is not kept.
    f.provider.Answer(stale.first, stale.second);
    EXPECT_EQ(f.view.KeptBytes(), 0);
    f.provider.AnswerAll();
    EXPECT_GT(f.view.KeptBytes(), 0);
    EXPECT_EQ(f.view.PendingRequests(), 0);
    // Nothing is asked twice for the same place.
    const size_t asked = f.provider.asked.size();
    f.view.SetPosition(4, 1);
    EXPECT_EQ(f.provider.asked.size(), asked);
}

// Put aside while the paged view shows, it decodes nothing until it is shown itself.
TEST(ContinuousViewTest, AHiddenViewAsksForNoBandsUntilShown) {
    FakeBandProvider provider;
    QWidget window;
    window.resize(400, 300);
    auto* view = new ContinuousView(&provider, &window);
    view->resize(400, 300);
    view->hide();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    view->SetPageSizes(std::vector<QSize>(5, QSize(800, 2400)));
    view->SetZoom(2);
    EXPECT_TRUE(provider.asked.empty());
    view->show();
    ASSERT_FALSE(provider.open.empty());
    for (const auto& [request, r] : provider.open)
        EXPECT_EQ(r.page, 0);
}

TEST(ContinuousViewTest, DrawsPagesCentredOneUnderAnother) {
    // Page 1 is narrow and small: kept at its size when small pages are not enlarged.
    Fixture f({{800, 2400}, {100, 200}, {800, 2400}});
    f.view.SetBackground(Qt::black);
    f.view.SetEnlargeSmallPages(false);
    f.view.SetPosition(0, 1100); // page 0 ends at 100, page 1 fills 100..300
    f.provider.AnswerAll();
    EXPECT_EQ(f.ColourAt(200, 50), QColor(Qt::magenta));
    EXPECT_EQ(f.ColourAt(200, 150), QColor(Qt::cyan));
    EXPECT_EQ(f.ColourAt(145, 150), QColor(Qt::black));
    EXPECT_EQ(f.ColourAt(155, 150), QColor(Qt::cyan));
    EXPECT_EQ(f.ColourAt(255, 150), QColor(Qt::black));
    EXPECT_EQ(f.ColourAt(200, 299), QColor(Qt::cyan));
    // With a gap the background shows between pages.
    f.view.SetGap(20);
    f.view.SetPosition(0, 1100);
    f.provider.AnswerAll();
    EXPECT_EQ(f.ColourAt(200, 110), QColor(Qt::black));
    EXPECT_EQ(f.ColourAt(200, 130), QColor(Qt::cyan));
}

// A walk to the end through 40 tall pages, every band answered, stays in the budget.
TEST(ContinuousViewTest, KeepsBandsWithinTheMemoryBudget) {
    Fixture f(std::vector<QSize>(40, QSize(800, 9600)));
    const qint64 band = 400 * 512 * 4;
    f.view.SetMemoryBudget(4 * band);
    qint64 most = 0;
    for (int step = 0; step < 1000 && f.view.ScrollOffset() < f.view.Geometry().MaxScroll(300); ++step) {
        QTest::keyClick(&f.view, Qt::Key_PageDown);
        f.provider.AnswerAll();
        most = std::max(most, f.view.KeptBytes());
    }
    EXPECT_EQ(f.view.CurrentPosition().page, 39);
    EXPECT_LE(most, 4 * band);
    EXPECT_GT(most, 0);
    // What is on screen was kept.
    EXPECT_EQ(f.ColourAt(200, 150), QColor(PageColours[39 % 6]));
}

TEST(ContinuousViewTest, ResizeZoomAndRotationKeepThePlace) {
    Fixture f;
    // The middle of the window stays on the same row of the page: row 750 of 1200.
    f.view.SetPosition(2, 600);
    f.view.resize(800, 300); // pages now 800 x 2400
    EXPECT_EQ(f.view.ScrollOffset(), 4800 + 1500 - 150);
    f.view.SetZoom(0.5); // back to 400 wide
    EXPECT_EQ(f.view.ScrollOffset(), 2400 + 750 - 150);
    // A quarter turn lays the pages on their side, 400 x 133, and asks for each whole.
    f.view.SetRotation(90);
    EXPECT_EQ(f.view.Geometry().PageSize(2).height, 133);
    EXPECT_EQ(f.view.CurrentPosition().page, 2);
    bool whole = false;
    for (const auto& [request, r] : f.provider.open)
        whole |= r.page == 2 && r.width == 133 && r.top == 0 && r.height == 400;
    EXPECT_TRUE(whole);
    // Bands drawn for the old layout are let go.
    f.provider.AnswerAll();
    const qint64 turned = f.view.KeptBytes();
    f.view.SetRotation(0);
    EXPECT_LT(f.view.KeptBytes(), turned);
}

// What reaches the screen after scrolls that move what was drawn and paint only the rows
// scrolled in, and after bands that come late, is what a whole fresh paint draws. Every
// row of a band has its own shade, so a row moved the wrong way or left stale shows.
TEST(ContinuousViewTest, ScrolledScreenMatchesAFreshPaint) {
    Fixture f({{800, 2400}, {400, 1000}, {800, 2400}});
    f.view.SetGap(7);
    auto shaded = [&](quint64 request, const FakeBandProvider::Request& r) {
        QImage band(r.width, r.height, QImage::Format_RGB32);
        for (int y = 0; y < r.height; ++y)
            std::fill_n(reinterpret_cast<QRgb*>(band.scanLine(y)), r.width,
                        qRgb((r.top + y) % 251, (r.top + y) / 251 % 251, 40 * r.page));
        emit f.provider.BandReady(request, band);
    };
    auto answerAll = [&] {
        while (!f.provider.open.empty()) {
            const auto [request, r] = *f.provider.open.begin();
            f.provider.open.erase(f.provider.open.begin());
            shaded(request, r);
        }
    };
    auto onScreen = [&] {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        return f.view.screen()->grabWindow(f.view.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    auto fresh = [&] { return f.view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    answerAll();
    struct Step {
        const char* name;
        std::function<void()> act;
        bool answer; // bands asked for come before the screen is looked at
    };
    const Step steps[] = {
        {"wheel down by pixels", [&] { f.Wheel({0, -37}, {0, -74}); }, true},
        {"a line down", [&] { QTest::keyClick(&f.view, Qt::Key_Down); }, true},
        {"wheel up by pixels", [&] { f.Wheel({0, 13}, {0, 26}); }, true},
        {"a screen down", [&] { QTest::keyClick(&f.view, Qt::Key_PageDown); }, false},
        {"far down, bands not yet there", [&] { f.view.SetPosition(2, 1000); }, false},
        {"the late bands", [&] { answerAll(); }, false},
        {"to the narrow page and its gap", [&] { f.view.SetPosition(1, -150); }, true},
        {"a notch up over the seam", [&] { f.Wheel({}, {0, 120}); }, true},
        {"zoomed and panned sideways", [&] {
             f.view.SetZoom(1.5);
             answerAll();
             QTest::keyClick(&f.view, Qt::Key_Right);
         }, true},
        {"dragged both ways", [&] {
             QTest::mousePress(f.view.viewport(), Qt::LeftButton, {}, QPoint(200, 250));
             QTest::mouseMove(f.view.viewport(), QPoint(180, 190));
             QTest::mouseRelease(f.view.viewport(), Qt::LeftButton, {}, QPoint(180, 190));
         }, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        if (step.answer)
            answerAll();
        const QImage screen = onScreen();
        ASSERT_EQ(screen.size(), f.view.viewport()->size());
        EXPECT_TRUE(screen == fresh());
    }
}

} // namespace
