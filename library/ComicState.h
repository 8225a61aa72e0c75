#pragma once

namespace Velloran {

// Stand-in until the comic state lands: only the two viewing enumerations.
enum ImageState {
    ImageStateScaled = 0,
    ImageStateFitToWidth = 1,
    ImageStateFitToHeight = 2,
    ImageStateFitToWidthAndHeight = 3
};

enum ImageView { ImageViewOnePage = 0, ImageViewTwoPages = 1 };

} // namespace Velloran
