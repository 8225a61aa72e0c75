#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

namespace Velloran {

// Uniform white or black margins around a page, and how much of them a view cuts.
// Pixels are 32-bit 0xAARRGGBB words (alpha ignored), rows `stride` words apart.
class BorderCrop {
public:
    struct Margins {
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
        bool operator==(const Margins& other) const {
            return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
        }
    };

    struct Image {
        const std::uint32_t* pixels = nullptr;
        int width = 0;
        int height = 0;
        std::ptrdiff_t stride = 0; // in pixels
    };

    // Rows and columns from each edge that are white, or black, throughout: every
    // channel within `tolerance` of it, allowing one stray pixel in a hundred (dust,
    // scanner noise). A side keeps the colour of its outermost line. A page that is
    // blank throughout has no margins (there is nothing to keep).
    static Margins Find(const Image& image, int tolerance = 40);

    // Two pages of a spread are cut alike: top and bottom by what both can lose, the
    // outer and the inner sides likewise, so the halves still line up and meet.
    static std::pair<Margins, Margins> ForSpread(const Margins& left, const Margins& right);

    // In a strip only the sides are cut; the seams between images stay intact.
    static Margins ForStrip(const Margins& margins);
};

} // namespace Velloran
