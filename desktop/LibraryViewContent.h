#pragma once

#include "TreeComicItem.h"
#include "ui_LibraryView.h"

#include <QFrame>
#include <QSet>
#include <QTimer>

#include <map>
#include <string>
#include <vector>

class QDir;
class QHideEvent;
class QMenu;
class QTreeWidgetItem;

// The library panel: a tree of every registered library folder and the comics
// found in it, with a delayed name filter, a cover preview and list export.
class LibraryViewContent : public QFrame {
    Q_OBJECT
public:
    static const int _itemTypeLibrary;
    static const int _itemTypeFolder;
    static const int _itemTypeFile;
    static const int _itemColumnDataType;
    static const int _itemColumnDataPath;
    static const int _itemColumnDataComicType;

    explicit LibraryViewContent(QWidget* parent = nullptr);
    ~LibraryViewContent() override;

    long NumberOfComicsInLibrary() const;
    void FocusSearch();
    // Adds a folder as a library after asking its name, as the add button does.
    void AddLibraryFolder(const QString& folder);

signals:
    void NumberOfComicsChanged(long count);

protected:
    void hideEvent(QHideEvent* event) override;

private slots:
    void CopyNameToClipboard();
    void Refresh();
    void AddLibrary();
    void RemoveLibrary();
    void Open();
    void ComicSelectionChanged();
    void ComicActivated(QTreeWidgetItem* item, int column);
    void SearchTextChanged(const QString& text);
    void ClearSearchTriggered();
    void TreeContextMenuRequested(const QPoint& pos);
    void Export();
    void SearchReady();

private:
    enum class AddOutcome { Added, Cancelled, ChooseAgain };
    AddOutcome AddNamedLibrary(const QString& folder);
    void CreateMenus();
    void LoadLibraries();
    void ShowLibrary(QString name, QString path);
    void ParseLibraryDirectory(QTreeWidgetItem* libraryItem, QTreeWidgetItem* parentItem, const QDir& directory,
                               const std::string& libraryName);
    // canonical: the folder's resolved path; ancestors: the resolved paths of the
    // folders being scanned down to this one, so a link back up is not followed.
    void ParseLibraryDirectory(QTreeWidgetItem* libraryItem, QTreeWidgetItem* parentItem, const QDir& directory,
                               const QString& canonical, const std::string& libraryName, QSet<QString>& ancestors);
    // Puts every comic of one library under its library item (toLibrary) or back
    // under the folder the scan found it in.
    void MoveComics(const std::vector<TreeComicItem>& comics, bool toLibrary);
    void SetFoldersHidden(bool hidden);
    void SetFoldersHiddenRecurse(QTreeWidgetItem* item, bool hidden);

    Ui_LibraryViewClass _ui;
    QString _noPreviewText;
    std::map<std::string, std::vector<TreeComicItem>> _libraryComicItems;
    QMenu* _libraryMenu = nullptr;
    QMenu* _fileMenu = nullptr;
    QMenu* _emptyMenu = nullptr;
    QTimer _searchTimer;
};
