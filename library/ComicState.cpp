#include "ComicState.h"

namespace Velloran {

ComicState& ComicState::State() {
    static ComicState* state = new ComicState();
    return *state;
}

void ComicState::SetBackgroundColor(const char* color) {
    const std::string text(color ? color : "");
    if (text.size() != 7 || text[0] != '#' || text == _backgroundColor)
        return;
    _backgroundColor = text;
    BackgroundColorChanged(_backgroundColor.c_str());
}

void ComicState::Reinitialize() {
    _defaultImageView = ImageViewOnePage;
    _defaultImageState = ImageStateScaled;
    _twoPageMoveNumber = 2;
    _backgroundColor = "#000000";
    _twoPageAutodetectWidePage = true;
    _thumbnailSize = 150;
}

} // namespace Velloran
