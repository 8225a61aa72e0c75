#include "libraries/LibraryLoader.h"

#include "common/ReaderSettings.h"
#include "libraries/LibraryCheck.h"
#include "libraries/LibraryCoverPreview.h"
#include "libraries/LibraryReadingState.h"
#include "libraries/LibraryScanner.h"
#include "libraries/LibraryTreeItem.h"
#include "libraries/LibraryWatcher.h"
#include "common/WorkerPool.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QThreadPool>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <algorithm>
#include <utility>

LibraryLoader::LibraryLoader(QTreeWidget* tree, LibraryCoverPreview* preview, const ReaderSettings& settings,
                             std::function<bool()> filterInForce, QObject* parent)
    : QObject(parent), _tree(tree), _preview(preview), _settings(settings), _filterInForce(std::move(filterInForce)) {
    connect(_preview, &LibraryCoverPreview::PagesCounted, this, &LibraryLoader::RecordPageCount);
    // A page the reader stopped at shows in the tree at once; the index stores it meanwhile.
    connect(&LibraryReadingState::Instance(), &LibraryReadingState::PageRemembered, this,
            &LibraryLoader::ShowRememberedPage);
    // Comics copied in, moved or removed show without a refresh.
    _watcher = new LibraryWatcher(this);
    connect(_watcher, &LibraryWatcher::CheckWanted, this,
            [this](const QString& key) { StartCheck(key.toStdString(), false); });
    // Results are applied from a timer, never straight from the scans' notifications:
    // notifications queued while the window was busy would otherwise run back to back.
    _scanApplyTimer.setInterval(0);
    connect(&_scanApplyTimer, &QTimer::timeout, this, &LibraryLoader::ApplyScanResults);
}

LibraryLoader::~LibraryLoader() {
    // Closing cancels the walks without waiting for them; what a filter keeps out
    // of the tree is freed here, the rest goes with the tree.
    std::vector<std::string> keys;
    for (const auto& entry : _libraries)
        keys.push_back(entry.first);
    for (const std::string& key : keys)
        DiscardLibrary(key);
}

void LibraryLoader::AddLibrary(const QString& name, const QString& folder) {
    ShowLibrary(name, folder);
    // The count is announced once the new library's walk is done.
    _announceWhenScanned.insert(name);
}

void LibraryLoader::RemoveLibrary(QTreeWidgetItem* libraryItem) {
    const QString name = libraryItem->text(0);
    const std::string key = name.toUtf8().toStdString();
    if (_libraries.count(key))
        LibraryCheck::Forget(_libraries[key].folder);
    _watcher->Forget(name);
    DiscardLibrary(key);
    _libraryComicItems.erase(key);
    _announceWhenScanned.remove(name);
    DisposeItemsLater({_tree->takeTopLevelItem(_tree->indexOfTopLevelItem(libraryItem))});
    if (_loadPending && !IsBusy())
        _loadPending = false;
    emit NumberOfComicsChanged(NumberOfComics());
    if (_searchAfterScan && !IsBusy())
        emit SearchWanted();
}

void LibraryLoader::CheckAll(bool full) {
    _loadPending = true;
    for (const auto& entry : _libraries)
        StartCheck(entry.first, full);
    AnnounceLoadWhenDone();
}

bool LibraryLoader::Filter(const QString& text) {
    // A tree still filling is filtered once its walks are done.
    if (IsBusy()) {
        _searchAfterScan = true;
        return false;
    }
    _searchAfterScan = false;
    const QString folded = text.toCaseFolded();
    for (auto& [key, library] : _libraries) {
        if (text.isEmpty())
            library.Unfilter(_libraryComicItems[key], true);
        else
            library.Filter(_libraryComicItems[key], folded);
    }
    return true;
}

void LibraryLoader::LoadLibraries() {
    std::vector<std::string> keys;
    for (const auto& entry : _libraries)
        keys.push_back(entry.first);
    for (const std::string& key : keys)
        DiscardLibrary(key);
    // No record may keep pointing at an old item, not even for a library no longer
    // registered; the items themselves are deleted in the background.
    QTreeWidget* tree = _tree;
    tree->setCurrentItem(nullptr);
    const int oldItems = tree->topLevelItemCount();
    std::map<std::string, size_t> previousComics;
    for (const auto& [key, comics] : _libraryComicItems)
        previousComics[key] = comics.size();
    _libraryComicItems.clear();
    _libraries.clear();
    _announceWhenScanned.clear();
    _loadPending = true;
    const auto libraries = _settings.LibraryDirectories();
    for (const auto& [name, path] : libraries) {
        ShowLibrary(QString::fromUtf8(name.data(), qsizetype(name.size())),
                    QString::fromUtf8(path.data(), qsizetype(path.size())));
        // A refresh finds about as many comics as before: room for them spares the
        // records growing step by step while the scan fills them.
        const size_t expected = previousComics[name];
        _libraryComicItems[name].reserve(expected);
        _libraries[name].foldedNames.reserve(expected);
    }
    // Taking a large tree out walks every item of it; the new walks are already
    // under way meanwhile. The new libraries come after the old ones.
    QList<QTreeWidgetItem*> old;
    for (int i = 0; i < oldItems; ++i)
        old.append(tree->takeTopLevelItem(0));
    DisposeItemsLater(old);
    if (!IsBusy()) {
        _loadPending = false;
        emit NumberOfComicsChanged(NumberOfComics());
    }
}

