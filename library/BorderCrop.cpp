/*
 * Measures blank margins by scanning lines inward from each edge until one no longer has the
 * colour of the outermost. Pixels are classed as white, black or neither, and one line test serves
 * both rows and columns by changing the step between pixels. Rows are measured first, columns only
 * over the rows that remain. The margins can then be evened out for a spread or reduced to the
 * sides for a strip.
 */
#include "BorderCrop.h"

#include <algorithm>

namespace Velloran {

namespace {

enum class Blank { None, White, Black };

// With a tolerance of 40, white needs every channel at 215 or more, black every channel at 40 or
// less.
Blank Classify(std::uint32_t pixel, int tolerance) {
    const int red = (pixel >> 16) & 0xff, green = (pixel >> 8) & 0xff, blue = pixel & 0xff;
    if (red >= 255 - tolerance && green >= 255 - tolerance && blue >= 255 - tolerance)
        return Blank::White;
    if (red <= tolerance && green <= tolerance && blue <= tolerance)
        return Blank::Black;
    return Blank::None;
}

// Whether `count` pixels from `first`, `step` apart, are all (but one in a hundred)
// of `colour`; None asks for whichever colour the line has.
Blank LineBlank(const std::uint32_t* first, std::ptrdiff_t step, int count, Blank colour, int tolerance) {
    // Integer division: a line of 250 pixels may hold 2 strays, one under 100 pixels none.
    const int allowed = count / 100;
    int white = 0, black = 0;
    for (int i = 0; i < count; ++i) {
        const Blank pixel = Classify(first[i * step], tolerance);
        white += pixel == Blank::White;
        black += pixel == Blank::Black;
        // Stops once neither colour could reach its quota even if all the remaining pixels had it,
        // which spares most of a line through artwork.
        if (count - i - 1 + white < count - allowed && count - i - 1 + black < count - allowed)
            return Blank::None;
    }
    const Blank found = white >= count - allowed ? Blank::White : black >= count - allowed ? Blank::Black : Blank::None;
    return colour == Blank::None || found == colour ? found : Blank::None;
}

// Lines from one edge that are blank in the colour of the outermost one.
template <typename BlankAt> int Run(int lines, BlankAt blankAt) {
    const Blank colour = lines > 0 ? blankAt(0, Blank::None) : Blank::None;
    if (colour == Blank::None)
        return 0;
    int run = 1;
    while (run < lines && blankAt(run, colour) == colour)
        ++run;
    return run;
}

} // namespace

BorderCrop::Margins BorderCrop::Find(const Image& image, int tolerance) {
    Margins margins;
    if (!image.pixels || image.width <= 0 || image.height <= 0)
        return margins;
    const std::uint32_t* pixels = image.pixels;
    const std::ptrdiff_t stride = image.stride;
    const int width = image.width, height = image.height;
    margins.top = Run(height, [&](int line, Blank colour) {
        return LineBlank(pixels + line * stride, 1, width, colour, tolerance);
    });
    if (margins.top == height)
        return {};
    // Scans only the lines below the top margin, so the two margins cannot overlap.
    margins.bottom = Run(height - margins.top, [&](int line, Blank colour) {
        return LineBlank(pixels + (height - 1 - line) * stride, 1, width, colour, tolerance);
    });
    // Columns only over the rows left, so a black top bar does not stop a white side.
    const std::uint32_t* rows = pixels + margins.top * stride;
    const int rowCount = height - margins.top - margins.bottom;
    // Reached when, say, a white top and a black bottom together cover the whole page.
    if (rowCount <= 0)
        return {};
    margins.left = Run(width, [&](int column, Blank colour) {
        return LineBlank(rows + column, stride, rowCount, colour, tolerance);
    });
    margins.right = Run(width - margins.left, [&](int column, Blank colour) {
        return LineBlank(rows + (width - 1 - column), stride, rowCount, colour, tolerance);
    });
    if (margins.left + margins.right >= width)
        return {};
    return margins;
}

// If the left page can lose 30 outside and 12 inside, and the right page 20 outside and 8 inside,
// both lose 20 outside and 8 inside; the sides are mirrored between the two results.
std::pair<BorderCrop::Margins, BorderCrop::Margins> BorderCrop::ForSpread(const Margins& left, const Margins& right) {
    const int top = std::min(left.top, right.top);
    const int bottom = std::min(left.bottom, right.bottom);
    const int outer = std::min(left.left, right.right);
    const int inner = std::min(left.right, right.left);
    return {{outer, top, inner, bottom}, {inner, top, outer, bottom}};
}

BorderCrop::Margins BorderCrop::ForStrip(const Margins& margins) { return {margins.left, 0, margins.right, 0}; }

} // namespace Velloran
