#pragma once

#include <QStyledItemDelegate>

// Draws catalog entries as the default delegate does, but measures a row without its
// cover: a list of rows of one size measures them by one row, and asking that row for
// its cover would fetch a cover no one is shown.
class CatalogEntryDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
