#pragma once

#include <QStyledItemDelegate>

class QAbstractItemView;

// Draws the library tree's items as usual but shows a name's tool tip only when
// the panel's width cuts the name; a tool tip that says more than the name (how
// far a comic was read) is always shown.
class LibraryItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The tool tip the item at `index` shows in `view` as laid out now; empty for none.
    QString ToolTipFor(const QAbstractItemView* view, const QModelIndex& index) const;

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
};
