#pragma once

#include "libraries/FoldedNames.h"
#include "libraries/LibraryCheck.h"
#include "libraries/LibraryScanner.h"
#include "libraries/TreeComicItem.h"

#include <QFutureWatcher>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <atomic>
#include <memory>
#include <utility>
#include <vector>

class LibraryTreeItem;
class QElapsedTimer;
class QTreeWidgetItem;

// One library's part of the panel's tree: its item, what its scan put under it, the
// case-folded names the search looks through, and the search's own state. The
// library's TreeComicItem records are the panel's and are passed in.
class LibraryTree {
public:
    QTreeWidgetItem* item = nullptr;
    QString folder;
    // Parallel to the library's TreeComicItem records: each name case-folded once.
    FoldedNames foldedNames;
    // Folder items in scan order (a parent before its subfolders), with their parents.
    std::vector<std::pair<QTreeWidgetItem*, QTreeWidgetItem*>> folders;
    QFutureWatcher<LibraryScanBatchPointer>* scan = nullptr;
    // Comics opened before, by path: they need a page count for their state.
    QHash<QString, LibraryTreeItem*> readComics;
    long comicsSeen = 0;
    // Batches of the scan already in the tree, and whether the walk has ended.
    int batchesApplied = 0;
    bool walkEnded = false;
    // Set by the scan when the index did not hold the library and its folder was walked.
    std::shared_ptr<std::atomic<bool>> walked = std::make_shared<std::atomic<bool>>(false);
    // Compare the folder with the index once the tree is shown (not after a reload).
    bool checkAfterScan = true;
    QFutureWatcher<LibraryCheck::Outcome>* check = nullptr;
    std::shared_ptr<std::atomic<bool>> checkCancel;
    // Another check was asked for while one ran; full when any of them was.
    bool recheck = false;
    bool recheckFull = false;
    // ComicInfo.xml being read for new and changed comics.
    QFutureWatcher<LibraryCheck::InfoFound>* info = nullptr;
    std::shared_ptr<std::atomic<bool>> infoCancel;
    // The library folder was absent at the last check (an unmounted share).
    bool missing = false;
    // Folders open before a reload, by path, opened again once it is done.
    QSet<QString> expandAfterScan;

    // Adds the scan's waiting batches to the tree while `budget` is under 8 ms;
    // true once every batch the scan has reported so far is in.
    bool ApplyScanBatches(std::vector<TreeComicItem>& comics, const QHash<QString, int>& pageCounts,
                          const QElapsedTimer& budget);
    // Takes the comics a check found gone out of the tree and puts the new ones in,
    // in name order, without building the tree again. False (and nothing touched) when
    // the tree must be built anew: it is filtered, or a changed folder is not in it.
    bool Patch(std::vector<TreeComicItem>& comics, const std::vector<LibraryCheck::Outcome::FolderComics>& changes);
    // The search reads what ComicInfo says of these comics (path -> text) too. False when
    // filtered: the tree is then built anew.
    bool AddAbout(const std::vector<TreeComicItem>& comics, const QHash<QString, QString>& about);
    // Leaves only the comics whose name holds `foldedText` in the tree, flat under the library.
    void Filter(const std::vector<TreeComicItem>& comics, const QString& foldedText);
    // Puts the folders and comics back where the scan put them. Unless `intoTree`,
    // the library's own children stay out of the tree and are returned to be freed.
    QList<QTreeWidgetItem*> Unfilter(const std::vector<TreeComicItem>& comics, bool intoTree);

private:
    // While filtered, only the matching comics hang in the tree: the folders
    // and the other comics wait outside it, and these folders were open.
    bool _filtered = false;
    QList<QTreeWidgetItem*> _expandedFolders;
};
