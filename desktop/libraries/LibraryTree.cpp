/*
 * Keeps one library's rows in the model in step with its scan, its checks and its search. Scan
 * batches join in node-number order, and comics with a remembered page are also noted in
 * readComics by path, which Patch keeps matching as it removes and inserts rows. Patch and
 * AddAbout refuse a filtered tree. Filter and Unfilter work as a pair through the list of folders
 * that were open before the search.
 */
#include "libraries/LibraryTree.h"

#include "libraries/LibraryScanBatch.h"
#include "libraries/LibraryShownName.h"
#include "common/NativePath.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTreeView>

bool LibraryTree::ApplyScanBatches(LibraryTreeModel& model, const QHash<QString, int>& pageCounts,
                                   const QElapsedTimer& budget) {
    const QFuture<LibraryScanBatchPointer> future = scan->future();
    const LibraryRows* rows = model.Rows(id);
    // The rows come built from the scanning thread; here they only join the model.
    // The batch is freed with the scan's results.
    for (; rows && batchesApplied < future.resultCount() && budget.elapsed() < 8; ++batchesApplied) {
        LibraryScanBatch& batch = *future.resultAt(batchesApplied);
        // The library is node 0, so a first batch numbered from 1 fits a tree of one node; after
        // 512 rows the next must start at 513. A skipped batch still counts as applied.
        if (batch.firstNode != rows->NodeCount())
            continue; // not this tree's: a scan is never applied to rows it did not start
        for (size_t i = 0; i < batch.nodes.size(); ++i) {
            LibraryNode& node = batch.nodes[i];
            if (node.kind != LibraryNode::Kind::Comic || node.rememberedPage < 0)
                continue;
            // The index knows most page counts; the cover pass tells the rest.
            const QString path = batch.text.Path(node.folder, node.fileName);
            // Filled in before Append, so the row enters the model with its count; it is 0 for a
            // path that pageCounts does not know.
            if (node.pageCount <= 0)
                node.pageCount = pageCounts.value(path, 0);
            // Row i becomes node firstNode + i: with firstNode 513, the third row is node 515.
            readComics.insert(path, batch.firstNode + std::int32_t(i));
        }
        model.Append(id, batch);
        comicsSeen = batch.comicsSoFar;
    }
    return batchesApplied == future.resultCount();
}

bool LibraryTree::Patch(LibraryTreeModel& model, const std::vector<LibraryCheck::Outcome::FolderComics>& changes) {
    const LibraryRows* rows = model.Rows(id);
    if (!rows || rows->IsFiltered())
        return false;
    const QString root = QDir::cleanPath(folder);
    // Every folder is looked up before the first row changes; a lookup failing halfway through the
    // edits would leave the tree partly patched.
    std::vector<std::int32_t> folderNodes;
    for (const auto& change : changes) {
        folderNodes.push_back(change.folder == root ? 0 : rows->FolderAt(change.folder));
        if (folderNodes.back() < 0)
            return false;
    }

    std::string buffer;
    for (size_t c = 0; c < changes.size(); ++c) {
        const auto& change = changes[c];
        const std::int32_t parent = folderNodes[c];
        // From the last row up: removing row 5 moves only later rows, already looked at, and
        // leaves 0 to 4 in place.
        for (int row = rows->ChildCount(parent) - 1; row >= 0; --row) {
            const std::int32_t comic = rows->Child(parent, row);
            if (rows->Node(comic).kind != LibraryNode::Kind::Comic || !change.removed.contains(rows->FileName(comic)))
                continue;
            // The path is asked for while the row is still in the model.
            readComics.remove(rows->Path(comic));
            model.RemoveComic(id, parent, row);
        }
        for (const Velloran::IndexedComic& added : change.added) {
            LibraryRows::NewComic comic;
            comic.folder = QByteArray::fromStdString(added.folder);
            // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path
            // is the name.
            comic.fileName = QByteArray::fromStdString(added.path.substr(added.path.find_last_of('/') + 1));
            comic.name = LibraryShownName::Of(NativePath::Decode(comic.fileName), buffer);
            comic.comicType = std::uint8_t(added.kind);
            comic.rememberedPage = added.rememberedPage;
            comic.pageCount = added.pages;
            const QString folded = comic.name.toCaseFolded();
            const QString path = NativePath::Decode(added.path);
            const std::int32_t node = model.InsertComic(id, parent, comic, folded);
            if (added.rememberedPage >= 0)
                readComics.insert(path, node);
        }
    }
    return true;
}

bool LibraryTree::AddAbout(LibraryTreeModel& model, const QHash<QString, QString>& about) {
    const LibraryRows* rows = model.Rows(id);
    if (!rows || rows->IsFiltered())
        return false;
    // Compared as bytes: no name of the library is decoded for the few that changed.
    QSet<QByteArray> fileNames;
    for (auto entry = about.constBegin(); entry != about.constEnd(); ++entry)
        fileNames.insert(NativePath::Encode(entry.key().mid(entry.key().lastIndexOf(QLatin1Char('/')) + 1)));
    for (const std::int32_t number : rows->Comics()) {
        const QByteArrayView fileName = rows->FileNameBytes(number);
        if (!fileNames.contains(QByteArray::fromRawData(fileName.data(), fileName.size())))
            continue;
        // Two folders can hold the same file name, so a match by name still has to be confirmed by
        // the full path.
        const auto found = about.constFind(rows->Path(number));
        // The line break keeps a search word from matching across the end of the name and the
        // start of the text.
        if (found != about.constEnd())
            model.SetFolded(id, number, (rows->Name(number) + QLatin1Char('\n') + *found).toCaseFolded());
    }
    return true;
}

void LibraryTree::Filter(LibraryTreeModel& model, QTreeView* view, const QString& foldedText) {
    const LibraryRows* rows = model.Rows(id);
    if (!rows)
        return;
    // A search changed while filtered must not overwrite the list, which has to describe the tree
    // as it was before the search.
    if (!rows->IsFiltered()) {
        _expandedFolders.clear();
        for (const std::int32_t folderNode : rows->Folders())
            if (view->isExpanded(model.IndexOf(id, folderNode)))
                _expandedFolders.push_back(folderNode);
    }
    model.Filter(id, foldedText);
}

void LibraryTree::Unfilter(LibraryTreeModel& model, QTreeView* view) {
    const LibraryRows* rows = model.Rows(id);
    if (!rows || !rows->IsFiltered())
        return;
    // The rows go back first, since a folder has to be in the tree again before the view can open
    // it.
    model.Unfilter(id);
    for (const std::int32_t folderNode : std::exchange(_expandedFolders, {}))
        view->expand(model.IndexOf(id, folderNode));
}
