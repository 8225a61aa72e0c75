/*
 * Presents the libraries to a Qt view as one tree, reading names, icons and states from each
 * library's LibraryRows only when asked. An index carries the library's id in the upper 32 bits of
 * its internal id and a node number in the lower 32, where node 0 is the library itself. Ids stay
 * fixed while top-level positions shift, so edits find their rows by id first. Edits that add or
 * drop rows run between the matching begin and end calls, because the view has to learn the range
 * before the rows change. While a library's children are swapped, _emptied makes rowCount() report
 * none for it.
 */
#include "libraries/LibraryTreeModel.h"

#include "ComicFile.h"
#include "libraries/LibraryScanBatch.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QPalette>

#include <algorithm>
#include <functional>
#include <utility>

namespace {

// Shared by every row of a kind; made on first paint, on the interface thread.
const QIcon& KindIcon(LibraryNode::Kind kind, int comicType) {
    // Function-local statics, because pixmaps need a running application and file-scope icons
    // would be built before there is one.
    static const QIcon library(QStringLiteral(":/Orvandel/Resources/Library.png"));
    static const QIcon folder(QStringLiteral(":/qt-project.org/styles/commonstyle/images/dirclosed-32.png"));
    static const QIcon zip(QStringLiteral(":/Orvandel/Resources/FileZip.png"));
    static const QIcon rar(QStringLiteral(":/Orvandel/Resources/FileRar.png"));
    static const QIcon document(QStringLiteral(":/Orvandel/Resources/File.png"));
    switch (kind) {
    case LibraryNode::Kind::Library:
        return library;
    case LibraryNode::Kind::Folder:
        return folder;
    default:
        break;
    }
    switch (comicType) {
    case Velloran::ComicFile::ComicFileTypeRar:
        return rar;
    case Velloran::ComicFile::ComicFileTypePdf:
        return document;
    default:
        return zip; // ZIP, 7z and tar are all plain archives of pages
    }
}

// An absent library's notice takes precedence over any reading line. Remembered pages count from 0
// and are shown from 1: page 4 of a 20-page comic gives "page 5 of 20", and with the count still 0
// just "page 5". The translation context is the panel's class name, so the texts are looked up
// among the panel's own.
QString ToolTip(const LibraryNode& node, const QString& name, bool unavailable) {
    if (unavailable)
        return name + QLatin1Char('\n') +
               QApplication::translate("LibraryViewContent", "The library folder is not available.");
    if (node.rememberedPage < 0)
        return name;
    QString line;
    if (node.State() == LibraryNode::ReadingState::Finished)
        line = QApplication::translate("LibraryViewContent", "Finished");
    else if (node.pageCount > 0)
        line = QApplication::translate("LibraryViewContent", "page %1 of %2").arg(node.rememberedPage + 1).arg(node.pageCount);
    else
        line = QApplication::translate("LibraryViewContent", "page %1").arg(node.rememberedPage + 1);
    return name + QLatin1Char('\n') + line;
}

} // namespace

LibraryTreeModel::LibraryTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

LibraryTreeModel::~LibraryTreeModel() = default;

// A linear search, since a position is only good until a library is inserted or removed before it.
// Returns -1 for an id the model does not hold, which the callers turn into a null pointer or an
// invalid index.
int LibraryTreeModel::PositionOf(Id id) const {
    for (size_t i = 0; i < _libraries.size(); ++i)
        if (_libraries[i].id == id)
            return int(i);
    return -1;
}

// Null for an unknown id. The pointer must not be kept across RemoveLibrary(), TakeAll() or
// EmptyLibrary(), which hand the rows object to their caller.
const LibraryRows* LibraryTreeModel::Rows(Id id) const {
    const int position = PositionOf(id);
    return position < 0 ? nullptr : _libraries[size_t(position)].rows.get();
}

LibraryRows* LibraryTreeModel::MutableRows(Id id) {
    const int position = PositionOf(id);
    return position < 0 ? nullptr : _libraries[size_t(position)].rows.get();
}

// Packs library id and node number into the index: node 7 of library 3 becomes 0x300000007. The
// bound comes from rowCount() and not from the rows directly, so a library that is being swapped
// gives out no child indexes either.
QModelIndex LibraryTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column != 0)
        return {};
    if (!parent.isValid())
        return row < int(_libraries.size()) ? createIndex(row, 0, Key(_libraries[size_t(row)].id, 0)) : QModelIndex();
    const LibraryRows* rows = Rows(IdOf(parent));
    const std::int32_t node = NodeNumber(parent);
    if (!rows || row >= rowCount(parent))
        return {};
    return createIndex(row, 0, Key(IdOf(parent), rows->Child(node, row)));
}

