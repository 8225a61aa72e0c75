#pragma once

class QTreeWidgetItem;

// Where one comic sits in the library tree. The tree owns both items; the search
// moves comicItem between folderItem and its library's item and uses these fields
// to put it back.
struct TreeComicItem {
    QTreeWidgetItem* comicItem = nullptr;
    QTreeWidgetItem* folderItem = nullptr;
};
