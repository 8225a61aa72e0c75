/*
 * Feeds the page browser from a cache of thumbnails filled only around the visible rows.
 * SetVisibleRows turns rows into a wanted range of pages, RequestWanted asks for those neither
 * cached nor pending, and ThumbnailArrived or ThumbnailDropped settles each request. Cache,
 * pending reads, wanted range and selection are keyed by page, so the reading direction matters
 * only where PageAt and RowOf convert. _cachedBytes has to change with each change to _cache,
 * because Evict trusts it.
 */
#include "reading/PageThumbnailModel.h"

#include "reading/PageLoader.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Rows read beyond each end of the view, at least: a short scroll finds them ready.
const int LeastMargin = 8;
// What a failed thumbnail costs in the cache: it holds no picture.
const qint64 FailedCost = 64;

// A 200 by 300 pixmap at depth 32 costs 240000 bytes. The product is widened to qint64 from its
// first factor, so large pixmaps don't overflow an int.
qint64 Cost(const QPixmap& pixmap) {
    return pixmap.isNull() ? FailedCost : qint64(pixmap.width()) * pixmap.height() * pixmap.depth() / 8;
}

} // namespace

PageThumbnailModel::PageThumbnailModel(QObject* parent) : QAbstractListModel(parent) {}

PageThumbnailModel::~PageThumbnailModel() = default;

void PageThumbnailModel::SetLoader(PageLoader* loader) {
    if (_loader)
        disconnect(_loader, nullptr, this, nullptr);
    _loader = loader;
    if (_loader) {
        connect(_loader, &PageLoader::ThumbnailReady, this, &PageThumbnailModel::ThumbnailArrived);
        connect(_loader, &PageLoader::ThumbnailDropped, this, &PageThumbnailModel::ThumbnailDropped);
        connect(_loader, &PageLoader::Opened, this, [this] { Relist(false); });
    }
    // Forced, because another comic with the same number of pages must still drop the old
    // thumbnails. The Opened handler passes false and resets only when the count differs.
    Relist(true);
}

void PageThumbnailModel::Relist(bool anotherComic) {
    const int count = _loader && _loader->OpenStatus() == PageLoader::Status::Open ? _loader->PageCount() : 0;
    if (count == _pageCount && !anotherComic)
        return;
    beginResetModel();
    _pageCount = count;
    _cache.clear();
    _cachedBytes = 0;
    _pending.clear();
    // An empty range: nothing is requested until the view reports its rows again.
    _wantedLow = 0;
    _wantedHigh = -1;
    endResetModel();
}

void PageThumbnailModel::SetRightToLeft(bool on) {
    if (on == _rightToLeft)
        return;
    // Only the order changes: every row keeps its page, cache and pending reads.
    beginResetModel();
    _rightToLeft = on;
    endResetModel();
}

void PageThumbnailModel::SetThumbnailBox(const QSize& box) {
    if (box == _box)
        return;
    _box = box;
    if (_cache.empty() && _pending.empty())
        return;
    // Failure marks go with the pictures, so failed pages can be tried again at the new box.
    _cache.clear();
    _cachedBytes = 0;
    // Reads still running for the old box are answered and ignored.
    RequestWanted();
    if (_pageCount > 0)
        emit dataChanged(index(0), index(_pageCount - 1), {Qt::DecorationRole, FailedRole});
}

void PageThumbnailModel::SetVisibleRows(int first, int last) {
    if (_pageCount == 0 || first < 0 || last < first)
        return;
    // One screenful on each side: rows 20 to 29 of 100 give a margin of 10 and pages 10 to 39.
    // Right to left the same rows are pages 79 to 70, so the ends are put in order by min and max,
    // giving 60 to 89.
    const int margin = std::max(LeastMargin, last - first + 1);
    const int firstPage = PageAt(std::min(first, _pageCount - 1));
    const int lastPage = PageAt(std::min(last, _pageCount - 1));
    const int low = std::max(0, std::min(firstPage, lastPage) - margin);
    const int high = std::min(_pageCount - 1, std::max(firstPage, lastPage) + margin);
    if (low == _wantedLow && high == _wantedHigh)
        return;
    _wantedLow = low;
    _wantedHigh = high;
    if (_loader)
        _loader->SetThumbnailWindow(low, high);
    RequestWanted();
}

// The rows nearest the view first, so they fill in before the margins.
void PageThumbnailModel::RequestWanted() {
    if (!_loader || !_box.isValid() || _wantedHigh < _wantedLow)
        return;
    // For 10 to 39 the order is 24, 23, 25, 22, 26 and so on. The shorter side runs past its end
    // first; Request turns those pages away through Wanted.
    const int centre = (_wantedLow + _wantedHigh) / 2;
    for (int distance = 0; centre - distance >= _wantedLow || centre + distance <= _wantedHigh; ++distance) {
        Request(centre - distance);
        if (distance > 0)
            Request(centre + distance);
    }
}

