#include "libraries/LibraryLoader.h"

#include "common/NativePath.h"
#include "common/ReaderSettings.h"
#include "libraries/LibraryCheck.h"
#include "libraries/LibraryCoverPreview.h"
#include "libraries/LibraryReadingState.h"
#include "libraries/LibraryScanBatch.h"
#include "libraries/LibraryScanner.h"
#include "libraries/LibraryWatcher.h"
#include "common/WorkerPool.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QThreadPool>
#include <QTreeView>

#include <algorithm>
#include <utility>

LibraryLoader::LibraryLoader(QTreeView* view, LibraryCoverPreview* preview, const ReaderSettings& settings,
                             std::function<bool()> filterInForce, QObject* parent)
    : QObject(parent), _view(view), _model(new LibraryTreeModel(this)), _preview(preview), _settings(settings),
      _filterInForce(std::move(filterInForce)) {
    _view->setModel(_model);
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
    // Closing cancels the walks without waiting for them; the rows go with the model.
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

void LibraryLoader::RemoveLibrary(const QString& name) {
    const std::string key = name.toUtf8().toStdString();
    const auto found = _libraries.find(key);
    if (found == _libraries.end())
        return;
    LibraryCheck::Forget(found->second.folder);
    const LibraryTreeModel::Id id = found->second.id;
    _watcher->Forget(name);
    DiscardLibrary(key);
    _announceWhenScanned.remove(name);
    std::vector<std::unique_ptr<LibraryRows>> gone;
    gone.push_back(_model->RemoveLibrary(id));
    DisposeLater(std::move(gone));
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
    for (auto& entry : _libraries) {
        if (text.isEmpty())
            entry.second.Unfilter(*_model, _view);
        else
            entry.second.Filter(*_model, _view, folded);
    }
    return true;
}

void LibraryLoader::LoadLibraries() {
    // A refresh finds about as many rows as before: room for them spares growing
    // them step by step on the interface thread while the scan fills them.
    struct Size {
        size_t nodes, comics, text;
    };
    std::map<std::string, Size> previous;
    for (const auto& [key, library] : _libraries)
        if (const LibraryRows* rows = _model->Rows(library.id))
            previous[key] = {size_t(rows->NodeCount()), rows->Comics().size(), rows->TextBytes()};
    std::vector<std::string> keys;
    for (const auto& entry : _libraries)
        keys.push_back(entry.first);
    for (const std::string& key : keys)
        DiscardLibrary(key);
    // The old rows leave the view at once and are freed in the background.
    _view->setCurrentIndex(QModelIndex());
    DisposeLater(_model->TakeAll());
    _libraries.clear();
    _announceWhenScanned.clear();
    _loadPending = true;
    const auto libraries = _settings.LibraryDirectories();
    for (const auto& [name, path] : libraries) {
        ShowLibrary(QString::fromUtf8(name.data(), qsizetype(name.size())),
                    QString::fromUtf8(path.data(), qsizetype(path.size())));
        if (const auto found = previous.find(name); found != previous.end())
            _model->Reserve(_libraries[name].id, found->second.nodes, found->second.comics, found->second.text);
    }
    if (!IsBusy()) {
        _loadPending = false;
        emit NumberOfComicsChanged(NumberOfComics());
    }
}

void LibraryLoader::ShowLibrary(QString name, QString path) {
    const std::string key = name.toUtf8().toStdString();
    DiscardLibrary(key);
    LibraryTree& library = _libraries[key];
    // The library shows at once, named; its folders follow as the scan finds them.
    library.id = _model->AddLibrary(name);
    library.folder = path;
    _view->expand(_model->IndexOf(library.id, 0));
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
        if (!library.ApplyScanBatches(*_model, _preview->PageCounts(), budget))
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
        count += entry.second.scan ? entry.second.comicsSeen : ComicsOf(entry.second);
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
    const LibraryRows* rows = _model->Rows(library.id);
    QStringList uncounted;
    for (auto read = library.readComics.constBegin(); rows && read != library.readComics.constEnd(); ++read)
        if (rows->Node(read.value()).pageCount <= 0 && !_preview->PageCounts().contains(read.key()))
            uncounted << read.key();
    if (!uncounted.isEmpty())
        _preview->CountPages(uncounted);

    // Only a reload has folders to open again: a start asks no folder for its path.
    if (rows && !library.expandAfterScan.isEmpty()) {
        QSet<QByteArray> open;
        for (const QString& folder : library.expandAfterScan)
            open.insert(NativePath::Encode(folder));
        for (const std::int32_t folder : rows->Folders()) {
            const QByteArrayView path = rows->FolderBytes(folder);
            if (open.contains(QByteArray::fromRawData(path.data(), path.size())))
                _view->expand(_model->IndexOf(library.id, folder));
        }
    }
    library.expandAfterScan.clear();
    _model->Squeeze(library.id);
    _model->SetUnavailable(library.id, library.missing);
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
        _model->SetUnavailable(library.id, outcome.missing);
        if (!outcome.missing)
            _watcher->Watch(QString::fromStdString(key), outcome.folders);
    }
    // Page counts told while the first walk's comics were not stored yet are stored now.
    if (const LibraryRows* rows = _model->Rows(library.id); walked && !outcome.cancelled && rows)
        for (const std::int32_t read : std::as_const(library.readComics))
            if (rows->Node(read).pageCount > 0)
                LibraryReadingState::Instance().StorePageCount(rows->Path(read), rows->Node(read).pageCount);
    // A comic copied in or removed is put into or taken out of the tree where it lies;
    // folders that came or went, or a tree by series, are built anew from the index.
    const bool patched = outcome.changed && !walked && !outcome.foldersChanged && !_bySeries &&
                         library.Patch(*_model, outcome.comics);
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
                               !found->second.AddAbout(*_model, info.about)))
            ReloadLibrary(key);
        AnnounceLoadWhenDone();
    });
    watcher->setFuture(LibraryCheck::ReadInfo(library.folder, library.infoCancel));
}

