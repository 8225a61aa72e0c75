/*
 * Keeps the reading position and view of one comic and turns page commands into moves of a target
 * page. Opening replaces the page loader and resets the state in Restart; ListingDone then settles
 * the target once the loader reports. Page commands enter a queue that ResolveMoves works off,
 * pausing while a page's shape is unknown and resuming when the loader delivers a page. Results
 * leave as signals, and the session listens to two of its own, TargetChanged and ViewChosen, to
 * store the place after a delay and the view at once. Storing is held off by _recording while a
 * remembered view is being restored.
 */
#include "reading/ReadingSession.h"

#include "common/ReaderSettings.h"
#include "reading/PageLoader.h"

#include <algorithm>
#include <cmath>

namespace {

// Stands for a side without a limit (1048576 pixels) in the boxes of fit-width and fit-height, so
// that the other side alone decides the size.
constexpr int Unbounded = 1 << 20;
constexpr double ZoomStep = 1.25;
constexpr double SmallestZoom = 0.25;
constexpr double LargestZoom = 16.0;
constexpr int PlaceWriteDelayMilliseconds = 400;

} // namespace

ReadingSession::ReadingSession(ReaderSettings& settings, QObject* parent) : QObject(parent), _settings(settings) {
    _placeWrite.setSingleShot(true);
    _placeWrite.setInterval(PlaceWriteDelayMilliseconds);
    connect(&_placeWrite, &QTimer::timeout, this, &ReadingSession::WritePlace);
    // Every move of the target is stored once the turns pause; every choice of view at once.
    connect(this, &ReadingSession::TargetChanged, this, &ReadingSession::RememberPlace);
    connect(this, &ReadingSession::ViewChosen, this, &ReadingSession::RememberView);
}

// A place still waiting for the timer is written now, or turns of the last 400 milliseconds would
// be lost.
ReadingSession::~ReadingSession() {
    if (_placeWrite.isActive())
        WritePlace();
}

void ReadingSession::OpenRemembered(const std::string& path, std::shared_ptr<const ComicDocument> document,
                                    EarlyPage early) {
    // The setters below emit ViewChosen, which would store a half-restored view if recording were
    // on.
    _recording = false;
    _placeWrite.stop();
    _memory.emplace(path);
    const ComicMemory::View remembered = _memory->Read(_settings.DefaultFitMode(), _settings.DefaultPageLayout());
    _layoutRemembered = remembered.layoutChosen;
    if (document)
        Open(std::move(document), remembered.page, std::move(early));
    else
        Open(path, remembered.page);
    // These follow Open because Restart, which runs inside it, puts the fit and layout back to the
    // options' defaults.
    SetState(remembered.state);
    SetView(remembered.view);
    SetRightToLeft(remembered.rightToLeft);
    SetSpreadOffset(remembered.spreadOffset);
    SetRotation(remembered.rotation);
    _offset = remembered.offset;
    _recording = true;
}

// Asks _memory instead of returning _currentPage, which can be ahead of it while a place write is
// waiting.
int ReadingSession::RememberedPage() const { return _memory ? _memory->Read().page : 0; }

void ReadingSession::RememberView() {
    // A comic that could not be opened has no page: what was remembered stays, the file
    // may only be out of reach for now.
    if (!_recording || !_memory || _currentPage < 0)
        return;
    ComicMemory::View view;
    view.page = _currentPage;
    view.state = _state;
    view.view = _view;
    view.rightToLeft = _rightToLeft;
    view.spreadOffset = _spreadOffset;
    view.offset = _offset;
    view.rotation = _rotation;
    // The view written next carries the page and offset too, so a waiting place write has nothing
    // to add.
    _placeWrite.stop();
    _memory->WriteView(view);
}

void ReadingSession::RememberPlace() {
    // Starting a running timer begins its interval again, so the write comes 400 milliseconds
    // after the last move, not after the first.
    if (_recording && _memory && _currentPage >= 0)
        _placeWrite.start();
}

// Takes the page and offset as they are when the timer fires, so one write covers all the turns
// before it.
void ReadingSession::WritePlace() {
    if (_memory && _currentPage >= 0)
        _memory->WritePlace(_currentPage, _offset);
}

void ReadingSession::Open(std::shared_ptr<const ComicDocument> document, int page, EarlyPage early) {
    // Restart goes first: it makes the loader used on the next line and connects its signals
    // before any listing can finish.
    Restart(page);
    _loader->Open(std::move(document), std::move(early));
}