void LibraryLoader::ShowLibrary(QString name, QString path) {
    auto* item = new LibraryTreeItem(LibraryTreeItem::Kind::Library, name);

    const std::string key = name.toUtf8().toStdString();
    _libraryComicItems[key].clear();
    DiscardLibrary(key);
    LibraryTree& library = _libraries[key];
    library.item = item;
    library.folder = path;
    // The library shows at once, named; its folders follow as the walk finds them.
    _tree->addTopLevelItem(item);
    item->setExpanded(true);
    // The tree comes from the index at once; the folder itself is only read in the
    // background, so a share that is slow or not mounted holds nothing.
    StartScan(key);
}

void LibraryLoader::StartScan(const std::string& key) {
    LibraryTree& library = _libraries[key];
    auto* watcher = new QFutureWatcher<LibraryScanBatchPointer>(this);
    library.scan = watcher;
    library.comicsSeen = 0;
    const auto wake = [this, key, watcher](bool walkEnded) {
        const auto found = _libraries.find(key);
        if (found == _libraries.end() || found->second.scan != watcher)
            return;
        found->second.walkEnded = found->second.walkEnded || walkEnded;
        if (!_scanApplyTimer.isActive())
            _scanApplyTimer.start();
    };
    connect(watcher, &QFutureWatcherBase::resultsReadyAt, this, [wake](int, int) { wake(false); });
    connect(watcher, &QFutureWatcherBase::finished, this, [wake] { wake(true); });
    library.walked = std::make_shared<std::atomic<bool>>(false);
    watcher->setFuture(LibraryScanner::StartFromIndex(library.folder, library.walked, _bySeries));
}

void LibraryLoader::ApplyScanResults() {
    QElapsedTimer budget;
    budget.start();
    std::vector<std::string> scanning;
    for (const auto& [key, library] : _libraries)
        if (library.scan)
            scanning.push_back(key);
    bool waiting = false;
    std::vector<std::string> ended;
    for (const std::string& key : scanning) {
        const auto found = _libraries.find(key);
        if (found == _libraries.end() || !found->second.scan)
            continue;
        LibraryTree& library = found->second;
        const int applied = library.batchesApplied;
        if (!library.ApplyScanBatches(_libraryComicItems[key], _preview->PageCounts(), budget))
            waiting = true;
        else if (library.walkEnded)
            ended.push_back(key);
        if (library.batchesApplied > applied)
            ReportScanProgress();
    }
    if (!waiting)
        _scanApplyTimer.stop();
    for (const std::string& key : ended) {
        const auto found = _libraries.find(key);
        if (found != _libraries.end() && found->second.scan && found->second.walkEnded)
            ScanFinished(key);
    }
}

void LibraryLoader::ReportScanProgress() {
    long count = 0;
    for (const auto& entry : _libraries)
        count += long(entry.second.scan ? entry.second.comicsSeen : _libraryComicItems[entry.first].size());
    emit ScanProgress(count);
}

void LibraryLoader::ScanFinished(const std::string& key) {
    LibraryTree& library = _libraries[key];
    // The scan's batches were made on its thread and are freed on a worker. The results
    // are applied from a timer, never inside the watcher's own signals, so it may go now.
    QFuture<LibraryScanBatchPointer> results = library.scan->future();
    delete library.scan;
    library.scan = nullptr;
    DisposePool()->start([results = std::move(results)]() mutable { results = {}; });
    QStringList uncounted;
    for (auto read = library.readComics.constBegin(); read != library.readComics.constEnd(); ++read)
        if (read.value()->PageCount() <= 0 && !_preview->PageCounts().contains(read.key()))
            uncounted << read.key();
    if (!uncounted.isEmpty())
        _preview->CountPages(uncounted);

    // Only a reload has folders to open again: a start asks no folder for its path.
    if (!library.expandAfterScan.isEmpty())
        for (const auto& [folderItem, parent] : library.folders)
            if (library.expandAfterScan.contains(static_cast<LibraryTreeItem*>(folderItem)->Path()))
                folderItem->setExpanded(true);
    library.expandAfterScan.clear();
    library.foldedNames.squeeze();
    static_cast<LibraryTreeItem*>(library.item)->SetUnavailable(library.missing);
    const bool checkNow = std::exchange(library.checkAfterScan, false) | std::exchange(library.recheck, false);
    if (checkNow)
        StartCheck(key, library.walked->load() || std::exchange(library.recheckFull, false));
    AnnounceLoadWhenDone();
}