void LibraryLoader::ReloadLibrary(const std::string& key) {
    const auto found = _libraries.find(key);
    if (found == _libraries.end())
        return;
    const LibraryTreeModel::Id id = found->second.id;
    const QString folder = found->second.folder;
    const bool missing = found->second.missing;
    const bool recheck = found->second.recheck;
    const bool recheckFull = found->second.recheckFull;
    const bool readingInfo = found->second.info != nullptr;
    QSet<QString> openFolders;
    if (const LibraryRows* rows = _model->Rows(id); rows && !rows->IsFiltered())
        for (const std::int32_t folderNode : rows->Folders())
            if (_view->isExpanded(_model->IndexOf(id, folderNode)))
                openFolders.insert(rows->Folder(folderNode));
    DiscardLibrary(key);
    // The library's row stays, open or not; what was under it goes at once.
    std::vector<std::unique_ptr<LibraryRows>> old;
    old.push_back(_model->EmptyLibrary(id));
    DisposeLater(std::move(old));

    LibraryTree& library = _libraries[key];
    library.id = id;
    library.folder = folder;
    library.missing = missing;
    library.checkAfterScan = false;
    library.recheck = recheck;
    library.recheckFull = recheckFull;
    library.expandAfterScan = openFolders;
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
    for (const auto& entry : _libraries) {
        const std::int32_t node = entry.second.readComics.value(path, -1);
        if (const LibraryRows* rows = _model->Rows(entry.second.id); rows && node >= 0)
            _model->SetReading(entry.second.id, node, rows->Node(node).rememberedPage, pages);
    }
    LibraryReadingState::Instance().StorePageCount(path, pages);
}

void LibraryLoader::ShowRememberedPage(const QString& path, int page) {
    const QFileInfo file(path);
    // Compared as bytes, as the rows keep them.
    const QByteArray folder = NativePath::Encode(file.path());
    const QByteArray name = NativePath::Encode(file.fileName());
    bool uncounted = false;
    for (auto& entry : _libraries) {
        LibraryTree& library = entry.second;
        const LibraryRows* rows = _model->Rows(library.id);
        if (!rows)
            continue;
        std::int32_t node = library.readComics.value(path, -1);
        if (node < 0) {
            // Read for the first time: one look through the library, once per comic.
            for (const std::int32_t candidate : rows->Comics()) {
                if (rows->IsAt(candidate, folder, name)) {
                    node = candidate;
                    library.readComics.insert(path, node);
                    break;
                }
            }
        }
        if (node < 0)
            continue;
        _model->SetReading(library.id, node, page, rows->Node(node).pageCount);
        uncounted = uncounted || rows->Node(node).pageCount <= 0;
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

void LibraryLoader::DisposeLater(std::vector<std::unique_ptr<LibraryRows>> rows) {
    if (rows.empty())
        return;
    // Rows out of the model touch nothing but themselves when freed, so a refresh
    // of a large library frees the old tree on a thread of its own.
    auto held = std::make_shared<std::vector<std::unique_ptr<LibraryRows>>>(std::move(rows));
    DisposePool()->start([held] { held->clear(); });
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
    _libraries.erase(found);
}

long LibraryLoader::ComicsOf(const LibraryTree& library) const {
    const LibraryRows* rows = _model->Rows(library.id);
    return rows ? long(rows->Comics().size()) : 0;
}

long LibraryLoader::NumberOfComics() const {
    long count = 0;
    for (const auto& entry : _libraries)
        count += ComicsOf(entry.second);
    return count;
}

Velloran::ComicUtilities::ComicListMap LibraryLoader::ComicList() const {
    Velloran::ComicUtilities::ComicListMap list;
    for (const auto& [key, library] : _libraries)
        if (const LibraryRows* rows = _model->Rows(library.id))
            for (const std::int32_t comic : rows->Comics())
                list[key].push_back(rows->NameBytes(comic).toByteArray().toStdString());
    return list;
}

bool LibraryLoader::IsBusy() const {
    return std::any_of(_libraries.begin(), _libraries.end(),
                       [](const auto& entry) { return entry.second.scan || entry.second.check || entry.second.info; });
}
