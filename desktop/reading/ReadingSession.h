#pragma once

#include "ReaderOptions.h"
#include "PageTurn.h"
#include "reading/ComicMemory.h"
#include "reading/PageLoader.h"

#include <QObject>
#include <QSize>
#include <QString>
#include <QTimer>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>

class ComicDocument;
class ReaderSettings;

// Where one open comic is read, with no widget: the target page and the turns queued
// towards it (paged through library/PageTurn), fit and zoom, the page layout, the
// reading direction and the spread offset. Turns land at once when the pages' shapes
// are known and otherwise wait for the one page that decides. Views listen to the
// signals and draw what the session says; they only tell it the size they show pages
// at, so pages are read at that size. A comic opened with OpenRemembered comes back as
// it was last read, and the session records its page and view for the next time.
class ReadingSession : public QObject {
    Q_OBJECT

public:
    enum class Status { Idle, Opening, Open, Failed };

    ReadingSession(ReaderSettings& settings, QObject* parent = nullptr);
    ~ReadingSession() override;

    ReaderSettings& Settings() const { return _settings; }

    // Reads a document already listed, or lists the comic at `path` in the background
    // in the options' page order; then shows `page` (the first page when out of range).
    void Open(std::shared_ptr<const ComicDocument> document, int page, EarlyPage early = {});
    void Open(const std::string& path, int page);
    // Opens the comic at `path` (from `document` when it was listed already) with what
    // is remembered of it: page, fit, layout, direction, spread offset, place in the
    // continuous view and rotation. From then on each choice of view is stored at once
    // and the page once the turns pause.
    // `early` is a page of it read before the session existed (see FirstShown).
    void OpenRemembered(const std::string& path, std::shared_ptr<const ComicDocument> document, EarlyPage early = {});
    // What OpenRemembered will show first of the comic at `path`, and the box that page
    // is decoded into when its view takes up `area` (`ratio` device pixels per pixel): a
    // launch reads that page while the window is built. No page (-1) for the continuous
    // view, which reads its own bands.
    struct OpeningPage {
        int page = -1;
        QSize box;
    };
    static OpeningPage FirstShown(const std::string& path, const ReaderSettings& settings, const QSize& area,
                                double ratio);
    // A layout was stored for the comic opened remembered.
    bool LayoutRemembered() const { return _layoutRemembered; }
    // The page stored for that comic now; 0 when none is.
    int RememberedPage() const;
    PageLoader* Loader() const { return _loader; }
    Status OpenStatus() const;
    // Why no page can be shown (unreadable, empty or vanished comic); empty otherwise.
    QString Problem() const;
    bool FileGone() const { return _fileGone; }

    int NumberOfPages() const;
    int CurrentPage() const { return _currentPage; }
    bool MovesPending() const { return !_moves.empty(); }
    Velloran::PageTurn Turn() const;

    // Views report the area pages are shown in (device pixels per pixel in `ratio`).
    void SetDisplayArea(const QSize& size, double ratio);
    // The box a page is decoded into before its size is known: what the fit gives a
    // page of the area (half of it across for a spread), in device pixels.
    QSize DisplayBox(bool twoAcross) const;
    static QSize BoxIn(const QSize& area, double ratio, Velloran::FitMode state, int rotation, double scaleFactor,
                       bool twoAcross);

    Velloran::FitMode State() const { return _state; }
    void SetState(Velloran::FitMode state);
    Velloran::PageLayout View() const { return _view; }
    void SetView(Velloran::PageLayout view);
    // The free zoom, or in a fit mode the zoom that fit comes to (against fitting the
    // whole page); 1 in fit-page.
    double ScaleFactor() const;
    void SetScaleFactor(double factor);
    // Views report the zoom a fit mode came to as they lay the pages out.
    void SetFittedScale(double factor);
    // Zoom by steps; down to a quarter of the fitted size.
    void ZoomIn();
    void ZoomOut();
    void ZoomReset();

    bool RightToLeft() const { return _rightToLeft; }
    void SetRightToLeft(bool on);
    bool SpreadOffset() const { return _spreadOffset; }
    void SetSpreadOffset(bool on);

    void PageForward();
    void PageBack();
    void SetPage(int page);
    void FirstPage();
    void LastPage();
    // A turn back by scrolling past the top: the page turned to shows its end.
    void ScrollBack();
    // True once for the first drawing after ScrollBack turned the page.
    bool TakeLandAtEnd();

    // In the continuous view the page is wherever the reader scrolled: the view tells
    // the page covering the window's middle and the rows of it above the window's top.
    bool Continuous() const { return _view == Velloran::PageLayoutContinuous; }
    // Pages turned clockwise by this many degrees (a multiple of 90).
    int Rotation() const { return _rotation; }
    void SetRotation(int degrees);
    // Turns the pages by quarter turns, clockwise; a choice remembered for the comic.
    void Rotate(int quarterTurns);
    void Follow(int page, qint64 offset);
    qint64 Offset() const { return _offset; }

signals:
    // A comic is being opened with a page loader of its own; what was shown goes.
    void Restarted();
    void Opened(bool success);
    // The target page moved; views draw it as soon as its pages are ready.
    void TargetChanged();
    // What is shown around the target changed (layout, direction, offset, the file left).
    void LayoutChanged();
    // The fit mode changed, by a command or by zooming (which leaves the fit modes).
    void FitChanged(Velloran::FitMode state);
    // The fit or the zoom changed: views lay the pages out again.
    void ZoomChanged();
    // The zoom the pages are shown at now, against fitting the whole page.
    void ScaleChanged(double scale);
    // The reader chose a fit, a layout, a direction or an offset (also the one already
    // in use): what is remembered of the comic follows. A free zoom is no such choice.
    void ViewChosen();

private:
    enum class MoveKind { Forward, Back, First, Last, GoTo };

    void Restart(int page);
    void ListingDone(bool success);
    void Gone();
    void Queue(MoveKind kind, int page = -1, bool landAtEnd = false);
    void ResolveMoves();
    void ApplyScale(double factor);
    void ChangeFit(Velloran::FitMode state);
    void RememberView();
    void RememberPlace();
    void WritePlace();

    ReaderSettings& _settings;
    PageLoader* _loader = nullptr;
    int _currentPage = -1;
    int _requestedPage = 0;
    bool _fileGone = false;
    bool _landAtEnd = false;
    QString _problem;
    QSize _area{1, 1};
    double _ratio = 1.0;
    Velloran::FitMode _state = Velloran::FitModeScaled;
    Velloran::PageLayout _view = Velloran::PageLayoutOnePage;
    double _scaleFactor = 1.75;
    bool _rightToLeft = false;
    bool _spreadOffset = false;
    qint64 _offset = 0;
    int _rotation = 0;
    std::deque<std::pair<MoveKind, int>> _moves;
    std::optional<ComicMemory> _memory;
    bool _recording = false; // restoring a remembered view stores nothing
    bool _layoutRemembered = false;
    // Writing the settings file syncs it to disk: a burst of turns writes the page once.
    QTimer _placeWrite;
};
