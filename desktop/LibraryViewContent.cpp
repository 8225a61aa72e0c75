/*
 * Runs the library panel: it scans each registered folder into a tree of libraries, folders and
 * comics, filters that tree by the search text, and sends an activated comic to the main window as
 * a launch event. Scanned comics are recorded in _libraryComicItems under their library's UTF-8
 * name, with pointers to the comic's item, its library and its home folder. Search, count and
 * export work from these records, so records must go whenever their items are deleted. Typing, a
 * refresh and a new library start _searchTimer, whose timeout lets SearchReady arrange and hide
 * the rows again.
 */
#include "LibraryViewContent.h"

#include "ComicFile.h"
#include "ComicLaunchEvent.h"
#include "ComicLibraryAlreadyExistsException.h"
#include "ComicState.h"
#include "ComicUtilities.h"
#include "DesktopComicUtilities.h"
#include "DesktopLogging.h"
#include "Orvandel.h"
#include "UserDialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QHideEvent>
#include <QMenu>
#include <QSettings>
#include <QTreeWidgetItem>

#include <algorithm>

const int LibraryViewContent::_itemTypeLibrary = 0;
const int LibraryViewContent::_itemTypeFolder = 1;
const int LibraryViewContent::_itemTypeFile = 2;
// Columns double as storage slots: under Qt::UserRole, column 0 holds the item type, column 1 the
// path and column 2 the comic type. The shown name is the ordinary text of column 0, which uses
// another role and so does not clash.
const int LibraryViewContent::_itemColumnDataType = 0;
const int LibraryViewContent::_itemColumnDataPath = 1;
const int LibraryViewContent::_itemColumnDataComicType = 2;

