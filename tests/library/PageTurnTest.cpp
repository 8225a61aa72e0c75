/*
 * Checks how PageTurn groups pages into spreads and moves between them, using comics that exist
 * only as a page count and sets of page numbers. Turn builds the object with a callback that
 * answers a page's shape from those sets, and Describe flattens the spread shown for a page into a
 * short text. The walking tests feed the page returned by one move into the next, so a list of
 * texts covers both where a move lands and what is shown there. The last test withholds shapes and
 * checks which page number is asked for instead.
 */
#include "PageTurn.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace Velloran;

namespace {

using Settings = PageTurn::Settings;

// The callback copies both sets because the returned PageTurn outlives these parameters. A page in
// both sets counts as unknown, and a page in neither is tall.
PageTurn Turn(int count, Settings settings, std::set<int> wide = {}, std::set<int> unknown = {}) {
    return PageTurn(count, settings, [wide, unknown](int page) {
        if (unknown.count(page))
            return PageShape::Unknown;
        return wide.count(page) ? PageShape::Wide : PageShape::Tall;
    });
}

// "0+1" a pair, "4+_" a page with a blank filler, "1" a page alone.
std::string Describe(const PageTurn& turn, int current) {
    const PageTurn::Spread spread = turn.Show(current);
    // A needed shape hides the rest of the spread: with page 3 unknown the text is "needs 3", and
    // lower and upper are not looked at.
    if (spread.needs >= 0)
        return "needs " + std::to_string(spread.needs);
    std::string text = std::to_string(spread.lower);
    // The filler counts only when there is no upper page. The last of five pages gives "4+_",
    // while a wide page has neither and gives just its number.
    if (spread.upper >= 0)
        text += "+" + std::to_string(spread.upper);
    else if (spread.filler)
        text += "+_";
    return text;
}

// The fields are filled by position, so their order in Settings matters here.
Settings TwoPages(int step, bool detectWide, bool offset = false) { return {true, step, detectWide, offset}; }

struct WalkCase {
    const char* name;
    int count;
    std::set<int> wide;
    Settings settings;
    int start;
    bool forward;
    std::vector<std::string> shown; // the opening spread, then one per move
};

} // namespace

TEST(PageTurn, WalksForwardAndBackFollowTheStepFillersWidePagesAndOffset) {
    // With step 2 over four pages, the move after 2+3 lands on page 3, not past the end, so page 3
    // is shown again with a filler. With the offset, pairs start on odd pages and a wide page does
    // not shift them: when 3 is wide, 4 gets a filler and 5+6 stays a pair. A repeated last entry
    // checks that a move at the end of the comic stays put.
    const WalkCase cases[] = {
        {"one page", 3, {}, {}, 0, true, {"0", "1", "2", "2"}},
        {"one page back", 3, {}, {}, 2, false, {"2", "1", "0", "0"}},
        {"five pages step 2", 5, {}, TwoPages(2, false), 0, true, {"0+1", "2+3", "4+_", "4+_"}},
        {"four pages step 2", 4, {}, TwoPages(2, false), 0, true, {"0+1", "2+3", "3+_", "3+_"}},
        {"step 0 counts as 2", 5, {}, TwoPages(0, false), 0, true, {"0+1", "2+3", "4+_"}},
        {"step 1", 4, {}, TwoPages(1, false), 0, true, {"0+1", "1+2", "2+3", "3+_", "3+_"}},
        {"back from page 1", 5, {}, TwoPages(2, false), 1, false, {"1+2", "0+1", "0+1"}},
        {"back by two", 5, {}, TwoPages(2, false), 4, false, {"4+_", "2+3", "0+1"}},
        {"wide next page", 4, {1}, TwoPages(2, true), 0, true, {"0+_", "1", "2+3", "3+_"}},
        {"wide current page", 3, {0}, TwoPages(2, true), 0, true, {"0", "1+2", "2+_"}},
        {"back over a wide page", 4, {1}, TwoPages(2, true), 3, false, {"3+_", "2+3", "1", "0+_", "0+_"}},
        {"wide pages ignored", 4, {1}, TwoPages(2, false), 0, true, {"0+1", "2+3", "3+_"}},
        {"offset: cover alone", 6, {}, TwoPages(2, true, true), 0, true, {"0+_", "1+2", "3+4", "5+_", "5+_"}},
        {"offset: same pairs back", 6, {}, TwoPages(2, true, true), 5, false, {"5+_", "3+4", "1+2", "0+_", "0+_"}},
        {"offset: wide page alone", 7, {3}, TwoPages(2, true, true), 0, true, {"0+_", "1+2", "3", "4+_", "5+6"}},
        {"offset: wide page alone back", 7, {3}, TwoPages(2, true, true), 6, false,
         {"5+6", "4+_", "3", "1+2", "0+_"}},
        {"offset: step 1 still goes by spread", 5, {}, TwoPages(1, false, true), 0, true, {"0+_", "1+2", "3+4"}},
        {"offset: a middle page shows its spread", 5, {}, TwoPages(2, false, true), 2, true, {"1+2", "3+4"}},
    };
    for (const WalkCase& walk : cases) {
        SCOPED_TRACE(walk.name);
        const PageTurn turn = Turn(walk.count, walk.settings, walk.wide);
        int current = walk.start;
        std::vector<std::string> shown{Describe(turn, current)};
        // The opening spread is already in the list, so a row with four entries makes three moves.
        for (std::size_t move = 1; move < walk.shown.size(); ++move) {
            const PageTurn::Move next = walk.forward ? turn.Forward(current) : turn.Back(current);
            ASSERT_EQ(next.needs, -1);
            current = next.page;
            shown.push_back(Describe(turn, current));
        }
        EXPECT_EQ(shown, walk.shown);
    }
}