// A library (node 0) is top-level and has no parent. For other nodes IndexOf() works out the row
// the parent has under its own parent, as Qt expects here, not the child's row.
QModelIndex LibraryTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid())
        return {};
    const std::int32_t node = NodeNumber(child);
    if (node == 0)
        return {};
    return IndexOf(IdOf(child), Rows(IdOf(child))->ParentOf(node));
}

// Builds the index from id and node, the reverse of NodeAt(). A library's row is its position in
// _libraries; any other node's row comes from RowOf(), and a negative answer gives an invalid
// index, which SetReading() takes as nothing to repaint.
QModelIndex LibraryTreeModel::IndexOf(Id id, std::int32_t node) const {
    const int position = PositionOf(id);
    if (position < 0 || node < 0)
        return {};
    const LibraryRows& rows = *_libraries[size_t(position)].rows;
    if (node == 0)
        return createIndex(position, 0, Key(id, 0));
    const int row = rows.RowOf(node);
    return row < 0 ? QModelIndex() : createIndex(row, 0, Key(id, node));
}

// An index of another model is refused, since its internal id would be misread as a library and
// node. On false the two outputs are left as they were.
bool LibraryTreeModel::NodeAt(const QModelIndex& index, Id* id, std::int32_t* node) const {
    if (!index.isValid() || index.model() != this || !Rows(IdOf(index)))
        return false;
    *id = IdOf(index);
    *node = NodeNumber(index);
    return true;
}

const LibraryNode* LibraryTreeModel::NodeOf(const QModelIndex& index) const {
    Id id = 0;
    std::int32_t node = 0;
    return NodeAt(index, &id, &node) ? &Rows(id)->Node(node) : nullptr;
}

// Only the library's own child count is forced to 0 during a swap. Ids start at 1, so _emptied ==
// 0 matches no library. Columns other than 0 have no children, by Qt's convention for trees.
int LibraryTreeModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid())
        return int(_libraries.size());
    if (parent.column() != 0)
        return 0;
    const LibraryRows* rows = Rows(IdOf(parent));
    if (!rows || (NodeNumber(parent) == 0 && IdOf(parent) == _emptied))
        return 0;
    return rows->ChildCount(NodeNumber(parent));
}

int LibraryTreeModel::columnCount(const QModelIndex&) const { return 1; }

// Goes through rowCount() so that the expand arrow agrees with it, also for a filtered or
// momentarily emptied library.
bool LibraryTreeModel::hasChildren(const QModelIndex& parent) const { return rowCount(parent) > 0; }

Qt::ItemFlags LibraryTreeModel::flags(const QModelIndex& index) const {
    const LibraryNode* node = NodeOf(index);
    if (!node)
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable;
    // An absent share greys the library and everything in it.
    if (!Rows(IdOf(index))->Unavailable())
        flags |= Qt::ItemIsEnabled;
    // Lets the view skip asking a comic for children.
    if (node->kind == LibraryNode::Kind::Comic)
        flags |= Qt::ItemNeverHasChildren;
    return flags;
}

// An empty QVariant leaves the view's own default in place, so font and colour are answered only
// for comics in progress or finished. KindRole is a plain int, which the panel compares with its
// own int constants.
QVariant LibraryTreeModel::data(const QModelIndex& index, int role) const {
    const LibraryNode* node = NodeOf(index);
    if (!node)
        return {};
    const LibraryRows& rows = *Rows(IdOf(index));
    // Names are decoded here, for the rows the view asks about.
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return rows.Name(NodeNumber(index));
    case Qt::DecorationRole:
        return KindIcon(node->kind, node->comicType);
    case Qt::ToolTipRole:
        return ToolTip(*node, rows.Name(NodeNumber(index)), node->kind == LibraryNode::Kind::Library && rows.Unavailable());
    case Qt::FontRole:
        if (node->State() == LibraryNode::ReadingState::InProgress) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    case Qt::ForegroundRole:
        // The disabled text colour only makes a finished comic look read; flags() still leaves it
        // enabled.
        if (node->State() == LibraryNode::ReadingState::Finished)
            return QApplication::palette().brush(QPalette::Disabled, QPalette::Text);
        return {};
    case KindRole:
        return int(node->kind);
    case PathRole:
        return node->kind == LibraryNode::Kind::Library ? QVariant() : QVariant(rows.Path(NodeNumber(index)));
    case ComicTypeRole:
        return node->kind == LibraryNode::Kind::Comic ? QVariant(int(node->comicType)) : QVariant();
    default:
        return {};
    }
}

