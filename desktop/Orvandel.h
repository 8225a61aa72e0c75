/*
 * Declares the application's main window, a QMainWindow whose form comes from a generated header
 * and whose slots answer its menus, tabs, toolbar and page changes. The form is held by value, so
 * its header has to be included here, while the dock, comic view and menu classes are only pointed
 * to and stay forward declared. A static pointer lets other code reach the window without being
 * handed it.
 */
#pragma once

#include "ui_Orvandel.h"

#include <QMainWindow>

#include <string>

class ComicDockWidget;
class ComicViewWidget;
class QLabel;
class RecentComicMenu;

// The main window: home tab, one tab per open comic, library dock, toolbar and status bar.
class Orvandel : public QMainWindow {
    Q_OBJECT
public:
    explicit Orvandel(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~Orvandel() override;

    // The window, for code that opens comics without a pointer to it; null when none exists.
    static Orvandel* Instance() { return _instance; }

    void AddComicView(std::string path);
    ComicViewWidget* SelectedComicWidget() const;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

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
    void PageFitAllTriggered();
    void PageFitWidthTriggered();
    void PageFitHeightTriggered();
    void PageForwardTriggered();
    void PageBackTriggered();
    void ComicPageChanged(int page, bool secondVisible);
    void NumberOfComicsChanged(long count);
    void RecentTriggered();
    void RecentItemSelected(std::string path);
    void OptionsClicked();
    void FullscreenClicked();

private:
    void CreateStatusBar();
    void InitializeButtons();
    void CreateLibraryView();
    void CreateHomeView();
    void MakeConnections();
    void RestoreLayout();
    void SetComicInformation();
    void ShowOpenError(const QString& text);

    Ui_OrvandelClass _ui;
    // These pointers start as null, so code that runs before they are filled in can test them
    // instead of reading an indeterminate value.
    ComicDockWidget* _libraryDock = nullptr;
    QWidget* _homeWidget = nullptr;
    QLabel* _fileLabel = nullptr;
    QLabel* _pageLabel = nullptr;
    QLabel* _libraryLabel = nullptr;
    RecentComicMenu* _recentMenu = nullptr;

    // One pointer for the whole process; a static member declared like this also needs a single
    // definition in a source file.
    static Orvandel* _instance;
};
