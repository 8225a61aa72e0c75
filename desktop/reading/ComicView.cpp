#include "reading/ComicView.h"

#include "common/ReaderSettings.h"
#include "common/StartupTimeline.h"

#include "reading/PageLoader.h"
#include "reading/ReadingSession.h"

#include <QCloseEvent>
#include <QFont>
#include <QGraphicsPixmapItem>
#include <QGraphicsTextItem>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <limits>
#include <cmath>

namespace {

// Read-ahead after the shown pages and read-behind before them.
constexpr int PagesAhead = 3;
constexpr int PagesBehind = 1;
// How long the reads wait for a page drawn to be painted (a window still being mapped
// by a busy machine takes a while).
constexpr int AfterPaintLimitMilliseconds = 1000;

} // namespace

ComicView::ComicView(QWidget* parent) : QGraphicsView(parent) {
    setScene(&_scene);
    _afterPaintLimit.setSingleShot(true);
    _afterPaintLimit.setInterval(AfterPaintLimitMilliseconds);
    connect(&_afterPaintLimit, &QTimer::timeout, this, &ComicView::ReadOnAfterPaint);
    connect(&_magnifier, &PageMagnifier::SourceArrived, this, [this] { MagnifyPoint(_lastMousePosition); });
}

ComicView::ComicView(ReaderSettings& settings, QWidget* parent) : ComicView(parent) {
    _ownSession = new ReadingSession(settings, this);
    SetSession(_ownSession);
}

ComicView::~ComicView() = default;

void ComicView::SetSession(ReadingSession* session) {
    if (_session)
        disconnect(_session, nullptr, this, nullptr);
    disconnect(_settingsConnection);
    _session = session;
    if (_ownSession && _ownSession != session) {
        delete _ownSession;
        _ownSession = nullptr;
    }
    // The background, cropping and enlarging show at once.
    _settingsConnection = connect(&_session->Settings(), &ReaderSettings::Changed, this, [this](ReaderSettings::Option option) {
        using Option = ReaderSettings::Option;
        if (option == Option::BackgroundColor || option == Option::CropBorders || option == Option::EnlargeSmallPages)
            DrawImage();
    });
    connect(_session, &ReadingSession::Restarted, this, &ComicView::Restarted);
    connect(_session, &ReadingSession::Opened, this, &ComicView::DrawImage);
    connect(_session, &ReadingSession::TargetChanged, this, &ComicView::DrawImage);
    connect(_session, &ReadingSession::LayoutChanged, this, &ComicView::DrawImage);
    connect(_session, &ReadingSession::ZoomChanged, this, &ComicView::TransformImage);
    ReportArea();
    Restarted();
    DrawImage();
}

void ComicView::Initialize(std::shared_ptr<const ComicDocument> document, int page) {
    ReportArea();
    _session->Open(std::move(document), page);
}

void ComicView::Initialize(const char* path, int page) {
    ReportArea();
    _session->Open(path ? path : "", page);
}

// A new comic in the session: nothing of the last one stays on screen.
void ComicView::Restarted() {
    ClearScene();
    _drawnWaiting = true;
    _afterPaint.pending = false;
    _afterPaintLimit.stop();
    _magnifier.SetLoader(_session->Loader());
    if (PageLoader* loader = _session->Loader())
        connect(loader, &PageLoader::PageReady, this, &ComicView::PageArrived, Qt::UniqueConnection);
}

void ComicView::ReportArea() {
    if (!_session)
        return;
    _session->SetDisplayArea(QSize(width() - 5, height() - 5), devicePixelRatioF());
}

bool ComicView::Settled() const {
    const ReadingSession::Status status = _session->OpenStatus();
    if (status == ReadingSession::Status::Opening || status == ReadingSession::Status::Idle)
        return false;
    return !_session->MovesPending() && !_drawnWaiting && !_afterPaint.pending &&
           _session->Loader()->PendingCount() == 0 && _magnifier.PendingReads() == 0;
}

bool ComicView::Waiting() const { return _drawnWaiting || _session->MovesPending(); }

QColor ComicView::BackgroundColor() const {
    return _session->Settings().BackgroundColor();
}

void ComicView::ClearScene() {
    _scene.clear();
    _magnifier.Forget();
    _lowerItem = _upperItem = _fillerItem = nullptr;
    _pageOnScene = false;
    _secondPageVisible = false;
    _scene.setBackgroundBrush(QBrush(BackgroundColor()));
}

