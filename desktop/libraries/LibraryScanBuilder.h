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

namespace Velloran {
struct ShownComic;
}

// A comic as a walk or the index lists it, before it is a row of the tree.
struct LibraryListed {
    QString name;
    int comicType = 0;
    bool link = false;
    QString about{};  // what ComicInfo.xml says, for the search; empty when nothing
    QString folder{}; // the comic's own folder when it is listed under a series
    // From the index: how far it was read, and the shown name and search text worked
    // out at an earlier start (empty: to be worked out, and then stored for the next).
    bool fromIndex = false;
    int rememberedPage = -1;
    int pages = 0;
    QString shown{};
    QString searched{};
    // The row as it was read, so that what is stored lands only on an unchanged row.
    std::string indexPath{};
    std::int64_t modified = 0;
    std::int64_t infoModified = 0;
};

// One step of the walk in listing order: entering a folder, before anything
// below it, or leaving it with its own comics, after its subfolders.
struct LibraryWalkStep {
    bool enter = false;
    QString name; // entering: the folder's file name
    QString path; // entering: the folder's path
    std::vector<LibraryListed> comics;
    bool literalName = false; // entering: a series or volume, shown as named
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

// Turns the listing into rows of the tree, names cleaned and case-folded and reading
// state looked up, and reports them in batches. Names the index did not hold yet are
// stored in it once the last batch is out, so the next start does no string work.
class LibraryScanBuilder {
public:
    LibraryScanBuilder(QPromise<LibraryScanBatchPointer>& promise, bool walking);
    ~LibraryScanBuilder();

    // Hands a chunk of the listing to the building worker, a pool of one thread, so the
    // chunks of a scan are built in listing order without any thread waiting for another.
    static void Hand(const std::shared_ptr<LibraryScanState>& scan, std::vector<LibraryWalkStep> steps, bool last);
    // Stores names worked out for index rows in the background, for the next start.
    static void StoreShown(std::vector<Velloran::ShownComic> comics);

private:
    struct PendingFolder {
        QString fileName;
        QString path;
        std::int32_t node = 0; // once reported; the root is the library, node 0
        bool reported = false;
        bool literalName = false;
    };

    // Builds one chunk of the listing; the last chunk also sends what is left.
    void Take(std::vector<LibraryWalkStep>& steps, bool last);
    void StoreShownNames();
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
    std::vector<Velloran::ShownComic> _toStore;
};
