#pragma once

#include <cstdint>
#include <vector>

namespace Velloran {

// Where the pages of a continuous view stand: one under another, each fitted to a
// width, with an optional gap below every page but the last. All positions are in
// display pixels from the top of the strip. The view keeps its scroll offset here and
// asks where a key lands, which page is current and which bands to decode.
class StripGeometry {
public:
    struct Size {
        int width = 0;
        int height = 0;
    };

    struct Settings {
        int width = 0;           // the width pages are fitted to
        int gap = 0;             // space under each page but the last
        bool enlargeSmall = true; // false: pages narrower than width keep their own size
    };

    // A place in the strip: a page and the rows from its top (may reach into the gap
    // under it).
    struct Position {
        int page = -1;
        std::int64_t offset = 0;
        bool operator==(const Position& other) const { return page == other.page && offset == other.offset; }
    };

    // A horizontal band of one page in display pixels. Bands sit on a fixed grid of
    // the band height per page, so the same band has the same key whatever the scroll.
    struct Band {
        int page = -1;
        int index = 0;
        int top = 0; // from the page's top
        int height = 0;
        bool operator==(const Band& other) const {
            return page == other.page && index == other.index && top == other.top && height == other.height;
        }
    };

    // Pages of unknown size (0 x 0) stand as squares until their size is known.
    StripGeometry(const std::vector<Size>& pages, Settings settings);

    int PageCount() const { return int(_sizes.size()); }
    Size PageSize(int page) const; // displayed size; 0 x 0 outside the strip
    std::int64_t PageTop(int page) const;
    std::int64_t TotalHeight() const { return _total; }
    std::int64_t MaxScroll(int viewportHeight) const;
    std::int64_t Clamp(std::int64_t scroll, int viewportHeight) const;

    Position PositionAt(std::int64_t y) const;
    std::int64_t OffsetOf(const Position& position) const;
    // The page covering the middle of the viewport, with the row of it at the top of
    // the viewport (what a reader reopens at).
    Position Current(std::int64_t scroll, int viewportHeight) const;

    // Page starts for the next/previous page keys, clamped to the scroll range; the
    // scroll itself when there is nowhere to go.
    std::int64_t NextPageStart(std::int64_t scroll, int viewportHeight) const;
    std::int64_t PreviousPageStart(std::int64_t scroll, int viewportHeight) const;
    std::int64_t PageStart(int page, int viewportHeight) const;

    // A line is a tenth of the viewport; a screen is the viewport less a line, so the
    // last rows read stay in sight.
    static int LineStep(int viewportHeight);
    static int ScreenStep(int viewportHeight);

    // Bands of every page within [scroll - margin, scroll + viewport + margin), nearest
    // the middle of the viewport first.
    std::vector<Band> BandsFor(std::int64_t scroll, int viewportHeight, int margin, int bandHeight) const;

private:
    std::vector<Size> _sizes;
    std::vector<std::int64_t> _tops;
    std::int64_t _total = 0;
};

} // namespace Velloran
