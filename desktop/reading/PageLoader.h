#pragma once

#include "BorderCrop.h"
#include "PageOrder.h"
#include "PageTurn.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <map>
#include <memory>
#include <string>
#include <vector>

// One decoded page as the loader keeps it.
struct LoadedPage {
    enum class Failure { None, Unreadable, FileMissing };
    QImage image;   // decoded to fit the requested box, or at full size
    QSize fullSize; // from the image header; invalid when even that could not be read
    Failure failure = Failure::None;
    Velloran::BorderCrop::Margins margins; // uniform white or black margins, in image pixels
};

// A page read before its comic's tab opened: the launch's comic, decoded while the
// window was built. The loader starts with it as if it had read it itself.
struct EarlyPage {
    int page = -1;
    LoadedPage picture;
};

// Reads and decodes the pages of one open comic on worker threads, by page index from
// its document (opened and listed once, shared by every read); the interface thread only asks and
// receives (QImage by value, through queued calls), never waits. Pages near the
// reader's position are read ahead and behind, kept within a memory budget and evicted
// farthest first; requests for pages the reader has left are dropped before they run.
// Destroying the loader while reads run is safe: they finish on their own and their
// results go nowhere.
class ComicDocument;

class PageLoader : public QObject {
    Q_OBJECT

public:
    enum class Status { Idle, Opening, Open, Failed };

    explicit PageLoader(QObject* parent = nullptr);
    ~PageLoader() override;

    // Reads from a document already listed; Opened(true) follows at once. `early`, when
    // it holds a picture of one of its pages, is cached before anything is asked.
    void Open(std::shared_ptr<const ComicDocument> document, EarlyPage early = {});
    // Opens and lists the comic in `order` in the background; Opened follows.
    void Open(const std::string& path, Velloran::PageOrder order);
    Status OpenStatus() const { return _status; }
    const std::string& Path() const { return _path; }
    int PageCount() const { return static_cast<int>(_names.size()); }
    std::string EntryName(int page) const;
    // The comic's document once open, for other readers of its pages.
    std::shared_ptr<const ComicDocument> Document() const;

    // The cached page, or null.
    const LoadedPage* Find(int page) const;
    // Whether the cached page is sharp enough for `box` (an invalid box asks for full size).
    bool Satisfies(int page, const QSize& box) const;
    // Known from a page's header once it was read; Unknown before.
    Velloran::PageShape Shape(int page) const;
    // Asks for a page decoded to fit `box`; urgent requests run before read-ahead.
    void Request(int page, const QSize& box, bool urgent);
    // The reader's position and the pages shown there (kept from eviction); reads ahead
    // `ahead` pages after `last` and `behind` before `first` at `box`. With any read-ahead
    // asked for, cached pages farther than `ahead` pages (or `behind`, if more) from the
    // shown ones are dropped.
    void SetPosition(int first, int last, const QSize& box, int ahead, int behind);
    void SetBudget(qint64 bytes);
    qint64 CachedBytes() const { return _cachedBytes; }
    int PendingCount() const { return static_cast<int>(_pending.size()) + _checks; }

    // Not cached: answered by FullPageReady and ThumbnailReady.
    void RequestFullPage(int page);
    void RequestThumbnail(int page, const QSize& box);
    // Thumbnails of pages outside [low, high] still queued are dropped unread
    // (ThumbnailDropped); every page is wanted until this is called.
    void SetThumbnailWindow(int low, int high);
    // Looks in the background whether the comic file is still there; FileMissing if not.
    void CheckFile();

    // Page `page` read and decoded to fit `box`, quickly (see ScaledImageDecoder::Speed),
    // as the loader reads a page to show: on the calling thread, a worker's.
    static LoadedPage ReadQuickly(const ComicDocument& document, int page, const QSize& box);

signals:
    void Opened(bool success);
    void PageReady(int page);
    void FullPageReady(int page, QImage image);
    void ThumbnailReady(int page, QSize box, QImage image);
    void ThumbnailDropped(int page, QSize box);
    void FileMissing();

private:
    struct Shared;
    enum class Kind { Page, Full, Thumbnail };

    void Start(int page, const QSize& box, Kind kind, int priority, bool quick = false);
    static LoadedPage Read(const ComicDocument& document, int page, const QSize& box, Kind kind, bool quick);
    void Deliver(int page, const QSize& box, Kind kind, LoadedPage result);
    void Dropped(int page);
    void ListingDone(std::shared_ptr<const ComicDocument> document);
    void Evict();
    bool InWindow(int page) const;

    std::shared_ptr<Shared> _shared;
    std::string _path;
    Status _status = Status::Idle;
    std::vector<std::string> _names;
    std::map<int, LoadedPage> _cache;
    std::map<int, QSize> _pending; // page -> box being read
    qint64 _cachedBytes = 0;
    qint64 _budget = 256LL * 1024 * 1024;
    int _first = 0;
    int _last = 0;
    int _ahead = 0;
    int _behind = 0;
    int _checks = 0;
};
