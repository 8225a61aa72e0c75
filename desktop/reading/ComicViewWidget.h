#pragma once

#include "reading/ComicMemory.h"
#include "ComicState.h"
#include "ui_ComicViewer.h"

#include <QString>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <string>

class ComicDocument;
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
    void ShowLayout();
    void AnnouncePageChange();
    void ViewPageShown(int page, bool secondVisible);
    void RememberView() const;

    std::string _path;
    ReadingSession* _session;
    Ui_ComicViewer _ui;
    int _viewIndex = -1;
    ComicMemory _memory;
    int _announcedPage = -1; // the page last told to the window
    // Writing the settings file syncs it to disk: a burst of turns writes the page once.
    mutable QTimer _pageWrite;
    int _pageToWrite = 0;
    bool _choosingPage = false;
};
