#pragma once

#include "CatalogFeed.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

class CatalogCovers;

// The entries of one feed and the pages after it, for a list view. The pages are held
// as the client parsed them, shared and unchanged, so listing thousands of entries
// copies none of them on the interface thread. More entries are asked for
// (MoreWanted) when the view scrolls near the end and the feed has a next page; covers
// are asked for only as rows are painted.
class CatalogEntryModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { EntryIndexRole = Qt::UserRole + 1 };
    using Page = std::shared_ptr<const Velloran::CatalogFeed>;

    CatalogEntryModel(CatalogCovers* covers, QObject* parent = nullptr);

    // A new feed: the old entries go.
    void Reset(Page feed);
    // The feed's next page, added after what is shown.
    void Append(Page page);
    const Velloran::CatalogEntry* Entry(int row) const;
    const std::string& NextAddress() const { return _next; }
    // While a next page is being fetched no other is asked for.
    void SetFetching(bool fetching) { _fetching = fetching; }
    // The address of the row's cover or thumbnail, empty when it has none.
    QString CoverAddress(int row) const;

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
    std::vector<Page> _pages;
    std::vector<int> _ends; // the row after each page's last
    std::string _next;
    bool _fetching = false;
    // Rows painted without their cover, by its address: told when it arrives.
    mutable QHash<QString, QList<int>> _waitingRows;
};
