#pragma once

#include "libraries/FoldedNames.h"
#include "libraries/LibraryNode.h"

#include <cstdint>
#include <memory>
#include <vector>

// What a scan found since its previous batch, as rows for the panel's model. The
// nodes are numbered on from `firstNode` (the library itself is node 0) and each
// names its parent by number; a folder always comes before what lies in it, and
// only once a comic was found below it, so empty folders never reach the tree.
struct LibraryScanBatch {
    std::vector<LibraryNode> nodes;
    std::int32_t firstNode = 1;
    // The case-folded search text of each comic among the nodes, in order.
    FoldedNames folded;
    long comicsSoFar = 0;
};
using LibraryScanBatchPointer = std::shared_ptr<LibraryScanBatch>;
