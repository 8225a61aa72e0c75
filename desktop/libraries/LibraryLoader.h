#pragma once

#include "ComicUtilities.h"
#include "libraries/LibraryTree.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <functional>
#include <map>
#include <string>
#include <vector>

class LibraryCoverPreview;
class LibraryWatcher;
class QThreadPool;
class QTreeView;

// Fills the library panel's tree and keeps it in step with the disk: each library's
// tree from the index (or a first walk), then the check of its folders, its ComicInfo
// pass and what the folder watcher reports, all in the background; the tree is patched
// where comics came or went, and built anew from the index when folders did.
class ReaderSettings;

class LibraryLoader : public QObject {
    Q_OBJECT
public:
    // `preview` counts the pages of comics read before; `filterInForce` tells whether a
    // search filters the tree now (a tree built anew is filtered again once it is in).
    // Shows the libraries of `settings`.
    // The loader gives `view` its model.
    LibraryLoader(QTreeView* view, LibraryCoverPreview* preview, const ReaderSettings& settings,
                  std::function<bool()> filterInForce, QObject* parent = nullptr);
    ~LibraryLoader() override;

    void SetBySeries(bool bySeries) { _bySeries = bySeries; }
    long NumberOfComics() const;
    // True while any library is still being shown, checked or read for ComicInfo.
    bool IsBusy() const;
    LibraryTreeModel* Model() const { return _model; }
    // The shown name of every comic, by library, searched out or not.
    Velloran::ComicUtilities::ComicListMap ComicList() const;

    // Every registered library anew, the old tree freed in the background.
    void LoadLibraries();
    // A library just registered: shown at the end, its count announced once it is in.
    void AddLibrary(const QString& name, const QString& folder);
    // Takes the library out of the tree and the index.
    void RemoveLibrary(const QString& name);
    // Compares every library with its folders again; `full` reads every folder.
    void CheckAll(bool full);
    // Filters each library by `text` (empty: every comic back in its folder); while the
    // tree is still filling, the filter waits and SearchWanted asks for it later.
    bool Filter(const QString& text);

signals:
    void NumberOfComicsChanged(long count);
    void ScanProgress(long count);
    void SearchWanted();

private:
    void ShowLibrary(QString name, QString path);
    void StartScan(const std::string& key);
    // Adds the scans' waiting batches to the tree for a few milliseconds at most,
    // then lets the window paint and answer before it goes on.
    void ApplyScanResults();
    void ScanFinished(const std::string& key);
    // Compares the library folder with the index in the background; what it changed is
    // patched into the tree or, when folders came or went, the tree is built anew.
    void StartCheck(const std::string& key, bool full);
    void CheckFinished(const std::string& key);
    void StartInfoRead(const std::string& key);
    void ReloadLibrary(const std::string& key);
    void AnnounceLoadWhenDone();
    void CancelScan(LibraryTree& library);
    void ReportScanProgress();
    void RecordPageCount(const QString& path, int pages);
    void ShowRememberedPage(const QString& path, int page);
    // Frees rows already out of the model in the background, so that a refresh of
    // a large library does not hold the window while it deletes.
    void DisposeLater(std::vector<std::unique_ptr<LibraryRows>> rows);
    static QThreadPool* DisposePool();
    // Stops everything still working for one library and forgets it; its rows stay in the model.
    void DiscardLibrary(const std::string& key);
    long ComicsOf(const LibraryTree& library) const;

    QTreeView* _view;
    LibraryTreeModel* _model;
    LibraryCoverPreview* _preview;
    const ReaderSettings& _settings;
    std::function<bool()> _filterInForce;
    bool _bySeries = false;
    std::map<std::string, LibraryTree> _libraries;
    QTimer _scanApplyTimer;
    LibraryWatcher* _watcher = nullptr;
    // A complete load announces its count once every library of it is scanned.
    bool _loadPending = false;
    // Libraries added one by one announce their count when their own scan ends.
    QSet<QString> _announceWhenScanned;
    // A filter asked for while a scan fills the tree runs once the scan is done.
    bool _searchAfterScan = false;
};
