#pragma once

#include <QTreeWidgetItem>

// An item of the library tree. Its tool tip is the full name, since long names
// are cut by the panel's width; a comic's also tells how far it was read, from
// the remembered page and the page count the cover pass found.
class LibraryTreeItem : public QTreeWidgetItem {
public:
    enum class ReadingState { Unread, InProgress, Finished };

    explicit LibraryTreeItem(const QString& name);

    QVariant data(int column, int role) const override;

    // Repaints the item when it is in a tree.
    void SetReading(int rememberedPage, int pageCount);
    int RememberedPage() const { return _rememberedPage; }
    int PageCount() const { return _pageCount; }
    ReadingState State() const;

private:
    int _rememberedPage = -1; // -1: never opened
    int _pageCount = 0;       // 0: not known yet
};
