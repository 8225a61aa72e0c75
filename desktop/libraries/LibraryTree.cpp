#include "libraries/LibraryTree.h"

#include "libraries/LibraryTreeItem.h"

#include <QElapsedTimer>
#include <QTreeWidgetItem>

bool LibraryTree::ApplyScanBatches(std::vector<TreeComicItem>& comics, const QHash<QString, int>& pageCounts,
                                   const QElapsedTimer& budget) {
    const QFuture<LibraryScanBatchPointer> future = scan->future();
    const auto parentItem = [this](LibraryTreeItem* parent) -> QTreeWidgetItem* { return parent ? parent : item; };

    // The items come built from the scanning thread; here they only join the tree,
    // one insertion per parent, a folder new in the batch filled before it is attached.
    // The names move out of the batch; the rest of it is freed with the scan's results.
    for (; batchesApplied < future.resultCount() && budget.elapsed() < 8; ++batchesApplied) {
        LibraryScanBatch& batch = *future.resultAt(batchesApplied);
        for (const auto& [folderItem, parent] : batch.folders)
            folders.emplace_back(folderItem, parentItem(parent));
        for (LibraryScanComic& comic : batch.comics) {
            LibraryTreeItem* comicItem = comic.item;
            if (comicItem->RememberedPage() >= 0) {
                comicItem->SetReading(comicItem->RememberedPage(), pageCounts.value(comicItem->Path(), 0));
                readComics.insert(comicItem->Path(), comicItem);
            }
            comics.push_back(TreeComicItem{comicItem, item, parentItem(comic.folder)});
            foldedNames.push_back(std::move(comic.foldedName));
        }
        for (auto group = batch.groups.rbegin(); group != batch.groups.rend(); ++group)
            parentItem(group->parent)->addChildren(group->children);
        batch.attached = true;
        comicsSeen = batch.comicsSoFar;
    }
    return batchesApplied == future.resultCount();
}

void LibraryTree::Filter(const std::vector<TreeComicItem>& comics, const QString& foldedText) {
    const bool libraryExpanded = item->isExpanded();

    // The tree holds only the matches while filtered: hiding or moving rows one by
    // one costs the view a walk over its bookkeeping per row.
    if (!_filtered) {
        _expandedFolders.clear();
        for (const auto& [folderItem, parent] : folders)
            if (folderItem->isExpanded())
                _expandedFolders.append(folderItem);
        item->takeChildren();
        for (const auto& [folderItem, parent] : folders)
            folderItem->takeChildren();
        _filtered = true;
    } else {
        item->takeChildren();
    }

    // Comics directly in the library first, then the others, each in scan order.
    QList<QTreeWidgetItem*> matches;
    for (bool direct : {true, false})
        for (size_t i = 0; i < comics.size(); ++i)
            if ((comics[i].folderItem == item) == direct && foldedNames[i].contains(foldedText))
                matches.append(comics[i].comicItem);
    item->addChildren(matches);
    item->setExpanded(libraryExpanded);
}

QList<QTreeWidgetItem*> LibraryTree::Unfilter(const std::vector<TreeComicItem>& comics, bool intoTree) {
    if (!_filtered)
        return {};
    const bool libraryExpanded = item->isExpanded();
    item->takeChildren();

    // Each folder gets its subfolders and then its comics in scan order, as the scan
    // built it; deeper folders are filled first, while still outside the tree.
    QHash<QTreeWidgetItem*, QList<QTreeWidgetItem*>> children;
    for (const auto& [folderItem, parent] : folders)
        children[parent].append(folderItem);
    for (const TreeComicItem& comic : comics)
        children[comic.folderItem].append(comic.comicItem);
    for (auto folderItem = folders.rbegin(); folderItem != folders.rend(); ++folderItem)
        folderItem->first->addChildren(children.take(folderItem->first));
    const QList<QTreeWidgetItem*> top = children.take(item);
    _filtered = false;
    const QList<QTreeWidgetItem*> expanded = std::exchange(_expandedFolders, {});
    if (!intoTree)
        return top;
    item->addChildren(top);
    item->setExpanded(libraryExpanded);
    for (QTreeWidgetItem* folderItem : expanded)
        folderItem->setExpanded(true);
    return {};
}
