#pragma once

#include "libraries/LibraryTree.h"
#include "libraries/TreeComicItem.h"
#include "ui_LibraryView.h"

#include <QFrame>
#include <QFutureWatcher>
#include <QHash>
#include <QSet>
#include <QTimer>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QDir;
class QHideEvent;
class QMenu;
class QThreadPool;
class QTreeWidgetItem;
class LibraryTreeItem;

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
    // True while any library folder is still being walked.
    bool IsScanning() const;
    // Adds a folder as a library after asking its name, as the add button does.
    void AddLibraryFolder(const QString& folder);

signals:
    void NumberOfComicsChanged(long count);
    // Comics found so far while a scan runs.
    void ScanProgress(long count);
    // The reader activated a comic in the tree (or chose Open on it): whoever shows comics opens it.
    void ComicChosen(const QString& path);

protected:
    void hideEvent(QHideEvent* event) override;

private slots:
    void CopyNameToClipboard();
    void Refresh();
    void Rescan();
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
    void StartScan(const std::string& key);
    // Adds the scans' waiting batches to the tree for a few milliseconds at most,
    // then lets the window paint and answer before it goes on.
    void ApplyScanResults();
    void ScanFinished(const std::string& key);
    // Compares the library folder with the index in the background; a change found
    // reloads the library's tree from the index.
    void StartCheck(const std::string& key, bool full);
    void CheckFinished(const std::string& key);
    void StartInfoRead(const std::string& key);
    void ReloadLibrary(const std::string& key);
    void AnnounceLoadWhenDone();
    void CancelScan(LibraryTree& library);
    void ReportScanProgress();
    void RecordPageCount(const QString& path, int pages);
    // Frees items already out of the tree in the background, so that a refresh of
    // a large library does not hold the window while it deletes.
    void DisposeItemsLater(const QList<QTreeWidgetItem*>& items);
    static QThreadPool* DisposePool();
    // Frees everything of one library, also the items a filter keeps out of the tree.
    void DiscardLibrary(const std::string& key);

    Ui_LibraryViewClass _ui;
    QString _noPreviewText;
    std::map<std::string, std::vector<TreeComicItem>> _libraryComicItems;
    std::map<std::string, LibraryTree> _libraries;
    QMenu* _libraryMenu = nullptr;
    QMenu* _fileMenu = nullptr;
    QMenu* _emptyMenu = nullptr;
    QTimer _searchTimer;
    QTimer _scanApplyTimer;
    QAction* _rescanAction = nullptr;
    // Shows series, volumes and issues from the comics' metadata instead of folders.
    QAction* _groupAction = nullptr;
    class LibraryWatcher* _watcher = nullptr;
    // A complete load announces its count once every library of it is scanned.
    bool _loadPending = false;
    // Libraries added one by one announce their count when their own scan ends.
    QSet<QString> _announceWhenScanned;
    // A filter asked for while a scan fills the tree runs once the scan is done.
    bool _searchAfterScan = false;
    class LibraryCoverPreview* _preview = nullptr;
};