ReadingSession::OpeningPage ReadingSession::FirstShown(const std::string& path, const ReaderSettings& settings,
                                                     const QSize& area, double ratio) {
    const ComicMemory::View remembered =
        ComicMemory(path).Read(settings.DefaultFitMode(), settings.DefaultPageLayout());
    if (remembered.view == Velloran::PageLayoutContinuous)
        return {};
    // A spread may start there; the page then has half the width.
    const bool twoAcross = remembered.view != Velloran::PageLayoutOnePage;
    return {remembered.page, BoxIn(area, ratio, remembered.state, remembered.rotation, 1.0, twoAcross)};
}

void ReadingSession::Open(const std::string& path, int page) {
    Restart(page);
    _loader->Open(path, _settings.PageOrder());
}

void ReadingSession::Restart(int page) {
    // Until the comic is listed the target is the page asked for.
    _currentPage = page;
    _requestedPage = page;
    _state = _settings.DefaultFitMode();
    _view = _settings.DefaultPageLayout();
    _moves.clear();
    _problem.clear();
    _fileGone = false;
    _landAtEnd = false;
    // A previous comic's loader goes with its reads still running; they end on their own.
    delete _loader;
    // The session is the loader's parent, so the last loader is deleted along with the session.
    _loader = new PageLoader(this);
    _loader->SetBudget(_settings.PageMemoryBudget());
    connect(_loader, &PageLoader::Opened, this, &ReadingSession::ListingDone);
    connect(_loader, &PageLoader::FileMissing, this, &ReadingSession::Gone);
    // The test for waiting turns matters: with an empty queue ResolveMoves clears _landAtEnd, and
    // a page arriving after ScrollBack but before its drawing would lose the landing at its end.
    connect(_loader, &PageLoader::PageReady, this, [this] {
        if (!_moves.empty())
            ResolveMoves();
    });
    // Loader() already gives the new loader here, but it has not been told what to open yet.
    emit Restarted();
}

void ReadingSession::ListingDone(bool success) {
    if (!success) {
        // A negative page also keeps RememberView and RememberPlace from overwriting what is
        // stored.
        _currentPage = -1;
        _problem = tr("The file could not be read.");
    } else {
        const int count = NumberOfPages();
        // Asked for page 12 of a comic with 10 pages, the session starts at page 0.
        _currentPage = _requestedPage >= 0 && _requestedPage < count ? _requestedPage : 0;
        if (count == 0)
            _problem = tr("No pages exist in the file.");
    }
    emit Opened(success);
    // Turns made while the comic was being listed waited in the queue; they now count from the
    // page settled above.
    ResolveMoves();
}

// Drops the waiting turns; from here Queue refuses new ones until Restart clears the flag.
void ReadingSession::Gone() {
    _fileGone = true;
    _moves.clear();
    emit LayoutChanged();
}

ReadingSession::Status ReadingSession::OpenStatus() const {
    if (!_loader)
        return Status::Idle;
    switch (_loader->OpenStatus()) {
    case PageLoader::Status::Open:
        return Status::Open;
    case PageLoader::Status::Failed:
        return Status::Failed;
    case PageLoader::Status::Opening:
        return Status::Opening;
    default:
        return Status::Idle;
    }
}

QString ReadingSession::Problem() const {
    if (_fileGone)
        return tr("The file no longer exists.");
    return _problem;
}

int ReadingSession::NumberOfPages() const {
    return OpenStatus() == Status::Open ? _loader->PageCount() : 0;
}

// Built anew for each use, so a changed option or layout counts from the next turn. The result
// holds a plain pointer to the current loader and must not be kept past the next Restart.
Velloran::PageTurn ReadingSession::Turn() const {
    Velloran::PageTurn::Settings settings;
    settings.twoPages = _view == Velloran::PageLayoutTwoPages;
    settings.step = _settings.TwoPageMoveNumber() == 1 ? 1 : 2;
    settings.detectWide = _settings.TwoPageDetectWide();
    settings.spreadOffset = _spreadOffset;
    const PageLoader* loader = _loader;
    return Velloran::PageTurn(NumberOfPages(), settings, [loader](int page) { return loader->Shape(page); });
}