void PageThumbnailModel::Request(int page) {
    if (!Wanted(page) || _cache.count(page))
        return;
    // A new entry starts as an invalid QSize, which differs from a valid box, so the request goes
    // out. An entry for an older box is overwritten, and its late answer no longer matches in
    // ThumbnailArrived.
    auto& pending = _pending[page];
    if (pending == _box)
        return;
    pending = _box;
    _loader->RequestThumbnail(page, _box);
}

void PageThumbnailModel::ThumbnailArrived(int page, const QSize& box, const QImage& image) {
    const auto pending = _pending.find(page);
    if (pending == _pending.end() || pending->second != box)
        return; // asked for at a box no longer shown, or already answered
    _pending.erase(pending);
    const auto cached = _cache.find(page);
    if (cached != _cache.end())
        _cachedBytes -= Cost(cached->second);
    QPixmap& slot = _cache[page];
    // A null pixmap is stored for a failed read: it turns FailedRole on and, being in the cache,
    // keeps Request from asking over and over.
    slot = image.isNull() ? QPixmap() : QPixmap::fromImage(image);
    _cachedBytes += Cost(slot);
    Evict();
    PageChanged(page);
}

// A drop for an older box leaves the newer request pending. After a matching one, Request asks
// again only if the page is in the wanted range.
void PageThumbnailModel::ThumbnailDropped(int page, const QSize& box) {
    const auto pending = _pending.find(page);
    if (pending == _pending.end() || pending->second != box)
        return;
    _pending.erase(pending);
    // Scrolled back before the drop arrived: ask again.
    if (_loader)
        Request(page);
}

// Farthest from the view first; the wanted rows stay.
void PageThumbnailModel::Evict() {
    while (_cachedBytes > _cacheBudget) {
        auto farthest = _cache.end();
        int farthestDistance = 0;
        for (auto entry = _cache.begin(); entry != _cache.end(); ++entry) {
            const int page = entry->first;
            // Wanted pages come out at zero or below and so are never picked. With 10 to 39
            // wanted, page 4 is at distance 6 and page 20 at -19.
            const int distance = page < _wantedLow ? _wantedLow - page : page - _wantedHigh;
            if (distance > farthestDistance) {
                farthestDistance = distance;
                farthest = entry;
            }
        }
        // Only wanted pages are left: the cache stays over budget rather than blanking rows near
        // the view.
        if (farthest == _cache.end())
            return;
        _cachedBytes -= Cost(farthest->second);
        _cache.erase(farthest);
    }
}

void PageThumbnailModel::SetCacheBudget(qint64 bytes) {
    _cacheBudget = bytes;
    Evict();
}

void PageThumbnailModel::SelectPage(int page, bool secondVisible) {
    const int oldFirst = _selected;
    const int oldSecond = _selectedSecond;
    _selected = page >= 0 && page < _pageCount ? page : -1;
    // The second page exists only next to a valid first one: in a comic of 10 pages, page 9 is
    // selected alone.
    _selectedSecond = secondVisible && _selected >= 0 && page + 1 < _pageCount ? page + 1 : -1;
    // Old and new pages are both announced, so the border leaves one row and appears on another;
    // PageChanged skips the -1 values.
    for (const int changed : {oldFirst, oldSecond, _selected, _selectedSecond})
        PageChanged(changed);
}

void PageThumbnailModel::PageChanged(int page) {
    if (page < 0 || page >= _pageCount)
        return;
    const QModelIndex changed = index(RowOf(page));
    emit dataChanged(changed, changed);
}

// The same mirror works both ways: with 10 pages right to left, row 0 is page 9 and page 9 is row
// 0.
int PageThumbnailModel::PageAt(int row) const { return _rightToLeft ? _pageCount - 1 - row : row; }

int PageThumbnailModel::RowOf(int page) const { return _rightToLeft ? _pageCount - 1 - page : page; }

int PageThumbnailModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : _pageCount; }

QVariant PageThumbnailModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= _pageCount)
        return {};
    const int page = PageAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return QString::number(page + 1);
    case PageRole:
        return page;
    case FileRole:
        return _loader ? QString::fromStdString(_loader->EntryName(page)) : QString();
    case SelectedRole:
        return page == _selected || page == _selectedSecond;
    // Unread and failed pages both give no picture; FailedRole tells them apart.
    case Qt::DecorationRole: {
        const auto cached = _cache.find(page);
        return cached == _cache.end() || cached->second.isNull() ? QVariant() : QVariant(cached->second);
    }
    case FailedRole: {
        const auto cached = _cache.find(page);
        return cached != _cache.end() && cached->second.isNull();
    }
    default:
        return {};
    }
}
