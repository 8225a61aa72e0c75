/*
 * Keeps the tree as numbered nodes whose links are indexes into flat vectors, so a node's number
 * must stay the same for as long as the rows live. Batches enter through Take, which returns the
 * links that Attach makes later; single comics come and go through InsertComic and RemoveChild.
 * `_comics` and `_folded` run in parallel, and a change to one has to be made at the same place in
 * the other. A filter is laid over the tree and changes what ChildCount, Child, ParentOf and RowOf
 * answer, not the stored links.
 */
#include "libraries/LibraryRows.h"

#include "common/NativePath.h"
#include "libraries/LibraryScanBatch.h"
#include "libraries/LibraryShownName.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

LibraryRows::LibraryRows(QString name) {
    LibraryNode library;
    library.name = _text.AddUtf8(name);
    library.kind = LibraryNode::Kind::Library;
    // The library owns child list 0, and the other methods rely on it being node 0.
    library.childList = 0;
    _nodes.push_back(std::move(library));
    _children.emplace_back();
}

int LibraryRows::ChildCount(std::int32_t node) const {
    // While filtered, folders report no children, which keeps the shown tree flat.
    if (_filtered)
        return node == 0 ? int(_matches.size()) : 0;
    const std::int32_t list = Node(node).childList;
    return list < 0 ? 0 : int(_children[size_t(list)].size());
}

std::int32_t LibraryRows::Child(std::int32_t node, int row) const {
    // The filtered answer ignores `node`; callers must stay within the count that ChildCount gives
    // for it.
    if (_filtered)
        return _matches[size_t(row)];
    return _children[size_t(Node(node).childList)][size_t(row)];
}

std::int32_t LibraryRows::ParentOf(std::int32_t node) const {
    if (node == 0)
        return -1;
    return _filtered ? 0 : Node(node).parent;
}

int LibraryRows::RowOf(std::int32_t node) const {
    if (node == 0)
        return 0;
    // A node that does not match the filter gets row -1 here.
    return _filtered ? _matchRow[size_t(node)] : Node(node).row;
}

QString LibraryRows::Name(std::int32_t node) const {
    const LibraryNode& row = Node(node);
    if (!row.cleanedName)
        return _text.Utf8(row.name);
    std::string buffer;
    return LibraryShownName::Of(_text.Native(row.name), buffer);
}

// Compares encoded bytes, so no stored path is decoded during the search; -1 means that no folder
// has this path.
std::int32_t LibraryRows::FolderAt(const QString& path) const {
    const QByteArray bytes = NativePath::Encode(path);
    for (const std::int32_t folder : _folders)
        if (FolderBytes(folder) == bytes)
            return folder;
    return -1;
}

std::vector<LibraryRows::Attachment> LibraryRows::Take(LibraryScanBatch& batch) {
    // Numbers from `known` on belong to this batch. With 10 nodes present, a batch of a folder
    // under node 0 and a comic under node 10 makes the folder node 10 and links the comic to it at
    // once, while the folder is returned as an attachment of node 0. A parent must therefore come
    // before its children in the batch.
    const auto known = std::int32_t(_nodes.size());
    std::vector<Attachment> attachments;
    std::unordered_map<std::int32_t, size_t> attachmentOf;
    const std::uint32_t textBase = _text.Append(batch.text);
    for (LibraryNode& node : batch.nodes) {
        // The batch's spans count from the start of its own text, which now begins at `textBase`.
        node.Shift(textBase);
        const auto number = std::int32_t(_nodes.size());
        if (node.kind == LibraryNode::Kind::Comic) {
            _comics.push_back(number);
        } else {
            node.childList = std::int32_t(_children.size());
            _children.emplace_back();
            _folders.push_back(number);
        }
        const std::int32_t parent = node.parent;
        _nodes.push_back(std::move(node));
        if (parent >= known) {
            std::vector<std::int32_t>& siblings = _children[size_t(Node(parent).childList)];
            Node(number).row = std::int32_t(siblings.size());
            siblings.push_back(number);
            continue;
        }
        // The first child of an older parent opens an attachment; later ones join it, so each such
        // parent appears once.
        const auto [found, added] = attachmentOf.emplace(parent, attachments.size());
        if (added)
            attachments.push_back(Attachment{parent, {}});
        attachments[found->second].children.push_back(number);
    }
    // Matches the comics pushed above only if the batch lists its folded names in the order of its
    // comic nodes.
    _folded.append(batch.folded);
    return attachments;
}

void LibraryRows::Attach(const Attachment& attachment) {
    std::vector<std::int32_t>& siblings = _children[size_t(Node(attachment.parent).childList)];
    for (const std::int32_t child : attachment.children) {
        // The row is fixed only now, since the parent may have gained other children since Take.
        Node(child).row = std::int32_t(siblings.size());
        siblings.push_back(child);
    }
}

// Finds the first comic with a greater name and skips folders. Among a folder, a.cbz and c.cbz,
// b.cbz gets row 2 and d.cbz row 3; an equal name goes after the one already there.
int LibraryRows::PlaceFor(std::int32_t folder, QByteArrayView fileName) const {
    const std::vector<std::int32_t>& siblings = _children[size_t(Node(folder).childList)];
    // In the file system's byte order, as the index lists a folder.
    for (size_t row = 0; row < siblings.size(); ++row) {
        const LibraryNode& sibling = Node(siblings[row]);
        if (sibling.kind == LibraryNode::Kind::Comic && fileName < _text.View(sibling.fileName))
            return int(row);
    }
    return int(siblings.size());
}

