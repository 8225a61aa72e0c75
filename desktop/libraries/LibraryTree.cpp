#include "libraries/LibraryTree.h"

#include "libraries/LibraryShownName.h"
#include "libraries/LibraryTreeItem.h"
#include "common/NativePath.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTreeWidgetItem>

#include <algorithm>

bool LibraryTree::ApplyScanBatches(std::vector<TreeComicItem>& comics, const QHash<QString, int>& pageCounts,
                                   const QElapsedTimer& budget) {
    const QFuture<LibraryScanBatchPointer> future = scan->future();
    const auto parentItem = [this](LibraryTreeItem* parent) -> QTreeWidgetItem* { return parent ? parent : item; };

    // The items come built from the scanning thread; here they only join the tree,
    // one insertion per parent, a folder new in the batch filled before it is attached.
    // The names are copied into the library's block; the batch is freed with the scan's results.
    for (; batchesApplied < future.resultCount() && budget.elapsed() < 8; ++batchesApplied) {
        LibraryScanBatch& batch = *future.resultAt(batchesApplied);
        for (const auto& [folderItem, parent] : batch.folders)
            folders.emplace_back(folderItem, parentItem(parent));
        for (LibraryScanComic& comic : batch.comics) {
            LibraryTreeItem* comicItem = comic.item;
            if (comicItem->RememberedPage() >= 0) {
                // The index knows most page counts; the cover pass tells the rest.
                if (comicItem->PageCount() <= 0)
                    comicItem->SetReading(comicItem->RememberedPage(), pageCounts.value(comicItem->Path(), 0));
                readComics.insert(comicItem->Path(), comicItem);
            }
            comics.push_back(TreeComicItem{comicItem, parentItem(comic.folder)});
            foldedNames.push_back(comic.foldedName);
        }
        for (auto group = batch.groups.rbegin(); group != batch.groups.rend(); ++group)
            parentItem(group->parent)->addChildren(group->children);
        batch.attached = true;
        comicsSeen = batch.comicsSoFar;
    }
    return batchesApplied == future.resultCount();
}

bool LibraryTree::Patch(std::vector<TreeComicItem>& comics,
                        const std::vector<LibraryCheck::Outcome::FolderComics>& changes) {
    if (_filtered)
        return false;
    QHash<QString, QTreeWidgetItem*> folderItems;
    folderItems.insert(QDir::cleanPath(folder), item);
    for (const auto& [folderItem, parent] : folders)
        folderItems.insert(folderItem->data(LibraryTreeItem::PathColumn, Qt::UserRole).toString(), folderItem);
    for (const auto& change : changes)
        if (!folderItems.contains(change.folder))
            return false;

    const auto place = [&comics](QTreeWidgetItem* comicItem) {
        return size_t(std::find_if(comics.begin(), comics.end(),
                                   [comicItem](const TreeComicItem& comic) { return comic.comicItem == comicItem; }) -
                      comics.begin());
    };
    std::string buffer;
    for (const auto& change : changes) {
        QTreeWidgetItem* parent = folderItems.value(change.folder);
        for (int child = parent->childCount() - 1; child >= 0; --child) {
            auto* comicItem = static_cast<LibraryTreeItem*>(parent->child(child));
            if (comicItem->ItemKind() != LibraryTreeItem::Kind::Comic || !change.removed.contains(comicItem->FileName()))
                continue;
            const size_t at = place(comicItem);
            if (at < comics.size()) {
                comics.erase(comics.begin() + long(at));
                foldedNames.erase(at);
            }
            readComics.remove(comicItem->Path());
            delete parent->takeChild(child);
        }
        for (const Velloran::IndexedComic& comic : change.added) {
            const QString fileName = NativePath::Decode(comic.path.substr(comic.path.find_last_of('/') + 1));
            auto* comicItem = new LibraryTreeItem(LibraryTreeItem::Kind::Comic,
                                                  LibraryShownName::Of(fileName, buffer), change.folder, fileName,
                                                  comic.kind);
            comicItem->SetReading(comic.rememberedPage, comic.pages);
            if (comic.rememberedPage >= 0)
                readComics.insert(comicItem->Path(), comicItem);
            // Subfolders first, then the comics by file name, as a walk lists them.
            int row = parent->childCount();
            for (int child = 0; child < parent->childCount(); ++child) {
                const auto* sibling = static_cast<const LibraryTreeItem*>(parent->child(child));
                if (sibling->ItemKind() == LibraryTreeItem::Kind::Comic && fileName < sibling->FileName()) {
                    row = child;
                    break;
                }
            }
            // The records keep the walk's order too, which a search and its clearing follow.
            const size_t at = row < parent->childCount() ? place(parent->child(row)) : comics.size();
            comics.insert(comics.begin() + long(at), TreeComicItem{comicItem, parent});
            foldedNames.insert(at, comicItem->Name().toCaseFolded());
            parent->insertChild(row, comicItem);
        }
    }
    return true;
}

bool LibraryTree::AddAbout(const std::vector<TreeComicItem>& comics, const QHash<QString, QString>& about) {
    if (_filtered)
        return false;
    QSet<QString> fileNames;
    for (auto entry = about.constBegin(); entry != about.constEnd(); ++entry)
        fileNames.insert(entry.key().mid(entry.key().lastIndexOf(QLatin1Char('/')) + 1));
    for (size_t i = 0; i < comics.size(); ++i) {
        const auto* comic = static_cast<const LibraryTreeItem*>(comics[i].comicItem);
        if (!fileNames.contains(comic->FileName()))
            continue;
        const auto found = about.constFind(comic->Path());
        if (found != about.constEnd())
            foldedNames.set(i, (comic->Name() + QLatin1Char('\n') + *found).toCaseFolded());
    }
    return true;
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