void ComicView::DrawText(const QString& text) {
    ClearScene();
    _drawnWaiting = false;
    QFont font(QStringLiteral("Comic Sans"));
    font.setItalic(false);
    QGraphicsTextItem* item = _scene.addText(text, font);
    item->setDefaultTextColor(Qt::white);
    _scene.setSceneRect(_scene.itemsBoundingRect());
    // The text reads at its own size, whatever zoom the last page had.
    resetTransform();
    centerOn(0, 0);
    _session->TakeLandAtEnd();
}

void ComicView::DrawImage() {
    // Reads ahead of a spread drawn before are not wanted once the target moved on: they
    // would narrow the loader's window and drop the pages now waited for.
    _afterPaint.pending = false;
    _afterPaintLimit.stop();
    PageLoader* loader = _session->Loader();
    if (!loader)
        return;
    if (_session->FileGone()) {
        DrawText(_session->Problem());
        Announce();
        return;
    }
    switch (_session->OpenStatus()) {
    case ReadingSession::Status::Open:
        break;
    case ReadingSession::Status::Failed:
        DrawText(_session->Problem());
        return;
    default:
        return;
    }
    if (_session->NumberOfPages() == 0) {
        DrawText(_session->Problem());
        return;
    }
    // The continuous view shows the pages then; nothing is decoded for this one.
    if (_session->Continuous()) {
        ClearScene();
        return;
    }

    ReportArea();
    const Velloran::PageTurn::Spread spread = _session->Turn().Show(_session->CurrentPage());
    if (spread.needs >= 0) {
        _drawnWaiting = true;
        loader->Request(spread.needs, _session->DisplayBox(true), true);
        return;
    }
    const bool twoAcross = spread.upper >= 0 || spread.filler;
    const QSize box = _session->DisplayBox(twoAcross);
    const int last = std::max(spread.lower, spread.upper);
    // A page with a picture already is sharpened once it is on screen (RequestSharperPages).
    for (int page : {spread.lower, spread.upper})
        if (page >= 0 && !loader->Find(page))
            loader->Request(page, box, true);
    const LoadedPage* lower = loader->Find(spread.lower);
    const LoadedPage* upper = spread.upper >= 0 ? loader->Find(spread.upper) : nullptr;
    // Until the target pages are decoded the last ready picture stays, and nothing else
    // is read: the cores go to the pages the reader waits for.
    if (!lower || (spread.upper >= 0 && !upper)) {
        loader->SetPosition(spread.lower, last, box, 0, 0);
        _drawnWaiting = true;
        return;
    }
    if (window()->isVisible()) {
        // The next pages and sharper copies of these are read once these are on screen:
        // their decodes would take the cores the painting needs. (A view of a shown window
        // may itself be shown only in a moment, as a new tab is.)
        loader->SetPosition(spread.lower, last, box, 0, 0);
        _afterPaint = {true, spread.lower, last, twoAcross};
        _afterPaintLimit.start();
    } else {
        loader->SetPosition(spread.lower, last, box, twoAcross ? 2 * PagesAhead : PagesAhead,
                            twoAcross ? 2 * PagesBehind : PagesBehind);
    }
    Render(spread, *lower, upper);
}

