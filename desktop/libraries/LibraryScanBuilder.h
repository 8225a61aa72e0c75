#pragma once

#include "libraries/LibraryScanBatch.h"
#include "libraries/LibraryShownName.h"
#include "reading/ComicMemory.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPromise>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A comic as a walk lists it, before it is a row of the tree.
struct LibraryListed {
    QString name;
    int comicType = 0;
    bool link = false;
};

// One step of the walk in listing order: entering a folder, before anything
// below it, or leaving it with its own comics, after its subfolders.
struct LibraryWalkStep {
    bool enter = false;
    QString name; // entering: the folder's file name
    QString path; // entering: the folder's path
    std::vector<LibraryListed> comics;
};

class LibraryScanBuilder;

// One scan: its promise, and the builder the building worker feeds chunk by chunk.
struct LibraryScanState {
    QPromise<LibraryScanBatchPointer> promise;
    // Set before the first chunk when the folder is walked: reading state then comes
    // from the page memory, read once.
    std::atomic<bool> walking{false};
    std::unique_ptr<LibraryScanBuilder> builder; // made on the building worker with the first chunk
};

// Turns a walk's listing into rows of the tree, names cleaned and case-folded and
// reading state looked up, and reports them in batches.
class LibraryScanBuilder {
public:
    LibraryScanBuilder(QPromise<LibraryScanBatchPointer>& promise, bool walking);
    ~LibraryScanBuilder();

    // Hands a chunk of the listing to the building worker, a pool of one thread, so the
    // chunks of a scan are built in listing order without any thread waiting for another.
    static void Hand(const std::shared_ptr<LibraryScanState>& scan, std::vector<LibraryWalkStep> steps, bool last);

private:
    struct PendingFolder {
        QString fileName;
        QString path;
        std::int32_t node = 0; // once reported; the root is the library, node 0
        bool reported = false;
    };

    // Builds one chunk of the listing; the last chunk also sends what is left.
    void Take(std::vector<LibraryWalkStep>& steps, bool last);
    QString PrettyName(const QString& fileName) { return LibraryShownName::Of(fileName, _utf8); }
    void Enter(LibraryWalkStep& step);
    void Leave(LibraryWalkStep& step);
    // A folder is reported with its first comic, so empty folders never reach the tree.
    void ReportPendingFolders();
    // Counts the node just put into the batch, which goes once it is full.
    void Added();
    void NewBatch();
    void Flush();

    QPromise<LibraryScanBatchPointer>& _promise;
    ComicMemory::RememberedPages _pages;
    std::shared_ptr<LibraryScanBatch> _batch;
    std::vector<PendingFolder> _pending;
    QElapsedTimer _sinceFlush;
    std::string _utf8;
    size_t _entries = 0;
    long _comics = 0;
    std::int32_t _nextNode = 1;
};