// With two libraries, a position of -1 or 5 becomes 2, the end. The new library is empty, so only
// its own row is announced.
LibraryTreeModel::Id LibraryTreeModel::AddLibrary(const QString& name, int position) {
    if (position < 0 || position > int(_libraries.size()))
        position = int(_libraries.size());
    const Id id = _nextId++;
    beginInsertRows(QModelIndex(), position, position);
    _libraries.insert(_libraries.begin() + position, Library{id, std::make_unique<LibraryRows>(name)});
    endInsertRows();
    return id;
}

// The rows are moved out before the entry is erased, so freeing a large library can wait until the
// view has been told and the caller chooses the moment.
std::unique_ptr<LibraryRows> LibraryTreeModel::RemoveLibrary(Id id) {
    const int position = PositionOf(id);
    if (position < 0)
        return nullptr;
    beginRemoveRows(QModelIndex(), position, position);
    std::unique_ptr<LibraryRows> rows = std::move(_libraries[size_t(position)].rows);
    _libraries.erase(_libraries.begin() + position);
    endRemoveRows();
    return rows;
}

std::vector<std::unique_ptr<LibraryRows>> LibraryTreeModel::TakeAll() {
    std::vector<std::unique_ptr<LibraryRows>> taken;
    // Without this an empty model would announce the range 0 to -1, which Qt does not accept.
    if (_libraries.empty())
        return taken;
    beginRemoveRows(QModelIndex(), 0, int(_libraries.size()) - 1);
    for (Library& library : _libraries)
        taken.push_back(std::move(library.rows));
    _libraries.clear();
    endRemoveRows();
    return taken;
}

// Swaps all top-level children of a library in two steps the view can follow. Filtering 5 children
// down to 2 announces the removal of rows 0 to 4, runs the change unseen, then announces the
// insertion of rows 0 to 1. The counts come from LibraryRows itself, since rowCount() answers 0 in
// between, and the rows are looked up again each time because the change may put another
// LibraryRows object in place.
void LibraryTreeModel::ReplaceChildren(Id id, const std::function<void(LibraryRows&)>& change) {
    if (!MutableRows(id))
        return;
    // Out in one removal and back in one insertion, the library meanwhile shown empty.
    const QModelIndex library = IndexOf(id, 0);
    if (const int count = MutableRows(id)->ChildCount(0)) {
        beginRemoveRows(library, 0, count - 1);
        // Set before endRemoveRows(), when the view may ask for the count again: the old children
        // are still in the rows, and this is what hides them.
        _emptied = id;
        endRemoveRows();
    }
    // Needed again for a library that had no children, where the removal above was skipped.
    _emptied = id;
    change(*MutableRows(id));
    if (const int count = MutableRows(id)->ChildCount(0)) {
        beginInsertRows(library, 0, count - 1);
        // Cleared before endInsertRows(), so that the view finds the new rows as soon as it is
        // told of them.
        _emptied = 0;
        endInsertRows();
    }
    // Covers a change that left no children, where no insertion ran.
    _emptied = 0;
}

// The replacement takes over the name and the unavailable mark, so the library row looks the same
// throughout. The exchange happens inside the swap, while the view sees no children, and the old
// rows live on in the returned pointer.
std::unique_ptr<LibraryRows> LibraryTreeModel::EmptyLibrary(Id id) {
    const int position = PositionOf(id);
    if (position < 0)
        return nullptr;
    Library& library = _libraries[size_t(position)];
    auto fresh = std::make_unique<LibraryRows>(library.rows->Name(0));
    fresh->SetUnavailable(library.rows->Unavailable());
    std::unique_ptr<LibraryRows> old;
    ReplaceChildren(id, [&](LibraryRows&) { old = std::exchange(library.rows, std::move(fresh)); });
    return old;
}

