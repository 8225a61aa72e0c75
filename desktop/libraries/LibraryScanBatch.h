#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

class LibraryTreeItem;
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
