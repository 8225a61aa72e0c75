#include "libraries/LibraryViewContent.h"

#include "libraries/ComicCover.h"
#include "ComicFile.h"
#include "ComicLibraryAlreadyExistsException.h"
#include "ComicState.h"
#include "common/ComicStateFile.h"
#include "ComicUtilities.h"
#include "common/DesktopSettings.h"
#include "libraries/LibraryCheck.h"
#include "libraries/LibraryCoverPreview.h"
#include "libraries/LibraryItemDelegate.h"
#include "libraries/LibraryWatcher.h"
#include "libraries/LibraryTreeItem.h"
#include "common/DesktopLogging.h"
#include "libraries/ThumbnailCache.h"
#include "common/UserDialogs.h"
#include "common/WorkerPool.h"

#include <QApplication>
#include <QClipboard>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QHideEvent>
#include <QMenu>
#include <QThreadPool>
#include <QTreeWidgetItem>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

const int LibraryViewContent::_itemTypeLibrary = static_cast<int>(LibraryTreeItem::Kind::Library);
const int LibraryViewContent::_itemTypeFolder = static_cast<int>(LibraryTreeItem::Kind::Folder);
const int LibraryViewContent::_itemTypeFile = static_cast<int>(LibraryTreeItem::Kind::Comic);
const int LibraryViewContent::_itemColumnDataType = LibraryTreeItem::KindColumn;
const int LibraryViewContent::_itemColumnDataPath = LibraryTreeItem::PathColumn;
const int LibraryViewContent::_itemColumnDataComicType = LibraryTreeItem::ComicTypeColumn;

namespace {

int ItemType(const QTreeWidgetItem* item) {
    return item->data(LibraryViewContent::_itemColumnDataType, Qt::UserRole).toInt();
}

UserDialogs::MessageRequest PanelBox(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                                     QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                     QMessageBox::StandardButton defaultButton = QMessageBox::NoButton) {
    UserDialogs::MessageRequest request;
    request.parent = parent;
    request.icon = icon;
    request.title = title;
    request.text = text;
    request.buttons = buttons;
    request.defaultButton = defaultButton;
    request.toolWindow = true;
    return request;
}

} // namespace

