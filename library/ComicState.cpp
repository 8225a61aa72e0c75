#include "ComicState.h"

#include <cstring>

namespace Velloran {

ComicState& ComicState::State() {
    static ComicState* instance = new ComicState();
    return *instance;
}

void ComicState::SetTwoPageMoveNumber(int number) {
    if (number == 1 || number == 2)
        _twoPageMoveNumber = number;
}

void ComicState::SetBackgroundColor(const char* color) {
    if (!color || std::strlen(color) != 7 || color[0] != '#' || _backgroundColor == color)
        return;
    _backgroundColor = color;
    BackgroundColorChanged(color);
}

void ComicState::SetThumbnailSize(int size) {
    if (size < 75 || size > 600)
        return;
    _thumbnailSize = size;
    ThumbnailSizeChanged(size);
}

void ComicState::Reinitialize() {
    _libraries.clear();
    _defaultImageView = ImageViewOnePage;
    _defaultImageState = ImageStateScaled;
    _twoPageMoveNumber = 2;
    _backgroundColor = "#000000";
    _twoPageAutodetectWidePage = true;
    _thumbnailSize = 150;
}

} // namespace Velloran
