#include "window/BackingStorePrefault.h"

#include <QBackingStore>
#include <QImage>
#include <QScreen>
#include <QThreadPool>
#include <QWidget>

#include <sys/mman.h>
#include <unistd.h>

void BackingStorePrefault::Start(QWidget& window, QThreadPool& pool) {
    window.createWinId();
    QBackingStore* store = window.backingStore();
    const QScreen* screen = window.screen();
    if (!store || !screen)
        return;
    store->resize(screen->size());
    const auto* image = dynamic_cast<const QImage*>(store->paintDevice());
    if (!image || image->isNull())
        return;
    const auto page = static_cast<quintptr>(sysconf(_SC_PAGESIZE));
    const auto first = reinterpret_cast<quintptr>(image->constBits()) & ~(page - 1);
    const auto end = reinterpret_cast<quintptr>(image->constBits()) + static_cast<quintptr>(image->sizeInBytes());
    // Only the page tables change, never the memory's contents, so the worker cannot
    // race the painting; should the buffer go first, the call fails harmlessly.
    pool.start([first, end] {
#ifdef MADV_POPULATE_WRITE
        madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#endif
    });
}