LibraryViewContent::LibraryViewContent(QWidget* parent) : QFrame(parent) {
    _ui.setupUi(this);
    setFrameStyle(QFrame::StyledPanel);
    _noPreviewText = tr("No Preview");
    _ui.labelPreview->setText(_noPreviewText);
    _preview = new LibraryCoverPreview(_ui.labelPreview, _noPreviewText, this);
    connect(_preview, &LibraryCoverPreview::PagesCounted, this, &LibraryViewContent::RecordPageCount);

    _rescanAction = new QAction(QIcon(QStringLiteral(":/Orvandel/Resources/Refresh.png")), tr("Re&scan Libraries"), this);
    _rescanAction->setObjectName(QStringLiteral("action_RescanLibraries"));
    _rescanAction->setToolTip(tr("Read every library folder again"));
    connect(_rescanAction, &QAction::triggered, this, &LibraryViewContent::Rescan);
    _groupAction = new QAction(tr("By &Series"), this);
    _groupAction->setObjectName(QStringLiteral("action_GroupBySeries"));
    _groupAction->setToolTip(tr("Show the comics by series, volume and number instead of by folder"));
    _groupAction->setCheckable(true);
    connect(_groupAction, &QAction::toggled, this, [this] {
        LoadLibraries();
        _searchTimer.start(10);
    });
    // Both sit at the end of the tool row, beside what the row held before.
    int column = _ui.gridLayoutToolbar->columnCount();
    for (QAction* action : {_rescanAction, _groupAction}) {
        auto* button = new QToolButton(this);
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        _ui.gridLayoutToolbar->addWidget(button, 0, column++);
    }
    // Comics copied in, moved or removed show without a refresh.
    _watcher = new LibraryWatcher(this);
    connect(_watcher, &LibraryWatcher::CheckWanted, this,
            [this](const QString& key) { StartCheck(key.toStdString(), false); });

    LoadLibraries();
    CreateMenus();

    connect(_ui.action_OpenFile, &QAction::triggered, this, &LibraryViewContent::Open);
    connect(_ui.action_AddLibrary, &QAction::triggered, this, &LibraryViewContent::AddLibrary);
    connect(_ui.action_RemoveLibrary, &QAction::triggered, this, &LibraryViewContent::RemoveLibrary);
    connect(_ui.action_RefreshLibraries, &QAction::triggered, this, &LibraryViewContent::Refresh);
    connect(_ui.action_ExportLibraryList, &QAction::triggered, this, &LibraryViewContent::Export);
    connect(_ui.action_CopyComicName, &QAction::triggered, this, &LibraryViewContent::CopyNameToClipboard);
    connect(_ui.treeWidgetLibraries, &QTreeWidget::itemSelectionChanged, this,
            &LibraryViewContent::ComicSelectionChanged);
    connect(_ui.treeWidgetLibraries, &QTreeWidget::itemActivated, this, &LibraryViewContent::ComicActivated);
    connect(_ui.treeWidgetLibraries, &QWidget::customContextMenuRequested, this,
            &LibraryViewContent::TreeContextMenuRequested);
    connect(_ui.lineEditSearch, &QLineEdit::textChanged, this, &LibraryViewContent::SearchTextChanged);
    connect(_ui.toolButtonClearSearch, &QToolButton::clicked, this, &LibraryViewContent::ClearSearchTriggered);
    connect(&_searchTimer, &QTimer::timeout, this, &LibraryViewContent::SearchReady);
    // Results are applied from a timer, never straight from the scans' notifications:
    // notifications queued while the window was busy would otherwise run back to back.
    _scanApplyTimer.setInterval(0);
    connect(&_scanApplyTimer, &QTimer::timeout, this, &LibraryViewContent::ApplyScanResults);
    _ui.treeWidgetLibraries->setContextMenuPolicy(Qt::CustomContextMenu);
    // Names take the panel's width, cut at its edge with the full name as tool tip.
    _ui.treeWidgetLibraries->setItemDelegate(new LibraryItemDelegate(_ui.treeWidgetLibraries));
    _ui.treeWidgetLibraries->header()->setStretchLastSection(true);
    _ui.treeWidgetLibraries->setTextElideMode(Qt::ElideRight);

    _ui.splitter->restoreState(DesktopSettings().LibrarySplitFactor());
}

LibraryViewContent::~LibraryViewContent() {
    // Closing cancels the walks without waiting for them; what a filter keeps out
    // of the tree is freed here, the rest goes with the tree.
    std::vector<std::string> keys;
    for (const auto& entry : _libraries)
        keys.push_back(entry.first);
    for (const std::string& key : keys)
        DiscardLibrary(key);
}

long LibraryViewContent::NumberOfComicsInLibrary() const {
    long count = 0;
    for (const auto& entry : _libraryComicItems)
        count += long(entry.second.size());
    return count;
}

bool LibraryViewContent::IsScanning() const {
    return std::any_of(_libraries.begin(), _libraries.end(),
                       [](const auto& entry) { return entry.second.scan || entry.second.check || entry.second.info; });
}

void LibraryViewContent::FocusSearch() { _ui.lineEditSearch->setFocus(Qt::OtherFocusReason); }

void LibraryViewContent::CreateMenus() {
    _fileMenu = new QMenu(this);
    _fileMenu->addAction(_ui.action_OpenFile);
    _fileMenu->addAction(_ui.action_CopyComicName);
    _fileMenu->addSeparator();
    _fileMenu->addAction(_ui.action_RemoveLibrary);
    _fileMenu->addSeparator();
    _fileMenu->addAction(_ui.action_AddLibrary);
    _fileMenu->addAction(_ui.action_RefreshLibraries);

    _libraryMenu = new QMenu(this);
    _emptyMenu = new QMenu(this);
    for (QMenu* menu : {_libraryMenu, _emptyMenu}) {
        menu->addAction(_ui.action_RemoveLibrary);
        menu->addSeparator();
        menu->addAction(_ui.action_AddLibrary);
        menu->addAction(_ui.action_RefreshLibraries);
    }
}

