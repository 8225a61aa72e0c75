#pragma once

#include "libraries/LibraryDialogs.h"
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
class QModelIndex;
class QThreadPool;
class LibraryTreeModel;
class ReaderSettings;

// The library panel: a tree of every registered library folder and the comics
// found in it, with a delayed name filter, a cover preview and list export.
class LibraryViewContent : public QFrame {
    Q_OBJECT
public:
    // Shows and edits the libraries of `settings`.
    explicit LibraryViewContent(ReaderSettings& settings, QWidget* parent = nullptr);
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
    void ComicActivated(const QModelIndex& index);
    void SearchTextChanged(const QString& text);
    void ClearSearchTriggered();
    void TreeContextMenuRequested(const QPoint& pos);
    void Export();
    void SearchReady();

private:
    LibraryDialogs::AddOutcome AddNamedLibrary(const QString& folder);
    int KindOf(const QModelIndex& index) const;
    LibraryTreeModel* Model() const;
    void CreateMenus();

    Ui_LibraryViewClass _ui;
    QString _noPreviewText;
    QMenu* _libraryMenu = nullptr;
    QMenu* _fileMenu = nullptr;
    QMenu* _emptyMenu = nullptr;
    QTimer _searchTimer;
    QAction* _rescanAction = nullptr;
    // Shows series, volumes and issues from the comics' metadata instead of folders.
    QAction* _groupAction = nullptr;
    ReaderSettings& _settings;
    class LibraryCoverPreview* _preview = nullptr;
    // Fills the tree and keeps it in step with the disk.
    class LibraryLoader* _loader = nullptr;
};
