/*
 * Presents the pages of a feed as one flat list of rows. Each page is kept beside the row number
 * that follows its last entry, and Entry finds a row by binary search over those ends. When the
 * view wants more, fetchMore raises a flag and emits MoreWanted, and Append lowers it again.
 * Painting asks the covers for a picture and notes the row when there is none yet; CoverArrived
 * later announces a change for just those rows.
 */
#include "CatalogEntryModel.h"

#include "CatalogCovers.h"

#include <QIcon>
#include <QPixmap>

#include <algorithm>

namespace {

const std::string& CoverHref(const Velloran::CatalogEntry& entry) {
    return entry.thumbnailHref.empty() ? entry.coverHref : entry.thumbnailHref;
}

} // namespace

CatalogEntryModel::CatalogEntryModel(CatalogCovers* covers, QObject* parent) : QAbstractListModel(parent), _covers(covers) {
    connect(_covers, &CatalogCovers::CoverReady, this, &CatalogEntryModel::CoverArrived);
}

void CatalogEntryModel::Reset(Page feed) {
    beginResetModel();
    _pages.clear();
    _ends.clear();
    _waitingRows.clear();
    _next = feed ? feed->nextHref : std::string();
    _fetching = false;
    // Empty pages are not stored, so _ends strictly increases and matches _pages index for index,
    // as Entry's search requires.
    if (feed && !feed->entries.empty()) {
        _ends.push_back(static_cast<int>(feed->entries.size()));
        _pages.push_back(std::move(feed));
    }
    endResetModel();
}

void CatalogEntryModel::Append(Page page) {
    // Lowered even for a null page, so the view can ask for the same next address again.
    _fetching = false;
    if (!page)
        return;
    // Taken before the check for entries, since an empty page can still lead to another one.
    _next = page->nextHref;
    if (page->entries.empty())
        return;
    const int first = rowCount();
    const int count = static_cast<int>(page->entries.size());
    // The range is inclusive: with 50 rows shown, a page of 25 inserts rows 50 to 74 and its end
    // is 75.
    beginInsertRows(QModelIndex(), first, first + count - 1);
    _ends.push_back(first + count);
    _pages.push_back(std::move(page));
    endInsertRows();
}

const Velloran::CatalogEntry* CatalogEntryModel::Entry(int row) const {
    if (row < 0 || _ends.empty() || row >= _ends.back())
        return nullptr;
    // Finds the first end greater than the row. With ends 50 and 75, row 49 is in page 0, while
    // row 50 is entry 0 of page 1.
    const auto page = std::upper_bound(_ends.begin(), _ends.end(), row);
    const std::size_t index = static_cast<std::size_t>(page - _ends.begin());
    const int first = index == 0 ? 0 : _ends[index - 1];
    return &_pages[index]->entries[static_cast<std::size_t>(row - first)];
}

QString CatalogEntryModel::CoverAddress(int row) const {
    const Velloran::CatalogEntry* entry = Entry(row);
    return entry ? QString::fromStdString(CoverHref(*entry)) : QString();
}

int CatalogEntryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || _ends.empty() ? 0 : _ends.back();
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
    // An invalid index has row -1, for which Entry returns null.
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
        const std::string& href = CoverHref(*entry);
        if (entry->kind == Velloran::CatalogEntry::Kind::Navigation && href.empty())
            return QIcon::fromTheme(QStringLiteral("folder"));
        if (href.empty())
            return {};
        // Asked for here, as the view paints the row: covers come as they scroll into view.
        const QString address = QString::fromStdString(href);
        const QPixmap cover = _covers->Cover(address);
        if (!cover.isNull())
            return cover;
        // Repainting a waiting row does not list it twice.
        QList<int>& rows = _waitingRows[address];
        if (!rows.contains(index.row()))
            rows.append(index.row());
        return {};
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
    // Raised before the signal, so a view that asks again while the page is on its way is turned
    // down by canFetchMore.
    _fetching = true;
    emit MoreWanted();
}

// Noted rows stay correct because pages are only added at the end and Reset clears the table.
// Taking the list out first lets a repaint note its row afresh if the cover has already left
// memory.
void CatalogEntryModel::CoverArrived(const QString& address) {
    // Only rows that were painted without it change; the others ask when they are shown.
    for (const int row : _waitingRows.take(address)) {
        const QModelIndex changed = index(row);
        emit dataChanged(changed, changed, {Qt::DecorationRole});
    }
}
