#pragma once

#include "libraries/LibraryScanBatch.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QThreadPool;

// Walks one library folder in the background and reports what it finds in
// batches: one worker lists the folders ahead and hands them over in chunks to another
// that builds the items, in order; neither ever waits for the other.
// Cancelling the future ends the walk at the next entry; nobody waits for it.
class LibraryScanner {
public:
    static QFuture<LibraryScanBatchPointer> Start(const QString& folder);
    // The same batches built from the library index without reading the folder, by
    // folder or by series (series, volume, number); a library the index does not
    // hold yet is walked instead, and `walked` set.
    static QFuture<LibraryScanBatchPointer> StartFromIndex(const QString& folder, std::shared_ptr<std::atomic<bool>> walked,
                                                           bool bySeries = false);

    // Tests use this to hold or disturb a scan: called on the listing thread
    // before each folder is listed.
    static void SetFolderHook(std::function<void(const QString& folder)> hook);
    static std::function<void(const QString& folder)> FolderHook();

private:
    static QThreadPool* Pool();
};