void LibraryLoader::AnnounceLoadWhenDone() {
    // A library's count is announced once its tree and its check are both done.
    bool announce = false;
    for (const QString& name : QSet<QString>(_announceWhenScanned)) {
        const auto found = _libraries.find(name.toStdString());
        if (found == _libraries.end() || (!found->second.scan && !found->second.check && !found->second.info))
            announce = _announceWhenScanned.remove(name) || announce;
    }
    if (_loadPending && !IsBusy()) {
        _loadPending = false;
        announce = true;
    }
    if (announce)
        emit NumberOfComicsChanged(NumberOfComics());
    if (_searchAfterScan && !IsBusy())
        emit SearchWanted();
}

void LibraryLoader::StartCheck(const std::string& key, bool full) {
    const auto found = _libraries.find(key);
    if (found == _libraries.end())
        return;
    LibraryTree& library = found->second;
    if (library.scan || library.check) {
        library.recheck = true;
        library.recheckFull = library.recheckFull || full;
        return;
    }
    library.checkCancel = std::make_shared<std::atomic<bool>>(false);
    auto* watcher = new QFutureWatcher<LibraryCheck::Outcome>(this);
    library.check = watcher;
    connect(watcher, &QFutureWatcherBase::finished, this, [this, key, watcher] {
        const auto library = _libraries.find(key);
        if (library != _libraries.end() && library->second.check == watcher)
            CheckFinished(key);
    });
    watcher->setFuture(LibraryCheck::Start(library.folder, full, library.checkCancel, LibraryScanner::FolderHook()));
}

void LibraryLoader::CheckFinished(const std::string& key) {
    LibraryTree& library = _libraries[key];
    const LibraryCheck::Outcome outcome = library.check->result();
    library.check->deleteLater();
    library.check = nullptr;
    // A library that was walked already shows what the check stored.
    const bool walked = library.walked->exchange(false);
    if (!outcome.cancelled) {
        library.missing = outcome.missing;
        static_cast<LibraryTreeItem*>(library.item)->SetUnavailable(outcome.missing);
        if (!outcome.missing)
            _watcher->Watch(QString::fromStdString(key), outcome.folders);
    }
    // Page counts told while the first walk's comics were not stored yet are stored now.
    if (walked && !outcome.cancelled)
        for (LibraryTreeItem* read : std::as_const(library.readComics))
            if (read->PageCount() > 0)
                LibraryReadingState::Instance().StorePageCount(read->Path(), read->PageCount());
    // A comic copied in or removed is put into or taken out of the tree where it lies;
    // folders that came or went, or a tree by series, are built anew from the index.
    const bool patched = outcome.changed && !walked && !outcome.foldersChanged && !_bySeries &&
                         library.Patch(_libraryComicItems[key], outcome.comics);
    if (patched && !_loadPending)
        emit NumberOfComicsChanged(NumberOfComics());
    if (outcome.changed && !walked && !patched) {
        ReloadLibrary(key);
    } else if (std::exchange(library.recheck, false)) {
        StartCheck(key, std::exchange(library.recheckFull, false));
    }
    if (!outcome.cancelled && !outcome.missing)
        StartInfoRead(key);
    AnnounceLoadWhenDone();
}

void LibraryLoader::StartInfoRead(const std::string& key) {
    LibraryTree& library = _libraries[key];
    if (library.info)
        return;
    library.infoCancel = std::make_shared<std::atomic<bool>>(false);
    auto* watcher = new QFutureWatcher<LibraryCheck::InfoFound>(this);
    library.info = watcher;
    connect(watcher, &QFutureWatcherBase::finished, this, [this, key, watcher] {
        watcher->deleteLater();
        const auto found = _libraries.find(key);
        if (found == _libraries.end() || found->second.info != watcher)
            return;
        found->second.info = nullptr;
        // The search reads what was found; a tree by series, or one that many comics
        // joined, is built anew from the index.
        const LibraryCheck::InfoFound info = watcher->result();
        if (info.count > 0 && (_bySeries || !info.complete ||
                               !found->second.AddAbout(_libraryComicItems[key], info.about)))
            ReloadLibrary(key);
        AnnounceLoadWhenDone();
    });
    watcher->setFuture(LibraryCheck::ReadInfo(library.folder, library.infoCancel));
}

