#pragma once

#include <QFuture>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class LibraryTreeItem;
class QThreadPool;
class QTreeWidgetItem;

// A comic found by a library scan, its item ready for the tree.
struct LibraryScanComic {
    LibraryTreeItem* item = nullptr;
    LibraryTreeItem* folder = nullptr; // nullptr: directly in the library
    QString foldedName;                // the shown name case-folded once, for the search
};

// Items to append to one parent, in listing order.
struct LibraryScanGroup {
    LibraryTreeItem* parent = nullptr; // nullptr: the library item
    QList<QTreeWidgetItem*> children;
};

// What a scan found since its previous batch. Folders come only once a comic was
// found below them and always before their contents; the items are built on the
// scanning thread, detached, and belong to the batch until the panel attaches them.
// A folder new in the batch comes with its children already under it, so the groups
// hold only what joins the library or folders of earlier batches.
struct LibraryScanBatch {
    // A folder's own group comes after the group that holds the folder, so adding
    // the groups from the last to the first fills a new folder before it is shown.
    std::vector<LibraryScanGroup> groups;
    std::vector<LibraryScanComic> comics;
    // New folders in listing order (a parent before its subfolders), with their parents.
    std::vector<std::pair<LibraryTreeItem*, LibraryTreeItem*>> folders;
    long comicsSoFar = 0;
    // Set by the panel once the groups hang in its tree; until then the batch frees them.
    bool attached = false;

    LibraryScanBatch() = default;
    LibraryScanBatch(const LibraryScanBatch&) = delete;
    LibraryScanBatch& operator=(const LibraryScanBatch&) = delete;
    ~LibraryScanBatch();
};
using LibraryScanBatchPointer = std::shared_ptr<LibraryScanBatch>;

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

    // The name a comic or folder shows: its file name without the last suffix, cleaned.
    // `buffer` is reused from call to call.
    static QString ShownName(const QString& fileName, std::string& buffer);

    // Tests use this to hold or disturb a scan: called on the listing thread
    // before each folder is listed.
    static void SetFolderHook(std::function<void(const QString& folder)> hook);
    static std::function<void(const QString& folder)> FolderHook();

private:
    static QThreadPool* Pool();
};
