#pragma once

#include <QTreeWidgetItem>

#include <cstdint>

// An item of the library tree. It keeps its name, path and kind as plain members
// and answers the view through data(), so that a scan of 100,000 comics can build
// items on its own thread without a list of values per role and column. Its tool
// tip is the full name, since long names are cut by the panel's width; a comic's
// also tells how far it was read, from the remembered page and the page count the
// cover pass found.
class LibraryTreeItem : public QTreeWidgetItem {
public:
    enum class Kind : std::uint8_t { Library = 0, Folder = 1, Comic = 2 };
    enum class ReadingState { Unread, InProgress, Finished };
    // Where the kind, path and comic type answer to Qt::UserRole.
    static constexpr int KindColumn = 0;
    static constexpr int PathColumn = 1;
    static constexpr int ComicTypeColumn = 2;

    // A comic's path is its folder's path and its file name, kept apart so that the
    // comics of a folder share one copy of the folder's path.
    LibraryTreeItem(Kind kind, QString name, QString folder = QString(), QString fileName = QString(),
                    int comicType = 0);

    QVariant data(int column, int role) const override;
    void setData(int column, int role, const QVariant& value) override;

    Kind ItemKind() const { return _kind; }
    const QString& Name() const { return _name; }
    const QString& FileName() const { return _fileName; }
    QString Path() const;
    bool IsAt(const QString& folder, const QString& fileName) const { return _fileName == fileName && _folder == folder; }

    // Repaints the item when it is in a tree.
    void SetReading(int rememberedPage, int pageCount);
    int RememberedPage() const { return _rememberedPage; }
    int PageCount() const { return _pageCount; }
    ReadingState State() const;

    // A library whose folder is absent: greyed with everything below it, and saying why.
    void SetUnavailable(bool unavailable);
    bool Unavailable() const { return _unavailable; }

private:
    QString _name;
    QString _folder;
    QString _fileName;
    // Small members together: at 100,000 comics each item's size counts.
    int _rememberedPage = -1; // -1: never opened
    int _pageCount = 0;       // 0: not known yet
    Kind _kind;
    std::uint8_t _comicType = 0;
    bool _unavailable = false;
};
