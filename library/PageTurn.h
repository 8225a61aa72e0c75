#pragma once

#include <functional>

namespace Velloran {

// What is known of a page's shape. A page whose size is not read yet is Unknown;
// rules that need it say which page they wait for.
enum class PageShape { Unknown, Tall, Wide };

// The paging rules of the page view: which page or pair is shown, and where a turn
// forward, back, to the first or last page or to a chosen page lands. The view only
// draws what these rules decide.
//
// Two-page view without spread offset pairs from the current page (a spread starts
// wherever the reader is); with the offset, pages are paired in fixed spreads with
// the cover alone, [0] [1,2] [3,4] ..., so pairs stay the same forward and back.
// Either way a wide page (when detected) is shown alone.
class PageTurn {
public:
    struct Settings {
        bool twoPages = false;
        int step = 2; // pages a two-page turn moves; values other than 1 count as 2
        bool detectWide = true;
        bool spreadOffset = false;
    };

    // The pages shown at a position: lower (always) and upper (-1 when alone);
    // filler when the free side is drawn blank.
    struct Spread {
        int lower = -1;
        int upper = -1;
        bool filler = false;
        int needs = -1; // >= 0: the shape of this page decides; nothing settled yet
    };

    // Where a move lands; page equals the starting page when it cannot move.
    struct Move {
        int page = -1;
        int needs = -1;
    };

    using ShapeOf = std::function<PageShape(int page)>;

    PageTurn(int pageCount, Settings settings, ShapeOf shapeOf);

    Spread Show(int current) const;
    Move Forward(int current) const;
    Move Back(int current) const;
    Move First() const;
    Move Last() const;
    Move GoTo(int page) const;

private:
    struct FixedSpread {
        int start = -1;
        int end = -1; // inclusive
        int needs = -1;
    };

    bool Exists(int page) const { return page >= 0 && page < _pageCount; }
    int Step() const { return _settings.step == 1 ? 1 : 2; }
    bool FixedPairs() const { return _settings.twoPages && _settings.spreadOffset; }
    // -1 wide unknown, 0 not wide (or not detected), 1 wide
    int Wide(int page) const;
    FixedSpread SpreadOf(int page) const;

    int _pageCount;
    Settings _settings;
    ShapeOf _shapeOf;
};

} // namespace Velloran
