#include "reading/PageLoader.h"

#include "BorderCrop.h"
#include "ComicUtilities.h"
#include "document/ComicDocument.h"
#include "reading/ScaledImageDecoder.h"
#include "VByteArray.h"
#include "common/NativePath.h"
#include "common/WorkerPool.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <limits>
#include <mutex>

namespace {

// One pool for every open comic, so several tabs never decode more pages at once than
// there are cores.
QThreadPool& Pool() {
    static QThreadPool* pool = WorkerPool::Create(std::max(2, QThread::idealThreadCount()));
    return *pool;
}

// Found for every page, so turning border cropping on needs no second decode.
Velloran::BorderCrop::Margins FindMargins(const QImage& image) {
    const QImage pixels = image.depth() == 32 ? image : image.convertToFormat(QImage::Format_RGB32);
    return Velloran::BorderCrop::Find({reinterpret_cast<const std::uint32_t*>(pixels.constBits()), pixels.width(),
                                       pixels.height(), pixels.bytesPerLine() / 4});
}

} // namespace

// What the workers share with the loader. The document is set before the first read
// is started and never changes after.
struct PageLoader::Shared {
    std::shared_ptr<const ComicDocument> document;

    // Results are posted to the loader while it exists; it clears this on destruction.
    std::mutex receiverLock;
    PageLoader* receiver = nullptr;

    // The window of pages still wanted; read-ahead outside it is dropped unread.
    std::atomic<int> windowLow{0};
    std::atomic<int> windowHigh{-1};
    // The thumbnails still wanted (the rows of a page browser near its view).
    std::atomic<int> thumbnailLow{0};
    std::atomic<int> thumbnailHigh{std::numeric_limits<int>::max()};

    template <typename Call> void Post(Call call) {
        std::lock_guard<std::mutex> lock(receiverLock);
        if (receiver)
            QMetaObject::invokeMethod(receiver, std::move(call), Qt::QueuedConnection);
    }
};

PageLoader::PageLoader(QObject* parent) : QObject(parent), _shared(std::make_shared<Shared>()) {
    _shared->receiver = this;
}

PageLoader::~PageLoader() {
    std::lock_guard<std::mutex> lock(_shared->receiverLock);
    _shared->receiver = nullptr;
    _shared->windowHigh = -1; // queued read-ahead ends unread
}

void PageLoader::Open(std::shared_ptr<const ComicDocument> document, EarlyPage early) {
    _status = Status::Opening;
    if (document && early.page >= 0 && early.page < document->PageCount() && !early.picture.image.isNull() &&
        early.picture.failure == LoadedPage::Failure::None) {
        _cachedBytes += early.picture.image.sizeInBytes();
        _cache[early.page] = std::move(early.picture);
    }
    ListingDone(std::move(document));
}

void PageLoader::Open(const std::string& path, Velloran::PageOrder order) {
    _path = path;
    _status = Status::Opening;
    std::shared_ptr<Shared> shared = _shared;
    Pool().start(
        [shared, path, order] {
            std::shared_ptr<const ComicDocument> document;
            try {
                document = ComicDocument::Open(path, order);
            } catch (const std::exception&) {
                // The view shows the comic as unreadable.
            }
            shared->Post([shared, document]() mutable {
                if (PageLoader* loader = shared->receiver)
                    loader->ListingDone(std::move(document));
            });
        },
        100);
}

void PageLoader::ListingDone(std::shared_ptr<const ComicDocument> document) {
    const bool success = document != nullptr;
    _status = success ? Status::Open : Status::Failed;
    if (success) {
        _path = document->Path();
        _names = document->PageNames();
    }
    _shared->document = std::move(document);
    emit Opened(success);
}

std::shared_ptr<const ComicDocument> PageLoader::Document() const { return _shared->document; }

std::string PageLoader::EntryName(int page) const {
    return page >= 0 && page < PageCount() ? _names[static_cast<std::size_t>(page)] : std::string();
}

const LoadedPage* PageLoader::Find(int page) const {
    const auto found = _cache.find(page);
    return found == _cache.end() ? nullptr : &found->second;
}

bool PageLoader::Satisfies(int page, const QSize& box) const {
    const LoadedPage* loaded = Find(page);
    if (!loaded)
        return false;
    if (loaded->failure != LoadedPage::Failure::None || loaded->image.isNull() || !loaded->fullSize.isValid())
        return true;
    const QSize full = loaded->fullSize;
    // Pages are decoded at most at their own size.
    const double factor = box.isEmpty() ? 1.0
                                        : std::min(1.0, Velloran::ComicUtilities::ScaleKeepAspectRatio(
                                                            full.width(), full.height(), box.width(), box.height()));
    const QSize needed(int(full.width() * factor), int(full.height() * factor));
    // One pixel of rounding is not worth another decode.
    return loaded->image.width() + 1 >= needed.width() && loaded->image.height() + 1 >= needed.height();
}

