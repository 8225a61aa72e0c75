#pragma once

#include <QAbstractListModel>
#include <QPixmap>
#include <QPointer>
#include <QSize>

#include <map>

class PageLoader;

// The rows of the page browser: one per page of the comic, in reading order (the last
// page first right to left), listed from the page loader's names without reading a
// page. Thumbnails are asked of the loader only for the rows near the view and kept in
// a cache bounded in bytes, so the model costs the same for ten pages or twenty
// thousand; thumbnails scrolled past are dropped before they are read.
class PageThumbnailModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        PageRole = Qt::UserRole + 1, // zero-based page number
        FileRole,                    // entry name in the archive
        SelectedRole,                // shown in the page view now
        FailedRole,                  // its thumbnail could not be read
    };

    explicit PageThumbnailModel(QObject* parent = nullptr);
    ~PageThumbnailModel() override;

    // Lists the loader's pages (none while it is not open) and reads through it (not owned).
    void SetLoader(PageLoader* loader);
    void SetRightToLeft(bool on);
    bool RightToLeft() const { return _rightToLeft; }
    // The box thumbnails are read at, in device pixels; a new box reads the near rows again.
    void SetThumbnailBox(const QSize& box);
    // The rows on screen; thumbnails are read for them and a few screens around them.
    void SetVisibleRows(int first, int last);
    // page is zero-based; pages outside the comic only clear the selection.
    void SelectPage(int page, bool secondVisible);

    int PageAt(int row) const;
    int RowOf(int page) const;
    int PageCount() const { return _pageCount; }
    // Thumbnails asked for and not yet delivered.
    int PendingCount() const { return static_cast<int>(_pending.size()); }
    bool Pending(int page) const { return _pending.count(page) != 0; }
    int CachedCount() const { return static_cast<int>(_cache.size()); }
    qint64 CachedBytes() const { return _cachedBytes; }
    void SetCacheBudget(qint64 bytes);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    void Relist(bool anotherComic);
    void RequestWanted();
    void Request(int page);
    void ThumbnailArrived(int page, const QSize& box, const QImage& image);
    void ThumbnailDropped(int page, const QSize& box);
    void Evict();
    void PageChanged(int page);
    bool Wanted(int page) const { return page >= _wantedLow && page <= _wantedHigh; }

    QPointer<PageLoader> _loader;
    int _pageCount = 0;
    bool _rightToLeft = false;
    QSize _box;
    int _selected = -1;
    int _selectedSecond = -1;
    int _wantedLow = 0;
    int _wantedHigh = -1;
    // A null pixmap marks a page whose thumbnail could not be read.
    std::map<int, QPixmap> _cache;
    qint64 _cachedBytes = 0;
    qint64 _cacheBudget = 48LL * 1024 * 1024;
    std::map<int, QSize> _pending; // page -> box asked for
};