void ReadingSession::SetDisplayArea(const QSize& size, double ratio) {
    _area = size;
    _ratio = ratio;
}

QSize ReadingSession::DisplayBox(bool twoAcross) const {
    return BoxIn(_area, _ratio, _state, _rotation, _scaleFactor, twoAcross);
}

// Works in the area's pixels first and multiplies by `ratio` at the end, rounding up. An area of
// 1000 x 800 at ratio 1.5 with two pages across gives 500 x 800, so a box of 750 x 1200 for
// fit-page; turned by 90 degrees it is 400 x 1000, so 600 x 1500.
QSize ReadingSession::BoxIn(const QSize& area, double ratio, Velloran::FitMode state, int rotation,
                            double scaleFactor, bool twoAcross) {
    const int across = twoAcross ? 2 : 1;
    // Turned a quarter, a page's width lies along the area's height.
    const bool turned = rotation == 90 || rotation == 270;
    const int width = std::max(1, turned ? area.height() : area.width()) / across;
    const int height = std::max(1, turned ? area.width() : area.height());
    double zoom = 1.0;
    switch (state) {
    case Velloran::FitModeWidth:
        return QSize(static_cast<int>(std::ceil(width * ratio)), Unbounded);
    case Velloran::FitModeHeight:
        return QSize(Unbounded, static_cast<int>(std::ceil(height * ratio)));
    case Velloran::FitModeScaled:
        // Zoomed out below 1, pages are still read at the fitted size; only zooming in enlarges
        // the box.
        zoom = std::max(1.0, scaleFactor);
        break;
    default:
        break;
    }
    return QSize(static_cast<int>(std::ceil(width * ratio * zoom)), static_cast<int>(std::ceil(height * ratio * zoom)));
}

void ReadingSession::SetState(Velloran::FitMode state) { ChangeFit(state); }

void ReadingSession::ChangeFit(Velloran::FitMode state) {
    const bool changed = state != _state;
    _state = state;
    if (_state == Velloran::FitModeWholePage)
        _scaleFactor = 1.0;
    // Sent even when the fit stays the same, because ApplyScale comes through here with a new
    // factor in an unchanged free zoom.
    emit ZoomChanged();
    if (changed)
        emit FitChanged(_state);
    if (_state != Velloran::FitModeScaled)
        emit ViewChosen();
}

void ReadingSession::SetView(Velloran::PageLayout view) {
    if (view != _view) {
        _view = view;
        emit LayoutChanged();
        // A turn waiting for a page's shape is tried again, as the new layout may decide it
        // differently.
        ResolveMoves();
    }
    emit ViewChosen();
}

double ReadingSession::ScaleFactor() const {
    return _state == Velloran::FitModeWholePage ? 1.0 : _scaleFactor;
}

void ReadingSession::SetScaleFactor(double factor) {
    // The negated test also refuses NaN; infinity would make the transform non-finite.
    if (!(factor >= SmallestZoom) || !std::isfinite(factor))
        return;
    // Small differences are the slider echoing a fit mode's factor back.
    if (_scaleFactor - 0.1 < factor && factor < _scaleFactor + 0.1)
        return;
    ApplyScale(factor);
}

// Ignored in free zoom, so a view's layout cannot replace the zoom the reader set. It does not
// emit ZoomChanged, which asks views to lay out again and would bring them back here.
void ReadingSession::SetFittedScale(double factor) {
    if (_state == Velloran::FitModeScaled)
        return;
    _scaleFactor = factor;
    emit ScaleChanged(factor);
}

void ReadingSession::ApplyScale(double factor) {
    // Set before ChangeFit, whose signals lead views to read ScaleFactor().
    _scaleFactor = factor;
    ChangeFit(Velloran::FitModeScaled);
    emit ScaleChanged(_scaleFactor);
}

// Steps start from the zoom a fit came to: fit-width at 1.6 goes to a free zoom of 2.0. They skip
// SetScaleFactor, whose tolerance of 0.1 would swallow the step from 0.25 to 0.3125.
void ReadingSession::ZoomIn() { ApplyScale(std::min(LargestZoom, ScaleFactor() * ZoomStep)); }

void ReadingSession::ZoomOut() { ApplyScale(std::max(SmallestZoom, ScaleFactor() / ZoomStep)); }

void ReadingSession::ZoomReset() { ChangeFit(Velloran::FitModeWholePage); }

