#pragma once

class QTreeWidgetItem;

// Where one comic sits in the library tree. The tree owns all three items; the
// search moves comicItem between folderItem and libraryItem and uses these
// fields to put it back.
struct TreeComicItem {
    QTreeWidgetItem* comicItem = nullptr;
    QTreeWidgetItem* libraryItem = nullptr;
    QTreeWidgetItem* folderItem = nullptr;
};
