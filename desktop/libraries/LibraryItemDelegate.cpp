/*
 * Decides whether an item gets a tool tip, judged by the view's layout at that moment. helpEvent
 * passes a tool tip request to ToolTipFor and leaves other events to the base class. A tip that
 * differs from the name comes back at once; otherwise the name is measured against its text
 * rectangle.
 */
#include "libraries/LibraryItemDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>

QString LibraryItemDelegate::ToolTipFor(const QAbstractItemView* view, const QModelIndex& index) const {
    if (!view || !index.isValid())
        return QString();
    const QString tip = index.data(Qt::ToolTipRole).toString();
    const QString name = index.data(Qt::DisplayRole).toString();
    if (tip != name)
        return tip;
    QStyleOptionViewItem option;
    option.initFrom(view->viewport());
    option.font = view->font();
    option.fontMetrics = view->fontMetrics();
    option.decorationSize = view->iconSize();
    option.rect = view->visualRect(index);
    // Adds the item's own text and icon, from which the style works out the room left for the
    // text.
    initStyleOption(&option, index);
    QStyle* style = view->style() ? view->style() : QApplication::style();
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &option, view);
    // The style keeps a margin either side of the text inside that rectangle.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    // With a name 100 pixels wide and a margin of 3, a rectangle of 106 still fits it and one of
    // 105 cuts it.
    const bool cut = option.fontMetrics.horizontalAdvance(name) + 2 * margin > textRect.width();
    return cut ? tip : QString();
}

bool LibraryItemDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString tip = ToolTipFor(view, index);
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPos(), tip, view, view->visualRect(index));
    // Handled even without a tip, so the base class does not show the plain name after all.
    return true;
}
