#pragma once

#include <boost/signals2.hpp>

#include <map>
#include <string>

namespace Velloran {

enum ImageState {
    ImageStateScaled = 0,
    ImageStateFitToWidth = 1,
    ImageStateFitToHeight = 2,
    ImageStateFitToWidthAndHeight = 3
};

enum ImageView { ImageViewOnePage = 0, ImageViewTwoPages = 1 };

// Minimal process-wide option holder until the real state lands.
class ComicState {
public:
    boost::signals2::signal<void(const char*)> BackgroundColorChanged;
    boost::signals2::signal<void(int)> ThumbnailSizeChanged;

    static ComicState& State();

    ImageState DefaultImageState() const { return _defaultImageState; }
    void SetDefaultImageState(ImageState state) { _defaultImageState = state; }
    ImageView DefaultImageView() const { return _defaultImageView; }
    void SetDefaultImageView(ImageView view) { _defaultImageView = view; }
    int TwoPageMoveNumber() const { return _twoPageMoveNumber; }
    void SetTwoPageMoveNumber(int number);
    std::string BackgroundColor() const { return _backgroundColor; }
    void SetBackgroundColor(const char* color);
    float MagnifierMagnification() const { return 2.0f; }
    int ThumbnailSize() const { return _thumbnailSize; }
    void SetThumbnailSize(int size);
    bool TwoPageAutodetectWidePage() const { return _twoPageAutodetectWidePage; }
    void SetTwoPageAutodetectWidePage(bool detect) { _twoPageAutodetectWidePage = detect; }
    std::map<std::string, std::string> LibraryDirectories() const { return _libraries; }
    void Reinitialize();

private:
    ComicState() { Reinitialize(); }

    std::map<std::string, std::string> _libraries;
    ImageView _defaultImageView = ImageViewOnePage;
    ImageState _defaultImageState = ImageStateScaled;
    int _twoPageMoveNumber = 2;
    std::string _backgroundColor = "#000000";
    bool _twoPageAutodetectWidePage = true;
    int _thumbnailSize = 150;
};

} // namespace Velloran
