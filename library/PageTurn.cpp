/*
 * Works out page positions by arithmetic on page numbers from 0 to _pageCount - 1. Nothing here
 * remembers the current page; the caller passes it in with each call. Shapes come from the ShapeOf
 * callback through Wide, and when a needed one is unknown the answer carries that page in `needs`,
 * so the caller has to ask again once the shape is known. With fixed pairs, SpreadOf decides the
 * pairing for Show and for the moves alike, which keeps them in agreement.
 */
#include "PageTurn.h"

#include <algorithm>
#include <utility>

namespace Velloran {

PageTurn::PageTurn(int pageCount, Settings settings, ShapeOf shapeOf)
    : _pageCount(std::max(0, pageCount)), _settings(settings), _shapeOf(std::move(shapeOf)) {}

int PageTurn::Wide(int page) const {
    if (!_settings.detectWide || !Exists(page))
        return 0;
    switch (_shapeOf ? _shapeOf(page) : PageShape::Tall) {
    case PageShape::Wide:
        return 1;
    case PageShape::Tall:
        return 0;
    default:
        return -1;
    }
}

// Fixed pairs with the cover alone: [0] [1,2] [3,4] ...; a wide page, or the partner
// of a wide page, stands alone.
PageTurn::FixedSpread PageTurn::SpreadOf(int page) const {
    if (page <= 0)
        return {0, 0, -1};
    // Odd pages open a pair, so 3 and 4 both give {3, 4}. With 10 pages, page 9 has no partner and
    // stands alone.
    const int partner = page % 2 == 1 ? page + 1 : page - 1;
    const int wide = Wide(page);
    if (wide < 0)
        return {page, page, page};
    if (wide == 1 || !Exists(partner))
        return {page, page, -1};
    const int partnerWide = Wide(partner);
    if (partnerWide < 0)
        return {page, page, partner};
    if (partnerWide == 1)
        return {page, page, -1};
    return {std::min(page, partner), std::max(page, partner), -1};
}

PageTurn::Spread PageTurn::Show(int current) const {
    Spread spread;
    if (!Exists(current))
        return spread;
    spread.lower = current;
    if (!_settings.twoPages)
        return spread;

    if (FixedPairs()) {
        const FixedSpread fixed = SpreadOf(current);
        if (fixed.needs >= 0) {
            spread.needs = fixed.needs;
            return spread;
        }
        spread.lower = fixed.start;
        // A lone page leaves the other side blank, unless it is wide.
        if (fixed.end > fixed.start)
            spread.upper = fixed.end;
        else
            spread.filler = Wide(fixed.start) != 1;
        return spread;
    }

    const int wide = Wide(current);
    if (wide < 0) {
        spread.needs = current;
        return spread;
    }
    if (wide == 1)
        return spread;
    if (!Exists(current + 1)) {
        spread.filler = true;
        return spread;
    }
    const int nextWide = Wide(current + 1);
    if (nextWide < 0) {
        spread.needs = current + 1;
        return spread;
    }
    if (nextWide == 1)
        spread.filler = true;
    else
        spread.upper = current + 1;
    return spread;
}

PageTurn::Move PageTurn::Forward(int current) const {
    if (!Exists(current) || !Exists(current + 1))
        return {current, -1};
    if (!_settings.twoPages)
        return {current + 1, -1};

    if (FixedPairs()) {
        const FixedSpread fixed = SpreadOf(current);
        if (fixed.needs >= 0)
            return {current, fixed.needs};
        return Exists(fixed.end + 1) ? Move{fixed.end + 1, -1} : Move{current, -1};
    }

    // If page 3 is wide, a two-page turn from 2 lands on 3 and one from 3 lands on 4, so the wide
    // page is neither skipped nor paired.
    const int wide = Wide(current);
    if (wide < 0)
        return {current, current};
    const int step = wide == 1 ? 1 : Step();
    if (step == 1 || !Exists(current + 2))
        return {current + 1, -1};
    const int nextWide = Wide(current + 1);
    if (nextWide < 0)
        return {current, current + 1};
    return {nextWide == 1 ? current + 1 : current + 2, -1};
}

PageTurn::Move PageTurn::Back(int current) const {
    if (!Exists(current) || !Exists(current - 1))
        return {current, -1};
    if (!_settings.twoPages)
        return {current - 1, -1};

    if (FixedPairs()) {
        const FixedSpread here = SpreadOf(current);
        if (here.needs >= 0)
            return {current, here.needs};
        if (!Exists(here.start - 1))
            return {current, -1};
        // here.start - 1 is the end of the previous spread, so its start has to be looked up: from
        // [3,4], page 2 leads to 1.
        const FixedSpread before = SpreadOf(here.start - 1);
        if (before.needs >= 0)
            return {current, before.needs};
        return {before.start, -1};
    }

    // Going back looks only at the pages it lands on, not at the current one.
    if (Step() == 1 || !Exists(current - 2))
        return {current - 1, -1};
    // Moving two pages is right only if both are tall. With page 3 wide, back from 5 lands on 4,
    // and from 4 on 3.
    for (int page : {current - 1, current - 2}) {
        const int wide = Wide(page);
        if (wide < 0)
            return {current, page};
        if (wide == 1)
            return {current - 1, -1};
    }
    return {current - 2, -1};
}

PageTurn::Move PageTurn::First() const { return GoTo(0); }

PageTurn::Move PageTurn::Last() const {
    const int last = _pageCount - 1;
    // last < 1 covers a single page as well as none; with none, GoTo(-1) finds no page.
    if (!_settings.twoPages || FixedPairs() || Step() == 1 || last < 1)
        return GoTo(last);
    // The final spread shows the last two pages together when both are tall.
    for (int page : {last, last - 1}) {
        const int wide = Wide(page);
        if (wide < 0)
            return {-1, page};
        if (wide == 1)
            return {last, -1};
    }
    return {last - 1, -1};
}

PageTurn::Move PageTurn::GoTo(int page) const {
    // Here -1 in both fields means there is no such page, while -1 with `needs` set means a shape
    // is awaited. Forward and Back report the current page in both cases.
    if (!Exists(page))
        return {-1, -1};
    if (!FixedPairs())
        return {page, -1};
    const FixedSpread fixed = SpreadOf(page);
    if (fixed.needs >= 0)
        return {-1, fixed.needs};
    return {fixed.start, -1};
}

} // namespace Velloran