// A linear search that returns the size of `_comics` when the node is not a comic in the list,
// which callers test for.
size_t LibraryRows::ComicPlace(std::int32_t node) const {
    return size_t(std::find(_comics.begin(), _comics.end(), node) - _comics.begin());
}

void LibraryRows::Renumber(std::int32_t folder, int from) {
    const std::vector<std::int32_t>& siblings = _children[size_t(Node(folder).childList)];
    for (size_t row = size_t(from); row < siblings.size(); ++row)
        Node(siblings[row]).row = std::int32_t(row);
}

// `row` is a place in the unfiltered child list, as PlaceFor returns it.
std::int32_t LibraryRows::InsertComic(std::int32_t folder, int row, const NewComic& added, QStringView folded) {
    const auto number = std::int32_t(_nodes.size());
    std::vector<std::int32_t>& siblings = _children[size_t(Node(folder).childList)];
    // The comics keep the walk's order, which a search and its clearing follow: the
    // new one goes before the comic it now stands before, or after the folder's last.
    size_t at = _comics.size();
    if (size_t(row) < siblings.size()) {
        at = ComicPlace(siblings[size_t(row)]);
    } else {
        // With `_comics` holding 5, 6, 9 and the folder holding 5 and 6, a comic added at its end
        // goes to place 2, before 9. A folder without comics leaves the new one at the end of the
        // whole list.
        for (auto sibling = siblings.rbegin(); sibling != siblings.rend(); ++sibling)
            if (Node(*sibling).kind == LibraryNode::Kind::Comic) {
                at = ComicPlace(*sibling) + 1;
                break;
            }
    }
    LibraryNode comic;
    // A comic put into a folder shares its path.
    comic.folder = FolderBytes(folder) == added.folder ? Node(folder).folder : _text.Add(added.folder);
    comic.fileName = _text.Add(added.fileName);
    comic.name = _text.AddUtf8(added.name);
    comic.comicType = added.comicType;
    comic.rememberedPage = added.rememberedPage;
    comic.pageCount = added.pageCount;
    comic.parent = folder;
    comic.kind = LibraryNode::Kind::Comic;
    _nodes.push_back(comic);
    siblings.insert(siblings.begin() + row, number);
    // Rows before the insertion keep their numbers, so renumbering starts at the new comic.
    Renumber(folder, row);
    _comics.insert(_comics.begin() + long(std::min(at, _comics.size())), number);
    _folded.insert(std::min(at, _folded.size()), folded);
    return number;
}

void LibraryRows::RemoveChild(std::int32_t folder, int row) {
    std::vector<std::int32_t>& siblings = _children[size_t(Node(folder).childList)];
    const std::int32_t node = siblings[size_t(row)];
    siblings.erase(siblings.begin() + row);
    Renumber(folder, row);
    const size_t at = ComicPlace(node);
    if (at < _comics.size()) {
        _comics.erase(_comics.begin() + long(at));
        _folded.erase(at);
    }
    // Numbers stay as they are: the node is left as a hole.
    LibraryNode& gone = Node(node);
    // Erasing the node would shift every later number, and the child lists, `_comics` and
    // `_folders` all refer to nodes by number.
    gone = LibraryNode{};
    gone.kind = LibraryNode::Kind::Gone;
}

void LibraryRows::SetFolded(std::int32_t comic, QStringView folded) {
    const size_t at = ComicPlace(comic);
    if (at < _comics.size())
        _folded.set(at, folded);
}

std::vector<std::int32_t> LibraryRows::Matches(QStringView foldedText) const {
    const QByteArray utf8 = foldedText.toUtf8();
    std::vector<std::int32_t> matches;
    // Two passes over the same list put comics directly under the library first without sorting,
    // and each group keeps the list's order.
    for (const bool direct : {true, false})
        for (size_t i = 0; i < _comics.size(); ++i)
            if ((Node(_comics[i]).parent == 0) == direct && _folded.Contains(i, utf8))
                matches.push_back(_comics[i]);
    return matches;
}

void LibraryRows::SetFilter(std::vector<std::int32_t> matches) {
    _filtered = true;
    _matches = std::move(matches);
    // Gives each node present now an entry, so RowOf finds a match's row without searching.
    _matchRow.assign(_nodes.size(), -1);
    for (size_t row = 0; row < _matches.size(); ++row)
        _matchRow[size_t(_matches[row])] = std::int32_t(row);
}

// Folders need no rebuilding, since their child lists, parents and rows were left alone by the
// filter.
void LibraryRows::ClearFilter() {
    _filtered = false;
    _matches = {};
    _matchRow = {};
}

void LibraryRows::Reserve(size_t nodes, size_t comics, size_t textBytes) {
    _nodes.reserve(nodes);
    _text.reserve(textBytes);
    _comics.reserve(comics);
    _folded.reserve(comics);
}

void LibraryRows::Squeeze() {
    // Moving every row to a tight block costs the window more than a little room left over.
    const auto wasteful = [](const auto& vector) { return vector.capacity() > vector.size() + vector.size() / 4; };
    if (wasteful(_nodes))
        _nodes.shrink_to_fit();
    if (wasteful(_comics))
        _comics.shrink_to_fit();
    _children.shrink_to_fit();
    _folders.shrink_to_fit();
    _text.Squeeze();
    _folded.squeeze();
}