TEST(PageTurn, OffsetPairsAreTheSameWhicheverWayTheyAreReached) {
    // Page 4 is the second half of its pair and page 9 the first half of its own. Being wide, they
    // leave 3 and 10 alone with a filler, and the pairs after them keep their places.
    const PageTurn turn = Turn(12, TwoPages(2, true, true), {4, 9});
    std::vector<std::string> forward{Describe(turn, 0)};
    // A move that returns its own page marks the end of the comic and stops the loop.
    for (int current = 0, next = turn.Forward(0).page; next != current; current = next, next = turn.Forward(current).page)
        forward.push_back(Describe(turn, next));
    std::vector<std::string> back{Describe(turn, 11)};
    // GoTo first turns the page number into the page its spread starts on. Spreads are inserted at
    // the front, so the list reads forward and can be compared directly.
    for (int current = turn.GoTo(11).page, next = turn.Back(current).page; next != current;
         current = next, next = turn.Back(current).page)
        back.insert(back.begin(), Describe(turn, next));
    EXPECT_EQ(forward, back);
    EXPECT_EQ(forward, (std::vector<std::string>{"0+_", "1+2", "3+_", "4", "5+6", "7+8", "9", "10+_", "11+_"}));
}

TEST(PageTurn, FirstLastAndGoToLandOnTheSpreadHoldingThePage) {
    const struct {
        const char* name;
        int count;
        std::set<int> wide;
        Settings settings;
        int goTo;
        // A value of -1 means there is no page to land on. Five pages at step 2 end on 3, because
        // 3+4 fits together, but a wide page 4 stands alone and becomes the last stop.
        int first, last, landed;
    } cases[] = {
        {"one page", 5, {}, {}, 3, 0, 4, 3},
        {"two pages shows the last two together", 5, {}, TwoPages(2, true), 3, 0, 3, 3},
        {"two pages with a wide last page", 5, {4}, TwoPages(2, true), 3, 0, 4, 3},
        {"step 1 ends on the last page", 5, {}, TwoPages(1, true), 3, 0, 4, 3},
        {"offset lands on the spread's first page", 6, {}, TwoPages(2, true, true), 4, 0, 5, 3},
        {"offset: odd page count ends on a pair", 5, {}, TwoPages(2, true, true), 2, 0, 3, 1},
        {"outside the comic", 5, {}, {}, 7, 0, 4, -1},
        {"no pages", 0, {}, TwoPages(2, true), 0, -1, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PageTurn turn = Turn(c.count, c.settings, c.wide);
        EXPECT_EQ(turn.First().page, c.first);
        EXPECT_EQ(turn.Last().page, c.last);
        EXPECT_EQ(turn.GoTo(c.goTo).page, c.landed);
        EXPECT_EQ(turn.GoTo(-1).page, -1);
    }
}

TEST(PageTurn, UnknownShapesAreNamedInsteadOfGuessed) {
    const struct {
        const char* name;
        Settings settings;
        std::set<int> unknown;
        int current;
        std::string shown;
        // A value of -1 means the move could be decided with the shapes at hand. Going back from
        // an unknown page 2 looks only at the pages before it, so that row needs 2 forward and
        // nothing back.
        int forwardNeeds, backNeeds;
    } cases[] = {
        {"one page never needs a shape", {}, {0, 1, 2, 3}, 1, "1", -1, -1},
        {"detection off never needs a shape", TwoPages(2, false), {0, 1, 2, 3}, 1, "1+2", -1, -1},
        {"current page unknown", TwoPages(2, true), {2}, 2, "needs 2", 2, -1},
        {"next page unknown", TwoPages(2, true), {3}, 2, "needs 3", 3, -1},
        {"pages behind unknown", TwoPages(2, true), {0}, 2, "2+3", -1, 0},
        {"offset: partner unknown", TwoPages(2, true, true), {4}, 3, "needs 4", 4, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PageTurn turn = Turn(6, c.settings, {}, c.unknown);
        EXPECT_EQ(Describe(turn, c.current), c.shown);
        const PageTurn::Move forward = turn.Forward(c.current);
        const PageTurn::Move back = turn.Back(c.current);
        EXPECT_EQ(forward.needs, c.forwardNeeds);
        EXPECT_EQ(back.needs, c.backNeeds);
        // A forward move that waits for a shape stays on its starting page, so the same move can
        // be asked for again later.
        if (forward.needs >= 0)
            EXPECT_EQ(forward.page, c.current);
    }
}