void LibraryLoader::ReloadLibrary(const std::string& key) {
    const auto found = _libraries.find(key);
    if (found == _libraries.end())
        return;
    QTreeWidget* tree = _tree;
    QTreeWidgetItem* old = found->second.item;
    const int position = tree->indexOfTopLevelItem(old);
    const QString folder = found->second.folder;
    const bool missing = found->second.missing;
    const bool expanded = old->isExpanded();
    const bool recheck = found->second.recheck;
    const bool recheckFull = found->second.recheckFull;
    const bool readingInfo = found->second.info != nullptr;
    QSet<QString> openFolders;
    for (const auto& [folderItem, parent] : found->second.folders)
        if (folderItem->isExpanded())
            openFolders.insert(folderItem->data(LibraryTreeItem::PathColumn, Qt::UserRole).toString());
    DiscardLibrary(key);
    _libraryComicItems[key].clear();
    DisposeItemsLater({tree->takeTopLevelItem(position)});

    auto* item = new LibraryTreeItem(LibraryTreeItem::Kind::Library, QString::fromUtf8(key.data(), qsizetype(key.size())));
    LibraryTree& library = _libraries[key];
    library.item = item;
    library.folder = folder;
    library.missing = missing;
    library.checkAfterScan = false;
    library.recheck = recheck;
    library.recheckFull = recheckFull;
    library.expandAfterScan = openFolders;
    tree->insertTopLevelItem(position, item);
    item->setExpanded(expanded);
    if (!_loadPending)
        _announceWhenScanned.insert(QString::fromStdString(key));
    // The new tree comes unfiltered; the filter in force is applied again once it is in.
    // A refresh applies it again by its own timer.
    _searchAfterScan = _searchAfterScan || (_filterInForce && _filterInForce());
    StartScan(key);
    if (readingInfo)
        StartInfoRead(key);
}

void LibraryLoader::RecordPageCount(const QString& path, int pages) {
    for (auto& entry : _libraries)
        if (LibraryTreeItem* item = entry.second.readComics.value(path))
            item->SetReading(item->RememberedPage(), pages);
    LibraryReadingState::Instance().StorePageCount(path, pages);
}

void LibraryLoader::ShowRememberedPage(const QString& path, int page) {
    const QFileInfo file(path);
    const QString folder = file.path();
    const QString name = file.fileName();
    bool uncounted = false;
    for (auto& [key, library] : _libraries) {
        LibraryTreeItem* item = library.readComics.value(path);
        if (!item) {
            // Read for the first time: one look through the library, once per comic.
            for (const TreeComicItem& comic : _libraryComicItems[key]) {
                auto* candidate = static_cast<LibraryTreeItem*>(comic.comicItem);
                if (candidate->IsAt(folder, name)) {
                    item = candidate;
                    library.readComics.insert(path, item);
                    break;
                }
            }
        }
        if (!item)
            continue;
        item->SetReading(page, item->PageCount());
        uncounted = uncounted || item->PageCount() <= 0;
    }
    if (uncounted)
        _preview->CountPages({path});
}

void LibraryLoader::CancelScan(LibraryTree& library) {
    if (!library.scan)
        return;
    library.scan->disconnect(this);
    library.scan->future().cancel();
    library.scan->deleteLater();
    library.scan = nullptr;
}

void LibraryLoader::DisposeItemsLater(const QList<QTreeWidgetItem*>& items) {
    if (items.isEmpty())
        return;
    // Items out of the tree touch nothing but themselves when deleted, so a refresh
    // of a large library frees the old tree on a thread of its own.
    DisposePool()->start([items] { qDeleteAll(items); });
}

QThreadPool* LibraryLoader::DisposePool() {
    static QThreadPool* pool = WorkerPool::Create(1);
    return pool;
}

void LibraryLoader::DiscardLibrary(const std::string& key) {
    const auto found = _libraries.find(key);
    if (found == _libraries.end())
        return;
    CancelScan(found->second);
    if (found->second.check) {
        found->second.checkCancel->store(true);
        found->second.check->disconnect(this);
        found->second.check->deleteLater();
        found->second.check = nullptr;
    }
    if (found->second.info) {
        found->second.infoCancel->store(true);
        found->second.info->disconnect(this);
        found->second.info->deleteLater();
        found->second.info = nullptr;
    }
    DisposeItemsLater(found->second.Unfilter(_libraryComicItems[key], false));
    _libraries.erase(found);
}

long LibraryLoader::NumberOfComics() const {
    long count = 0;
    for (const auto& entry : _libraryComicItems)
        count += long(entry.second.size());
    return count;
}

bool LibraryLoader::IsBusy() const {
    return std::any_of(_libraries.begin(), _libraries.end(),
                       [](const auto& entry) { return entry.second.scan || entry.second.check || entry.second.info; });
}
