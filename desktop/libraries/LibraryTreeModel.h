#pragma once

#include "libraries/LibraryRows.h"

#include <QAbstractItemModel>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct LibraryScanBatch;

// The panel's tree for the view: one top-level row per library, over that library's
// LibraryRows. It answers rowCount() and data() from the rows as the view asks, so
// the window's work follows the rows shown, not the comics held. Tool tips are the
// full name (long names are cut by the panel's width); a comic's also tells how far
// it was read.
class LibraryTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role { KindRole = Qt::UserRole, PathRole, ComicTypeRole };
    using Id = std::uint32_t;

    explicit LibraryTreeModel(QObject* parent = nullptr);
    ~LibraryTreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // A library at `position` (the end when out of range), with nothing in it yet.
    Id AddLibrary(const QString& name, int position = -1);
    // Takes the library out; its rows are returned to be freed where it suits.
    std::unique_ptr<LibraryRows> RemoveLibrary(Id id);
    // Everything out at once; the rows are returned to be freed where it suits.
    std::vector<std::unique_ptr<LibraryRows>> TakeAll();
    // The library's rows emptied for a new scan, the library row kept; the old rows are returned.
    std::unique_ptr<LibraryRows> EmptyLibrary(Id id);

    const LibraryRows* Rows(Id id) const;
    int LibraryCount() const { return int(_libraries.size()); }
    Id LibraryAt(int position) const { return _libraries[size_t(position)].id; }
    int PositionOf(Id id) const;
    QModelIndex IndexOf(Id id, std::int32_t node) const;
    // The library and node an index stands for; false for an invalid index.
    bool NodeAt(const QModelIndex& index, Id* id, std::int32_t* node) const;
    const LibraryNode* NodeOf(const QModelIndex& index) const;

    void Append(Id id, LibraryScanBatch& batch);
    std::int32_t InsertComic(Id id, std::int32_t folder, const LibraryRows::NewComic& comic, QStringView folded);
    void RemoveComic(Id id, std::int32_t folder, int row);
    void SetFolded(Id id, std::int32_t comic, QStringView folded);
    void Filter(Id id, QStringView foldedText);
    void Unfilter(Id id);
    void SetReading(Id id, std::int32_t node, int rememberedPage, int pageCount);
    void SetUnavailable(Id id, bool unavailable);
    void Squeeze(Id id);
    void Reserve(Id id, size_t nodes, size_t comics, size_t textBytes = 0);

private:
    struct Library {
        Id id;
        std::unique_ptr<LibraryRows> rows;
    };
    static quintptr Key(Id id, std::int32_t node) { return (quintptr(id) << 32) | quintptr(std::uint32_t(node)); }
    static Id IdOf(const QModelIndex& index) { return Id(index.internalId() >> 32); }
    static std::int32_t NodeNumber(const QModelIndex& index) { return std::int32_t(index.internalId() & 0xffffffffu); }
    LibraryRows* MutableRows(Id id);
    void ReplaceChildren(Id id, const std::function<void(LibraryRows&)>& change);

    std::vector<Library> _libraries;
    Id _nextId = 1;
    // A library whose children are being swapped: it shows none in between.
    Id _emptied = 0;
};
