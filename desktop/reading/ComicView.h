#pragma once

#include "ComicState.h"
#include "PageTurn.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QPoint>

#include <boost/signals2/connection.hpp>

#include <deque>
#include <memory>
#include <string>
#include <utility>

class ComicDocument;
class PageLoader;
class QGraphicsPixmapItem;
struct LoadedPage;

// Shows the pages of one open comic: one page or a two-page spread on a scene of its
// own, fitted by the current fit mode, with paging by click and (in full screen) by key,
// and a magnifying lens under the mouse. Pages come from a background loader decoded at
// display size; a turn moves the target page at once and the view draws it as soon as
// it is ready, showing the last ready picture meanwhile. Scene units are the pages'
// full-size pixels whatever size they were decoded at.
class ComicView : public QGraphicsView {
    Q_OBJECT

public:
    explicit ComicView(QWidget* parent = nullptr);
    ~ComicView() override;

    // Shows the comic at `page` (the first page when out of range), read from a
    // document already listed, or listed here in the background.
    void Initialize(std::shared_ptr<const ComicDocument> document, int page);
    void Initialize(const char* path, int page);

    int CurrentPage() const { return _currentPage; }
    int NumberOfPages() const;
    bool SecondPageVisible() const { return _secondPageVisible; }
    // True once the target spread is on screen and nothing it needs is still loading.
    bool Settled() const;
    // True while the target page is not on screen yet (opening, or its pages still decode).
    bool Waiting() const { return _drawnWaiting || !_moves.empty(); }
    // True while a click or key of the user turns the page; UserPageChange follows.
    bool InUserTurn() const { return _inUserTurn; }

    Velloran::ImageState State() const { return _state; }
    void SetState(Velloran::ImageState state);
    Velloran::ImageView View() const { return _view; }
    void SetView(Velloran::ImageView view);
    double ScaleFactor() const;
    void SetScaleFactor(double factor);
    // Zoom by steps; down to a quarter of the fitted size.
    void ZoomIn();
    void ZoomOut();
    void ZoomReset();

    void PageForward();
    void PageBack();
    void SetPage(int page);
    void FirstPage();
    void LastPage();

    bool RightToLeft() const { return _rightToLeft; }
    void SetRightToLeft(bool on);
    bool SpreadOffset() const { return _spreadOffset; }
    void SetSpreadOffset(bool on);

    bool Magnified() const { return _magnified; }
    void SetMagnified(bool on);

    PageLoader* Loader() const { return _loader; }

signals:
    void scaleChanged(double scale);
    // The fit mode changed, by a command or by zooming (which leaves the fit modes).
    void FitChanged(Velloran::ImageState state);
    void UserPageChange();
    void ViewClosed();
    void ViewChanged(Velloran::ImageView view);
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

private:
    enum class MoveKind { Forward, Back, First, Last, GoTo };
    struct MagnifierSource {
        int page = -1;
        QImage image; // full resolution, or null while it is read
    };

    // Forgets the comic shown and gives the next one a loader of its own.
    void Restart(int page);
    Velloran::PageTurn Turn() const;
    QSize DisplayBox(bool twoAcross) const;
    // landAtEnd: the page turned to shows its end (reading back by scrolling).
    void Queue(MoveKind kind, int page = -1, bool landAtEnd = false);
    void ChangeFit(Velloran::ImageState state);
    void ResolveMoves();
    void DrawImage();
    void Render(const Velloran::PageTurn::Spread& spread, const LoadedPage& lower, const LoadedPage* upper);
    void DrawText(const QString& text);
    void TransformImage();
    void ChooseItemSmoothing();
    void ApplyScale(double factor);
    void RequestSharperPages();
    void PageArrived(int page);
    void Opened(bool success);
    void FileGone();
    void Announce();
    void UserTurn(bool forward, bool byScrolling = false);
    void ZoomAround(const QPoint& position, bool in);
    void FullPageArrived(int page, const QImage& image);
    void MagnifyPoint(const QPoint& position);
    void DrawMagnifierFrame(QPixmap& image);
    void RemoveMagnifierItem();

    QColor BackgroundColor() const;

    QPoint _pressPoint{-1, -1};
    bool _secondPageVisible = false;
    int _currentPage = -1;
    int _requestedPage = 0;
    Velloran::ImageState _state = Velloran::ImageStateScaled;
    Velloran::ImageView _view = Velloran::ImageViewOnePage;
    double _scaleFactor = 1.75;
    bool _magnified = false;
    bool _rightToLeft = false;
    bool _spreadOffset = false;
    PageLoader* _loader = nullptr;
    QGraphicsScene _scene;
    boost::signals2::scoped_connection _colorConnection;
    std::string _errorText;
    QGraphicsPixmapItem* _magnifierItem = nullptr;
    std::deque<std::pair<MoveKind, int>> _moves;

    // What the scene shows now: the pages (lower, upper) and their items.
    Velloran::PageTurn::Spread _shown;
    bool _pageOnScene = false;
    bool _drawnWaiting = false; // the target spread is not drawn yet
    QGraphicsPixmapItem* _lowerItem = nullptr;
    QGraphicsPixmapItem* _upperItem = nullptr;
    QGraphicsPixmapItem* _fillerItem = nullptr;
    int _announcedPage = -2;
    bool _announcedSecond = false;
    MagnifierSource _magnifierSources[2]; // left and right side of the spread
    QPoint _lastMousePosition{-1, -1};
    int _fullRequests = 0;
    int _wheelAtEdge = 0; // -1 pushed once at the bottom, 1 at the top
    bool _fileGone = false;
    bool _inUserTurn = false;
    bool _lensAfterDraw = false; // a click turned the page: the lens follows at once
    bool _landAtEnd = false;     // the next page drawn shows its bottom
};
