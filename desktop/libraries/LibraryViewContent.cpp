/*
 * Connects the library panel's widgets to the loader, which supplies the tree's model and does the
 * scanning and filtering. Handlers read what they need from the tree's indexes through the model's
 * roles and pass it on to the preview, the dialogs or the ComicChosen signal. One timer serves all
 * searches: typing, clearing, reloading, regrouping and adding a library each restart it, and
 * SearchReady() then applies the text in the search field. Changes to the list of libraries go
 * through the settings first and reach the loader only when that succeeded.
 */
#include "libraries/LibraryViewContent.h"

#include "ComicUtilities.h"
#include "common/DesktopLogging.h"
#include "common/DesktopSettings.h"
#include "libraries/ContinueReadingMenu.h"
#include "libraries/LibraryCoverPreview.h"
#include "libraries/LibraryDialogs.h"
#include "libraries/LibraryItemDelegate.h"
#include "libraries/LibraryLoader.h"
#include "libraries/LibraryNode.h"
#include "libraries/LibraryTreeModel.h"

#include <QApplication>
#include <QClipboard>
#include <QDebug>
#include <QFileInfo>
#include <QHeaderView>
#include <QHideEvent>
#include <QMenu>
#include <QToolButton>
#include <QItemSelectionModel>
#include <QTreeView>

namespace {

// The kinds as ints, since the model hands them over in a QVariant.
constexpr int KindLibrary = int(LibraryNode::Kind::Library);
constexpr int KindFolder = int(LibraryNode::Kind::Folder);
constexpr int KindComic = int(LibraryNode::Kind::Comic);

} // namespace

// setupUi() comes first because everything after it uses the widgets it makes. The loader is made
// before the signals of the tree are connected, and the grouping is set before the first load, so
// that the tree is not built by folder and then again by series.
LibraryViewContent::LibraryViewContent(ReaderSettings& settings, QWidget* parent) : QFrame(parent), _settings(settings) {
    _ui.setupUi(this);
    setFrameStyle(QFrame::StyledPanel);
    _noPreviewText = tr("No Preview");
    _ui.labelPreview->setText(_noPreviewText);
    _preview = new LibraryCoverPreview(_ui.labelPreview, _noPreviewText, settings, this);
    // The callback tells the loader whether a search text is in force. While the timer runs it
    // answers false, because SearchReady() is about to apply the text anyway.
    _loader = new LibraryLoader(_ui.treeViewLibraries, _preview, settings,
                                [this] { return !_searchTimer.isActive() && !_ui.lineEditSearch->text().isEmpty(); }, this);
    connect(_loader, &LibraryLoader::NumberOfComicsChanged, this, &LibraryViewContent::NumberOfComicsChanged);
    connect(_loader, &LibraryLoader::ScanProgress, this, &LibraryViewContent::ScanProgress);
    connect(_loader, &LibraryLoader::SearchWanted, this, &LibraryViewContent::SearchReady);
    // The tree's rows are read on a worker while the rest of the panel is made.
    const bool bySeries = DesktopSettings().LibraryBySeries();
    _loader->SetBySeries(bySeries);
    _loader->LoadLibraries();

    _rescanAction = new QAction(QIcon(QStringLiteral(":/Orvandel/Resources/Refresh.png")), tr("Re&scan Libraries"), this);
    _rescanAction->setObjectName(QStringLiteral("action_RescanLibraries"));
    _rescanAction->setToolTip(tr("Read every library folder again"));
    connect(_rescanAction, &QAction::triggered, this, &LibraryViewContent::Rescan);
    _groupAction = new QAction(tr("By &Series"), this);
    _groupAction->setObjectName(QStringLiteral("action_GroupBySeries"));
    _groupAction->setToolTip(tr("Show the comics by series, volume and number instead of by folder"));
    _groupAction->setCheckable(true);
    _groupAction->setChecked(bySeries);
    // Connected only after setChecked(), so restoring the saved choice neither writes it back nor
    // loads the libraries a second time. The short timer puts a search text back in force on the
    // regrouped tree.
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
    // The button has no action of its own, so a click opens the menu at once.
    continueButton->setPopupMode(QToolButton::InstantPopup);
    continueButton->setMenu(continueMenu);
    // The column counter runs on from the loop: if the row held 4 columns, the two action buttons
    // take columns 4 and 5 and this one takes 6.
    _ui.gridLayoutToolbar->addWidget(continueButton, 0, column++);

    CreateMenus();

    connect(_ui.action_OpenFile, &QAction::triggered, this, &LibraryViewContent::Open);
    connect(_ui.action_AddLibrary, &QAction::triggered, this, &LibraryViewContent::AddLibrary);
    connect(_ui.action_RemoveLibrary, &QAction::triggered, this, &LibraryViewContent::RemoveLibrary);
    connect(_ui.action_RefreshLibraries, &QAction::triggered, this, &LibraryViewContent::Refresh);
    connect(_ui.action_ExportLibraryList, &QAction::triggered, this, &LibraryViewContent::Export);
    connect(_ui.action_CopyComicName, &QAction::triggered, this, &LibraryViewContent::CopyNameToClipboard);
    // A view gets a new selection model whenever a model is set on it, so this connection holds
    // only for the model in place now.
    connect(_ui.treeViewLibraries->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &LibraryViewContent::ComicSelectionChanged);
    connect(_ui.treeViewLibraries, &QTreeView::activated, this, &LibraryViewContent::ComicActivated);
    connect(_ui.treeViewLibraries, &QWidget::customContextMenuRequested, this,
            &LibraryViewContent::TreeContextMenuRequested);
    connect(_ui.lineEditSearch, &QLineEdit::textChanged, this, &LibraryViewContent::SearchTextChanged);
    connect(_ui.toolButtonClearSearch, &QToolButton::clicked, this, &LibraryViewContent::ClearSearchTriggered);
    connect(&_searchTimer, &QTimer::timeout, this, &LibraryViewContent::SearchReady);
    _ui.treeViewLibraries->setContextMenuPolicy(Qt::CustomContextMenu);
    // Every row is one line: the view works out no heights, whatever the library holds.
    _ui.treeViewLibraries->setUniformRowHeights(true);
    // Names take the panel's width, cut at its edge with the full name as tool tip.
    _ui.treeViewLibraries->setItemDelegate(new LibraryItemDelegate(_ui.treeViewLibraries));
    _ui.treeViewLibraries->header()->setStretchLastSection(true);
    _ui.treeViewLibraries->setTextElideMode(Qt::ElideRight);

    // The counterpart of hideEvent(). With nothing saved yet the splitter keeps its layout from
    // the form.
    _ui.splitter->restoreState(DesktopSettings().LibrarySplitFactor());
}

