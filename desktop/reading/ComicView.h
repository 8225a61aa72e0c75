#pragma once

#include "ReaderOptions.h"
#include "PageTurn.h"
#include "reading/PageMagnifier.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPoint>
#include <QTimer>

#include <memory>
#include <string>

class ComicDocument;
class QGraphicsPixmapItem;
class ReaderSettings;
class ReadingSession;
struct LoadedPage;

// The page view: draws what its reading session targets, one page or a two-page spread
// on a scene of its own, fitted by the session's fit mode, and turns pages by click,
// scroll and the page keys, with a magnifying lens under the mouse. Pages are
// decoded at display size in the background; until the target is ready the last ready
// picture stays. Scene units are the pages' full-size pixels whatever size they were
// decoded at.
class ComicView : public QGraphicsView {
    Q_OBJECT

public:
    // A view that draws nothing until it is given a session.
    explicit ComicView(QWidget* parent = nullptr);
    // A view with a session of its own, on `settings`.
    explicit ComicView(ReaderSettings& settings, QWidget* parent = nullptr);
    ~ComicView() override;

    // The session drawn; the view's own until another is given (not owned).
    ReadingSession& Session() const { return *_session; }
    void SetSession(ReadingSession* session);
    // Opens a comic in the view's session, at `page`.
    void Initialize(std::shared_ptr<const ComicDocument> document, int page);
    void Initialize(const char* path, int page);

    bool SecondPageVisible() const { return _secondPageVisible; }
    // True once the target spread is on screen and nothing it needs is still loading
    // (the next pages are asked for once it was painted).
    bool Settled() const;
    // True while the target page is not on screen yet (opening, or its pages still decode).
    bool Waiting() const;
    // True while a click or key of the user turns the page; UserPageChange follows.
    bool InUserTurn() const { return _inUserTurn; }

    bool Magnified() const { return _magnifier.On(); }
    void SetMagnified(bool on);

signals:
    void UserPageChange();
    void ViewClosed();
    void MagnificationChanged(bool magnified);
    // A different page or spread is now on screen (also after a queued turn resolved).
    void PageShown(int page, bool secondVisible);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    // The position to read ahead from once the page just drawn is on screen.
    struct AfterPaint {
        bool pending = false;
        int first = 0;
        int last = 0;
        bool twoAcross = false;
    };

    void Restarted();
    void ReportArea();
    void DrawImage();
    void Render(const Velloran::PageTurn::Spread& spread, const LoadedPage& lower, const LoadedPage* upper);
    void DrawText(const QString& text);
    void ClearScene();
    void TransformImage();
    void ChooseItemSmoothing();
    void RequestSharperPages();
    void ReadOnAfterPaint();
    void PageArrived(int page);
    void Announce();
    void UserTurn(bool forward, bool byScrolling = false);
    void ZoomAround(const QPoint& position, bool in);
    void MagnifyPoint(const QPoint& position);
    QColor BackgroundColor() const;

    ReadingSession* _session = nullptr;
    ReadingSession* _ownSession = nullptr;
    QGraphicsScene _scene;
    PageMagnifier _magnifier{_scene};
    QMetaObject::Connection _settingsConnection;
    QPoint _pressPoint{-1, -1};
    bool _secondPageVisible = false;

    // What the scene shows now: the pages (lower, upper) and their items.
    Velloran::PageTurn::Spread _shown;
    bool _pageOnScene = false;
    bool _drawnWaiting = true; // the target spread is not drawn yet
    QGraphicsPixmapItem* _lowerItem = nullptr;
    QGraphicsPixmapItem* _upperItem = nullptr;
    QGraphicsPixmapItem* _fillerItem = nullptr;
    int _announcedPage = -2;
    bool _announcedSecond = false;
    QPoint _lastMousePosition{-1, -1};
    int _wheelAtEdge = 0; // -1 pushed once at the bottom, 1 at the top
    bool _inUserTurn = false;
    bool _lensAfterDraw = false; // a click turned the page: the lens follows at once
    AfterPaint _afterPaint;
    QTimer _afterPaintLimit; // a page never painted (hidden, minimised) does not hold the reads back
};
