/*
 * Loads and stores one comic's reading state through short-lived DesktopSettings objects, so
 * nothing is cached between calls. Each access decodes the native path to a QString first, and
 * that string identifies the comic in the store. Reading repairs or replaces unusable values,
 * while writing stores what it is given. The three write methods differ in how much they store,
 * but each ends by passing the page to the shared observer.
 */
#include "reading/ComicMemory.h"

#include "common/DesktopSettings.h"
#include "common/NativePath.h"

#include <algorithm>
#include <utility>

namespace {
// One observer for all ComicMemory objects, empty until set, so writers test it before calling. It
// runs synchronously on the writer's thread, after the settings calls.
ComicMemory::PageObserver pageObserver;
}

void ComicMemory::SetPageObserver(PageObserver observer) { pageObserver = std::move(observer); }

ComicMemory::ComicMemory(std::string path) : _path(std::move(path)) {}

QString ComicMemory::Key() const { return DesktopSettings::ComicMemoryGroup(NativePath::Decode(_path)); }

QString ComicMemory::LegacyKey() const {
    return DesktopSettings::LegacyPageMemoryKey(NativePath::Decode(_path));
}

ComicMemory::RememberedPages ComicMemory::ReadAllPages() {
    RememberedPages pages;
    DesktopSettings().AllComicPages(pages.byPath, pages.byLegacyKey);
    return pages;
}

// An entry under the exact path wins over a legacy one.
std::optional<int> ComicMemory::RememberedPages::PageOf(const QString& path) const {
    const auto found = byPath.constFind(path);
    if (found != byPath.constEnd())
        return *found;
    // Folding costs a copy of the path, so it is skipped when nothing old is stored.
    if (byLegacyKey.isEmpty())
        return std::nullopt;
    const auto legacy = byLegacyKey.constFind(DesktopSettings::LegacyFoldedPath(path));
    if (legacy != byLegacyKey.constEnd())
        return *legacy;
    return std::nullopt;
}

ComicMemory::View ComicMemory::Read(Velloran::FitMode defaultFit, Velloran::PageLayout defaultLayout) const {
    View view;
    view.state = defaultFit;
    view.view = defaultLayout;
    const DesktopSettings settings;
    const QString path = NativePath::Decode(_path);
    view.page = settings.ComicPage(path).value_or(0);
    const int state = settings.ComicFit(path).value_or(static_cast<int>(view.state));
    // A stored number outside 0 to 3 is never cast to the enum; the caller's default stays.
    if (state >= 0 && state <= 3)
        view.state = static_cast<Velloran::FitMode>(state);
    const std::optional<int> storedView = settings.ComicView(path);
    // Taken before the fallback below, so a default layout doesn't count as chosen.
    view.layoutChosen = storedView.has_value();
    const int pages = storedView.value_or(static_cast<int>(view.view));
    if (pages >= 0 && pages <= 3)
        view.view = static_cast<Velloran::PageLayout>(pages);
    view.offset = std::max<qint64>(0, settings.ComicOffset(path).value_or(0));
    // Rounds toward zero to quarter turns, then wraps into 0 to 270: 450 gives 5, then 1, so 90;
    // -90 gives -1, then 3, so 270.
    view.rotation = ((settings.ComicRotation(path).value_or(0) / 90) % 4 + 4) % 4 * 90;
    view.rightToLeft = settings.ComicRightToLeft(path).value_or(false);
    view.spreadOffset = settings.ComicSpreadOffset(path).value_or(false);
    return view;
}

// The reading direction serves as the marker because WriteView stores it, while WritePage and
// WritePlace don't.
bool ComicMemory::HasView() const {
    return DesktopSettings().ComicRightToLeft(NativePath::Decode(_path)).has_value();
}

void ComicMemory::WritePage(int page) const {
    DesktopSettings().SetComicPage(NativePath::Decode(_path), page);
    if (pageObserver)
        pageObserver(_path, page);
}

void ComicMemory::WritePlace(int page, qint64 offset) const {
    DesktopSettings settings;
    const QString path = NativePath::Decode(_path);
    settings.SetComicPage(path, page);
    settings.SetComicOffset(path, offset);
    if (pageObserver)
        pageObserver(_path, page);
}

void ComicMemory::WriteView(const View& view) const {
    DesktopSettings settings;
    const QString path = NativePath::Decode(_path);
    settings.SetComicPage(path, view.page);
    settings.SetComicFit(path, static_cast<int>(view.state));
    settings.SetComicView(path, static_cast<int>(view.view));
    settings.SetComicRightToLeft(path, view.rightToLeft);
    settings.SetComicSpreadOffset(path, view.spreadOffset);
    settings.SetComicOffset(path, view.offset);
    settings.SetComicRotation(path, view.rotation);
    if (pageObserver)
        pageObserver(_path, view.page);
}
