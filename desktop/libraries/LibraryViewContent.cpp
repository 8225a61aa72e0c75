#include "libraries/LibraryViewContent.h"

#include "ComicUtilities.h"
#include "common/DesktopLogging.h"
#include "common/DesktopSettings.h"
#include "libraries/ContinueReadingMenu.h"
#include "libraries/LibraryCoverPreview.h"
#include "libraries/LibraryDialogs.h"
#include "libraries/LibraryItemDelegate.h"
#include "libraries/LibraryLoader.h"
#include "libraries/LibraryTreeItem.h"

#include <QApplication>
#include <QClipboard>
#include <QDebug>
#include <QFileInfo>
#include <QHeaderView>
#include <QHideEvent>
#include <QMenu>
#include <QToolButton>
#include <QTreeWidgetItem>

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

} // namespace

LibraryViewContent::LibraryViewContent(ReaderSettings& settings, QWidget* parent) : QFrame(parent), _settings(settings) {
    _ui.setupUi(this);
    setFrameStyle(QFrame::StyledPanel);
    _noPreviewText = tr("No Preview");
    _ui.labelPreview->setText(_noPreviewText);
    _preview = new LibraryCoverPreview(_ui.labelPreview, _noPreviewText, settings, this);
    _loader = new LibraryLoader(_ui.treeWidgetLibraries, _preview, settings,
                                [this] { return !_searchTimer.isActive() && !_ui.lineEditSearch->text().isEmpty(); }, this);
    connect(_loader, &LibraryLoader::NumberOfComicsChanged, this, &LibraryViewContent::NumberOfComicsChanged);
    connect(_loader, &LibraryLoader::ScanProgress, this, &LibraryViewContent::ScanProgress);
    connect(_loader, &LibraryLoader::SearchWanted, this, &LibraryViewContent::SearchReady);

    _rescanAction = new QAction(QIcon(QStringLiteral(":/Orvandel/Resources/Refresh.png")), tr("Re&scan Libraries"), this);
    _rescanAction->setObjectName(QStringLiteral("action_RescanLibraries"));
    _rescanAction->setToolTip(tr("Read every library folder again"));
    connect(_rescanAction, &QAction::triggered, this, &LibraryViewContent::Rescan);
    _groupAction = new QAction(tr("By &Series"), this);
    _groupAction->setObjectName(QStringLiteral("action_GroupBySeries"));
    _groupAction->setToolTip(tr("Show the comics by series, volume and number instead of by folder"));
    _groupAction->setCheckable(true);
    _groupAction->setChecked(DesktopSettings().LibraryBySeries());
    _loader->SetBySeries(_groupAction->isChecked());
    connect(_groupAction, &QAction::toggled, this, [this](bool bySeries) {
        DesktopSettings().SetLibraryBySeries(bySeries);
        _loader->SetBySeries(bySeries);
        _loader->LoadLibraries();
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
    // The comics in progress, newest first, from the index.
    auto* continueMenu = new ContinueReadingMenu(_settings, this);
    connect(continueMenu, &ContinueReadingMenu::ComicChosen, this, &LibraryViewContent::ComicChosen);
    auto* continueButton = new QToolButton(this);
    continueButton->setObjectName(QStringLiteral("toolButtonContinueReading"));
    continueButton->setText(tr("&Continue"));
    continueButton->setToolTip(tr("Comics opened and not finished, the last read first"));
    continueButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    continueButton->setPopupMode(QToolButton::InstantPopup);
    continueButton->setMenu(continueMenu);
    _ui.gridLayoutToolbar->addWidget(continueButton, 0, column++);

    _loader->LoadLibraries();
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
    _ui.treeWidgetLibraries->setContextMenuPolicy(Qt::CustomContextMenu);
    // Names take the panel's width, cut at its edge with the full name as tool tip.
    _ui.treeWidgetLibraries->setItemDelegate(new LibraryItemDelegate(_ui.treeWidgetLibraries));
    _ui.treeWidgetLibraries->header()->setStretchLastSection(true);
    _ui.treeWidgetLibraries->setTextElideMode(Qt::ElideRight);

    _ui.splitter->restoreState(DesktopSettings().LibrarySplitFactor());
}

LibraryViewContent::~LibraryViewContent() {
    // Before the tree goes: the loader frees what a filter keeps out of it.
    delete _loader;
}

long LibraryViewContent::NumberOfComicsInLibrary() const { return _loader->NumberOfComics(); }

bool LibraryViewContent::IsScanning() const { return _loader->IsBusy(); }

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

void LibraryViewContent::Refresh() {
    // As at start: the tree from the index, then only the changed folders are read.
    _loader->LoadLibraries();
    _searchTimer.start(1000);
}

void LibraryViewContent::Rescan() {
    // Every folder is read again, also those whose time says nothing changed.
    _loader->CheckAll(true);
}

void LibraryViewContent::AddLibrary() {
    for (;;) {
        const QString folder = LibraryDialogs::ChooseFolder(this);
        if (folder.isEmpty() || AddNamedLibrary(folder) != LibraryDialogs::AddOutcome::ChooseAgain)
            return;
    }
}

void LibraryViewContent::AddLibraryFolder(const QString& folder) {
    // A folder dropped on the window: there is no other folder to pick, so a taken
    // name or path asks for the name again.
    while (AddNamedLibrary(folder) == LibraryDialogs::AddOutcome::ChooseAgain) {
    }
}

LibraryDialogs::AddOutcome LibraryViewContent::AddNamedLibrary(const QString& folder) {
    QString name;
    const LibraryDialogs::AddOutcome outcome = LibraryDialogs::NameAndRegister(this, _settings, folder, &name);
    if (outcome != LibraryDialogs::AddOutcome::Added)
        return outcome;
    _loader->AddLibrary(name, folder);
    _searchTimer.start(1000);
    return outcome;
}

void LibraryViewContent::RemoveLibrary() {
    const QList<QTreeWidgetItem*> selected = _ui.treeWidgetLibraries->selectedItems();
    QTreeWidgetItem* libraryItem = selected.size() == 1 ? selected.front() : nullptr;
    while (libraryItem && ItemType(libraryItem) != _itemTypeLibrary)
        libraryItem = libraryItem->parent();
    if (!libraryItem) {
        LibraryDialogs::RefuseSelection(this);
        return;
    }
    const QString name = libraryItem->text(0);
    if (!LibraryDialogs::ConfirmAndUnregister(this, _settings, name))
        return;

    _loader->RemoveLibrary(libraryItem);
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
    QTreeWidget* tree = _ui.treeWidgetLibraries;
    tree->setUpdatesEnabled(false);
    const bool filtered = _loader->Filter(text);
    tree->setUpdatesEnabled(true);
    if (filtered)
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
    // Names come from the tree, so the list shows what the user sees, hidden or not.
    LibraryDialogs::Export(this, [this] {
        Velloran::ComicUtilities::ComicListMap list;
        for (const auto& [library, comics] : _loader->Comics())
            for (const TreeComicItem& comic : comics)
                list[library].push_back(comic.comicItem->text(0).toUtf8().toStdString());
        return list;
    });
}

void LibraryViewContent::hideEvent(QHideEvent* event) {
    DesktopSettings().SetLibrarySplitFactor(_ui.splitter->saveState());
    QFrame::hideEvent(event);
}