Velloran::PageShape PageLoader::Shape(int page) const {
    const LoadedPage* loaded = Find(page);
    if (!loaded)
        return Velloran::PageShape::Unknown;
    const QSize size = loaded->fullSize.isValid() ? loaded->fullSize : loaded->image.size();
    // A page without a size (unreadable, undecodable) is no wide page.
    if (size.isEmpty())
        return Velloran::PageShape::Tall;
    return size.height() <= size.width() ? Velloran::PageShape::Wide : Velloran::PageShape::Tall;
}

bool PageLoader::InWindow(int page) const {
    return page >= _first - _behind && page <= _last + _ahead;
}

void PageLoader::Request(int page, const QSize& box, bool urgent) {
    if (_status != Status::Open || page < 0 || page >= PageCount())
        return;
    if (Satisfies(page, box))
        return;
    const auto pending = _pending.find(page);
    if (pending != _pending.end()) {
        // A read for at least this size is under way.
        const QSize& running = pending->second;
        if (!running.isValid() || (box.isValid() && running.width() >= box.width() && running.height() >= box.height()))
            return;
    }
    _pending[page] = box;
    if (urgent) {
        // The page to show is always wanted, even when the reader jumped far.
        _shared->windowLow = std::min(_shared->windowLow.load(), page);
        _shared->windowHigh = std::max(_shared->windowHigh.load(), page);
    }
    // A page wanted now with nothing of it to show comes first as a quick, slightly
    // smaller picture; the view then asks for the sharp one, which replaces it.
    const bool quick = urgent && !Find(page);
    Start(page, box, Kind::Page, urgent ? 50 : 10 - std::min(9, std::abs(page - _first)), quick);
}

void PageLoader::SetPosition(int first, int last, const QSize& box, int ahead, int behind) {
    _first = first;
    _last = std::max(first, last);
    _ahead = ahead;
    _behind = behind;
    _shared->windowLow = _first - _behind;
    _shared->windowHigh = _last + _ahead;
    // Settled on a page: only the pages of the next turns either way stay, whatever the
    // budget would allow; those just left stay as far back as the read-ahead goes on, so
    // paging back is as quick as paging on. A position still waiting for its page (no
    // read-ahead) keeps what was read ahead.
    if (ahead > 0 || behind > 0) {
        const int keepLow = _first - std::max(ahead, behind);
        for (auto entry = _cache.begin(); entry != _cache.end();) {
            if (entry->first >= keepLow && entry->first <= _last + ahead) {
                ++entry;
                continue;
            }
            _cachedBytes -= entry->second.image.sizeInBytes();
            entry = _cache.erase(entry);
        }
    }
    Evict();
    for (int page = _last + 1; page <= _last + ahead; ++page)
        Request(page, box, false);
    for (int page = _first - 1; page >= _first - behind; --page)
        Request(page, box, false);
}

void PageLoader::SetBudget(qint64 bytes) {
    _budget = bytes;
    Evict();
}

void PageLoader::RequestFullPage(int page) {
    if (_status == Status::Open && page >= 0 && page < PageCount())
        Start(page, QSize(), Kind::Full, 40);
}

void PageLoader::RequestThumbnail(int page, const QSize& box) {
    if (_status == Status::Open && page >= 0 && page < PageCount())
        Start(page, box, Kind::Thumbnail, 0);
}

void PageLoader::SetThumbnailWindow(int low, int high) {
    _shared->thumbnailLow = low;
    _shared->thumbnailHigh = high;
}

void PageLoader::CheckFile() {
    if (_status != Status::Open)
        return;
    ++_checks;
    std::shared_ptr<Shared> shared = _shared;
    Pool().start(
        [shared] {
            const bool exists = shared->document->IsRemote() || NativePath::IsFile(shared->document->Path());
            shared->Post([shared, exists] {
                if (PageLoader* loader = shared->receiver) {
                    --loader->_checks;
                    if (!exists)
                        emit loader->FileMissing();
                }
            });
        },
        60);
}

