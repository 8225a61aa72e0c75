#pragma once

#include "reading/PageLoader.h"
#include "ui_MainWindow.h"

#include <QMainWindow>

#include <memory>
#include <string>
#include <vector>

class CatalogPanel;
class QDockWidget;
class ComicDocument;
class ComicDockWidget;
class ComicDropHandler;
class ComicViewWidget;
class KeyMap;
class ReadingCommands;
class QLabel;
class ReaderSettings;
class RecentComicMenu;
class ComicProbe;
class ComicOpenReport;
namespace Velloran {
class ComicInfo;
}

// The main window: home tab, one tab per open comic, library dock, toolbar and status bar.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // How much is built before the window is shown. A launch that opens a comic shows its
    // page first: the catalogs' panel, the home page (with its version check) and the
    // recent list's write wait until FinishStart.
    enum class Start { Whole, ComicFirst };

    // Loads the options from the settings file into a settings object of its own, which
    // it hands to the tabs, panels and dialogs.
    explicit MainWindow(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags(),
                        Start start = Start::Whole);
    ~MainWindow() override;

    ReaderSettings& Settings() const { return *_settings; }
    // Builds what a ComicFirst start left for later, once the events already queued (the
    // window's first paint among them) are through.
    void FinishStart();

    // Opens a comic in a tab of its own, or selects the tab that shows it. The comic
    // is listed in the background first, so its tab comes a moment later.
    void AddComicView(std::string path);
    // True while a comic asked for is still being listed before its tab opens, or its
    // failure is still to be told.
    bool IsOpeningComics() const;
    ComicViewWidget* SelectedComicWidget() const;
    KeyMap* Keys() const { return _keyMap; }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void ViewLibrariesToggled(bool checked);
    void ViewTabsToggled(bool checked);
    void OpenTriggered();
    void CloseTriggered();
    void ShowToolbarTriggered();
    void CollapseToolbarTriggered();
    void LibrariesCloseTriggered();
    void TabCloseRequested(int index);
    void HomeTriggered();
    void TabCurrentChanged(int index);
    void NumberOfComicsChanged(long count);
    void RecentTriggered();
    void RecentItemSelected(std::string path);
    void OptionsClicked();
    // Window commands that only have a key.
    void NextTabTriggered();
    void SearchLibraryTriggered();
    void CloseTabTriggered();
    void ComicsDropped(const QStringList& paths);
    void FoldersDropped(const QStringList& folders);

private:
    void CreateStatusBar();
    void InitializeButtons();
    void CreateLibraryView();
    void CreateCatalogPanel();
    void CreateHomeView();
    void MakeConnections();
    void RestoreLayout();
    void SetComicInformation();
    // The tab showing the comic at `path`, or -1.
    int TabOfComic(const QString& path) const;
    void ShowProbedComic(const std::string& path, std::shared_ptr<ComicDocument> document,
                         EarlyPage early = {});
    void ShowKeyHelp();
    void CompleteStart();
    void RememberRecent(const std::string& path);
    void ApplyVersionCheckOption();

    ReaderSettings* _settings = nullptr;
    Ui_MainWindowClass _ui;
    ComicDockWidget* _libraryDock = nullptr;
    QDockWidget* _catalogDock = nullptr;
    QWidget* _homeWidget = nullptr;
    QLabel* _fileLabel = nullptr;
    QLabel* _pageLabel = nullptr;
    QLabel* _libraryLabel = nullptr;
    RecentComicMenu* _recentMenu = nullptr;
    ComicProbe* _probe = nullptr;
    ComicOpenReport* _openReport = nullptr;
    KeyMap* _keyMap = nullptr;
    ReadingCommands* _reading = nullptr;
    ComicDropHandler* _dropHandler = nullptr;
    CatalogPanel* _catalogs = nullptr;
    QString _homePage;   // the home page before the key help is filled in
    QString _plainTitle; // the title while no comic is selected
    bool _startPending = false;
    std::vector<std::string> _recentLater; // opened before the start was complete
};
