/*
 * Turns reading events into index writes that run away from the calling thread. Paths are encoded
 * to the file system's bytes by the caller, then captured in a closure that Store queues on a pool
 * with a single thread. Each task opens an index of its own, runs its closure and closes the index
 * again. A shared counter tells the shutdown check whether any write is still queued or running.
 */
#include "libraries/LibraryReadingState.h"

#include "LibraryIndex.h"
#include "common/DesktopLogging.h"
#include "common/WorkerPool.h"
#include "libraries/LibraryCheck.h"
#include "common/NativePath.h"
#include "libraries/ThumbnailCache.h"
#include "reading/ComicMemory.h"

#include <QFile>
#include <QThreadPool>

#include <atomic>

namespace {

std::atomic<int> pendingWrites{0};

// Not one of the drained pools: a queued page must still be stored when the program ends.
QThreadPool* WritePool() {
    // One thread makes the queue's order the order of the writes; with two, an older page could
    // overwrite a newer one.
    static QThreadPool* pool = [] {
        auto* created = new QThreadPool;
        created->setMaxThreadCount(1);
        created->setExpiryTimeout(-1);
        WorkerPool::AddDrainCheck([] { return pendingWrites.load() == 0; });
        return created;
    }();
    return pool;
}

} // namespace

LibraryReadingState& LibraryReadingState::Instance() {
    // Never deleted, because the page observer set in the constructor keeps `this` for as long as
    // the page memory may call it.
    static LibraryReadingState* state = new LibraryReadingState;
    return *state;
}

LibraryReadingState::LibraryReadingState() {
    ComicMemory::SetPageObserver([this](const std::string& path, int page) {
        const QString shown = QString::fromUtf8(path.data(), qsizetype(path.size()));
        const std::string native = NativePath::Encode(shown).toStdString();
        Store([native, page](Velloran::LibraryIndex& index) { index.SetReading(native, page, 0); });
        emit PageRemembered(shown, page);
    });
}

void LibraryReadingState::StorePageCount(const QString& path, int pages) {
    const std::string native = NativePath::Encode(path).toStdString();
    Store([native, pages](Velloran::LibraryIndex& index) { index.SetPageCount(native, pages); });
}

void LibraryReadingState::StoreCoverKey(const QString& path) {
    const std::string native = NativePath::Encode(path).toStdString();
    Store([native, path](Velloran::LibraryIndex& index) {
        // The key is worked out on the worker, so the caller does not wait for it.
        index.SetCoverKey(native, ThumbnailCache::Key(path).toStdString());
    });
}

void LibraryReadingState::Store(std::function<void(Velloran::LibraryIndex&)> write) {
    // Counted before the task is queued, so the drain check cannot see zero while a write is
    // waiting to start.
    ++pendingWrites;
    const std::string file = QFile::encodeName(LibraryCheck::IndexFile()).toStdString();
    WritePool()->start([file, write = std::move(write)] {
        {
            // The inner block destroys the index before the counter drops, so zero means that the
            // last index is closed too.
            Velloran::LibraryIndex index(
                file, [](const std::string& line) { qCWarning(libraryLog).noquote() << QString::fromStdString(line); });
            write(index);
        }
        --pendingWrites;
    });
}