namespace {

const char* const LibraryIcon = ":/Orvandel/Resources/Library.png";
const char* const FolderIcon = ":/qt-project.org/styles/commonstyle/images/dirclosed-32.png";
const char* const ZipIcon = ":/Orvandel/Resources/FileZip.png";
const char* const RarIcon = ":/Orvandel/Resources/FileRar.png";

// An item without a stored type reads as 0, which is the library type, so every new item has to be
// given its type explicitly.
int ItemType(const QTreeWidgetItem* item) {
    return item->data(LibraryViewContent::_itemColumnDataType, Qt::UserRole).toInt();
}

QString PrettyName(const QFileInfo& entry) {
    // completeBaseName drops only the last suffix: "A.B.cbz" becomes "A.B" before cleaning.
    // Folders pass through here too, so "Vol.1" becomes "Vol".
    const std::string pretty = Velloran::ComicUtilities::GetPrettyComicName(entry.completeBaseName().toUtf8().toStdString());
    return QString::fromUtf8(pretty.data(), qsizetype(pretty.size()));
}

// Icons are shared by thousands of items; loading each once keeps the scan cheap.
const QIcon& CachedIcon(const char* path) {
    // The key is the pointer, not the text it points at, so callers pass the icon constants above.
    // The map never moves its nodes, which keeps returned references valid while further icons are
    // added.
    static std::map<const char*, QIcon> icons;
    auto found = icons.find(path);
    if (found == icons.end())
        found = icons.emplace(path, QIcon(QString::fromLatin1(path))).first;
    return found->second;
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

    // This first load emits NumberOfComicsChanged before the panel's creator can connect to it;
    // the starting value has to be asked for through NumberOfComicsInLibrary.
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
    _ui.treeWidgetLibraries->setContextMenuPolicy(Qt::CustomContextMenu);

    // hideEvent writes this value. With nothing saved yet the byte array is empty, and
    // restoreState then leaves the splitter as the form set it up.
    _ui.splitter->restoreState(DesktopComicUtilities::CreateSettings()->value("Library/SplitFactor").toByteArray());
}

LibraryViewContent::~LibraryViewContent() = default;

// Counts records rather than visible rows, so a running search, which moves and hides rows, does
// not change the result.
long LibraryViewContent::NumberOfComicsInLibrary() const {
    long count = 0;
    for (const auto& entry : _libraryComicItems)
        count += long(entry.second.size());
    return count;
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
    // Clearing the tree deletes every item, so no record may keep pointing at one,
    // not even for a library that is no longer registered.
    _ui.treeWidgetLibraries->clear();
    // Dropped together with the items, before ShowLibrary fills the map again. A library's record
    // is otherwise reset only when that same name is shown.
    _libraryComicItems.clear();
    const auto libraries = Velloran::ComicState::State().LibraryDirectories();
    for (const auto& [name, path] : libraries)
        ShowLibrary(QString::fromUtf8(name.data(), qsizetype(name.size())),
                    QString::fromUtf8(path.data(), qsizetype(path.size())));
    _ui.treeWidgetLibraries->header()->resizeSections(QHeaderView::ResizeToContents);
    emit NumberOfComicsChanged(NumberOfComicsInLibrary());
}

// The name is used unchanged both as the item's text and as the record key. RemoveLibrary reads
// the text back to find the library, so it must not be prettified like folder and comic names.
void LibraryViewContent::ShowLibrary(QString name, QString path) {
    auto* item = new QTreeWidgetItem(QStringList(name));
    item->setIcon(0, CachedIcon(LibraryIcon));
    item->setData(_itemColumnDataType, Qt::UserRole, _itemTypeLibrary);

    const std::string key = name.toUtf8().toStdString();
    // Creates the record even when the folder is missing, so such a library counts as 0 comics.
    _libraryComicItems[key].clear();
    // Scanned before it joins the tree: items built outside the tree cost the
    // view nothing, which matters with tens of thousands of comics.
    const QDir folder(path);
    // A library whose folder is gone, perhaps on an unmounted disk, still gets its top-level item,
    // so it stays visible and can be removed.
    if (folder.exists())
        ParseLibraryDirectory(item, item, folder, key);
    _ui.treeWidgetLibraries->addTopLevelItem(item);
    // Expansion is kept by the view, not by the item, so this works only once the item has joined
    // the tree.
    item->setExpanded(true);
}

void LibraryViewContent::ParseLibraryDirectory(QTreeWidgetItem* libraryItem, QTreeWidgetItem* parentItem,
                                               const QDir& directory, const std::string& libraryName) {
    const QString canonical = directory.canonicalPath();
    // canonicalPath is empty when the folder does not exist; without a resolved start the loop
    // check below would have nothing to compare with.
    if (canonical.isEmpty())
        return;
    QSet<QString> ancestors{canonical};
    ParseLibraryDirectory(libraryItem, parentItem, directory, canonical, libraryName, ancestors);
}

void LibraryViewContent::ParseLibraryDirectory(QTreeWidgetItem* libraryItem, QTreeWidgetItem* parentItem,
                                               const QDir& directory, const QString& canonical,
                                               const std::string& libraryName, QSet<QString>& ancestors) {
    // DirsFirst puts subfolders ahead of comics in each parent. MoveComics depends on this order:
    // it appends returning comics after the subfolders and so restores the listing as scanned.
    const QFileInfoList entries = directory.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot,
                                                          QDir::Name | QDir::DirsFirst);
    // The root folder already ends with "/"; adding another would give "//name", which never
    // equals a resolved path in ancestors.
    const QString canonicalPrefix = canonical.endsWith('/') ? canonical : canonical + '/';
    for (const QFileInfo& entry : entries) {
        if (entry.isFile()) {
            const int comicType = Velloran::ComicFile::ClassifyFileExtension(entry.suffix().toUtf8().constData());
            if (comicType != Velloran::ComicFile::ComicFileTypeZip && comicType != Velloran::ComicFile::ComicFileTypeRar)
                continue;
            auto* item = new QTreeWidgetItem(parentItem, QStringList(PrettyName(entry)));
            item->setIcon(0, CachedIcon(comicType == Velloran::ComicFile::ComicFileTypeZip ? ZipIcon : RarIcon));
            item->setData(_itemColumnDataType, Qt::UserRole, _itemTypeFile);
            item->setData(_itemColumnDataPath, Qt::UserRole, entry.filePath());
            item->setData(_itemColumnDataComicType, Qt::UserRole, comicType);
            // The parent at scan time is recorded as the comic's home. During a search the item
            // sits under its library instead, and this pointer is the only way back. For a comic
            // directly in the library folder, both pointers are the same.
            _libraryComicItems[libraryName].push_back(TreeComicItem{item, libraryItem, parentItem});
        } else if (entry.isDir()) {
            // Only a link can lead back to a folder being scanned; resolving just
            // links keeps the scan from paying a full path resolution per folder.
            const QString childCanonical =
                entry.isSymLink() ? entry.canonicalFilePath() : canonicalPrefix + entry.fileName();
            // Empty means a link that cannot be resolved. A link /c/a/back to /c resolves to /c,
            // which is an ancestor, and is skipped; following it would recurse without end.
            if (childCanonical.isEmpty() || ancestors.contains(childCanonical))
                continue;
            auto* item = new QTreeWidgetItem(parentItem, QStringList(PrettyName(entry)));
            item->setIcon(0, CachedIcon(FolderIcon));
            item->setData(_itemColumnDataType, Qt::UserRole, _itemTypeFolder);
            item->setData(_itemColumnDataPath, Qt::UserRole, entry.filePath());
            ancestors.insert(childCanonical);
            ParseLibraryDirectory(libraryItem, item, QDir(entry.filePath()), childCanonical, libraryName, ancestors);
            // The set holds only the chain from the library down to the current folder. Taking the
            // entry out again lets two sibling links to one folder both be listed, as that is a
            // repeat and not a loop.
            ancestors.remove(childCanonical);
            // Checked after the recursion, when empty subfolders have already removed themselves,
            // so a whole branch without comics disappears from the bottom up. No record can point
            // at this item, since a recorded comic would be its child. Deleting it also detaches
            // it from its parent.
            if (item->childCount() == 0)
                delete item;
        }
    }
}

