/*
 * Turns requests for bands of a page, and scans for page sizes, into work on a small thread pool
 * and hands the results back as signals in the provider's own thread. Requests are queued by page,
 * and a page's task empties its queue, gets a decoder, cuts the bands and posts each one back.
 * State sits in a shared block that tasks hold too, so it outlives the provider while work
 * remains. A request counts while its number is in the live set; taking it out is how it is
 * cancelled or marked as answered.
 */
#include "reading/DocumentBandProvider.h"

#include "BorderCrop.h"
#include "VByteArray.h"
#include "common/PictureFormat.h"
#include "common/WorkerPool.h"
#include "document/ComicDocument.h"
#include "reading/PageBandDecoder.h"

#include <QBuffer>
#include <QImageReader>
#include <QMetaObject>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace {

// The size a picture's header declares; invalid when it does not read.
QSize HeaderSize(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    PictureFormat::Apply(reader, bytes);
    return reader.size();
}

// Bands of every open comic share two workers, so scrolling never takes all cores.
QThreadPool& Pool() {
    static QThreadPool* pool = WorkerPool::Create(2);
    return *pool;
}

// The pool starts queued tasks of higher priority first, so waiting bands overtake a waiting scan
// run, though they do not interrupt one already running.
constexpr int BandPriority = 10;
constexpr int ScanPriority = 0;
constexpr int ScanRun = 32;   // sizes read per task, so bands get a worker between runs
constexpr std::size_t KeptDecoders = 4;
constexpr int MarginWidth = 256; // the width margins are looked for at
constexpr int MarginRows = 512;

struct Job {
    quint64 request;
    int width;
    int top;
    int height;
};

struct Sides {
    int left = 0; // in the page's own pixels
    int right = 0;
};

} // namespace

// Tasks keep this alive by shared pointer. The lock guards everything down to the margins, and
// receiverLock guards just the way back to the provider. Slow work such as reading and decoding is
// done with neither held.
struct DocumentBandProvider::Shared {
    std::mutex lock;
    std::shared_ptr<const ComicDocument> document;
    bool crop = false;
    std::set<quint64> live;
    // Requests by page that no task has taken up yet. A cancelled one may still be here; the task
    // drops it when it compares with the live set.
    std::map<int, std::vector<Job>> jobs;
    std::set<int> running; // pages with a task queued or running
    std::list<std::pair<int, std::shared_ptr<PageBandDecoder>>> decoders; // newest first
    std::map<int, Sides> sides;

    std::mutex receiverLock;
    DocumentBandProvider* receiver = nullptr;

    // The lock is held while the call is queued, and the provider's destructor takes the same
    // lock, so the receiver cannot vanish halfway. The call itself runs later in the receiver's
    // thread, which is why it can look at the receiver again without this lock.
    template <typename Call> void Post(Call call) {
        std::lock_guard<std::mutex> guard(receiverLock);
        if (receiver)
            QMetaObject::invokeMethod(receiver, std::move(call), Qt::QueuedConnection);
    }

    // A page that cannot be read gives empty bytes instead of an exception, so a task carries on
    // and answers with a null band or an empty size.
    QByteArray ReadPage(const std::shared_ptr<const ComicDocument>& from, int page) {
        try {
            Velloran::VByteArray raw;
            from->ReadPage(page, raw);
            return QByteArray(raw.ConstData(), static_cast<qsizetype>(raw.Size()));
        } catch (const std::exception&) {
        }
        return QByteArray();
    }

    // The page's size from its first bytes, which hold any picture's header but for
    // rare files with more than that of metadata first: those are read whole.
    QSize SizeOf(const std::shared_ptr<const ComicDocument>& from, int page) {
        constexpr long HeadBytes = 64 * 1024;
        try {
            Velloran::VByteArray head;
            from->ReadPageHead(page, HeadBytes, head);
            // The array only borrows the bytes of the head, which stays in scope until the size
            // has been read.
            const QSize size =
                HeaderSize(QByteArray::fromRawData(head.ConstData(), static_cast<qsizetype>(head.Size())));
            // Any other length is the whole page (a short one, or a remote one read whole).
            if (size.isValid() || head.Size() != HeadBytes)
                return size;
        } catch (const std::exception&) {
            return QSize();
        }
        return HeaderSize(ReadPage(from, page));
    }

    // The page's decoder, read from the archive when no longer kept.
    std::shared_ptr<PageBandDecoder> Decoder(int page) {
        std::shared_ptr<const ComicDocument> from;
        {
            std::lock_guard<std::mutex> guard(lock);
            for (auto it = decoders.begin(); it != decoders.end(); ++it) {
                if (it->first != page)
                    continue;
                // Moves the entry to the front without copying it, so the decoder at the back is
                // the one unused for longest and goes first.
                decoders.splice(decoders.begin(), decoders, it);
                return it->second;
            }
            from = document;
        }
        if (!from)
            return nullptr;
        // Read without the lock, as this can take long. Two tasks do not build the same page's
        // decoder here, because the running set allows one band task per page.
        auto decoder = std::make_shared<PageBandDecoder>(ReadPage(from, page));
        std::lock_guard<std::mutex> guard(lock);
        decoders.emplace_front(page, decoder);
        // Drops just the list's reference; a task still decoding with it holds its own.
        if (decoders.size() > KeptDecoders)
            decoders.pop_back();
        return decoder;
    }

