/*
 * Appends folder and comic rows to a batch, copying their bytes into the batch's text block and
 * keeping only spans in the rows; a returned row reference holds until the next row is added.
 */
#include "libraries/LibraryScanBatch.h"

LibraryText::Span LibraryScanBatch::FolderPath(QByteArrayView path) {
    // Only a run of equal paths shares one span: after another folder in between, the path is
    // stored again.
    if (!_anyFolder || text.View(_lastFolder) != path) {
        _lastFolder = text.Add(path);
        _anyFolder = true;
    }
    return _lastFolder;
}

LibraryNode& LibraryScanBatch::AddFolder(std::int32_t parent, QByteArrayView path) {
    LibraryNode& node = nodes.emplace_back();
    node.folder = FolderPath(path);
    // The last part of the path, after its final separator.
    const qsizetype slash = path.lastIndexOf('/');
    // For /a/Bone the slash is at 2, so the name is the 4 bytes from 3, inside the path's own
    // span; without a slash, -1 + 1 takes the whole path.
    const auto from = std::uint32_t(slash + 1);
    node.name = LibraryText::Span{node.folder.offset + from, node.folder.length - from};
    node.cleanedName = true;
    node.parent = parent;
    node.kind = LibraryNode::Kind::Folder;
    return node;
}

LibraryNode& LibraryScanBatch::AddNamedFolder(std::int32_t parent, QByteArrayView path, QByteArrayView name) {
    LibraryNode& node = nodes.emplace_back();
    node.folder = FolderPath(path);
    node.name = text.Add(name);
    node.parent = parent;
    node.kind = LibraryNode::Kind::Folder;
    return node;
}

LibraryNode& LibraryScanBatch::AddComic(std::int32_t parent, QByteArrayView folder, QByteArrayView fileName,
                                        QByteArrayView shown, QByteArrayView foldedText) {
    const LibraryText::Span folderSpan = FolderPath(folder);
    LibraryNode& node = nodes.emplace_back();
    node.folder = folderSpan;
    node.fileName = text.Add(fileName);
    node.name = text.Add(shown);
    node.parent = parent;
    node.kind = LibraryNode::Kind::Comic;
    // Folders add nothing here, so an entry's position counts comics, not nodes.
    folded.push_back_utf8(foldedText);
    return node;
}
