#pragma once

#include "libraries/LibraryCheck.h"
#include "libraries/LibraryScanner.h"
#include "libraries/LibraryTreeModel.h"

#include <QFutureWatcher>
#include <QHash>
#include <QSet>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class QElapsedTimer;
class QTreeView;

// One library of the panel: its rows in the model, the scan filling them, the checks
// and ComicInfo pass keeping them in step with the disk, and the search's own state.
class LibraryTree {
public:
    LibraryTreeModel::Id id = 0;
    QString folder;
    QFutureWatcher<LibraryScanBatchPointer>* scan = nullptr;
    // Comics opened before, by path: they need a page count for their state.
    QHash<QString, std::int32_t> readComics;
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

    // Adds the scan's waiting batches to the model while `budget` is under 8 ms;
    // true once every batch the scan has reported so far is in.
    bool ApplyScanBatches(LibraryTreeModel& model, const QHash<QString, int>& pageCounts, const QElapsedTimer& budget);
    // Takes the comics a check found gone out of the tree and puts the new ones in,
    // in name order, without building the tree again. False (and nothing touched) when
    // the tree must be built anew: it is filtered, or a changed folder is not in it.
    bool Patch(LibraryTreeModel& model, const std::vector<LibraryCheck::Outcome::FolderComics>& changes);
    // The search reads what ComicInfo says of these comics (path -> text) too. False when
    // filtered: the tree is then built anew.
    bool AddAbout(LibraryTreeModel& model, const QHash<QString, QString>& about);
    // Leaves only the comics whose name holds `foldedText` in the tree, flat under the library.
    void Filter(LibraryTreeModel& model, QTreeView* view, const QString& foldedText);
    // Puts the folders and comics back where the scan put them, the folders open before opened again.
    void Unfilter(LibraryTreeModel& model, QTreeView* view);

private:
    // Folders that were open when the search began.
    std::vector<std::int32_t> _expandedFolders;
};
