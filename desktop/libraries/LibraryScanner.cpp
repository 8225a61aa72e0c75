#include "libraries/LibraryScanner.h"

#include "common/WorkerPool.h"
#include "libraries/LibraryFolderLister.h"
#include "libraries/LibraryIndexReplay.h"
#include "libraries/LibraryScanBuilder.h"

#include <QMutex>
#include <QThreadPool>

#include <utility>

namespace {

QMutex hookMutex;
std::function<void(const QString&)> folderHook;

} // namespace

QThreadPool* LibraryScanner::Pool() {
    // One walk at a time, away from the pool that page loading uses.
    static QThreadPool* pool = WorkerPool::Create(1);
    return pool;
}

QFuture<LibraryScanBatchPointer> LibraryScanner::Start(const QString& folder) {
    // Listing a folder waits on the disk and building its items on the processor, so
    // the two run side by side: the listing worker hands chunks to the building one.
    auto scan = std::make_shared<LibraryScanState>();
    scan->walking = true;
    scan->promise.start();
    QFuture<LibraryScanBatchPointer> future = scan->promise.future();
    Pool()->start([scan, folder] { LibraryFolderLister(scan, FolderHook()).Run(folder); });
    return future;
}

QFuture<LibraryScanBatchPointer> LibraryScanner::StartFromIndex(const QString& folder,
                                                                std::shared_ptr<std::atomic<bool>> walked, bool bySeries) {
    auto scan = std::make_shared<LibraryScanState>();
    scan->promise.start();
    QFuture<LibraryScanBatchPointer> future = scan->promise.future();
    Pool()->start([scan, folder, walked, bySeries] {
        if (LibraryIndexReplay(scan, bySeries).Run(folder))
            return;
        walked->store(true);
        scan->walking = true;
        LibraryFolderLister(scan, FolderHook()).Run(folder);
    });
    return future;
}

std::function<void(const QString& folder)> LibraryScanner::FolderHook() {
    QMutexLocker lock(&hookMutex);
    return folderHook;
}

void LibraryScanner::SetFolderHook(std::function<void(const QString& folder)> hook) {
    QMutexLocker lock(&hookMutex);
    folderHook = std::move(hook);
}