void PageLoader::Start(int page, const QSize& box, Kind kind, int priority, bool quick) {
    std::shared_ptr<Shared> shared = _shared;
    Pool().start(
        [shared, page, box, kind, quick] {
            // Read-ahead for a page the reader has left is not worth reading.
            if (kind == Kind::Page && (page < shared->windowLow || page > shared->windowHigh)) {
                shared->Post([shared, page] {
                    if (PageLoader* loader = shared->receiver)
                        loader->Dropped(page);
                });
                return;
            }
            // So is a thumbnail scrolled past.
            if (kind == Kind::Thumbnail && (page < shared->thumbnailLow || page > shared->thumbnailHigh)) {
                shared->Post([shared, page, box] {
                    if (PageLoader* loader = shared->receiver)
                        emit loader->ThumbnailDropped(page, box);
                });
                return;
            }
            const LoadedPage result = Read(*shared->document, page, box, kind, quick);
            shared->Post([shared, page, box, kind, result]() {
                if (PageLoader* loader = shared->receiver)
                    loader->Deliver(page, box, kind, result);
            });
        },
        priority);
}

LoadedPage PageLoader::ReadQuickly(const ComicDocument& document, int page, const QSize& box) {
    return Read(document, page, box, Kind::Page, true);
}

LoadedPage PageLoader::Read(const ComicDocument& document, int page, const QSize& box, Kind kind, bool quick) {
    LoadedPage result;
    // The decoder reads the archive's buffer in place: a page is not copied again.
    Velloran::VByteArray raw;
    QByteArray bytes;
    // Drawn pages (PDF) come as pictures at the shown size, with nothing to decode.
    bool drawn = false;
    const QSize shownBox = kind == Kind::Full ? QSize() : box;
    try {
        if (!document.IsRemote() && !NativePath::IsFile(document.Path())) {
            result.failure = LoadedPage::Failure::FileMissing;
        } else if (document.RenderPage(page, shownBox, result.image, result.fullSize)) {
            drawn = true;
            if (result.image.isNull())
                result.failure = LoadedPage::Failure::Unreadable;
        } else {
            document.ReadPage(page, raw, kind == Kind::Full ? 0 : box.width());
            bytes = QByteArray::fromRawData(raw.ConstData(), static_cast<qsizetype>(raw.Size()));
        }
    } catch (const std::exception&) {
        result.failure = LoadedPage::Failure::Unreadable;
    }
    if (drawn && result.failure == LoadedPage::Failure::None && kind == Kind::Page) {
        result.margins = FindMargins(result.image);
    } else if (!drawn && result.failure == LoadedPage::Failure::None) {
        // Decoded at the shown size here, on the worker, so the view paints the page
        // 1:1 instead of resampling it on every paint.
        ScaledImageDecoder::Result decoded = ScaledImageDecoder::Decode(
            bytes, kind == Kind::Full ? QSize() : box,
            quick ? ScaledImageDecoder::Speed::Quick : ScaledImageDecoder::Speed::Exact);
        result.image = std::move(decoded.image);
        result.fullSize = decoded.fullSize;
        if (result.image.isNull())
            result.failure = LoadedPage::Failure::Unreadable;
        else if (kind == Kind::Page)
            result.margins = FindMargins(result.image);
    }
    return result;
}

void PageLoader::Dropped(int page) { _pending.erase(page); }

void PageLoader::Deliver(int page, const QSize& box, Kind kind, LoadedPage result) {
    if (kind == Kind::Full) {
        emit FullPageReady(page, result.image);
        return;
    }
    if (kind == Kind::Thumbnail) {
        emit ThumbnailReady(page, box, result.image);
        return;
    }
    _pending.erase(page);
    auto& slot = _cache[page];
    _cachedBytes -= slot.image.sizeInBytes();
    // A sharper copy replaces a smaller one, never the other way round.
    if (slot.image.isNull() || result.image.isNull() || result.image.width() >= slot.image.width() ||
        result.failure != LoadedPage::Failure::None)
        slot = std::move(result);
    _cachedBytes += slot.image.sizeInBytes();
    Evict();
    emit PageReady(page);
}

void PageLoader::Evict() {
    // Farthest from the reader first; the pages on screen stay.
    while (_cachedBytes > _budget) {
        auto farthest = _cache.end();
        int farthestDistance = -1;
        for (auto entry = _cache.begin(); entry != _cache.end(); ++entry) {
            const int page = entry->first;
            if (page >= _first && page <= _last)
                continue;
            const int distance = page < _first ? _first - page : page - _last;
            if (distance > farthestDistance) {
                farthestDistance = distance;
                farthest = entry;
            }
        }
        if (farthest == _cache.end())
            return;
        _cachedBytes -= farthest->second.image.sizeInBytes();
        _cache.erase(farthest);
    }
}
