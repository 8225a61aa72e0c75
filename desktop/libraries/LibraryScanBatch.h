#pragma once

#include "libraries/FoldedNames.h"
#include "libraries/LibraryNode.h"
#include "libraries/LibraryText.h"

#include <QByteArrayView>

#include <cstdint>
#include <memory>
#include <vector>

// What a scan found since its previous batch, as rows for the panel's model. The
// nodes are numbered on from `firstNode` (the library itself is node 0) and each
// names its parent by number; a folder always comes before what lies in it, and
// only once a comic was found below it, so empty folders never reach the tree.
// Their names are spans of the batch's own text, copied as bytes.
struct LibraryScanBatch {
    std::vector<LibraryNode> nodes;
    std::int32_t firstNode = 1;
    LibraryText text;
    // The case-folded search text of each comic among the nodes, in order.
    FoldedNames folded;
    long comicsSoFar = 0;

    // A folder of the disk at `path`, shown by its last part, cleaned.
    LibraryNode& AddFolder(std::int32_t parent, QByteArrayView path);
    // A series or volume, shown as `name` (UTF-8); `path` tells it apart.
    LibraryNode& AddNamedFolder(std::int32_t parent, QByteArrayView path, QByteArrayView name);
    // A comic in `folder` (the file system's bytes) shown as `shown` (UTF-8), found by
    // the search through `folded` (UTF-8).
    LibraryNode& AddComic(std::int32_t parent, QByteArrayView folder, QByteArrayView fileName, QByteArrayView shown,
                          QByteArrayView folded);

private:
    // The comics of one folder share its path: the last one added.
    LibraryText::Span FolderPath(QByteArrayView path);
    LibraryText::Span _lastFolder;
    bool _anyFolder = false;
};
using LibraryScanBatchPointer = std::shared_ptr<LibraryScanBatch>;