void LibraryViewContent::LoadLibraries() {
    std::vector<std::string> keys;
    for (const auto& entry : _libraries)
        keys.push_back(entry.first);
    for (const std::string& key : keys)
        DiscardLibrary(key);
    // No record may keep pointing at an old item, not even for a library no longer
    // registered; the items themselves are deleted in the background.
    QTreeWidget* tree = _ui.treeWidgetLibraries;
    tree->setCurrentItem(nullptr);
    const int oldItems = tree->topLevelItemCount();
    std::map<std::string, size_t> previousComics;
    for (const auto& [key, comics] : _libraryComicItems)
        previousComics[key] = comics.size();
    _libraryComicItems.clear();
    _libraries.clear();
    _announceWhenScanned.clear();
    _loadPending = true;
    const auto libraries = Velloran::ComicState::State().LibraryDirectories();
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
    if (!IsScanning()) {
        _loadPending = false;
        emit NumberOfComicsChanged(NumberOfComicsInLibrary());
    }
}

void LibraryViewContent::ShowLibrary(QString name, QString path) {
    auto* item = new LibraryTreeItem(LibraryTreeItem::Kind::Library, name);

    const std::string key = name.toUtf8().toStdString();
    _libraryComicItems[key].clear();
    DiscardLibrary(key);
    LibraryTree& library = _libraries[key];
    library.item = item;
    library.folder = path;
    // The library shows at once, named; its folders follow as the walk finds them.
    _ui.treeWidgetLibraries->addTopLevelItem(item);
    item->setExpanded(true);
    // The tree comes from the index at once; the folder itself is only read in the
    // background, so a share that is slow or not mounted holds nothing.
    StartScan(key);
}

void LibraryViewContent::StartScan(const std::string& key) {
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
    watcher->setFuture(LibraryScanner::StartFromIndex(library.folder, library.walked, _groupAction->isChecked()));
}

