#include "BorderCrop.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace Velloran;

namespace {

using Margins = BorderCrop::Margins;

constexpr std::uint32_t White = 0xffffffff;
constexpr std::uint32_t Black = 0xff000000;
constexpr std::uint32_t Grey = 0xff808080;

// A width x height page of `fill`, with rows `stride` pixels apart (padding in grey).
struct Page {
    int width;
    int height;
    int stride;
    std::vector<std::uint32_t> pixels;

    Page(int w, int h, std::uint32_t fill, int padding = 0)
        : width(w), height(h), stride(w + padding), pixels(size_t(stride) * h, Grey) {
        Paint(0, 0, w, h, fill);
    }
    Page& Paint(int x, int y, int w, int h, std::uint32_t colour) {
        for (int row = y; row < y + h; ++row)
            for (int column = x; column < x + w; ++column)
                pixels[size_t(row) * stride + column] = colour;
        return *this;
    }
    Margins Find() const { return BorderCrop::Find({pixels.data(), width, height, stride}); }
};

// Content from (left, top) to (width - right, height - bottom) on a margin colour.
Page Framed(std::uint32_t margin, Margins m, std::uint32_t content = Grey, int padding = 0) {
    Page page(200, 300, margin, padding);
    page.Paint(m.left, m.top, 200 - m.left - m.right, 300 - m.top - m.bottom, content);
    return page;
}

TEST(BorderCropTest, FindsUniformWhiteOrBlackMargins) {
    struct Case {
        const char* name;
        Page page;
        Margins expected;
    };
    const Case cases[] = {
        {"white", Framed(White, {10, 20, 30, 40}), {10, 20, 30, 40}},
        {"black", Framed(Black, {5, 0, 7, 1}), {5, 0, 7, 1}},
        {"off-white paper", Framed(0xffe8e4dc, {12, 12, 12, 12}), {12, 12, 12, 12}},
        {"light grey is content", Framed(0xffc8c8c8, {12, 12, 12, 12}), {0, 0, 0, 0}},
        {"rows past the stride ignored", Framed(White, {3, 4, 5, 6}, Grey, 16), {3, 4, 5, 6}},
        {"no margin", Page(200, 300, Grey), {0, 0, 0, 0}},
        // Dust: two dark pixels in a 200-pixel row are allowed, three are art.
        {"dust", Framed(White, {10, 20, 10, 20}).Paint(50, 5, 2, 1, Black), {10, 20, 10, 20}},
        {"art in the margin", Framed(White, {10, 20, 10, 20}).Paint(50, 5, 3, 1, Black), {10, 5, 10, 20}},
        // A black scanner edge down the left: only it is uniform there, and the rows
        // it crosses are not blank.
        {"a side keeps one colour", Framed(White, {10, 10, 10, 10}).Paint(0, 0, 4, 300, Black), {4, 0, 10, 0}},
        // A black bar over the page does not stop the white sides below it.
        {"black top, white sides", Framed(White, {15, 30, 15, 0}).Paint(0, 0, 200, 30, Black), {15, 30, 15, 0}},
        {"blank page", Page(200, 300, White), {0, 0, 0, 0}},
        {"two blank halves", Page(200, 300, White).Paint(0, 0, 200, 150, Black), {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Margins found = c.page.Find();
        EXPECT_EQ(found.left, c.expected.left);
        EXPECT_EQ(found.top, c.expected.top);
        EXPECT_EQ(found.right, c.expected.right);
        EXPECT_EQ(found.bottom, c.expected.bottom);
    }
    EXPECT_EQ(BorderCrop::Find({nullptr, 10, 10, 10}), Margins{});
}

TEST(BorderCropTest, SpreadsAreCutAlikeAndStripsOnlyAtTheSides) {
    struct Case {
        const char* name;
        Margins left;
        Margins right;
        Margins leftCut;
        Margins rightCut;
    };
    const Case cases[] = {
        {"alike already", {10, 20, 5, 30}, {5, 20, 10, 30}, {10, 20, 5, 30}, {5, 20, 10, 30}},
        {"what both can lose", {10, 20, 8, 30}, {2, 25, 40, 10}, {10, 20, 2, 10}, {2, 20, 10, 10}},
        // Art across the gutter on one page: neither inner side is cut.
        {"art across the gutter", {10, 20, 0, 30}, {6, 20, 10, 30}, {10, 20, 0, 30}, {0, 20, 10, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [left, right] = BorderCrop::ForSpread(c.left, c.right);
        EXPECT_EQ(left, c.leftCut);
        EXPECT_EQ(right, c.rightCut);
    }
    EXPECT_EQ(BorderCrop::ForStrip({10, 20, 30, 40}), (Margins{10, 0, 30, 0}));
}

} // namespace
