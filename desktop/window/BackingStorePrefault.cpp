#include "window/BackingStorePrefault.h"

#include <QBackingStore>
#include <QEvent>
#include <QImage>
#include <QScreen>
#include <QThread>
#include <QThreadPool>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <atomic>

#include <sys/mman.h>
#include <unistd.h>

struct BackingStorePrefault::Touch {
    enum Phase { Queued, Running, Over };
    std::atomic<int> phase{Queued};
    std::atomic<bool> stop{false};
};

namespace {

// Pages between looks at the stop flag: the interface thread waits for at most these.
constexpr quintptr PagesAtOnce = 64;

} // namespace

void BackingStorePrefault::Start(QWidget& window, QThreadPool& pool) {
    window.createWinId();
    QBackingStore* store = window.backingStore();
    const QScreen* screen = window.screen();
    if (!store || !screen || !window.windowHandle())
        return;
    store->resize(screen->size());
    const auto* image = dynamic_cast<const QImage*>(store->paintDevice());
    if (!image || image->isNull())
        return;
    const auto page = static_cast<quintptr>(sysconf(_SC_PAGESIZE));
    const auto first = reinterpret_cast<quintptr>(image->constBits()) & ~(page - 1);
    const auto end = reinterpret_cast<quintptr>(image->constBits()) + static_cast<quintptr>(image->sizeInBytes());

    auto touch = std::make_shared<Touch>();
    // A child of the widget, so it stops the worker before the widget, going, frees its store.
    window.windowHandle()->installEventFilter(new BackingStorePrefault(window, touch));
    pool.start([touch, first, end, page] {
        int queued = Touch::Queued;
        if (!touch->phase.compare_exchange_strong(queued, Touch::Running))
            return;
        for (quintptr at = first; at < end && !touch->stop.load(std::memory_order_acquire); at += PagesAtOnce * page) {
            const quintptr to = std::min(end, at + PagesAtOnce * page);
#ifdef MADV_POPULATE_WRITE
            madvise(reinterpret_cast<void*>(at), to - at, MADV_POPULATE_WRITE);
#endif
            // Reads only, and only before the first frame: the contents stay the painter's.
            for (quintptr p = at; p < to; p += page)
                (void)__atomic_load_n(reinterpret_cast<const unsigned char*>(p), __ATOMIC_RELAXED);
        }
        touch->phase.store(Touch::Over, std::memory_order_release);
    });
}

BackingStorePrefault::BackingStorePrefault(QWidget& window, std::shared_ptr<Touch> touch)
    : QObject(&window), _touch(std::move(touch)) {}

BackingStorePrefault::~BackingStorePrefault() {
    Stop();
}

void BackingStorePrefault::Stop() {
    _touch->stop.store(true, std::memory_order_release);
    int queued = Touch::Queued;
    if (_touch->phase.compare_exchange_strong(queued, Touch::Over))
        return;
    while (_touch->phase.load(std::memory_order_acquire) != Touch::Over)
        QThread::yieldCurrentThread();
}

// Before the toolkit sees the event: the first expose paints, and may resize the store.
bool BackingStorePrefault::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Expose) {
        Stop();
        watched->removeEventFilter(this);
        deleteLater();
    }
    return QObject::eventFilter(watched, event);
}
