#pragma once

#include "PageOrder.h"

#include <map>
#include <string>

namespace Velloran {

class VIni;

// How a page is fitted into the view; stored as its number.
enum FitMode : int {
    FitModeScaled = 0,
    FitModeWidth = 1,
    FitModeHeight = 2,
    FitModeWholePage = 3
};

// How pages are laid out; stored as its number. A settings file may also hold 2,
// which older versions wrote and which still shows one page; the fixed underlying
// type keeps such a value well defined. The continuous view is 3 for that reason.
enum PageLayout : int {
    PageLayoutOnePage = 0,
    PageLayoutTwoPages = 1,
    PageLayoutContinuous = 3
};

// The reader's options and libraries as plain values, with their file format. The
// program holds them in the desktop's settings object, which tells views of changes;
// a copy is a snapshot to compare against.
class ReaderOptions {
public:
    ReaderOptions();

    FitMode DefaultFitMode() const { return _defaultFitMode; }
    void SetDefaultFitMode(FitMode state) { _defaultFitMode = state; }

    PageLayout DefaultPageLayout() const { return _defaultPageLayout; }
    void SetDefaultPageLayout(PageLayout view) { _defaultPageLayout = view; }

    int TwoPageMoveNumber() const { return _twoPageMoveNumber; }
    // Only 1 and 2 are taken.
    void SetTwoPageMoveNumber(int number);

    std::string BackgroundColor() const { return _backgroundColor; }
    // Takes '#' plus six characters.
    void SetBackgroundColor(const char* color);

    static constexpr float MagnifierMagnification = 2.0f;

    int ThumbnailSize() const { return _thumbnailSize; }
    // Takes 75 to 600.
    void SetThumbnailSize(int size);

    // Bytes of decoded pages an open comic may keep for quick turns; 16 MiB at least.
    long long PageMemoryBudget() const { return _pageMemoryBudget; }
    void SetPageMemoryBudget(long long bytes);

    // Uniform white or black page margins are cut (off by default).
    bool CropBorders() const { return _cropBorders; }
    void SetCropBorders(bool on);
    // A small gap between pages in the continuous view (off by default).
    bool ContinuousGap() const { return _continuousGap; }
    void SetContinuousGap(bool on);
    // In the fit modes, pages smaller than the window keep their own size.
    bool EnlargeSmallPages() const { return _enlargeSmallPages; }
    void SetEnlargeSmallPages(bool on);

    bool TwoPageAutodetectWidePage() const { return _twoPageAutodetectWidePage; }
    void SetTwoPageAutodetectWidePage(bool detect) { _twoPageAutodetectWidePage = detect; }

    // Handed to each listing of a comic's pages.
    Velloran::PageOrder PageOrder() const { return _pageOrder; }
    void SetPageOrder(Velloran::PageOrder order);

    // Name to folder, ordered by name (UTF-8 both).
    std::map<std::string, std::string> LibraryDirectories() const { return _libraries; }
    // Throws ComicLibraryAlreadyExistsException when the name or the folder is
    // already there, ignoring letter case.
    void AddLibraryDirectory(const char* name, const char* directory);
    void RemoveLibraryDirectory(const char* name);

    // Back to defaults.
    void Reinitialize();

    // Loads nothing unless the file has a library count; adds to what is held.
    void LoadState(VIni& ini);
    void StoreState(VIni& ini) const;
    // Writes into `current` (the file as it is now, perhaps saved meanwhile by
    // another window) only what this state changed since `baseline` (the file as
    // this state last loaded or stored it): options that differ, libraries added
    // and removed. A file this program never wrote gets the whole state.
    void MergeInto(VIni& current, const VIni& baseline) const;

private:
    std::map<std::string, std::string> _libraries;
    PageLayout _defaultPageLayout = PageLayoutOnePage;
    FitMode _defaultFitMode = FitModeScaled;
    int _twoPageMoveNumber = 2;
    std::string _backgroundColor;
    bool _twoPageAutodetectWidePage = true;
    bool _cropBorders = false;
    bool _continuousGap = false;
    bool _enlargeSmallPages = true;
    int _thumbnailSize = 150;
    long long _pageMemoryBudget = 256LL * 1024 * 1024;
    Velloran::PageOrder _pageOrder = PageOrderNatural;
};

} // namespace Velloran
