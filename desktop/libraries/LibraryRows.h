#pragma once

#include "libraries/FoldedNames.h"
#include "libraries/LibraryNode.h"
#include "libraries/LibraryText.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

struct LibraryScanBatch;

// One library's part of the panel's tree as plain rows: node 0 is the library, the
// others folders and comics in the order the scan found them, each folder with the
// numbers of its children. A search leaves only matching comics under the library,
// flat; the folders keep their children meanwhile and come back as they were.
// Names and paths stay bytes until asked for. The model over it tells the view of
// each change; these are the rows alone.
class LibraryRows {
public:
    // A comic a check found, to be put in.
    struct NewComic {
        QByteArray folder;   // the file system's bytes
        QByteArray fileName; // the file system's bytes
        QString name;        // as shown
        std::uint8_t comicType = 0;
        int rememberedPage = -1;
        int pageCount = 0;
    };

    // Children that join a parent the view may already show, to be announced.
    struct Attachment {
        std::int32_t parent = 0;
        std::vector<std::int32_t> children;
    };

    explicit LibraryRows(QString name);

    const LibraryNode& Node(std::int32_t node) const { return _nodes[size_t(node)]; }
    LibraryNode& Node(std::int32_t node) { return _nodes[size_t(node)]; }
    std::int32_t NodeCount() const { return std::int32_t(_nodes.size()); }
    // What a node shows, decoded now.
    QString Name(std::int32_t node) const;
    // A comic's name as UTF-8, as it is kept.
    QByteArrayView NameBytes(std::int32_t node) const { return _text.View(Node(node).name); }
    QString FileName(std::int32_t node) const { return _text.Native(Node(node).fileName); }
    QByteArrayView FileNameBytes(std::int32_t node) const { return _text.View(Node(node).fileName); }
    // A folder's path, or the folder a comic lies in.
    QString Folder(std::int32_t node) const { return _text.Native(Node(node).folder); }
    QByteArrayView FolderBytes(std::int32_t node) const { return _text.View(Node(node).folder); }
    // A comic's whole path, a folder's path.
    QString Path(std::int32_t node) const { return _text.Path(Node(node).folder, Node(node).fileName); }
    bool IsAt(std::int32_t node, QByteArrayView folder, QByteArrayView fileName) const {
        return FileNameBytes(node) == fileName && FolderBytes(node) == folder;
    }
    // What the view shows under `node`, the search's matches under the library while filtered.
    int ChildCount(std::int32_t node) const;
    std::int32_t Child(std::int32_t node, int row) const;
    std::int32_t ParentOf(std::int32_t node) const;
    int RowOf(std::int32_t node) const;

    // Comic nodes in the scan's order, and their search text in the same order.
    const std::vector<std::int32_t>& Comics() const { return _comics; }
    const FoldedNames& Folded() const { return _folded; }
    // Folder nodes in the scan's order (a parent before its subfolders).
    const std::vector<std::int32_t>& Folders() const { return _folders; }
    std::int32_t FolderAt(const QString& path) const;

    // Takes a batch's nodes in. What lands under nodes of the batch itself is attached
    // at once, out of the view's sight; the rest is returned, to be attached in turn.
    std::vector<Attachment> Take(LibraryScanBatch& batch);
    void Attach(const Attachment& attachment);

    // Where a comic of this file name goes under a folder: after its subfolders, in file name order.
    int PlaceFor(std::int32_t folder, QByteArrayView fileName) const;
    std::int32_t InsertComic(std::int32_t folder, int row, const NewComic& comic, QStringView folded);
    void RemoveChild(std::int32_t folder, int row);
    // The search text of a comic: its name and what ComicInfo says of it.
    void SetFolded(std::int32_t comic, QStringView folded);

    // Comics whose search text holds `foldedText` (folded as it is): those directly in the library
    // first, then the others, each in the scan's order.
    std::vector<std::int32_t> Matches(QStringView foldedText) const;
    bool IsFiltered() const { return _filtered; }
    void SetFilter(std::vector<std::int32_t> matches);
    void ClearFilter();

    bool Unavailable() const { return _unavailable; }
    void SetUnavailable(bool unavailable) { _unavailable = unavailable; }
    // Room for about this many rows and comics, so that a refresh does not grow them step by step.
    void Reserve(size_t nodes, size_t comics, size_t textBytes = 0);
    size_t TextBytes() const { return _text.size(); }
    // Gives back the room kept for growth once the scan is done, when it is much.
    void Squeeze();

private:
    size_t ComicPlace(std::int32_t node) const;
    void Renumber(std::int32_t folder, int from);

    std::vector<LibraryNode> _nodes;
    LibraryText _text;
    std::vector<std::vector<std::int32_t>> _children; // by a node's childList
    std::vector<std::int32_t> _comics;
    std::vector<std::int32_t> _folders;
    FoldedNames _folded;
    bool _filtered = false;
    bool _unavailable = false;
    std::vector<std::int32_t> _matches;
    std::vector<std::int32_t> _matchRow; // by node while filtered; -1: not a match
};