    // Side margins, found once per page from the page shrunk to a small width.
    Sides SidesOf(int page, const PageBandDecoder& decoder) {
        {
            std::lock_guard<std::mutex> guard(lock);
            const auto found = sides.find(page);
            if (found != sides.end())
                return found->second;
        }
        const QSize full = decoder.FullSize();
        Sides result;
        if (full.isValid() && !full.isEmpty()) {
            const int width = std::min(MarginWidth, full.width());
            const int height = PageBandDecoder::HeightAt(full, width);
            // Both start at the full width and shrink to the narrowest margin of the strips, so a
            // side is cut no further than its widest strip of picture allows. For a page 1000 wide
            // looked at 256 wide, strips with left margins of 30 and 10 give 10, and 10 * 1000 /
            // 256 becomes 39 page pixels.
            int left = width;
            int right = width;
            bool any = false;
            for (int top = 0; top < height; top += MarginRows) {
                QImage rows = decoder.Decode(width, top, MarginRows).image;
                if (rows.isNull())
                    break;
                // The search takes 32-bit pixels and a stride counted in pixels, hence this format
                // and the division of the line's bytes by four.
                rows = rows.convertToFormat(QImage::Format_RGB32);
                const Velloran::BorderCrop::Margins margins = Velloran::BorderCrop::ForStrip(
                    Velloran::BorderCrop::Find({reinterpret_cast<const std::uint32_t*>(rows.constBits()), rows.width(),
                                                rows.height(), rows.bytesPerLine() / 4}));
                left = std::min(left, margins.left);
                right = std::min(right, margins.right);
                any = true;
            }
            // Margins counted at the small width are rounded inwards, never into the picture.
            if (any && left + right < width) {
                result.left = int(qint64(left) * full.width() / width);
                result.right = int(qint64(right) * full.width() / width);
            }
        }
        std::lock_guard<std::mutex> guard(lock);
        // A page without margins or without a readable size is stored as zeros too, so it is not
        // searched again.
        sides[page] = result;
        return result;
    }
};

namespace {

// Decodes a band so that the page without its margins fills the asked width. With a page 1000
// wide, 100 cut from each side and a band 400 wide, 800 pixels are kept, the whole page is decoded
// at 500, and the copy starts at 50 and takes 400. The rows need no change, since top and height
// are already counted at that scale.
QImage Cut(const PageBandDecoder& decoder, const Sides& sides, const Job& job) {
    const QSize full = decoder.FullSize();
    const int kept = full.width() - sides.left - sides.right;
    if (sides.left + sides.right == 0 || kept <= 0)
        return decoder.Decode(job.width, job.top, job.height).image;
    // The whole page at the width that makes its kept part `job.width` wide.
    const int width = int(std::lround(double(job.width) * full.width() / kept));
    const QImage band = decoder.Decode(width, job.top, job.height).image;
    if (band.isNull())
        return band;
    const int left = int(std::lround(double(sides.left) * width / full.width()));
    return band.copy(std::min(left, band.width() - 1), 0, job.width, band.height());
}

} // namespace

DocumentBandProvider::DocumentBandProvider(QObject* parent)
    : PageBandProvider(parent), _shared(std::make_shared<Shared>()) {
    _shared->receiver = this;
}

// Taking receiverLock first waits for a post in progress, and later posts find no receiver.
// Running tasks are not waited for; they finish on the shared state and their results go nowhere.
DocumentBandProvider::~DocumentBandProvider() {
    std::lock_guard<std::mutex> guard(_shared->receiverLock);
    _shared->receiver = nullptr;
    std::lock_guard<std::mutex> state(_shared->lock);
    _shared->live.clear(); // queued work ends undone
}

// Decoders and margins are kept by page number, which means another picture in another document,
// so they go with the old one. The running set stays, because each task removes its own page;
// clearing it would let a second task start beside one still at work.
void DocumentBandProvider::SetDocument(std::shared_ptr<const ComicDocument> document) {
    std::lock_guard<std::mutex> guard(_shared->lock);
    _shared->document = std::move(document);
    _shared->live.clear();
    _shared->jobs.clear();
    _shared->decoders.clear();
    _shared->sides.clear();
}

// Tasks read this once per round, so a band already being cut keeps the old setting. Margins found
// earlier stay valid, as they depend on the page alone.
void DocumentBandProvider::SetCropSides(bool on) {
    std::lock_guard<std::mutex> guard(_shared->lock);
    _shared->crop = on;
}

bool DocumentBandProvider::CropSides() const {
    std::lock_guard<std::mutex> guard(_shared->lock);
    return _shared->crop;
}

int DocumentBandProvider::DecodersKept() const {
    std::lock_guard<std::mutex> guard(_shared->lock);
    return int(_shared->decoders.size());
}