// Members are destroyed before the base class deletes child objects. Left until then, the loader
// could call back into a search timer and widgets record that no longer exist.
LibraryViewContent::~LibraryViewContent() {
    // Before the tree goes: the loader frees what a filter keeps out of it.
    delete _loader;
}

LibraryTreeModel* LibraryViewContent::Model() const { return _loader->Model(); }

// An invalid index has to give -1 here: its empty QVariant would turn into 0, which is the kind of
// a library.
int LibraryViewContent::KindOf(const QModelIndex& index) const {
    return index.isValid() ? index.data(LibraryTreeModel::KindRole).toInt() : -1;
}

long LibraryViewContent::NumberOfComicsInLibrary() const { return _loader->NumberOfComics(); }

bool LibraryViewContent::IsScanning() const { return _loader->IsBusy(); }

void LibraryViewContent::FocusSearch() { _ui.lineEditSearch->setFocus(Qt::OtherFocusReason); }

// The menus share the same actions, so enabling or renaming one shows in each menu that has it.
// The slots behind them take their target from the tree's current or selected row, not from the
// menu that was opened.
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
    // Library and folder rows get the same entries as the empty area, and only comics get open and
    // copy. They are separate menus so that either can change alone.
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
    // Applies the text still in the search field to the reloaded tree.
    _searchTimer.start(1000);
}

void LibraryViewContent::Rescan() {
    // Every folder is read again, also those whose time says nothing changed.
    _loader->CheckAll(true);
}

// Goes back to the folder dialog as long as the name or folder is refused with ChooseAgain. An
// empty folder or any other outcome ends it.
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

// The loader hears of the folder only after it was registered under the name the dialog filled in.
// Any other outcome is returned untouched, so that each caller decides whether to ask again.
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
    const QModelIndexList selected = _ui.treeViewLibraries->selectionModel()->selectedIndexes();
    QModelIndex library = selected.size() == 1 ? selected.front() : QModelIndex();
    // Any row inside a library stands for that library: from a comic in a folder the loop climbs
    // to the folder and then to the library. With no selection, or several rows selected, the
    // index is invalid from the start and the request is refused.
    while (library.isValid() && KindOf(library) != KindLibrary)
        library = library.parent();
    if (!library.isValid()) {
        LibraryDialogs::RefuseSelection(this);
        return;
    }
    // Copied as text before the confirmation, so that nothing afterwards depends on the index
    // still being valid.
    const QString name = library.data(Qt::DisplayRole).toString();
    if (!LibraryDialogs::ConfirmAndUnregister(this, _settings, name))
        return;

    _loader->RemoveLibrary(name);
}

