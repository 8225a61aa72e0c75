/*
 * Supplies what the view shows for one tree row. State sorts the remembered page and page count
 * into three stages, and data derives the tool tip, bold font or greyed text from the stage each
 * time the view asks. No styling is stored, so SetReading only has to announce a change.
 */
#include "LibraryTreeItem.h"

#include <QApplication>
#include <QFont>
#include <QPalette>

LibraryTreeItem::LibraryTreeItem(const QString& name) : QTreeWidgetItem(QStringList(name), UserType) {}

void LibraryTreeItem::SetReading(int rememberedPage, int pageCount) {
    if (_rememberedPage == rememberedPage && _pageCount == pageCount)
        return;
    _rememberedPage = rememberedPage;
    _pageCount = pageCount;
    // An item built outside a tree has no view to notify.
    if (treeWidget())
        emitDataChanged();
}

LibraryTreeItem::ReadingState LibraryTreeItem::State() const {
    if (_rememberedPage < 0)
        return ReadingState::Unread;
    // Pages count from 0: of 10 pages, a remembered 9 is finished and 8 is in progress. With an
    // unknown count (0) nothing is finished.
    if (_pageCount > 0 && _rememberedPage >= _pageCount - 1)
        return ReadingState::Finished;
    return ReadingState::InProgress;
}

QVariant LibraryTreeItem::data(int column, int role) const {
    if (column != 0 || _rememberedPage < 0 || (role != Qt::ToolTipRole && role != Qt::FontRole &&
                                               role != Qt::ForegroundRole))
        return role == Qt::ToolTipRole && column == 0 ? text(0) : QTreeWidgetItem::data(column, role);

    const ReadingState state = State();
    switch (role) {
    case Qt::ToolTipRole: {
        QString line;
        if (state == ReadingState::Finished)
            line = QApplication::translate("LibraryViewContent", "Finished");
        else if (_pageCount > 0)
            line = QApplication::translate("LibraryViewContent", "page %1 of %2").arg(_rememberedPage + 1).arg(_pageCount);
        else
            line = QApplication::translate("LibraryViewContent", "page %1").arg(_rememberedPage + 1);
        return text(0) + QLatin1Char('\n') + line;
    }
    case Qt::FontRole:
        // Bold is added to the item's own font, keeping its other attributes.
        if (state == ReadingState::InProgress) {
            QFont font = QTreeWidgetItem::data(column, role).value<QFont>();
            font.setBold(true);
            return font;
        }
        break;
    case Qt::ForegroundRole:
        if (state == ReadingState::Finished)
            return QApplication::palette().brush(QPalette::Disabled, QPalette::Text);
        break;
    }
    return QTreeWidgetItem::data(column, role);
}