void ComicView::Render(const Velloran::PageTurn::Spread& spread, const LoadedPage& lower, const LoadedPage* upper) {
    _drawnWaiting = false;
    _shown = spread;
    if (lower.failure != LoadedPage::Failure::None) {
        DrawText(lower.failure == LoadedPage::Failure::FileMissing ? tr("The file no longer exists.")
                                                                   : tr("The page could not be read."));
        Announce();
        return;
    }
    StartupTimeline::Mark("first page decoded");
    ClearScene();

    // Scene units stay the page's full-size pixels; a display-sized decode is scaled up
    // to them, which the view transform undoes, so the page paints about 1:1.
    // Cropped, the two pages of a spread lose alike, so the halves still meet.
    const bool rightToLeft = _session->RightToLeft();
    const bool crop = _session->Settings().CropBorders();
    Velloran::BorderCrop::Margins lowerCut = crop ? lower.margins : Velloran::BorderCrop::Margins();
    Velloran::BorderCrop::Margins upperCut;
    if (crop && upper && upper->failure == LoadedPage::Failure::None && !upper->image.isNull()) {
        upperCut = upper->margins;
        auto [left, right] = Velloran::BorderCrop::ForSpread(rightToLeft ? upperCut : lowerCut,
                                                             rightToLeft ? lowerCut : upperCut);
        lowerCut = rightToLeft ? right : left;
        upperCut = rightToLeft ? left : right;
    }
    const auto addPage = [this](const LoadedPage& page, const Velloran::BorderCrop::Margins& cut) {
        const QRect kept = page.image.rect().adjusted(cut.left, cut.top, -cut.right, -cut.bottom);
        const QImage shown = kept.isValid() && kept != page.image.rect() ? page.image.copy(kept) : page.image;
        QGraphicsPixmapItem* item = _scene.addPixmap(QPixmap::fromImage(shown));
        item->setTransformationMode(Qt::SmoothTransformation);
        if (page.fullSize.width() > 0 && page.image.width() > 0)
            item->setScale(static_cast<double>(page.fullSize.width()) / page.image.width());
        return item;
    };
    _lowerItem = addPage(lower, lowerCut);
    _pageOnScene = true;

    QGraphicsPixmapItem* second = nullptr;
    if (upper && upper->failure == LoadedPage::Failure::None && !upper->image.isNull()) {
        _upperItem = addPage(*upper, upperCut);
        _secondPageVisible = true;
        second = _upperItem;
    } else if (spread.upper >= 0 || spread.filler) {
        // An unreadable right-hand page counts as none: a blank of the page's size.
        QPixmap blank(lower.image.size().shrunkBy(QMargins(lowerCut.left, lowerCut.top, lowerCut.right, lowerCut.bottom)));
        blank.fill(BackgroundColor());
        _fillerItem = _scene.addPixmap(blank);
        _fillerItem->setTransformationMode(Qt::SmoothTransformation);
        _fillerItem->setScale(_lowerItem->scale());
        second = _fillerItem;
    }
    if (second) {
        // Right to left the lower page sits on the right.
        if (rightToLeft)
            _lowerItem->setPos(second->sceneBoundingRect().width(), 0);
        else
            second->setPos(_lowerItem->sceneBoundingRect().width(), 0);
    }
    _scene.setSceneRect(_scene.itemsBoundingRect());
    TransformImage();
    // Read back by scrolling, a page shows its end: reading goes on from there.
    const double top = _session->TakeLandAtEnd() ? _scene.sceneRect().bottom() : 0;
    centerOn(rightToLeft ? _scene.sceneRect().right() : 0, top);
    if (_lensAfterDraw) {
        _lensAfterDraw = false;
        MagnifyPoint(_lastMousePosition);
    }
    Announce();
}

void ComicView::Announce() {
    const int page = _session->CurrentPage();
    if (page == _announcedPage && _secondPageVisible == _announcedSecond)
        return;
    _announcedPage = page;
    _announcedSecond = _secondPageVisible;
    emit PageShown(page, _secondPageVisible);
}

void ComicView::PageArrived(int page) {
    if (_drawnWaiting) {
        DrawImage();
    } else if (_pageOnScene) {
        // A sharper decode of a page on screen is swapped in where it stands.
        const LoadedPage* loaded = _session->Loader()->Find(page);
        for (QGraphicsPixmapItem* item : {_lowerItem, _upperItem}) {
            const int shownPage = item == _lowerItem ? _shown.lower : _shown.upper;
            if (!item || shownPage != page || !loaded || loaded->image.isNull())
                continue;
            if (loaded->image.width() <= item->pixmap().width())
                continue;
            item->setPixmap(QPixmap::fromImage(loaded->image));
            item->setScale(static_cast<double>(loaded->fullSize.width()) / loaded->image.width());
            if (item == _lowerItem && _fillerItem)
                _fillerItem->setScale(item->scale() * item->pixmap().width() / std::max(1, _fillerItem->pixmap().width()));
        }
        ChooseItemSmoothing();
    }
}