// Takes the current row; ComicActivated() ignores it when it is no comic or there is none.
void LibraryViewContent::Open() {
    ComicActivated(_ui.treeViewLibraries->currentIndex());
}

// Libraries and folders are ignored, as is an invalid index, whose kind is -1.
void LibraryViewContent::ComicActivated(const QModelIndex& index) {
    if (KindOf(index) != KindComic)
        return;
    emit ComicChosen(index.data(LibraryTreeModel::PathRole).toString());
}

// The menu follows the kind of the row under the pointer. A kind that fits neither case leaves the
// pointer null, and nothing opens.
void LibraryViewContent::TreeContextMenuRequested(const QPoint& pos) {
    QMenu* menu = nullptr;
    if (const QModelIndex index = _ui.treeViewLibraries->indexAt(pos); index.isValid()) {
        const int type = KindOf(index);
        if (type == KindLibrary || type == KindFolder)
            menu = _libraryMenu;
        else if (type == KindComic)
            menu = _fileMenu;
    } else {
        menu = _emptyMenu;
    }
    // The request comes in viewport coordinates, which is also what indexAt takes.
    if (menu)
        menu->popup(_ui.treeViewLibraries->viewport()->mapToGlobal(pos));
}

// Copies the name as shown, without its path, and does so for libraries and folders too.
void LibraryViewContent::CopyNameToClipboard() {
    if (const QModelIndex index = _ui.treeViewLibraries->currentIndex(); index.isValid())
        QApplication::clipboard()->setText(index.data(Qt::DisplayRole).toString(), QClipboard::Clipboard);
}

// Starting a running timer begins its wait anew, so the filter runs once, a second after the last
// change: keys at 0, 300 and 600 ms lead to one search at about 1600 ms.
void LibraryViewContent::SearchTextChanged(const QString& /*text*/) { _searchTimer.start(1000); }

void LibraryViewContent::ClearSearchTriggered() {
    _ui.lineEditSearch->setText(QString());
    // Must follow setText(), whose change signal starts the one-second wait; this replaces it, so
    // that clearing takes effect almost at once.
    _searchTimer.start(10);
}

// Reached from the timer and from the loader's SearchWanted signal. Selection and current row are
// dropped first, because filtering takes rows out and puts others in; this also clears the preview
// through ComicSelectionChanged().
void LibraryViewContent::SearchReady() {
    const QString text = _ui.lineEditSearch->text();
    // The timer repeats by default, so this is what makes each search run once. It also drops a
    // pending search when the loader asked for this one.
    _searchTimer.stop();
    QTreeView* tree = _ui.treeViewLibraries;
    tree->clearSelection();
    tree->setCurrentIndex(QModelIndex());
    // Keeps the view from painting the library in its emptied state while the filter swaps the
    // rows.
    tree->setUpdatesEnabled(false);
    const bool filtered = _loader->Filter(text);
    tree->setUpdatesEnabled(true);
    // When the loader reports that it did not filter, the clear button keeps its state.
    if (filtered)
        _ui.toolButtonClearSearch->setEnabled(!text.isEmpty());
}

// A preview needs exactly one selected comic. The model has a single column, so the number of
// selected indexes equals the number of selected rows; the check also guards the front() below
// against an empty list.
void LibraryViewContent::ComicSelectionChanged() {
    const QModelIndexList selected = _ui.treeViewLibraries->selectionModel()->selectedIndexes();
    if (selected.size() != 1) {
        qCDebug(libraryLog) << "Selection changed to non-file";
        _preview->ShowNothing();
        return;
    }
    if (KindOf(selected.front()) != KindComic) {
        _preview->ShowNothing();
        return;
    }
    const QString path = selected.front().data(LibraryTreeModel::PathRole).toString();
    qCDebug(libraryLog).noquote() << "Selection changed to: " + path;
    _preview->Show(path);
}

// Passes a function instead of a finished list, so the comics are gathered only when the dialog
// code calls for them.
void LibraryViewContent::Export() {
    // Names come from the tree, so the list shows what the user sees, hidden or not.
    LibraryDialogs::Export(this, [this] { return _loader->ComicList(); });
}

// Saves the splitter each time the panel is hidden, for the constructor to restore in a later
// panel.
void LibraryViewContent::hideEvent(QHideEvent* event) {
    DesktopSettings().SetLibrarySplitFactor(_ui.splitter->saveState());
    QFrame::hideEvent(event);
}