void ReadingSession::SetRightToLeft(bool on) {
    // Unlike the layout and the spread offset, the direction is no input of Turn(), so waiting
    // turns need no new try.
    if (on != _rightToLeft) {
        _rightToLeft = on;
        emit LayoutChanged();
    }
    emit ViewChosen();
}

void ReadingSession::SetSpreadOffset(bool on) {
    if (on != _spreadOffset) {
        _spreadOffset = on;
        emit LayoutChanged();
        ResolveMoves();
    }
    emit ViewChosen();
}

void ReadingSession::PageForward() { Queue(MoveKind::Forward); }
void ReadingSession::PageBack() { Queue(MoveKind::Back); }
void ReadingSession::SetPage(int page) { Queue(MoveKind::GoTo, page); }
void ReadingSession::FirstPage() { Queue(MoveKind::First); }
void ReadingSession::LastPage() { Queue(MoveKind::Last); }
void ReadingSession::ScrollBack() { Queue(MoveKind::Back, -1, true); }

void ReadingSession::SetRotation(int degrees) {
    // Brings any multiple of 90 into 0 to 270, negative ones included: -90 becomes 270 and 450
    // becomes 90.
    degrees = ((degrees / 90) % 4 + 4) % 4 * 90;
    if (degrees == _rotation)
        return;
    _rotation = degrees;
    emit ZoomChanged();
}

void ReadingSession::Rotate(int quarterTurns) {
    SetRotation(_rotation + quarterTurns * 90);
    emit ViewChosen();
}

// Scrolling decides the page here, so turns still waiting are dropped when it changes. A new
// offset within the same page is stored without a signal.
void ReadingSession::Follow(int page, qint64 offset) {
    if (OpenStatus() != Status::Open || page < 0 || page >= NumberOfPages())
        return;
    _offset = offset;
    if (page == _currentPage) {
        RememberPlace(); // the place within the page is remembered too
        return;
    }
    _moves.clear();
    _currentPage = page;
    emit TargetChanged();
}

bool ReadingSession::TakeLandAtEnd() { return std::exchange(_landAtEnd, false); }

void ReadingSession::Queue(MoveKind kind, int page, bool landAtEnd) {
    // Turns are accepted while the comic is still opening and wait for ListingDone.
    const Status status = OpenStatus();
    if (status == Status::Idle || status == Status::Failed || _fileGone)
        return;
    if (status == Status::Open && NumberOfPages() == 0)
        return;
    // The latest command decides: a forward turn after ScrollBack takes the landing at the end
    // back.
    _landAtEnd = landAtEnd;
    _moves.emplace_back(kind, page);
    ResolveMoves();
}

// Applies the queued turns in order as far as the pages' shapes are known: each lands
// at once, so fast presses move the target without waiting for the pages between.
void ReadingSession::ResolveMoves() {
    if (OpenStatus() != Status::Open || NumberOfPages() == 0)
        return;
    bool moved = false;
    while (!_moves.empty()) {
        const Velloran::PageTurn turn = Turn();
        const auto [kind, page] = _moves.front();
        Velloran::PageTurn::Move move;
        switch (kind) {
        case MoveKind::Forward:
            move = turn.Forward(_currentPage);
            break;
        case MoveKind::Back:
            move = turn.Back(_currentPage);
            break;
        case MoveKind::First:
            move = turn.First();
            break;
        case MoveKind::Last:
            move = turn.Last();
            break;
        case MoveKind::GoTo:
            move = turn.GoTo(page);
            break;
        }
        // The turn stays at the front of the queue until the page it needs has been read; later
        // turns wait behind it to keep their order.
        if (move.needs >= 0) {
            _loader->Request(move.needs, DisplayBox(_view == Velloran::PageLayoutTwoPages), true);
            break;
        }
        _moves.pop_front();
        // A turn that leads nowhere, or to the page already shown, is used up without a signal and
        // keeps the offset.
        if (move.page >= 0 && move.page != _currentPage) {
            _currentPage = move.page;
            _offset = 0;
            moved = true;
        }
    }
    // All turns applied in this run share one signal, so views draw only the page they end on.
    if (moved) {
        _loader->CheckFile();
        emit TargetChanged();
    } else if (_moves.empty()) {
        _landAtEnd = false; // nothing turned: a later drawing keeps its place
    }
}