void ComicView::TransformImage() {
    if (!_pageOnScene)
        return;
    resetTransform();
    const QRectF bounds = _scene.sceneRect();
    // A page without size: leave it unscaled rather than divide by zero.
    if (!(bounds.width() > 0 && bounds.height() > 0))
        return;
    // A view squeezed below the margin still gets a positive scale, never a mirrored or singular one.
    // Turned a quarter, the page's width lies along the view's height.
    const int rotation = _session->Rotation();
    const bool turned = rotation == 90 || rotation == 270;
    const double pageWidth = turned ? bounds.height() : bounds.width();
    const double pageHeight = turned ? bounds.width() : bounds.height();
    // Scene units are full-size pixels: past 1 : 1 in device pixels a fit enlarges.
    const double largest = _session->Settings().EnlargeSmallPages() ? std::numeric_limits<double>::max() : 1.0 / devicePixelRatioF();
    const double widthRatio = std::min(largest, std::max(1, width() - 5) / pageWidth);
    const double heightRatio = std::min(largest, std::max(1, height() - 5) / pageHeight);
    const double fitAllRatio = widthRatio > heightRatio ? heightRatio : widthRatio;
    rotate(rotation);

    switch (_session->State()) {
    case Velloran::FitModeWholePage:
        scale(fitAllRatio, fitAllRatio);
        _session->SetFittedScale(1.0);
        break;
    case Velloran::FitModeScaled:
        scale(fitAllRatio * _session->ScaleFactor(), fitAllRatio * _session->ScaleFactor());
        break;
    case Velloran::FitModeWidth:
        scale(widthRatio, widthRatio);
        _session->SetFittedScale(widthRatio / fitAllRatio);
        break;
    default:
        scale(heightRatio, heightRatio);
        _session->SetFittedScale(heightRatio / fitAllRatio);
        break;
    }
    ChooseItemSmoothing();
    RequestSharperPages();
}

// A page decoded at the size it is shown paints about 1:1; smoothing it anyway would
// resample the whole page on every paint, so only pages really scaled are smoothed.
void ComicView::ChooseItemSmoothing() {
    for (QGraphicsPixmapItem* item : {_lowerItem, _upperItem, _fillerItem}) {
        if (!item)
            continue;
        const double shown = transform().m11() * item->scale() * devicePixelRatioF();
        item->setTransformationMode(std::abs(shown - 1.0) < 0.01 ? Qt::FastTransformation
                                                                 : Qt::SmoothTransformation);
    }
}

// After a zoom or resize the pages on screen may need more pixels than were decoded:
// a sharper decode is read in the background and swapped in when ready.
void ComicView::RequestSharperPages() {
    if (_afterPaint.pending)
        return;
    PageLoader* loader = _session->Loader();
    const double ratio = transform().m11() * devicePixelRatioF();
    for (int page : {_shown.lower, _shown.upper}) {
        const LoadedPage* loaded = page >= 0 ? loader->Find(page) : nullptr;
        if (!loaded || !loaded->fullSize.isValid())
            continue;
        const QSize box(static_cast<int>(std::ceil(loaded->fullSize.width() * ratio)),
                        static_cast<int>(std::ceil(loaded->fullSize.height() * ratio)));
        loader->Request(page, box, true);
    }
}

void ComicView::ReadOnAfterPaint() {
    if (!_afterPaint.pending)
        return;
    _afterPaint.pending = false;
    _afterPaintLimit.stop();
    StartupTimeline::Mark("first page painted");
    // At the size the view has now: a window laid out since the page was drawn reads
    // ahead at its own size, not at the one it had before.
    const bool twoAcross = _afterPaint.twoAcross;
    if (PageLoader* loader = _session->Loader())
        loader->SetPosition(_afterPaint.first, _afterPaint.last, _session->DisplayBox(twoAcross),
                            twoAcross ? 2 * PagesAhead : PagesAhead, twoAcross ? 2 * PagesBehind : PagesBehind);
    RequestSharperPages();
}

bool ComicView::viewportEvent(QEvent* event) {
    const bool handled = QGraphicsView::viewportEvent(event);
    // Queued, so that the reads start once the painted window reached the screen.
    if (event->type() == QEvent::Paint && _afterPaint.pending)
        QMetaObject::invokeMethod(this, &ComicView::ReadOnAfterPaint, Qt::QueuedConnection);
    return handled;
}

void ComicView::SetMagnified(bool on) { _magnifier.SetOn(on); }

void ComicView::MagnifyPoint(const QPoint& position) {
    _lastMousePosition = position;
    _magnifier.Hide();
    if (!_magnifier.On() || !_pageOnScene)
        return;
    _magnifier.Show(mapToScene(position), {_lowerItem, _shown.lower},
                    {_secondPageVisible ? _upperItem : nullptr, _shown.upper}, BackgroundColor());
}