void LibraryViewContent::ApplyScanResults() {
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

void LibraryViewContent::ReportScanProgress() {
    long count = 0;
    for (const auto& entry : _libraries)
        count += long(entry.second.scan ? entry.second.comicsSeen : _libraryComicItems[entry.first].size());
    emit ScanProgress(count);
}

void LibraryViewContent::ScanFinished(const std::string& key) {
    LibraryTree& library = _libraries[key];
    // The scan's batches were made on its thread and are freed on a worker. The results
    // are applied from a timer, never inside the watcher's own signals, so it may go now.
    QFuture<LibraryScanBatchPointer> results = library.scan->future();
    delete library.scan;
    library.scan = nullptr;
    DisposePool()->start([results = std::move(results)]() mutable { results = {}; });
    QStringList uncounted;
    for (auto read = library.readComics.constBegin(); read != library.readComics.constEnd(); ++read)
        if (!_preview->PageCounts().contains(read.key()))
            uncounted << read.key();
    if (!uncounted.isEmpty())
        _preview->CountPages(uncounted);

    for (const auto& [folderItem, parent] : library.folders)
        if (library.expandAfterScan.contains(folderItem->data(_itemColumnDataPath, Qt::UserRole).toString()))
            folderItem->setExpanded(true);
    library.expandAfterScan.clear();
    static_cast<LibraryTreeItem*>(library.item)->SetUnavailable(library.missing);
    const bool checkNow = std::exchange(library.checkAfterScan, false) | std::exchange(library.recheck, false);
    if (checkNow)
        StartCheck(key, library.walked->load() || std::exchange(library.recheckFull, false));
    AnnounceLoadWhenDone();
}

void LibraryViewContent::AnnounceLoadWhenDone() {
    // A library's count is announced once its tree and its check are both done.
    bool announce = false;
    for (const QString& name : QSet<QString>(_announceWhenScanned)) {
        const auto found = _libraries.find(name.toStdString());
        if (found == _libraries.end() || (!found->second.scan && !found->second.check && !found->second.info))
            announce = _announceWhenScanned.remove(name) || announce;
    }
    if (_loadPending && !IsScanning()) {
        _loadPending = false;
        announce = true;
    }
    if (announce)
        emit NumberOfComicsChanged(NumberOfComicsInLibrary());
    if (_searchAfterScan && !IsScanning())
        SearchReady();
}

void LibraryViewContent::StartCheck(const std::string& key, bool full) {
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

void LibraryViewContent::CheckFinished(const std::string& key) {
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
    if (outcome.changed && !walked) {
        ReloadLibrary(key);
    } else if (std::exchange(library.recheck, false)) {
        StartCheck(key, std::exchange(library.recheckFull, false));
    }
    if (!outcome.cancelled && !outcome.missing)
        StartInfoRead(key);
    AnnounceLoadWhenDone();
}

void LibraryViewContent::StartInfoRead(const std::string& key) {
    LibraryTree& library = _libraries[key];
    if (library.info)
        return;
    library.infoCancel = std::make_shared<std::atomic<bool>>(false);
    auto* watcher = new QFutureWatcher<int>(this);
    library.info = watcher;
    connect(watcher, &QFutureWatcherBase::finished, this, [this, key, watcher] {
        watcher->deleteLater();
        const auto found = _libraries.find(key);
        if (found == _libraries.end() || found->second.info != watcher)
            return;
        found->second.info = nullptr;
        // The tree searches and groups by what was read: it is rebuilt from the index.
        if (watcher->result() > 0)
            ReloadLibrary(key);
        AnnounceLoadWhenDone();
    });
    watcher->setFuture(LibraryCheck::ReadInfo(library.folder, library.infoCancel));
}

void LibraryViewContent::ReloadLibrary(const std::string& key) {
    const auto found = _libraries.find(key);
    if (found == _libraries.end())
        return;
    QTreeWidget* tree = _ui.treeWidgetLibraries;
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
            openFolders.insert(folderItem->data(_itemColumnDataPath, Qt::UserRole).toString());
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
    _searchAfterScan = _searchAfterScan || (!_searchTimer.isActive() && !_ui.lineEditSearch->text().isEmpty());
    StartScan(key);
    if (readingInfo)
        StartInfoRead(key);
}

void LibraryViewContent::RecordPageCount(const QString& path, int pages) {
    for (auto& entry : _libraries)
        if (LibraryTreeItem* item = entry.second.readComics.value(path))
            item->SetReading(item->RememberedPage(), pages);
}

void LibraryViewContent::CancelScan(LibraryTree& library) {
    if (!library.scan)
        return;
    library.scan->disconnect(this);
    library.scan->future().cancel();
    library.scan->deleteLater();
    library.scan = nullptr;
}

void LibraryViewContent::DisposeItemsLater(const QList<QTreeWidgetItem*>& items) {
    if (items.isEmpty())
        return;
    // Items out of the tree touch nothing but themselves when deleted, so a refresh
    // of a large library frees the old tree on a thread of its own.
    DisposePool()->start([items] { qDeleteAll(items); });
}

QThreadPool* LibraryViewContent::DisposePool() {
    static QThreadPool* pool = WorkerPool::Create(1);
    return pool;
}

void LibraryViewContent::DiscardLibrary(const std::string& key) {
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
    // A name per comic: freeing 100,000 of them would hold the window as long as a frame or two.
    DisposePool()->start([names = std::move(found->second.foldedNames)]() mutable { names = {}; });
    _libraries.erase(found);
}

void LibraryViewContent::Refresh() {
    // As at start: the tree from the index, then only the changed folders are read.
    LoadLibraries();
    _searchTimer.start(1000);
}

void LibraryViewContent::Rescan() {
    // Every folder is read again, also those whose time says nothing changed.
    _loadPending = true;
    for (const auto& entry : _libraries)
        StartCheck(entry.first, true);
    AnnounceLoadWhenDone();
}

void LibraryViewContent::AddLibrary() {
    for (;;) {
        UserDialogs::FileRequest folderRequest;
        folderRequest.parent = this;
        folderRequest.caption = tr("Comic Library Folder");
        folderRequest.directory = DesktopSettings().InitialLibraryDirectory();
        const QString folder = UserDialogs::GetExistingDirectory(folderRequest);
        if (folder.isEmpty())
            return;
        DesktopSettings().SetInitialLibraryDirectory(folder);
        if (AddNamedLibrary(folder) != AddOutcome::ChooseAgain)
            return;
    }
}

void LibraryViewContent::AddLibraryFolder(const QString& folder) {
    // A folder dropped on the window: there is no other folder to pick, so a taken
    // name or path asks for the name again.
    while (AddNamedLibrary(folder) == AddOutcome::ChooseAgain) {
    }
}

LibraryViewContent::AddOutcome LibraryViewContent::AddNamedLibrary(const QString& folder) {
    QString name;
    for (;;) {
        UserDialogs::TextRequest nameRequest;
        nameRequest.parent = this;
        nameRequest.title = tr("Library Name");
        nameRequest.label = tr("Name of the library:");
        nameRequest.preset = QFileInfo(folder).baseName();
        nameRequest.toolWindow = true;
        if (!UserDialogs::GetText(nameRequest, &name))
            return AddOutcome::Cancelled;
        if (!name.isEmpty())
            break;
        UserDialogs::ShowMessage(PanelBox(this, QMessageBox::Warning, tr("Name Empty"),
                                          tr("<br />The name cannot be empty.<br />")));
    }

    try {
        Velloran::ComicState::State().AddLibraryDirectory(name.toUtf8().constData(), folder.toUtf8().constData());
    } catch (const Velloran::ComicLibraryAlreadyExistsException&) {
        const auto answer = UserDialogs::ShowMessage(PanelBox(
            this, QMessageBox::Warning, tr("Library Already Exists"),
            QStringLiteral("<br />The name or path is already in use. Do you want to select another?<br />"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes));
        return answer == QMessageBox::Yes ? AddOutcome::ChooseAgain : AddOutcome::Cancelled;
    }
    ComicStateFile::Store();
    ShowLibrary(name, folder);
    _searchTimer.start(1000);
    // The count is announced once the new library's walk is done.
    _announceWhenScanned.insert(name);
    return AddOutcome::Added;
}

void LibraryViewContent::RemoveLibrary() {
    const auto invalidSelection = [this] {
        UserDialogs::ShowMessage(
            PanelBox(this, QMessageBox::Warning, tr("Invalid Selection"), tr("Select a single library or file.")));
    };
    const QList<QTreeWidgetItem*> selected = _ui.treeWidgetLibraries->selectedItems();
    if (selected.size() != 1) {
        invalidSelection();
        return;
    }
    QTreeWidgetItem* libraryItem = selected.front();
    while (libraryItem && ItemType(libraryItem) != _itemTypeLibrary)
        libraryItem = libraryItem->parent();
    if (!libraryItem) {
        invalidSelection();
        return;
    }

    const QString name = libraryItem->text(0);
    const auto answer = UserDialogs::ShowMessage(PanelBox(this, QMessageBox::Warning, tr("Remove Library"),
                                                          tr("Are you sure you want to remove %1?").arg(name),
                                                          QMessageBox::Yes | QMessageBox::No, QMessageBox::No));
    if (answer != QMessageBox::Yes)
        return;

    const std::string key = name.toUtf8().toStdString();
    Velloran::ComicState::State().RemoveLibraryDirectory(key.c_str());
    ComicStateFile::Store();
    if (_libraries.count(key))
        LibraryCheck::Forget(_libraries[key].folder);
    _watcher->Forget(name);
    DiscardLibrary(key);
    _libraryComicItems.erase(key);
    _announceWhenScanned.remove(name);
    QTreeWidget* tree = _ui.treeWidgetLibraries;
    DisposeItemsLater({tree->takeTopLevelItem(tree->indexOfTopLevelItem(libraryItem))});
    if (_loadPending && !IsScanning())
        _loadPending = false;
    emit NumberOfComicsChanged(NumberOfComicsInLibrary());
    if (_searchAfterScan && !IsScanning())
        SearchReady();
}

void LibraryViewContent::Open() {
    if (QTreeWidgetItem* item = _ui.treeWidgetLibraries->currentItem())
        ComicActivated(item, 0);
}

void LibraryViewContent::ComicActivated(QTreeWidgetItem* item, int /*column*/) {
    if (!item || ItemType(item) != _itemTypeFile)
        return;
    emit ComicChosen(item->data(_itemColumnDataPath, Qt::UserRole).toString());
}

void LibraryViewContent::TreeContextMenuRequested(const QPoint& pos) {
    QMenu* menu = nullptr;
    if (QTreeWidgetItem* item = _ui.treeWidgetLibraries->itemAt(pos)) {
        const int type = ItemType(item);
        if (type == _itemTypeLibrary || type == _itemTypeFolder)
            menu = _libraryMenu;
        else if (type == _itemTypeFile)
            menu = _fileMenu;
    } else {
        menu = _emptyMenu;
    }
    // The request comes in viewport coordinates, which is also what itemAt takes.
    if (menu)
        menu->popup(_ui.treeWidgetLibraries->viewport()->mapToGlobal(pos));
}

void LibraryViewContent::CopyNameToClipboard() {
    if (QTreeWidgetItem* item = _ui.treeWidgetLibraries->currentItem())
        QApplication::clipboard()->setText(item->text(0), QClipboard::Clipboard);
}

void LibraryViewContent::SearchTextChanged(const QString& /*text*/) { _searchTimer.start(1000); }

void LibraryViewContent::ClearSearchTriggered() {
    _ui.lineEditSearch->setText(QString());
    _searchTimer.start(10);
}

void LibraryViewContent::SearchReady() {
    const QString text = _ui.lineEditSearch->text();
    _searchTimer.stop();
    _ui.treeWidgetLibraries->setCurrentItem(nullptr);
    // A tree still filling is filtered once its walks are done.
    if (IsScanning()) {
        _searchAfterScan = true;
        return;
    }
    _searchAfterScan = false;

    QTreeWidget* tree = _ui.treeWidgetLibraries;
    tree->setUpdatesEnabled(false);
    const QString folded = text.toCaseFolded();
    for (auto& [key, library] : _libraries) {
        if (text.isEmpty())
            library.Unfilter(_libraryComicItems[key], true);
        else
            library.Filter(_libraryComicItems[key], folded);
    }
    tree->setUpdatesEnabled(true);
    _ui.toolButtonClearSearch->setEnabled(!text.isEmpty());
}

void LibraryViewContent::ComicSelectionChanged() {
    const QList<QTreeWidgetItem*> selected = _ui.treeWidgetLibraries->selectedItems();
    if (selected.size() != 1) {
        qCDebug(libraryLog) << "Selection changed to non-file";
        _preview->ShowNothing();
        return;
    }
    const QTreeWidgetItem* item = selected.front();
    if (ItemType(item) != _itemTypeFile) {
        _preview->ShowNothing();
        return;
    }
    const QString path = item->data(_itemColumnDataPath, Qt::UserRole).toString();
    qCDebug(libraryLog).noquote() << "Selection changed to: " + path;
    _preview->Show(path);
}

void LibraryViewContent::Export() {
    try {
        UserDialogs::FileRequest request;
        request.parent = this;
        request.caption = tr("Export Comic List");
        request.directory = DesktopSettings().InitialExportLibraryDirectory();
        request.filter = tr("Text Files (*.txt)");
        QString fileName = UserDialogs::GetSaveFileName(request);
        if (fileName.isEmpty())
            return;
        // The list is plain text: a name typed without an extension gets the usual one.
        if (QFileInfo(fileName).suffix().isEmpty())
            fileName += fileName.endsWith(QLatin1Char('.')) ? QStringLiteral("txt") : QStringLiteral(".txt");
        DesktopSettings().SetInitialExportLibraryDirectory(QFileInfo(fileName).absolutePath());

        // Names come from the tree, so the list shows what the user sees, hidden or not.
        Velloran::ComicUtilities::ComicListMap list;
        for (const auto& [library, comics] : _libraryComicItems)
            for (const TreeComicItem& comic : comics)
                list[library].push_back(comic.comicItem->text(0).toUtf8().toStdString());

        Velloran::ComicUtilities::SaveComicList(list, fileName.toUtf8().constData());
        UserDialogs::ShowMessage(PanelBox(this, QMessageBox::Information, tr("Export Completed"),
                                          tr("<br />The comic file list save was successful.<br />")));
    } catch (const std::exception& failure) {
        qCWarning(libraryLog) << "The comic list was not exported:" << failure.what();
        UserDialogs::ShowMessage(PanelBox(this, QMessageBox::Critical, tr("Export Failed"),
                                          tr("<br />The file failed to be saved.<br />")));
    }
}

void LibraryViewContent::hideEvent(QHideEvent* event) {
    DesktopSettings().SetLibrarySplitFactor(_ui.splitter->saveState());
    QFrame::hideEvent(event);
}