void LibraryViewContent::Refresh() {
    LoadLibraries();
    // The rebuilt tree shows everything in its folders, so text still in the search field has to
    // be applied again.
    _searchTimer.start(1000);
}

void LibraryViewContent::AddLibrary() {
    for (;;) {
        UserDialogs::FileRequest folderRequest;
        folderRequest.parent = this;
        folderRequest.caption = tr("Comic Library Folder");
        folderRequest.directory = DesktopComicUtilities::CreateSettings()->value("InitialLibraryDirectory", QString()).toString();
        const QString folder = UserDialogs::GetExistingDirectory(folderRequest);
        if (folder.isEmpty())
            return;
        // Saved before the name is asked for, so when the user chooses again, the next round of
        // the loop opens with the folder just picked.
        DesktopComicUtilities::CreateSettings()->setValue("InitialLibraryDirectory", folder);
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

// Asks for a name until it is non-empty or the dialog is cancelled, then registers the folder.
// ChooseAgain tells the caller that the name or path was taken and the user wants another try;
// AddLibrary then asks for a folder again, AddLibraryFolder only for a name.
LibraryViewContent::AddOutcome LibraryViewContent::AddNamedLibrary(const QString& folder) {
    QString name;
    for (;;) {
        UserDialogs::TextRequest nameRequest;
        nameRequest.parent = this;
        nameRequest.title = tr("Library Name");
        // baseName stops at the first dot, so a folder "Vol.1.old" suggests "Vol".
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
        // Registration comes first because it can throw: a taken name or path leaves this function
        // before the settings are stored or an item is shown. It also keeps ShowLibrary from
        // clearing the record of an existing library with the same name.
        Velloran::ComicState::State().AddLibraryDirectory(name.toUtf8().constData(), folder.toUtf8().constData());
    } catch (const Velloran::ComicLibraryAlreadyExistsException&) {
        const auto answer = UserDialogs::ShowMessage(PanelBox(
            this, QMessageBox::Warning, tr("Library Already Exists"),
            QStringLiteral("<br />The name or path is already in use. Do you want to select another?<br />"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes));
        return answer == QMessageBox::Yes ? AddOutcome::ChooseAgain : AddOutcome::Cancelled;
    }
    DesktopComicUtilities::StoreState();
    ShowLibrary(name, folder);
    // If a search is active, the new library's comics still sit unfiltered in their folders until
    // SearchReady runs again.
    _searchTimer.start(1000);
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
    // Any item inside a library stands for that library. Climbing parents works during a search as
    // well, when comics hang directly below the library item.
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
    DesktopComicUtilities::StoreState();
    // The records go along with the items: deleting the library item deletes its whole subtree,
    // and any record left behind would point at freed items in the next search, count or export.
    _libraryComicItems.erase(key);
    delete libraryItem;
    emit NumberOfComicsChanged(NumberOfComicsInLibrary());
}

void LibraryViewContent::Open() {
    if (QTreeWidgetItem* item = _ui.treeWidgetLibraries->currentItem())
        ComicActivated(item, 0);
}

void LibraryViewContent::ComicActivated(QTreeWidgetItem* item, int /*column*/) {
    // Activating a library or folder sends no event; Open comes through here too and gets the same
    // check.
    if (!item || ItemType(item) != _itemTypeFile)
        return;
    const QByteArray path = item->data(_itemColumnDataPath, Qt::UserRole).toString().toUtf8();
    Orvandel* window = Orvandel::Instance();
    if (!window)
        return;
    // The event takes a raw pointer into path, and sendEvent delivers it before returning, so both
    // the byte array and the event on the stack outlive the handling. Posting the event instead
    // would break this.
    ComicLaunchEvent event(path.constData());
    QApplication::sendEvent(window, &event);
}

void LibraryViewContent::TreeContextMenuRequested(const QPoint& pos) {
    // Stays null for an item of unknown type, in which case no menu opens.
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

// Each keystroke restarts the one-second wait, so the filter runs once typing pauses and not for
// every letter.
void LibraryViewContent::SearchTextChanged(const QString& /*text*/) { _searchTimer.start(1000); }

void LibraryViewContent::ClearSearchTriggered() {
    _ui.lineEditSearch->setText(QString());
    // Must follow setText: clearing a non-empty field triggers SearchTextChanged, which starts the
    // timer with 1000 ms, and this start replaces that with 10 ms. In the opposite order the
    // clearing would wait a full second.
    _searchTimer.start(10);
}

void LibraryViewContent::SearchReady() {
    const QString text = _ui.lineEditSearch->text();
    // The timer is repeating by default; stopping it here makes each start give one search.
    _searchTimer.stop();
    // With no current item, Open and CopyNameToClipboard do nothing until the user picks a row
    // again.
    _ui.treeWidgetLibraries->setCurrentItem(nullptr);

    // Moving and hiding are done in separate passes, and rows are moved while
    // nothing is hidden: the end state is the same as item by item, but the
    // view's bookkeeping of hidden rows stays out of every move.
    if (!text.isEmpty()) {
        // Comics are lifted out of their folders first, because the folders are hidden below and
        // would take their children out of sight. The result is a flat list of matches under each
        // library.
        for (auto& [library, comics] : _libraryComicItems)
            MoveComics(comics, true);
        // A comic matches when the text occurs anywhere in its shown name, ignoring case: "bat"
        // finds "Batman 01". The path and the file suffix are not searched. Each new search sets
        // both states, so rows hidden by the previous one reappear when they match.
        for (auto& [library, comics] : _libraryComicItems)
            for (const TreeComicItem& comic : comics)
                comic.comicItem->setHidden(!comic.comicItem->text(0).contains(text, Qt::CaseInsensitive));
        SetFoldersHidden(true);
        _ui.toolButtonClearSearch->setEnabled(true);
    } else {
        // The reverse order of the search branch: everything is made visible first, and only then
        // do the comics return to their folders.
        SetFoldersHidden(false);
        for (auto& [library, comics] : _libraryComicItems)
            for (const TreeComicItem& comic : comics)
                comic.comicItem->setHidden(false);
        for (auto& [library, comics] : _libraryComicItems)
            MoveComics(comics, false);
        _ui.toolButtonClearSearch->setEnabled(false);
    }
}

namespace {

// Walks the subtree depth first and notes expanded and selected items. It has to run while the
// items are still in the tree, since the view forgets expansion once they are taken out.
void CollectViewState(QTreeWidgetItem* item, QList<QTreeWidgetItem*>& expanded, QList<QTreeWidgetItem*>& selected) {
    if (item->isExpanded())
        expanded.append(item);
    if (item->isSelected())
        selected.append(item);
    for (int i = 0; i < item->childCount(); ++i)
        CollectViewState(item->child(i), expanded, selected);
}

} // namespace

// Puts one library's comics either directly under the library item or back into their home
// folders. All entries must belong to the same library, because the first one's library item
// stands for them all.
void LibraryViewContent::MoveComics(const std::vector<TreeComicItem>& comics, bool toLibrary) {
    const auto misplaced = [toLibrary](const TreeComicItem& comic) {
        return comic.comicItem->parent() != (toLibrary ? comic.libraryItem : comic.folderItem);
    };
    // Refining a search ends here, as the comics already sit under the library. An empty list ends
    // here too, so front() below has an entry to return.
    if (std::none_of(comics.begin(), comics.end(), misplaced))
        return;

    // Every row the model removes costs it a walk over all its persistent indexes,
    // whose table keeps the size it grew to in the largest search. So the library
    // leaves the tree as one row, is rearranged outside it, and comes back; the
    // view's expansion and selection inside it are carried over by hand.
    QTreeWidget* tree = _ui.treeWidgetLibraries;
    QTreeWidgetItem* libraryItem = comics.front().libraryItem;
    QList<QTreeWidgetItem*> expanded;
    QList<QTreeWidgetItem*> selected;
    CollectViewState(libraryItem, expanded, selected);
    // Remembered so that the library comes back at the same place among its siblings.
    const int position = tree->indexOfTopLevelItem(libraryItem);
    tree->takeTopLevelItem(position);

    // Appending in scan order, grouped per target, gives each target its comics in
    // scan order after whatever it already holds (subfolders before comics).
    std::vector<std::pair<QTreeWidgetItem*, QList<QTreeWidgetItem*>>> moves;
    // Maps each target to its slot in moves, while the vector keeps the targets in the order first
    // met. With comics a1 and a2 from folder A and b1 from B, returning them gives two slots, A
    // with {a1, a2} and B with {b1}.
    QHash<QTreeWidgetItem*, size_t> targetIndex;
    for (const TreeComicItem& comic : comics) {
        // Comics lying directly in the library folder have the same library and home, so they stay
        // put in both directions. With children A, b and a1, a2 inside A, a search gives A, b, a1,
        // a2; clearing it gives A, b again.
        if (!misplaced(comic))
            continue;
        // removeChild detaches without deleting. Until addChildren below gives it a new parent,
        // the item is held only by the lists here and the record.
        comic.comicItem->parent()->removeChild(comic.comicItem);
        QTreeWidgetItem* target = toLibrary ? comic.libraryItem : comic.folderItem;
        auto found = targetIndex.find(target);
        if (found == targetIndex.end()) {
            found = targetIndex.insert(target, moves.size());
            moves.push_back({target, {}});
        }
        moves[*found].second.append(comic.comicItem);
    }
    for (auto& [target, items] : moves)
        target->addChildren(items);

    // The library must be back in the tree before the two loops below, because expanding and
    // selecting act through the view.
    tree->insertTopLevelItem(position, libraryItem);
    for (QTreeWidgetItem* item : expanded)
        item->setExpanded(true);
    for (QTreeWidgetItem* item : selected)
        item->setSelected(true);
}

void LibraryViewContent::SetFoldersHidden(bool hidden) {
    for (int i = 0; i < _ui.treeWidgetLibraries->topLevelItemCount(); ++i)
        SetFoldersHiddenRecurse(_ui.treeWidgetLibraries->topLevelItem(i), hidden);
}

// Changes only folder items; libraries and comics keep their state. The walk continues below
// hidden folders, so nested ones are reached whatever their parent's state.
void LibraryViewContent::SetFoldersHiddenRecurse(QTreeWidgetItem* item, bool hidden) {
    if (ItemType(item) == _itemTypeFolder && item->isHidden() != hidden)
        item->setHidden(hidden);
    for (int i = 0; i < item->childCount(); ++i)
        SetFoldersHiddenRecurse(item->child(i), hidden);
}

void LibraryViewContent::ComicSelectionChanged() {
    const QList<QTreeWidgetItem*> selected = _ui.treeWidgetLibraries->selectedItems();
    // Nothing selected and several selected are treated alike: there is no single comic to
    // preview.
    if (selected.size() != 1) {
        qCDebug(libraryLog) << "Selection changed to non-file";
        _ui.labelPreview->setText(_noPreviewText);
        return;
    }
    const QTreeWidgetItem* item = selected.front();
    if (ItemType(item) != _itemTypeFile) {
        _ui.labelPreview->setText(_noPreviewText);
        return;
    }
    const QString path = item->data(_itemColumnDataPath, Qt::UserRole).toString();
    qCDebug(libraryLog).noquote() << "Selection changed to: " + path;
    _ui.labelPreview->SetImage(path.toUtf8().constData(), nullptr);
}

void LibraryViewContent::Export() {
    try {
        UserDialogs::FileRequest request;
        request.parent = this;
        request.caption = tr("Export Comic List");
        request.directory = DesktopComicUtilities::CreateSettings()->value("InitialExportLibraryDirectory", QString()).toString();
        request.filter = QStringLiteral("Text Files (*.txt)");
        const QString fileName = UserDialogs::GetSaveFileName(request);
        // Cancelling the dialog returns without a message and leaves the remembered export folder
        // alone.
        if (fileName.isEmpty())
            return;
        DesktopComicUtilities::CreateSettings()->setValue("InitialExportLibraryDirectory", QFileInfo(fileName).absolutePath());

        // Names come from the tree, so the list shows what the user sees, hidden or not.
        Velloran::ComicUtilities::ComicListMap list;
        // A library without comics gets no entry in the list, because list[library] is first
        // created when a name is added.
        for (const auto& [library, comics] : _libraryComicItems)
            for (const TreeComicItem& comic : comics)
                list[library].push_back(comic.comicItem->text(0).toUtf8().toStdString());

        Velloran::ComicUtilities::SaveComicList(list, fileName.toUtf8().constData());
        UserDialogs::ShowMessage(PanelBox(this, QMessageBox::Information, tr("Export Completed"),
                                          tr("<br />The comic file list save was successful.<br />")));
    } catch (...) {
        UserDialogs::ShowMessage(PanelBox(this, QMessageBox::Critical, tr("Export Failed"),
                                          tr("<br />The file failed to be saved.<br />")));
    }
}

// The splitter position is saved whenever the panel is hidden, and the constructor restores it the
// next time a panel is built.
void LibraryViewContent::hideEvent(QHideEvent* event) {
    DesktopComicUtilities::CreateSettings()->setValue("Library/SplitFactor", _ui.splitter->saveState());
    QFrame::hideEvent(event);
}
