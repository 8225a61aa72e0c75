#include "NaturalOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using Velloran::NaturalOrder;

namespace {

std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::stable_sort(names.begin(), names.end(), NaturalOrder::Less);
    return names;
}

} // namespace

TEST(NaturalOrder, ComparesPairsAsPeopleCount) {
    const struct {
        const char* first;
        const char* second;
        int sign;
    } cases[] = {
        {"2.jpg", "10.jpg", -1},                       // numbers of different widths
        {"page9.jpg", "page10.jpg", -1},
        {"page10.jpg", "page9.jpg", 1},
        {"99999999999999999999.jpg", "100000000000000000000.jpg", -1}, // beyond any integer type
        {"p007.jpg", "p7.jpg", -1},                    // equal numbers: byte order decides
        {"p07.jpg", "p8.jpg", -1},                     // leading zeros do not count
        {"Page2.jpg", "page10.jpg", -1},               // case is ignored
        {"a.jpg", "B.jpg", -1},
        {"A.jpg", "a.jpg", -1},                        // only case differs: byte order
        {"a.jpg", "a.jpg", 0},
        {"v1c2p3.png", "v1c10p1.png", -1},             // mixed letters and digits
        {"v2c1p1.png", "v1c10p1.png", 1},
        {"x1y.jpg", "x1.jpg", 1},                      // a longer name after a prefix
        {"page.jpg", "page1.jpg", -1},                 // '.' before a digit, as in byte order
        {"chapter2/10.jpg", "chapter10/1.jpg", -1},    // folders path by path
        {"a/z.jpg", "a.jpg", -1},                      // a folder's entries stay together
        {"a/z.jpg", "a b/1.jpg", -1},
        {"caf\xc3\xa9/2.jpg", "caf\xc3\xa9/10.jpg", -1}, // UTF-8 names keep their numbers
        {"z.jpg", "\xc3\xa9t\xc3\xa9.jpg", -1},        // other UTF-8 by code point, after ASCII
        {"\xe4\xb8\x80 9.jpg", "\xe4\xb8\x80 10.jpg", -1},
        {"", "a", -1},
    };
    for (const auto& c : cases) {
        const int result = NaturalOrder::Compare(c.first, c.second);
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.first << " vs " << c.second;
        const int reverse = NaturalOrder::Compare(c.second, c.first);
        EXPECT_EQ((reverse > 0) - (reverse < 0), -c.sign) << c.second << " vs " << c.first;
    }
}

TEST(NaturalOrder, SortsUnpaddedPagesAndChaptersInReadingOrder) {
    std::vector<std::string> pages;
    for (int i = 24; i >= 1; --i)
        pages.push_back(std::to_string(i) + ".jpg");
    std::vector<std::string> expected;
    for (int i = 1; i <= 24; ++i)
        expected.push_back(std::to_string(i) + ".jpg");
    EXPECT_EQ(Sorted(pages), expected);

    EXPECT_EQ(Sorted({"chapter10/1.jpg", "chapter2/2.jpg", "chapter2/10.jpg", "chapter1/cover.jpg", "chapter2/1.jpg"}),
              (std::vector<std::string>{"chapter1/cover.jpg", "chapter2/1.jpg", "chapter2/2.jpg", "chapter2/10.jpg",
                                        "chapter10/1.jpg"}));
}

// Comics whose numbers share one width must keep the order they always had, so the
// remembered page of each still points at the same picture.
TEST(NaturalOrder, KeepsByteOrderForZeroPaddedComics) {
    const std::vector<std::vector<std::string>> comics = {
        {"page001.jpg", "page010.jpg", "page002.jpg", "page100.jpg", "page099.jpg", "cover.jpg", "credits.png"},
        {"Batman 012/Batman 012 - 03.jpg", "Batman 012/Batman 012 - 01.jpg", "Batman 012/Batman 012 - 02a.jpg",
         "Batman 012/Batman 012 - 02.jpg", "Batman 012/Batman 012 - 00 cover.jpg"},
        {"v01/c001/p01.png", "v01/c002/p01.png", "v01/c001/p02.png", "v02/c010/p01.png", "v01/c010/p10.png"},
    };
    for (const auto& names : comics) {
        std::vector<std::string> byName = names;
        std::stable_sort(byName.begin(), byName.end());
        EXPECT_EQ(Sorted(names), byName);
    }
}