// Does one run and leaves the rest to a further call. With 100 pages, first 90 and count 100, the
// runs are 90 to 99, 0 to 31, 32 to 63 and 64 to 89: a run stops at the last page, and the next
// begins at the remainder.
void DocumentBandProvider::ScanSizes(int first, int count) {
    std::shared_ptr<const ComicDocument> document;
    {
        std::lock_guard<std::mutex> guard(_shared->lock);
        document = _shared->document;
    }
    const int pages = document ? document->PageCount() : 0;
    if (pages == 0 || count <= 0)
        return;
    first = std::clamp(first, 0, pages - 1);
    count = std::min(count, pages);
    const int run = std::min({count, ScanRun, pages - first});
    std::shared_ptr<Shared> shared = _shared;
    Pool().start(
        [shared, document, first, run, rest = count - run] {
            QList<QSize> sizes;
            bool crop = false;
            {
                std::lock_guard<std::mutex> guard(shared->lock);
                if (shared->document != document)
                    return; // another comic meanwhile
                crop = shared->crop;
            }
            for (int page = first; page < first + run; ++page) {
                QSize size;
                if (crop) {
                    // A decoder of its own: the kept ones stay with the bands in view.
                    const PageBandDecoder decoder(shared->ReadPage(document, page));
                    size = decoder.FullSize();
                    // This also stores the margins, so bands of the page asked for later find them
                    // ready.
                    const Sides sides = shared->SidesOf(page, decoder);
                    if (size.isValid())
                        size.rwidth() -= sides.left + sides.right;
                } else {
                    size = shared->SizeOf(document, page);
                }
                sizes.append(size.isValid() ? size : QSize());
            }
            // The next run is queued from the provider's thread after this one is reported, so
            // runs of a scan arrive in order and bands can get in between.
            shared->Post([shared, first, sizes, rest, pages = document->PageCount()] {
                DocumentBandProvider* provider = shared->receiver;
                if (!provider)
                    return;
                emit provider->SizesFound(first, sizes);
                if (rest > 0)
                    provider->ScanSizes((first + sizes.size()) % pages, rest);
            });
        },
        ScanPriority);
}

// The job is queued and the running set checked under one lock. The task gives up its page under
// the same lock, and only when it finds no jobs, so a request is either seen by the running task
// or starts a new one.
void DocumentBandProvider::RequestBand(quint64 request, int page, int width, int top, int height) {
    {
        std::lock_guard<std::mutex> guard(_shared->lock);
        _shared->live.insert(request);
        _shared->jobs[page].push_back({request, width, top, height});
        if (!_shared->running.insert(page).second)
            return; // the page's task takes it up
    }
    std::shared_ptr<Shared> shared = _shared;
    Pool().start(
        [shared, page] {
            for (;;) {
                std::vector<Job> jobs;
                bool crop = false;
                {
                    std::lock_guard<std::mutex> guard(shared->lock);
                    auto found = shared->jobs.find(page);
                    if (found != shared->jobs.end()) {
                        jobs.swap(found->second);
                        shared->jobs.erase(found);
                    }
                    jobs.erase(std::remove_if(jobs.begin(), jobs.end(),
                                              [&](const Job& job) { return !shared->live.count(job.request); }),
                               jobs.end());
                    // Taking the page out of the running set must stay in the same locked step as
                    // finding the queue empty, or a request added in between would wait for a task
                    // that has ended.
                    if (jobs.empty()) {
                        shared->running.erase(page);
                        return;
                    }
                    crop = shared->crop;
                }
                // Top to bottom, so the page's decoder goes down its rows once.
                std::sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) { return a.top < b.top; });
                const std::shared_ptr<PageBandDecoder> decoder = shared->Decoder(page);
                const Sides sides = crop && decoder ? shared->SidesOf(page, *decoder) : Sides();
                for (const Job& job : jobs) {
                    {
                        std::lock_guard<std::mutex> guard(shared->lock);
                        if (!shared->live.count(job.request))
                            continue; // left behind while the others decoded
                    }
                    QImage band = decoder ? Cut(*decoder, sides, job) : QImage();
                    shared->Post([shared, request = job.request, band = std::move(band)] {
                        DocumentBandProvider* provider = shared->receiver;
                        if (!provider)
                            return;
                        {
                            std::lock_guard<std::mutex> guard(shared->lock);
                            // Erasing tests and marks the request at once: one cancelled after its
                            // decoding sends no signal, and none is answered twice. The lock is
                            // released before the signal, since a slot may call RequestBand or
                            // CancelBand, which take it again.
                            if (!shared->live.erase(request))
                                return;
                        }
                        emit provider->BandReady(request, band);
                    });
                }
            }
        },
        BandPriority);
}

// The job stays queued or in progress; the task and the posted call look for the number and skip
// it when it is gone.
void DocumentBandProvider::CancelBand(quint64 request) {
    std::lock_guard<std::mutex> guard(_shared->lock);
    _shared->live.erase(request);
}
