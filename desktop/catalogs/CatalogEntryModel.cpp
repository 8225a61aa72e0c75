#include "CatalogEntryModel.h"

#include "CatalogCovers.h"

#include <QIcon>
#include <QPixmap>

CatalogEntryModel::CatalogEntryModel(CatalogCovers* covers, QObject* parent) : QAbstractListModel(parent), _covers(covers) {
    connect(_covers, &CatalogCovers::CoverReady, this, &CatalogEntryModel::CoverArrived);
}

void CatalogEntryModel::Reset(const Velloran::CatalogFeed& feed) {
    beginResetModel();
    _entries = feed.entries;
    _next = feed.nextHref;
    _fetching = false;
    endResetModel();
}

void CatalogEntryModel::Append(const Velloran::CatalogFeed& page) {
    _fetching = false;
    _next = page.nextHref;
    if (page.entries.empty())
        return;
    const int first = static_cast<int>(_entries.size());
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(page.entries.size()) - 1);
    _entries.insert(_entries.end(), page.entries.begin(), page.entries.end());
    endInsertRows();
}

const Velloran::CatalogEntry* CatalogEntryModel::Entry(int row) const {
    return row >= 0 && row < static_cast<int>(_entries.size()) ? &_entries[static_cast<std::size_t>(row)] : nullptr;
}

int CatalogEntryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(_entries.size());
}

QString CatalogEntryModel::Byline(const Velloran::CatalogEntry& entry) {
    QStringList parts;
    if (!entry.author.empty())
        parts << QString::fromStdString(entry.author);
    if (!entry.series.empty()) {
        QString series = QString::fromStdString(entry.series);
        if (!entry.seriesPosition.empty())
            series += QStringLiteral(" #") + QString::fromStdString(entry.seriesPosition);
        parts << series;
    }
    return parts.join(QStringLiteral(" \u00b7 "));
}

QVariant CatalogEntryModel::data(const QModelIndex& index, int role) const {
    const Velloran::CatalogEntry* entry = Entry(index.row());
    if (!entry)
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        const QString title = QString::fromStdString(entry->title);
        const QString byline = Byline(*entry);
        return byline.isEmpty() ? title : title + QLatin1Char('\n') + byline;
    }
    case Qt::ToolTipRole:
        return QString::fromStdString(entry->summary);
    case Qt::DecorationRole: {
        if (entry->kind == Velloran::CatalogEntry::Kind::Navigation && entry->thumbnailHref.empty() &&
            entry->coverHref.empty())
            return QIcon::fromTheme(QStringLiteral("folder"));
        const std::string& href = entry->thumbnailHref.empty() ? entry->coverHref : entry->thumbnailHref;
        if (href.empty())
            return {};
        // Asked for here, as the view paints the row: covers come as they scroll into view.
        const QPixmap cover = _covers->Cover(QString::fromStdString(href));
        return cover.isNull() ? QVariant() : QVariant(cover);
    }
    case EntryIndexRole:
        return index.row();
    default:
        return {};
    }
}

bool CatalogEntryModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && !_next.empty() && !_fetching;
}

void CatalogEntryModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent))
        return;
    _fetching = true;
    emit MoreWanted();
}

void CatalogEntryModel::CoverArrived(const QString& address) {
    const std::string href = address.toStdString();
    for (std::size_t row = 0; row < _entries.size(); ++row) {
        const Velloran::CatalogEntry& entry = _entries[row];
        if ((entry.thumbnailHref.empty() ? entry.coverHref : entry.thumbnailHref) == href) {
            const QModelIndex changed = index(static_cast<int>(row));
            emit dataChanged(changed, changed, {Qt::DecorationRole});
        }
    }
}
