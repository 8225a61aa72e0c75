#pragma once

#include "CatalogFeed.h"

#include <QAbstractListModel>
#include <QImage>

#include <vector>

class CatalogCovers;

// The entries of one feed and the pages after it, for a list view. More entries are
// asked for (MoreWanted) when the view scrolls near the end and the feed has a next
// page; covers are asked for only as rows are shown.
class CatalogEntryModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { EntryIndexRole = Qt::UserRole + 1 };

    CatalogEntryModel(CatalogCovers* covers, QObject* parent = nullptr);

    // A new feed: the old entries go.
    void Reset(const Velloran::CatalogFeed& feed);
    // The feed's next page, added after what is shown.
    void Append(const Velloran::CatalogFeed& page);
    const Velloran::CatalogEntry* Entry(int row) const;
    const std::string& NextAddress() const { return _next; }
    // While a next page is being fetched no other is asked for.
    void SetFetching(bool fetching) { _fetching = fetching; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // "Author · Series #2" for the second line, empty when the feed says neither.
    static QString Byline(const Velloran::CatalogEntry& entry);
    static constexpr int CoverSize = 96;

signals:
    void MoreWanted();

private:
    void CoverArrived(const QString& address);

    CatalogCovers* _covers;
    std::vector<Velloran::CatalogEntry> _entries;
    std::string _next;
    bool _fetching = false;
};
