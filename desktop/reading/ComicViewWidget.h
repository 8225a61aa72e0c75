#pragma once

#include "reading/ComicMemory.h"
#include "ReaderOptions.h"
#include "ui_ComicViewer.h"

#include <QString>
#include <QTimer>
#include <QWidget>

#include <boost/signals2/connection.hpp>

#include <algorithm>
#include <memory>
#include <string>

class ComicDocument;
class ContinuousLayout;
class QToolButton;
class ReadingSession;

// The content of one comic tab: the page view between its tool column and the page
// browser, kept in step with each other, with the last page read remembered per comic.
class ComicViewWidget : public QWidget {
    Q_OBJECT

public:
    // Reads from the document its opener listed for the comic at `path`.
    ComicViewWidget(const std::string& path, std::shared_ptr<const ComicDocument> document, QWidget* parent);
    // Lists the comic itself, in the background.
    explicit ComicViewWidget(const char* path, QWidget* parent = nullptr);
    ~ComicViewWidget() override;

    std::string Path() const { return _path; }
    // Where the comic is read: its page, moves, fit, layout, direction and offset.
    ReadingSession& Session() const { return *_session; }
    ComicView& PageView() const { return *_ui.graphicsView; }
    int CurrentPage(bool& secondVisible) const;

    // The page view alone on the screen, and back into its place in the tab.
    void FullScreen();
    void LeaveFullScreen();
    bool IsFullScreen() const;

    bool Magnified() const;
    void SetMagnified(bool on);
    bool BrowserShown() const;
    void SetBrowserShown(bool shown);

    // The pages turned by quarter turns, clockwise; remembered per comic.
    void Rotate(int quarterTurns);
    int Rotation() const { return _rotation; }
    // The continuous view of the comic, whether shown or not.
    ContinuousLayout* Continuous() const { return _continuous; }
    // The view on screen for the session's layout: the page view or the continuous view.
    QWidget* ShownView() const;

    int ReadPageSetting() const;

signals:
    void PageChanged(int page, bool secondVisible);
    // The magnifier or the page browser was switched on or off.
    void ToolsChanged();

private slots:
    void ScaleChanged(double scale);
    void SlideValueChanged(int value);
    void BrowseToggled(bool checked);
    void BrowserPageSelected(int page);
    void ViewUserPageChange();
    void ComicViewClosed();
    void OnePageClicked();
    void TwoPageClicked();
    void MagnifyToggled(bool checked);
    void ComicViewMagnifyToggled(bool magnify);

private:
    void UpdatePage();
    // A layout chosen in the tab: a guess no longer overrides it.
    void setView(Velloran::PageLayout view);
    void AnnouncePageChange();
    void ViewPageShown(int page, bool secondVisible);
    void RememberView() const;
    void ApplyLayout();
    void ApplyViewOptions();
    void ContinuousPlaceChanged(int page, qint64 offset);

    std::string _path;
    ReadingSession* _session;
    Ui_ComicViewer _ui;
    int _viewIndex = -1;
    ComicMemory _memory;
    int _announcedPage = -1; // the page last told to the window
    // Writing the settings file syncs it to disk: a burst of turns writes the page once.
    mutable QTimer _pageWrite;
    int _pageToWrite = 0;
    ContinuousLayout* _continuous = nullptr;
    QToolButton* _toolButton3 = nullptr;
    bool _layoutChosen = false; // a layout is stored for the comic or chosen now
    qint64 _openOffset = 0;     // where the continuous view opens in the first page shown
    int _rotation = 0;
    boost::signals2::scoped_connection _optionsConnection;
    bool _choosingPage = false;
};