// Input: keys, wheel and mouse, and the window's close request.

// A turn by the user's hand: the window hears of it through UserPageChange alone.
void ComicView::UserTurn(bool forward, bool byScrolling) {
    _inUserTurn = true;
    if (forward)
        _session->PageForward();
    else if (byScrolling)
        _session->ScrollBack();
    else
        _session->PageBack();
    _inUserTurn = false;
    emit UserPageChange();
}

void ComicView::keyPressEvent(QKeyEvent* event) {
    // Space and the page keys read on: scroll, and turn at the end of the page.
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool down = event->key() == Qt::Key_PageDown || (event->key() == Qt::Key_Space && !shift);
    const bool up = event->key() == Qt::Key_PageUp || (event->key() == Qt::Key_Space && shift);
    if ((down || up) && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        QScrollBar* bar = verticalScrollBar();
        if (down && bar->value() < bar->maximum())
            bar->setValue(bar->value() + bar->pageStep());
        else if (up && bar->value() > bar->minimum())
            bar->setValue(bar->value() - bar->pageStep());
        else
            UserTurn(down, true);
        return;
    }
    // Escape leaves full screen; every command key is the reading actions', there too.
    if (event->key() == Qt::Key_Escape && windowModality() == Qt::ApplicationModal) {
        close();
        return;
    }
    QGraphicsView::keyPressEvent(event);
}

void ComicView::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    if (event->modifiers() & Qt::ControlModifier) {
        if (delta != 0)
            ZoomAround(event->position().toPoint(), delta > 0);
        event->accept();
        return;
    }
    // Pushed again at the edge of the page, the wheel turns it.
    QScrollBar* bar = verticalScrollBar();
    const bool atBottom = bar->value() >= bar->maximum();
    const bool atTop = bar->value() <= bar->minimum();
    if ((delta < 0 && atBottom) || (delta > 0 && atTop)) {
        const int edge = delta < 0 ? -1 : 1;
        if (_wheelAtEdge == edge) {
            _wheelAtEdge = 0;
            UserTurn(delta < 0, true);
        } else {
            _wheelAtEdge = edge;
        }
        event->accept();
        return;
    }
    _wheelAtEdge = 0;
    QGraphicsView::wheelEvent(event);
}

// The point of the page under the pointer stays under it.
void ComicView::ZoomAround(const QPoint& position, bool in) {
    const QPointF anchor = mapToScene(position);
    if (in)
        _session->ZoomIn();
    else
        _session->ZoomOut();
    const QPoint drift = mapFromScene(anchor) - position;
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + drift.x());
    verticalScrollBar()->setValue(verticalScrollBar()->value() + drift.y());
}

void ComicView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        _pressPoint = event->position().toPoint();
    } else {
        _pressPoint = QPoint(-1, -1);
        if (event->button() == Qt::RightButton) {
            _magnifier.Toggle();
            emit MagnificationChanged(_magnifier.On());
            MagnifyPoint(event->position().toPoint());
        }
    }
    QGraphicsView::mousePressEvent(event);
}

void ComicView::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint position = event->position().toPoint();
    if (_pressPoint.x() >= 0 && _pressPoint.y() >= 0 && _pressPoint == position) {
        // Right to left, the left half reads on.
        const bool leftHalf = _pressPoint.x() < width() / 2;
        const int before = _session->CurrentPage();
        _inUserTurn = true;
        if (leftHalf != _session->RightToLeft())
            _session->PageBack();
        else
            _session->PageForward();
        _inUserTurn = false;
        _lastMousePosition = position;
        if (_session->CurrentPage() != before && _drawnWaiting)
            _lensAfterDraw = _magnifier.On();
        else
            MagnifyPoint(position);
        emit UserPageChange();
    }
    _pressPoint = QPoint(-1, -1);
    QGraphicsView::mouseReleaseEvent(event);
}

void ComicView::mouseMoveEvent(QMouseEvent* event) {
    QGraphicsView::mouseMoveEvent(event);
    MagnifyPoint(event->position().toPoint());
}

void ComicView::resizeEvent(QResizeEvent* event) {
    ReportArea();
    if (_session)
        TransformImage();
    QGraphicsView::resizeEvent(event);
}

void ComicView::closeEvent(QCloseEvent* event) {
    // Closing the full-screen window hands the view back to its tab instead.
    event->ignore();
    emit ViewClosed();
}
