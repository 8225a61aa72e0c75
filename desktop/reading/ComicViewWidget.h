#pragma once

#include "ReaderOptions.h"
#include "common/ReaderSettings.h"
#include "reading/PageLoader.h"
#include "ui_ComicViewer.h"

#include <QString>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <string>

class ComicDocument;
class ContinuousLayout;
class QToolButton;
class ReadingSession;

// The content of one comic tab: the page view between its tool column and the page
// browser, kept in step with each other. Its reading session opens the comic where it
// was left and remembers it; the tab only follows the session.
class ComicViewWidget : public QWidget {
    Q_OBJECT

public:
    // Reads from the document its opener listed for the comic at `path`, starting with
    // `early` when the opener read its first page too.
    ComicViewWidget(const std::string& path, std::shared_ptr<const ComicDocument> document, ReaderSettings& settings,
                    QWidget* parent, EarlyPage early = {});
    // Lists the comic itself, in the background.
    ComicViewWidget(const char* path, ReaderSettings& settings, QWidget* parent = nullptr);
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

    // The pages' quarter turns, clockwise, as the session holds them.
    int Rotation() const;
    // The continuous view of the comic, whether shown or not.
    ContinuousLayout* Continuous() const { return _continuous; }
    // The view on screen for the session's layout: the page view or the continuous view.
    QWidget* ShownView() const;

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
    // A layout chosen in the tab: a guess no longer overrides it.
    void setView(Velloran::PageLayout view);
    void AnnouncePageChange();
    void ViewPageShown(int page, bool secondVisible);
    void ApplyLayout();
    void ApplyViewOptions();
    void ContinuousPlaceChanged(int page, qint64 offset);

    std::string _path;
    ReaderSettings& _settings;
    ReadingSession* _session;
    Ui_ComicViewer _ui;
    int _viewIndex = -1;
    int _announcedPage = -1; // the page last told to the window
    ContinuousLayout* _continuous = nullptr;
    QToolButton* _toolButton3 = nullptr;
    bool _layoutChosen = false; // a layout is stored for the comic or chosen now
    qint64 _openOffset = 0;     // where the continuous view opens in the first page shown
    bool _choosingPage = false;
};