void LibraryTreeModel::Append(Id id, LibraryScanBatch& batch) {
    LibraryRows* rows = MutableRows(id);
    if (!rows)
        return;
    // The filter goes first, so that the child counts and rows announced below are those of the
    // full tree.
    if (rows->IsFiltered())
        Unfilter(id);
    // A folder new in the batch is filled before it joins the tree: one insertion
    // per parent the view may already show.
    for (const LibraryRows::Attachment& attachment : rows->Take(batch)) {
        // New children go behind the present ones: a parent with 3 children that gets 2 more
        // announces rows 3 to 4. The count has to be read before Attach() changes it.
        const int first = rows->ChildCount(attachment.parent);
        beginInsertRows(IndexOf(id, attachment.parent), first, first + int(attachment.children.size()) - 1);
        rows->Attach(attachment);
        endInsertRows();
    }
}

// The row is worked out before anything changes, because the view must be told where the comic
// will go; the same row is then passed to the insertion. The id must be one the model holds.
std::int32_t LibraryTreeModel::InsertComic(Id id, std::int32_t folder, const LibraryRows::NewComic& comic,
                                           QStringView folded) {
    LibraryRows* rows = MutableRows(id);
    const int row = rows->PlaceFor(folder, comic.fileName);
    beginInsertRows(IndexOf(id, folder), row, row);
    const std::int32_t node = rows->InsertComic(folder, row, comic, folded);
    endInsertRows();
    return node;
}

// Takes the row under the folder, not the comic's node number. The id must be one the model holds.
void LibraryTreeModel::RemoveComic(Id id, std::int32_t folder, int row) {
    LibraryRows* rows = MutableRows(id);
    beginRemoveRows(IndexOf(id, folder), row, row);
    rows->RemoveChild(folder, row);
    endRemoveRows();
}

// Nothing is signalled, as data() answers no role from the folded text.
void LibraryTreeModel::SetFolded(Id id, std::int32_t comic, QStringView folded) {
    if (LibraryRows* rows = MutableRows(id))
        rows->SetFolded(comic, folded);
}

void LibraryTreeModel::Filter(Id id, QStringView foldedText) {
    LibraryRows* rows = MutableRows(id);
    if (!rows)
        return;
    // The search is done while the old rows are still in place; only setting the result happens
    // inside the swap. The list is moved into the rows, which works because ReplaceChildren() runs
    // the change once.
    std::vector<std::int32_t> matches = rows->Matches(foldedText);
    ReplaceChildren(id, [&](LibraryRows& changed) { changed.SetFilter(std::move(matches)); });
}

// Does nothing when no filter is set, since a swap would needlessly make the view forget which
// folders were expanded.
void LibraryTreeModel::Unfilter(Id id) {
    const LibraryRows* rows = Rows(id);
    if (rows && rows->IsFiltered())
        ReplaceChildren(id, [](LibraryRows& changed) { changed.ClearFilter(); });
}

// Unchanged values cause no repaint. The values are stored even when the comic has no row at the
// moment, and data() answers with them once it has one again.
void LibraryTreeModel::SetReading(Id id, std::int32_t node, int rememberedPage, int pageCount) {
    LibraryRows* rows = MutableRows(id);
    if (!rows)
        return;
    LibraryNode& comic = rows->Node(node);
    if (comic.rememberedPage == rememberedPage && comic.pageCount == pageCount)
        return;
    comic.rememberedPage = rememberedPage;
    comic.pageCount = pageCount;
    const QModelIndex index = IndexOf(id, node);
    if (index.isValid())
        emit dataChanged(index, index);
}

void LibraryTreeModel::SetUnavailable(Id id, bool unavailable) {
    LibraryRows* rows = MutableRows(id);
    if (!rows || rows->Unavailable() == unavailable)
        return;
    rows->SetUnavailable(unavailable);
    // Every row of the library greys or comes back: the view repaints what it shows.
    const QModelIndex library = IndexOf(id, 0);
    // This signal covers the library's own row only. The layout signals make the view go over the
    // rows below it, whose flags() now answer differently; no row moves, so no persistent index
    // needs changing.
    emit dataChanged(library, library);
    emit layoutAboutToBeChanged({library});
    emit layoutChanged({library});
}

// An unknown id is ignored, as in Reserve(). Neither tells the view anything, so both must leave
// rows and node numbers as they are.
void LibraryTreeModel::Squeeze(Id id) {
    if (LibraryRows* rows = MutableRows(id))
        rows->Squeeze();
}

void LibraryTreeModel::Reserve(Id id, size_t nodes, size_t comics, size_t textBytes) {
    if (LibraryRows* rows = MutableRows(id))
        rows->Reserve(nodes, comics, textBytes);
}
