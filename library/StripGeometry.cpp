/*
 * Turns page sizes into a vertical strip once, in the constructor, and then answers scroll
 * questions from it by arithmetic and binary search. Two parallel arrays hold each page's shown
 * size and top; nothing changes them later, so another width or gap needs a new object. Every
 * shown height is at least 1, which keeps the tops strictly increasing, as the searches require.
 */
#include "StripGeometry.h"

#include <algorithm>

namespace Velloran {

StripGeometry::StripGeometry(const std::vector<Size>& pages, Settings settings) {
    const int width = std::max(settings.width, 1);
    const int gap = std::max(settings.gap, 0);
    _sizes.reserve(pages.size());
    _tops.reserve(pages.size());
    for (const Size& page : pages) {
        Size shown{width, width};
        if (page.width > 0 && page.height > 0) {
            shown.width = settings.enlargeSmall ? width : std::min(width, page.width);
            // Adding half the width rounds to the nearest row: a 1000 x 1501 page shown 500 wide
            // gets 751 rows. The 64-bit product cannot overflow.
            shown.height = int(std::max<std::int64_t>(1, (std::int64_t(page.height) * shown.width + page.width / 2) / page.width));
        }
        // Added before each page but the first, so the total ends at the last page's bottom.
        if (!_tops.empty())
            _total += gap;
        _tops.push_back(_total);
        _sizes.push_back(shown);
        _total += shown.height;
    }
}

StripGeometry::Size StripGeometry::PageSize(int page) const {
    return page >= 0 && page < PageCount() ? _sizes[page] : Size{};
}

std::int64_t StripGeometry::PageTop(int page) const {
    if (_tops.empty())
        return 0;
    return _tops[std::clamp(page, 0, PageCount() - 1)];
}

std::int64_t StripGeometry::MaxScroll(int viewportHeight) const {
    return std::max<std::int64_t>(0, _total - std::max(viewportHeight, 0));
}

std::int64_t StripGeometry::Clamp(std::int64_t scroll, int viewportHeight) const {
    return std::clamp<std::int64_t>(scroll, 0, MaxScroll(viewportHeight));
}

StripGeometry::Position StripGeometry::PositionAt(std::int64_t y) const {
    if (_tops.empty())
        return {};
    // Keeping y on an existing row means the first top, 0, is never above it, so the search below
    // cannot yield page -1.
    y = std::clamp<std::int64_t>(y, 0, std::max<std::int64_t>(0, _total - 1));
    // The last page whose top is at or above y; a gap belongs to the page above it.
    const auto after = std::upper_bound(_tops.begin(), _tops.end(), y);
    const int page = int(after - _tops.begin()) - 1;
    return {page, y - _tops[page]};
}

std::int64_t StripGeometry::OffsetOf(const Position& position) const {
    if (_tops.empty() || position.page < 0)
        return 0;
    const int page = std::min(position.page, PageCount() - 1);
    const std::int64_t end = page + 1 < PageCount() ? _tops[page + 1] : _total;
    // An offset saved at another width may exceed this page; it stops at the next page's top. A
    // negative one counts as 0.
    return std::clamp<std::int64_t>(_tops[page] + std::max<std::int64_t>(position.offset, 0), 0, end);
}

StripGeometry::Position StripGeometry::Current(std::int64_t scroll, int viewportHeight) const {
    const Position middle = PositionAt(scroll + std::max(viewportHeight, 0) / 2);
    if (middle.page < 0)
        return middle;
    // The offset is negative when the middle page starts below the scroll: tops 0 and 1000, scroll
    // 800 and viewport 600 give page 1, offset -200.
    return {middle.page, scroll - _tops[middle.page]};
}

std::int64_t StripGeometry::NextPageStart(std::int64_t scroll, int viewportHeight) const {
    const auto next = std::upper_bound(_tops.begin(), _tops.end(), scroll);
    const std::int64_t target = next == _tops.end() ? MaxScroll(viewportHeight) : *next;
    // Near the end the clamped target can lie above the scroll; the maximum keeps this key from
    // moving backwards.
    return std::max(scroll, Clamp(target, viewportHeight));
}

std::int64_t StripGeometry::PreviousPageStart(std::int64_t scroll, int viewportHeight) const {
    // The search finds the first top at or below the scroll, so one step back gives the current
    // page's start from mid-page, or the previous page's from an exact start. With tops 0 and
    // 1000, 1300 goes to 1000 and 1000 to 0.
    const auto at = std::lower_bound(_tops.begin(), _tops.end(), scroll);
    if (at == _tops.begin())
        return std::min<std::int64_t>(scroll, 0);
    return std::min(scroll, Clamp(*(at - 1), viewportHeight));
}

std::int64_t StripGeometry::PageStart(int page, int viewportHeight) const {
    return Clamp(PageTop(page), viewportHeight);
}

int StripGeometry::LineStep(int viewportHeight) { return std::max(1, viewportHeight / 10); }

int StripGeometry::ScreenStep(int viewportHeight) {
    return std::max(1, viewportHeight - LineStep(viewportHeight));
}

std::vector<StripGeometry::Band> StripGeometry::BandsFor(std::int64_t scroll, int viewportHeight, int margin,
                                                        int bandHeight) const {
    std::vector<Band> bands;
    if (_tops.empty() || bandHeight <= 0)
        return bands;
    const std::int64_t from = scroll - std::max(margin, 0);
    const std::int64_t to = scroll + std::max(viewportHeight, 0) + std::max(margin, 0);
    if (to <= from)
        return bands;
    for (int page = PositionAt(from).page; page < PageCount() && _tops[page] < to; ++page) {
        const std::int64_t top = _tops[page];
        const int height = _sizes[page].height;
        // Division rounds down to the grid. With 256-row bands, rows 300 to 600 of a page give
        // bands 1 and 2, starting at 256 and 512.
        const std::int64_t first = std::max<std::int64_t>(0, from - top) / bandHeight;
        const std::int64_t last = std::min<std::int64_t>(height, to - top);
        for (std::int64_t index = first; index * bandHeight < last; ++index) {
            const int bandTop = int(index * bandHeight);
            bands.push_back({page, int(index), bandTop, std::min(bandHeight, height - bandTop)});
        }
    }
    const std::int64_t middle = scroll + std::max(viewportHeight, 0) / 2;
    auto distance = [&](const Band& band) {
        const std::int64_t top = _tops[band.page] + band.top;
        if (middle < top)
            return top - middle;
        return std::max<std::int64_t>(0, middle - (top + band.height));
    };
    // Bands touching the middle have distance 0; a stable sort leaves ties in page and band order.
    std::stable_sort(bands.begin(), bands.end(),
                     [&](const Band& a, const Band& b) { return distance(a) < distance(b); });
    return bands;
}

} // namespace Velloran
