#include "libraries/LibraryViewContent.h"

#include "libraries/ComicCover.h"
#include "ComicFile.h"
#include "ComicLibraryAlreadyExistsException.h"
#include "ComicState.h"
#include "common/ComicStateFile.h"
#include "ComicUtilities.h"
#include "common/DesktopSettings.h"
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
    for (auto* pass : _cataloguePasses)
        pass->future().cancel();
}

long LibraryViewContent::NumberOfComicsInLibrary() const {
    long count = 0;
    for (const auto& entry : _libraryComicItems)
        count += long(entry.second.size());
    return count;
}

bool LibraryViewContent::IsScanning() const {
    return std::any_of(_libraries.begin(), _libraries.end(), [](const auto& entry) { return entry.second.scan; });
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
    _ui.treeWidgetLibraries->header()->resizeSections(QHeaderView::ResizeToContents);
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
    _ui.treeWidgetLibraries->resizeColumnToContents(0);
    if (QDir(path).exists())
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
    watcher->setFuture(LibraryScanner::Start(library.folder));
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
        if (!library.ApplyScanBatches(_libraryComicItems[key], _pageCounts, budget))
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
    _ui.treeWidgetLibraries->resizeColumnToContents(0);
    QStringList uncounted;
    for (auto read = library.readComics.constBegin(); read != library.readComics.constEnd(); ++read)
        if (!_pageCounts.contains(read.key()))
            uncounted << read.key();
    if (!uncounted.isEmpty())
        StartCataloguePass(uncounted);

    const QString name = QString::fromStdString(key);
    const bool loadDone = _loadPending && !IsScanning();
    if (loadDone)
        _loadPending = false;
    if (_announceWhenScanned.remove(name) || loadDone)
        emit NumberOfComicsChanged(NumberOfComicsInLibrary());
    if (_searchAfterScan && !IsScanning())
        SearchReady();
}

void LibraryViewContent::StartCataloguePass(const QStringList& paths) {
    auto* watcher = new QFutureWatcher<PageCount>(this);
    _cataloguePasses.append(watcher);
    connect(watcher, &QFutureWatcherBase::resultsReadyAt, this, [this, watcher](int begin, int end) {
        for (int index = begin; index < end; ++index) {
            const PageCount counted = watcher->resultAt(index);
            RecordPageCount(counted.first, counted.second);
        }
    });
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        _cataloguePasses.removeOne(watcher);
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run(ComicCover::Pool(), [paths](QPromise<PageCount>& promise) {
        for (const QString& path : paths) {
            if (promise.isCanceled())
                return;
            const int pages = ComicCover::Obtain(path, ThumbnailCache::LargeSize).pages;
            if (pages > 0)
                promise.addResult(PageCount(path, pages));
        }
    }));
}

void LibraryViewContent::RecordPageCount(const QString& path, int pages) {
    _pageCounts.insert(path, pages);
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
    DisposeItemsLater(found->second.Unfilter(_libraryComicItems[key], false));
    // A name per comic: freeing 100,000 of them would hold the window as long as a frame or two.
    DisposePool()->start([names = std::move(found->second.foldedNames)]() mutable { names = {}; });
    _libraries.erase(found);
}

void LibraryViewContent::Refresh() {
    LoadLibraries();
    _searchTimer.start(1000);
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
    if (_libraries[name.toUtf8().toStdString()].scan)
        _announceWhenScanned.insert(name);
    else
        emit NumberOfComicsChanged(NumberOfComicsInLibrary());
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
        ++*_coverRequest;
        _ui.labelPreview->setText(_noPreviewText);
        return;
    }
    const QTreeWidgetItem* item = selected.front();
    if (ItemType(item) != _itemTypeFile) {
        ++*_coverRequest;
        _ui.labelPreview->setText(_noPreviewText);
        return;
    }
    const QString path = item->data(_itemColumnDataPath, Qt::UserRole).toString();
    qCDebug(libraryLog).noquote() << "Selection changed to: " + path;
    ShowCover(path);
}

void LibraryViewContent::ShowCover(const QString& path) {
    const int request = ++*_coverRequest;
    const std::shared_ptr<std::atomic<int>> newest = _coverRequest;
    auto* watcher = new QFutureWatcher<ComicCover::Result>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, request, path] {
        watcher->deleteLater();
        if (request != _coverRequest->load())
            return;
        const ComicCover::Result cover = watcher->result();
        if (cover.image.isNull()) {
            qCWarning(previewLog).noquote() << "No preview of" << path + ":" << cover.error;
            _ui.labelPreview->SetImage(QPixmap());
            _ui.labelPreview->setText(tr("Preview Failed"));
        } else {
            _ui.labelPreview->SetImage(QPixmap::fromImage(cover.image));
        }
        if (cover.pages > 0)
            RecordPageCount(path, cover.pages);
    });
    // The cache and the archive are read on the cover thread; a request overtaken
    // by a newer selection before its turn does nothing.
    watcher->setFuture(QtConcurrent::run(ComicCover::Pool(), [path, request, newest] {
        if (request != newest->load())
            return ComicCover::Result();
        return ComicCover::Obtain(path, ThumbnailCache::LargeSize);
    }));
}

void LibraryViewContent::Export() {
    try {
        UserDialogs::FileRequest request;
        request.parent = this;
        request.caption = tr("Export Comic List");
        request.directory = DesktopSettings().InitialExportLibraryDirectory();
        request.filter = QStringLiteral("Text Files (*.txt)");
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
