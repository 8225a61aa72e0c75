/*
 * Checks the layout arithmetic of a vertical strip of pages: scaling pages to a width, stacking
 * them with a gap, and turning scroll offsets into pages and back. Several tests share one
 * three-page strip and compare it with tables of hand-worked numbers, so changing that strip's
 * sizes means reworking the tables too. The page tops checked first are the base for the rest,
 * since the current page, the page keys and the bands are all measured from them. A strip takes
 * its pages and settings on construction and is only queried afterwards.
 */
#include "StripGeometry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace Velloran;

namespace {

using Size = StripGeometry::Size;
using Position = StripGeometry::Position;

// Three pages fitted to 400: 400 x 1200, 400 x 600, 400 x 2000 (tops 0, 1200, 1800).
StripGeometry ThreePages(int gap = 0) {
    // The 200-wide page reaches 400 only because the last setting is true, which lets small pages
    // grow: 1000 * 400 / 200 gives its height of 2000.
    return StripGeometry({{800, 2400}, {1000, 1500}, {200, 1000}}, {400, gap, true});
}

TEST(StripGeometryTest, LaysPagesOutFittedToTheWidth) {
    struct Case {
        const char* name;
        std::vector<Size> pages;
        StripGeometry::Settings settings;
        std::vector<Size> shown;
        std::vector<std::int64_t> tops;
        std::int64_t total;
    };
    // Heights keep the page's proportions, rounded to the nearest pixel and never below 1: 2 * 100
    // / 3 is 66.7 and gives 67, while 1 * 100 / 10000 would round to 0 and gives 1. The gap counts
    // only between pages, so the second total is 1200 + 10 + 600 = 1810.
    const Case cases[] = {
        {"fitted", {{800, 2400}, {1000, 1500}, {200, 1000}}, {400, 0, true}, {{400, 1200}, {400, 600}, {400, 2000}},
         {0, 1200, 1800}, 3800},
        {"gap under all but the last", {{800, 2400}, {1000, 1500}}, {400, 10, true}, {{400, 1200}, {400, 600}},
         {0, 1210}, 1810},
        {"small pages kept", {{800, 2400}, {200, 1000}}, {400, 0, false}, {{400, 1200}, {200, 1000}}, {0, 1200}, 2200},
        {"unknown size is a square", {{0, 0}, {400, 400}}, {300, 0, true}, {{300, 300}, {300, 300}}, {0, 300}, 600},
        {"rounded, never empty", {{3, 2}, {10000, 1}}, {100, 0, true}, {{100, 67}, {100, 1}}, {0, 67}, 68},
        {"the 800 x 45,000 strip", {{800, 45000}, {800, 45000}}, {1600, 0, true}, {{1600, 90000}, {1600, 90000}},
         {0, 90000}, 180000},
        {"empty", {}, {400, 0, true}, {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StripGeometry strip(c.pages, c.settings);
        // A mismatch has to stop the test here, because the loop indexes the expected vectors by
        // the strip's own page count.
        ASSERT_EQ(strip.PageCount(), int(c.shown.size()));
        for (int page = 0; page < strip.PageCount(); ++page) {
            EXPECT_EQ(strip.PageSize(page).width, c.shown[page].width) << page;
            EXPECT_EQ(strip.PageSize(page).height, c.shown[page].height) << page;
            EXPECT_EQ(strip.PageTop(page), c.tops[page]) << page;
        }
        EXPECT_EQ(strip.TotalHeight(), c.total);
    }
}

TEST(StripGeometryTest, OffsetsMapToPagesAndBack) {
    const StripGeometry strip = ThreePages(10);
    // Tops 0, 1210, 1820; total 3820.
    struct Case {
        std::int64_t y;
        Position position;
    };
    const Case cases[] = {
        {0, {0, 0}},      {1199, {0, 1199}},   {1205, {0, 1205}}, // the gap belongs to the page above
        {1210, {1, 0}},   {1819, {1, 609}},    {1820, {2, 0}},
        {3819, {2, 1999}}, {99999, {2, 1999}}, {-5, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        EXPECT_EQ(strip.PositionAt(c.y), c.position);
        // Offsets outside the strip are clamped to its ends and cannot make the round trip: 99999
        // maps to the last row, whose offset is 3819.
        if (c.y >= 0 && c.y < strip.TotalHeight()) {
            EXPECT_EQ(strip.OffsetOf(c.position), c.y);
        }
    }
    // A stored place past its page (the page shrank since) stays within that page.
    EXPECT_EQ(strip.OffsetOf({0, 5000}), 1210);
    // A page index past the end falls back to the last page and keeps its offset: 1820 + 10.
    EXPECT_EQ(strip.OffsetOf({7, 10}), 1830);
    // A negative offset is raised to 0, which gives the page's own top.
    EXPECT_EQ(strip.OffsetOf({1, -3}), 1210);
    // An empty strip has no page to name, so the answer is page -1 and callers must check for it
    // before indexing.
    EXPECT_EQ(StripGeometry({}, {400, 0, true}).PositionAt(10).page, -1);
}

// The page is chosen by the point at scroll + viewport / 2, but the offset is measured from the
// viewport's top. At scroll 1500 the middle is 1900, on page 2 with top 1800, so the offset is
// 1500 - 1800 = -300.
TEST(StripGeometryTest, CurrentPageCoversTheMiddleOfTheViewport) {
    const StripGeometry strip = ThreePages();
    struct Case {
        std::int64_t scroll;
        int viewport;
        Position current;
    };
    const Case cases[] = {
        {0, 800, {0, 0}},
        {799, 800, {0, 799}},   // middle at 1199: still page 0
        {800, 800, {1, -400}},  // middle at 1200: page 1, whose top is below the viewport's top
        {1500, 800, {2, -300}}, // middle at 1900
        {3000, 800, {2, 1200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scroll);
        EXPECT_EQ(strip.Current(c.scroll, c.viewport), c.current);
        // Reopening at the stored place gives the same scroll.
        EXPECT_EQ(strip.OffsetOf({c.current.page, 0}) + c.current.offset, c.scroll);
    }
}

// Both keys look for a page top strictly past the present scroll in their direction. From 1200
// they go to 1800 and 0, while from 1201 the previous key first returns to 1200, the start of the
// page being read.
TEST(StripGeometryTest, PageKeysLandOnPageStartsWithinTheScrollRange) {
    const StripGeometry strip = ThreePages();
    // Tops 0, 1200, 1800; total 3800; viewport 800 so the last scroll is 3000.
    struct Case {
        std::int64_t scroll;
        std::int64_t next;
        std::int64_t previous;
    };
    const Case cases[] = {
        {0, 1200, 0},       {1, 1200, 0},       {1200, 1800, 0},    {1201, 1800, 1200},
        {1800, 3000, 1200}, // no page after the last: its end
        {3000, 3000, 1800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scroll);
        EXPECT_EQ(strip.NextPageStart(c.scroll, 800), c.next);
        EXPECT_EQ(strip.PreviousPageStart(c.scroll, 800), c.previous);
    }
    EXPECT_EQ(strip.PageStart(0, 800), 0);
    EXPECT_EQ(strip.PageStart(1, 800), 1200);
    EXPECT_EQ(strip.PageStart(2, 800), 1800);
    // The last page's start is further than the scroll goes: the end.
    EXPECT_EQ(strip.PageStart(2, 2500), 1300);
    // A viewport taller than the strip leaves nothing to scroll, so the limit is 0 and not 3800 -
    // 4000.
    EXPECT_EQ(strip.PageStart(2, 4000), 0);
    EXPECT_EQ(strip.Clamp(-20, 800), 0);
    EXPECT_EQ(strip.Clamp(5000, 800), 3000);
}

TEST(StripGeometryTest, ScreenStepLeavesALineOfOverlap) {
    struct Case {
        int viewport;
        int line;
        int screen;
    };
    // A line is a tenth of the viewport and a screen is the viewport less one line, both held to
    // at least 1. For a viewport of 5, 5 / 10 gives 0 and becomes 1, which leaves a screen of 4.
    const Case cases[] = {{800, 80, 720}, {1000, 100, 900}, {5, 1, 4}, {0, 1, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(StripGeometry::LineStep(c.viewport), c.line) << c.viewport;
        EXPECT_EQ(StripGeometry::ScreenStep(c.viewport), c.screen) << c.viewport;
    }
}

// Pages are cut into bands of 500 from their own top, and the last band takes what is left: page 0
// gives 500, 500 and 200. At the bottom, the range 2900 to 3900 touches bands 2 and 3 of page 2.
// Band 3 comes first because it spans 3300 to 3800 and holds the viewport's middle, 3400.
TEST(StripGeometryTest, BandsCoverTheViewportAndMarginNearestFirst) {
    const StripGeometry strip = ThreePages();
    using Band = StripGeometry::Band;
    struct Case {
        const char* name;
        std::int64_t scroll;
        int viewport;
        int margin;
        std::vector<Band> bands;
    };
    const Case cases[] = {
        {"top, no margin", 0, 800, 0, {{0, 0, 0, 500}, {0, 1, 500, 500}}},
        {"across a page edge", 1000, 400, 0, {{0, 2, 1000, 200}, {1, 0, 0, 500}}},
        {"margin reaches the next page", 0, 500, 800, {{0, 0, 0, 500}, {0, 1, 500, 500}, {0, 2, 1000, 200},
                                                       {1, 0, 0, 500}}},
        {"bottom", 3000, 800, 100,
         {{2, 3, 1500, 500}, {2, 2, 1000, 500}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Band> bands = strip.BandsFor(c.scroll, c.viewport, c.margin, 500);
        ASSERT_EQ(bands.size(), c.bands.size());
        for (size_t i = 0; i < bands.size(); ++i) {
            EXPECT_EQ(bands[i].page, c.bands[i].page) << i;
            EXPECT_EQ(bands[i].index, c.bands[i].index) << i;
            EXPECT_EQ(bands[i].top, c.bands[i].top) << i;
            EXPECT_EQ(bands[i].height, c.bands[i].height) << i;
        }
    }
    // A band height of 0 cannot divide a page, so the result is an empty list.
    EXPECT_TRUE(strip.BandsFor(0, 800, 0, 0).empty());
}

// A 10,000-page strip answers from its tables without walking the pages.
TEST(StripGeometryTest, LongStripsReachTheirLastPage) {
    // The last page starts at 9999 * 9600 = 95,990,400, below the last scroll of 95,999,100, so
    // PageStart is not clamped. A 900-high view from there fits in the page's first 1024-high
    // band, hence the single band expected.
    const StripGeometry strip(std::vector<Size>(10000, Size{800, 9600}), {800, 0, true});
    EXPECT_EQ(strip.TotalHeight(), std::int64_t(10000) * 9600);
    const std::int64_t last = strip.PageStart(9999, 900);
    EXPECT_EQ(strip.PositionAt(last).page, 9999);
    EXPECT_EQ(strip.Current(strip.MaxScroll(900), 900).page, 9999);
    EXPECT_EQ(strip.BandsFor(last, 900, 0, 1024).size(), 1u);
}

} // namespace
