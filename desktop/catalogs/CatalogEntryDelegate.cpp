#include "CatalogEntryDelegate.h"

#include <QApplication>
#include <QStyle>
#include <QWidget>

QSize CatalogEntryDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem measured(option);
    measured.index = index;
    measured.text = index.data(Qt::DisplayRole).toString();
    // Room for a cover of the list's icon size, whether or not it has arrived.
    measured.features |= QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
    measured.decorationSize = option.decorationSize;
    const QWidget* widget = option.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    return style->sizeFromContents(QStyle::CT_ItemViewItem, &measured, QSize(), widget);
}
