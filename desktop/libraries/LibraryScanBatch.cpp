#include "libraries/LibraryScanBatch.h"

#include <QTreeWidgetItem>

LibraryScanBatch::~LibraryScanBatch() {
    if (attached)
        return;
    for (const LibraryScanGroup& group : groups)
        qDeleteAll(group.children);
}
