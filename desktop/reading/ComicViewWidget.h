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
    int NumberOfPages() const;
    int CurrentPage(bool& secondVisible) const;

    bool PageForward();
    bool PageBack();
    void FirstPage();
    void LastPage();
    void GoToPage(int page);

    // Per comic, remembered with the page.
    void SetRightToLeft(bool on);
    bool RightToLeft() const;
    void SetSpreadOffset(bool on);
    bool SpreadOffset() const;

    void ZoomIn();
    void ZoomOut();
    void ZoomReset();

    void setState(Velloran::ImageState state);
    Velloran::ImageState State() const;
    void setView(Velloran::ImageView view);
    Velloran::ImageView View() const;
    void setScaleFactor(double factor);
    double ScaleFactor() const;

    void FullScreen();

    int ReadPageSetting() const;
    void UpdatePage();

signals:
    void PageChanged(int page, bool secondVisible);
    // The page view's fit mode changed, by any command or by zooming.
    void FitChanged(Velloran::ImageState state);

private slots:
    void ScaleChanged(double scale);
    void SlideValueChanged(int value);
    void BrowseToggled(bool checked);
    void BrowserPageSelected(int page);
    void ViewUserPageChange();
    void ComicViewClosed();
    void OnePageClicked();
    void TwoPageClicked();
    void ComicViewChanged(Velloran::ImageView view);
    void MagnifyToggled(bool checked);
    void ComicViewMagnifyToggled(bool magnify);

private:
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
