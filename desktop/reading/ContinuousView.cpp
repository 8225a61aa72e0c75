/*
 * Draws a comic's pages under one another in a scrolling window, from image bands fetched as they
 * are needed. Changes of window, zoom, turn or page sizes go through Relayout, which rebuilds the
 * geometry and holds the place. Scrolling goes through the hidden scroll bar to scrollContentsBy.
 * Both call UpdateBands, which requests bands near the window, cancels stale requests and keeps
 * the memory budget. Answers arrive in OnBandReady, and paintEvent draws the bands at hand or a
 * placeholder. The key of page, index, width and rotation must be built alike throughout.
 */
#include "reading/ContinuousView.h"

#include "reading/PageBandProvider.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QRegion>
#include <QScrollBar>
#include <QTransform>
#include <QWheelEvent>

#include <algorithm>
#include <climits>
#include <cmath>

using Velloran::StripGeometry;

Q_LOGGING_CATEGORY(stripLog, "tessarine.strip", QtInfoMsg)

namespace {

bool QuarterTurned(int rotation) { return rotation == 90 || rotation == 270; }

} // namespace

ContinuousView::ContinuousView(PageBandProvider* provider, QWidget* parent)
    : QAbstractScrollArea(parent), _provider(provider) {
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    // Like the page view: the place shows in the page number, not in scroll bars.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Qt no longer clears the viewport before painting, so paintEvent has to fill every exposed
    // pixel itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    if (_provider)
        connect(_provider, &PageBandProvider::BandReady, this, &ContinuousView::OnBandReady);
}

// Every band goes, even if its page keeps its size: the key does not say which document a band
// came from, so an old image could otherwise appear on a new page.
void ContinuousView::SetPageSizes(const std::vector<QSize>& sizes) {
    _sizes = sizes;
    for (const Pending& pending : _pending)
        _provider->CancelBand(pending.request);
    _pending.clear();
    _bands.clear();
    _keptBytes = 0;
    _reportedPage = -1;
    Relayout();
    ScrollTo(0);
}

// Lays out once for the whole batch, and not at all if no size differs, so LaidOut is not sent
// then. Entries outside the known pages are skipped.
void ContinuousView::UpdatePageSizes(int first, const QList<QSize>& sizes) {
    bool changed = false;
    for (int i = 0; i < sizes.size(); ++i) {
        const std::size_t page = std::size_t(first + i);
        if (first + i < 0 || page >= _sizes.size() || _sizes[page] == sizes[i])
            continue;
        _sizes[page] = sizes[i];
        changed = true;
    }
    if (changed)
        Relayout();
}

qint64 ContinuousView::ScrollOffset() const { return verticalScrollBar()->value(); }

StripGeometry::Position ContinuousView::CurrentPosition() const {
    return _geometry.Current(ScrollOffset(), viewport()->height());
}

void ContinuousView::SetPosition(int page, qint64 offset) {
    ScrollTo(_geometry.OffsetOf({page, 0}) + offset);
}

void ContinuousView::GoToPage(int page) { ScrollTo(_geometry.PageStart(page, viewport()->height())); }

void ContinuousView::NextPage() { ScrollTo(_geometry.NextPageStart(ScrollOffset(), viewport()->height())); }

void ContinuousView::PreviousPage() {
    ScrollTo(_geometry.PreviousPageStart(ScrollOffset(), viewport()->height()));
}

void ContinuousView::SetGap(int gap) {
    _gap = std::max(0, gap);
    Relayout();
}

void ContinuousView::SetEnlargeSmallPages(bool enlarge) {
    _enlargeSmall = enlarge;
    Relayout();
}

void ContinuousView::SetZoom(double zoom) {
    // NaN would pass through std::clamp, never equal _zoom and reach the layout width, so it is
    // refused first.
    if (!std::isfinite(zoom))
        return;
    const double clamped = std::clamp(zoom, 0.1, 8.0);
    if (clamped == _zoom)
        return;
    _zoom = clamped;
    Relayout();
    emit ZoomChanged(_zoom);
}

void ContinuousView::SetRotation(int degrees) {
    // Brings any turn to 0, 90, 180 or 270: -90 gives -1, then 3, then 270, and 450 gives 5, then
    // 1, then 90. Degrees between quarters are cut toward zero, so 100 becomes 90.
    _rotation = ((degrees / 90) % 4 + 4) % 4 * 90;
    Relayout();
}

void ContinuousView::SetBackground(const QColor& colour) {
    _background = colour;
    viewport()->update();
}

void ContinuousView::SetMemoryBudget(qint64 bytes) {
    _budget = std::max<qint64>(0, bytes);
    UpdateBands();
}

void ContinuousView::SetBandHeight(int height) {
    // The floor also keeps the divisor in paintEvent above zero.
    _bandHeight = std::max(16, height);
    Relayout();
}

int ContinuousView::DisplayWidth() const {
    // Never below 1, even for a viewport of no width. At zoom 1.1 a 1000 pixel viewport gives
    // 1100, and the extra 100 become the horizontal range in Relayout.
    return std::max(1, int(std::lround(viewport()->width() * _zoom)));
}

void ContinuousView::Relayout() {
    // The place is kept as the page at the middle of the window and the share of it
    // above the middle, so it survives any change of width, height or turn.
    const StripGeometry::Position middle = _geometry.PositionAt(ScrollOffset() + _laidOutHeight / 2);
    const int oldHeight = _geometry.PageSize(middle.page).height;
    std::vector<StripGeometry::Size> sizes;
    sizes.reserve(_sizes.size());
    for (const QSize& size : _sizes)
        sizes.push_back(QuarterTurned(_rotation) ? StripGeometry::Size{size.height(), size.width()}
                                                 : StripGeometry::Size{size.width(), size.height()});
    // From here on positions mean the new geometry. It must be in place before setRange, which may
    // pull the scroll value down and so reach scrollContentsBy at once.
    _geometry = StripGeometry(sizes, {DisplayWidth(), _gap, _enlargeSmall});
    const int viewportHeight = viewport()->height();
    // Remembered along with the geometry: in a resize the viewport already has its new height when
    // the old middle is worked out.
    _laidOutHeight = viewportHeight;
    const qint64 maximum = std::min<qint64>(_geometry.MaxScroll(viewportHeight), INT_MAX);
    verticalScrollBar()->setRange(0, int(maximum));
    verticalScrollBar()->setPageStep(StripGeometry::ScreenStep(viewportHeight));
    verticalScrollBar()->setSingleStep(StripGeometry::LineStep(viewportHeight));
    const int overhang = std::max(0, DisplayWidth() - viewport()->width());
    horizontalScrollBar()->setRange(0, overhang);
    horizontalScrollBar()->setPageStep(viewport()->width());
    // Bands made for another width or turn are never drawn again.
    for (auto it = _bands.begin(); it != _bands.end();) {
        if (it.key().rotation == _rotation && it.key().width == _geometry.PageSize(it.key().page).width) {
            ++it;
            continue;
        }
        _keptBytes -= it->sizeInBytes();
        it = _bands.erase(it);
    }
    // Without pages or an old height there is no place to keep. Otherwise 300 rows into a page
    // that grows from 1000 to 2000 become 600; with an 800 high window the scroll offset is the
    // page's top plus 600 less 400.
    if (middle.page >= 0 && oldHeight > 0) {
        const int newHeight = _geometry.PageSize(middle.page).height;
        ScrollTo(_geometry.PageTop(middle.page) + middle.offset * newHeight / oldHeight - viewportHeight / 2);
    }
    // ScrollTo does not reach UpdateBands when the value stays the same, so it is called here as
    // well.
    UpdateBands();
    viewport()->update();
    emit LaidOut();
}

// An unchanged value makes the scroll bar send nothing, yet the page under it may have changed
// with the layout, so the position is then reported directly.
void ContinuousView::ScrollTo(qint64 offset) {
    const qint64 clamped = _geometry.Clamp(offset, viewport()->height());
    if (clamped != verticalScrollBar()->value())
        verticalScrollBar()->setValue(int(std::min<qint64>(clamped, INT_MAX))); // reaches scrollContentsBy
    else
        ReportPosition();
}

void ContinuousView::scrollContentsBy(int dx, int dy) {
    UpdateBands();
    ReportPosition();
    // What stays in the window moves on screen; only the rows scrolled in are drawn.
    viewport()->scroll(dx, dy);
}

void ContinuousView::ReportPosition() {
    const StripGeometry::Position position = CurrentPosition();
    if (position.page < 0 || position == _reported)
        return;
    _reported = position;
    if (position.page != _reportedPage) {
        _reportedPage = position.page;
        emit CurrentPageChanged(position.page);
    }
    emit PositionChanged(position.page, position.offset);
}

// Centres the page in the wider of viewport and layout: a 500 wide page in a 1000 wide viewport
// starts at 250. With a layout of 1100, a 900 wide page and a horizontal scroll of 50, it starts
// at 100 - 50 = 50.
int ContinuousView::PageLeft(int page) const {
    const int width = _geometry.PageSize(page).width;
    return (std::max(viewport()->width(), DisplayWidth()) - width) / 2 - horizontalScrollBar()->value();
}

void ContinuousView::UpdateBands() {
    // Put aside for the paged view: its decodes would only take the processor from the
    // pages on screen. Showing it asks for them.
    if (!_provider || isHidden() || _geometry.PageCount() == 0 || viewport()->height() <= 0)
        return;
    const int viewportHeight = viewport()->height();
    std::vector<StripGeometry::Band> wanted =
        _geometry.BandsFor(ScrollOffset(), viewportHeight, viewportHeight, _bandHeight);
    // A page turned a quarter is short and wide: it comes whole, as one band.
    QList<BandKey> keys;
    for (const StripGeometry::Band& band : wanted) {
        const BandKey key{band.page, QuarterTurned(_rotation) ? 0 : band.index, _geometry.PageSize(band.page).width,
                          _rotation};
        // Several wanted bands of a quarter-turned page share index 0 and collapse into a single
        // key here.
        if (!keys.contains(key))
            keys.append(key);
    }
    // Requests for bands no longer near the window are stale.
    for (auto it = _pending.begin(); it != _pending.end();) {
        if (keys.contains(it->key)) {
            ++it;
            continue;
        }
        // An answer already on its way finds no entry in _pending and is dropped by OnBandReady.
        _provider->CancelBand(it->request);
        it = _pending.erase(it);
    }
    for (const BandKey& key : keys) {
        if (_bands.contains(key) ||
            std::any_of(_pending.begin(), _pending.end(), [&](const Pending& p) { return p.key == key; }))
            continue;
        const StripGeometry::Size shown = _geometry.PageSize(key.page);
        const quint64 request = _nextRequest++;
        // Entered before the call, so that an answer given from within RequestBand would find it.
        _pending.push_back({key, request});
        if (QuarterTurned(_rotation)) {
            // The provider works on the unturned page, so width and height change places: a page
            // shown 1000x700 is asked for 700 wide and 1000 high, and OnBandReady turns it.
            _provider->RequestBand(request, key.page, shown.height, 0, shown.width);
        } else {
            const int top = key.index * _bandHeight;
            // The last band is shorter: with bands of 256, band 3 of a 1000 high page starts at
            // 768 and has 232 rows. Turned by 180 it is taken from 1000 - 768 - 232 = 0, the top
            // of the unturned page.
            const int height = std::min(_bandHeight, shown.height - top);
            // Turned half way the band comes from the other end of the page.
            _provider->RequestBand(request, key.page, shown.width, _rotation == 180 ? shown.height - top - height : top,
                                   height);
        }
    }
    // Over budget: bands far from the window go first, those in view never.
    if (_keptBytes <= _budget)
        return;
    QList<BandKey> kept = _bands.keys();
    const qint64 middle = ScrollOffset() + viewportHeight / 2;
    auto distance = [&](const BandKey& key) {
        const qint64 top = _geometry.PageTop(key.page) + qint64(key.index) * _bandHeight;
        return std::abs(top + _bandHeight / 2 - middle);
    };
    std::sort(kept.begin(), kept.end(), [&](const BandKey& a, const BandKey& b) { return distance(a) > distance(b); });
    for (const BandKey& key : kept) {
        if (_keptBytes <= _budget)
            break;
        // A wanted band stays while its centre is less than a window's height from the window's
        // centre, so _keptBytes can remain over the budget. In an 800 high window a band 600 rows
        // away stays and one 900 away may go.
        if (keys.contains(key) && distance(key) < viewportHeight)
            continue;
        Forget(key);
    }
}

QRect ContinuousView::BandRect(const BandKey& key) const {
    const StripGeometry::Size shown = _geometry.PageSize(key.page);
    const bool whole = QuarterTurned(_rotation);
    const qint64 top = _geometry.PageTop(key.page) - ScrollOffset() + (whole ? 0 : qint64(key.index) * _bandHeight);
    const int height = whole ? shown.height : std::min(_bandHeight, shown.height - key.index * _bandHeight);
    if (height <= 0 || top >= viewport()->height() || top + height <= 0)
        return QRect();
    // Clamped first: a page turned a quarter may start far above the window.
    const qint64 visibleTop = std::max<qint64>(top, 0);
    // A band from -5000 to 1000 in an 800 high window becomes 0 to 800 while still in 64 bits, so
    // the casts to int lose nothing.
    const qint64 visibleBottom = std::min<qint64>(top + height, viewport()->height());
    return QRect(PageLeft(key.page), int(visibleTop), shown.width, int(visibleBottom - visibleTop))
        .intersected(viewport()->rect());
}

void ContinuousView::Forget(const BandKey& key) {
    const auto it = _bands.find(key);
    if (it == _bands.end())
        return;
    _keptBytes -= it->sizeInBytes();
    _bands.erase(it);
}

void ContinuousView::OnBandReady(quint64 request, const QImage& image) {
    const auto it = std::find_if(_pending.begin(), _pending.end(), [&](const Pending& p) { return p.request == request; });
    if (it == _pending.end())
        return; // stale
    const BandKey key = it->key;
    _pending.erase(it);
    // A failed band keeps its placeholder. Returning before UpdateBands avoids asking again at
    // once; a later scroll or layout does so if the band is still wanted.
    if (image.isNull())
        return;
    QImage shown = image;
    // Stored already turned, so paintEvent only has to draw it; a positive angle turns clockwise
    // in Qt's coordinates.
    if (_rotation != 0)
        shown = image.transformed(QTransform().rotate(_rotation));
    // _keptBytes must equal the bytes of the images in _bands, so a former image under this key is
    // taken out first.
    Forget(key);
    _bands.insert(key, shown);
    _keptBytes += shown.sizeInBytes();
    UpdateBands(); // keeps the budget
    // Bands read ahead of the window draw nothing now.
    const QRect rect = BandRect(key);
    if (!rect.isEmpty())
        viewport()->update(rect);
}

void ContinuousView::paintEvent(QPaintEvent* event) {
    QElapsedTimer timer;
    if (stripLog().isDebugEnabled())
        timer.start();
    QPainter painter(viewport());
    const QRect exposed = event->rect();
    // The window's colour goes only where no page stands, so no row is written twice.
    QRegion background = event->region();
    const qint64 scroll = ScrollOffset();
    const qint64 exposedTop = scroll + exposed.top();
    const qint64 exposedBottom = scroll + exposed.bottom() + 1;
    const QColor placeholder = _background.lightness() < 128 ? _background.lighter(160) : _background.darker(115);
    int drawn = 0;
    for (int page = std::max(0, _geometry.PositionAt(exposedTop).page);
         page < _geometry.PageCount() && _geometry.PageTop(page) < exposedBottom; ++page) {
        const StripGeometry::Size shown = _geometry.PageSize(page);
        const qint64 pageTop = _geometry.PageTop(page);
        if (pageTop + shown.height <= exposedTop)
            continue; // only its gap is in the way
        const int left = PageLeft(page);
        // The page's rows within the exposed ones, in window pixels.
        const qint64 visibleTop = std::max(pageTop, exposedTop);
        const qint64 visibleBottom = std::min(pageTop + shown.height, exposedBottom);
        const QRect pageOnScreen(left, int(visibleTop - scroll), shown.width, int(visibleBottom - visibleTop));
        background -= pageOnScreen;
        if (QuarterTurned(_rotation)) {
            const QRect target(left, int(pageTop - scroll), shown.width, shown.height);
            const auto it = _bands.constFind({page, 0, shown.width, _rotation});
            if (it != _bands.constEnd())
                painter.drawImage(target, *it);
            else
                painter.fillRect(pageOnScreen, placeholder);
            ++drawn;
            continue;
        }
        // Starts at the first exposed band: 1500 rows into the page with bands of 256 gives index
        // 5.
        for (int index = int(std::max<qint64>(0, exposedTop - pageTop) / _bandHeight);
             index * qint64(_bandHeight) < shown.height && pageTop + index * qint64(_bandHeight) < exposedBottom;
             ++index) {
            const int top = index * _bandHeight;
            const QRect target(left, int(pageTop + top - scroll), shown.width, std::min(_bandHeight, shown.height - top));
            const auto it = _bands.constFind({page, index, shown.width, _rotation});
            if (it != _bands.constEnd())
                painter.drawImage(target, *it);
            else
                painter.fillRect(target, placeholder);
            ++drawn;
        }
    }
    // These are the gaps and margins the pages left over; without them old pixels would stay on
    // the opaque viewport.
    for (const QRect& rect : background)
        painter.fillRect(rect, _background);
    if (stripLog().isDebugEnabled())
        qCDebug(stripLog).nospace() << "painted " << exposed.width() << "x" << exposed.height() << " at "
                                    << exposed.y() << ", " << drawn << " bands, in " << timer.nsecsElapsed() / 1000
                                    << " us";
}

void ContinuousView::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    // UpdateBands does nothing while the view is hidden, so the bands are asked for now.
    UpdateBands();
}

void ContinuousView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    Relayout();
}

// Keys ignored here go on to the parent widget and return early, so they do not send
// ReaderScrolled.
void ContinuousView::keyPressEvent(QKeyEvent* event) {
    const int viewportHeight = viewport()->height();
    const bool control = event->modifiers() & Qt::ControlModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
    case Qt::Key_Down:
        ScrollBy(StripGeometry::LineStep(viewportHeight));
        break;
    case Qt::Key_Up:
        ScrollBy(-StripGeometry::LineStep(viewportHeight));
        break;
    case Qt::Key_Space:
        ScrollBy(shift ? -StripGeometry::ScreenStep(viewportHeight) : StripGeometry::ScreenStep(viewportHeight));
        break;
    case Qt::Key_PageDown:
        ScrollBy(StripGeometry::ScreenStep(viewportHeight));
        break;
    case Qt::Key_PageUp:
        ScrollBy(-StripGeometry::ScreenStep(viewportHeight));
        break;
    case Qt::Key_BracketRight:
        NextPage();
        break;
    case Qt::Key_BracketLeft:
        PreviousPage();
        break;
    case Qt::Key_Escape:
    case Qt::Key_F11:
        // Inside the tab the key is left to the parent; only as a window of its own does the view
        // ask to be closed.
        if (!isWindow()) {
            event->ignore();
            return;
        }
        emit ViewClosed();
        break;
    case Qt::Key_Home:
        GoToPage(0);
        break;
    case Qt::Key_End:
        GoToPage(_geometry.PageCount() - 1);
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (control) {
            event->ignore();
            return;
        }
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() +
                                        (event->key() == Qt::Key_Left ? -1 : 1) * StripGeometry::LineStep(viewport()->width()));
        break;
    default:
        event->ignore();
        return;
    }
    event->accept();
    emit ReaderScrolled();
}

void ContinuousView::closeEvent(QCloseEvent* event) {
    // In full screen the view is a window: closing it gives it back to its tab.
    event->ignore();
    emit ViewClosed();
}

void ContinuousView::wheelEvent(QWheelEvent* event) {
    if (event->modifiers() & Qt::ControlModifier) {
        // Whole notches only: 240 gives two steps and a factor of 1.21, 60 gives none. The event
        // is accepted either way, so the wheel does not scroll while Ctrl is held.
        const int steps = event->angleDelta().y() / 120;
        if (steps != 0)
            SetZoom(_zoom * std::pow(1.1, steps));
        event->accept();
        return;
    }
    // Touchpads report pixels; a wheel notch (120) scrolls a line, finer wheels a share of it.
    const QPoint pixels = event->pixelDelta();
    const QPoint angle = event->angleDelta();
    const int line = StripGeometry::LineStep(viewport()->height());
    // With a line of 60 pixels, an angle of 30 gives 15 and -120 gives -60. A positive value
    // scrolls back, hence the minus below.
    const int dy = !pixels.isNull() ? pixels.y() : int(qint64(angle.y()) * line / 120);
    const int dx = !pixels.isNull() ? pixels.x() : int(qint64(angle.x()) * line / 120);
    emit ReaderScrolled();
    ScrollBy(-dy);
    if (dx != 0)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - dx);
    event->accept();
}

void ContinuousView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        _dragFrom = event->position().toPoint();
        viewport()->setCursor(Qt::ClosedHandCursor);
        event->accept();
        return;
    }
    QAbstractScrollArea::mousePressEvent(event);
}

void ContinuousView::mouseMoveEvent(QMouseEvent* event) {
    if (_dragFrom.x() < 0 || !(event->buttons() & Qt::LeftButton)) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    const QPoint at = event->position().toPoint();
    const QPoint moved = at - _dragFrom;
    // Moved on with each event, so every step is the distance since the last one. The page follows
    // the pointer: 10 pixels down scroll 10 rows back.
    _dragFrom = at;
    emit ReaderScrolled();
    ScrollBy(-moved.y());
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - moved.x());
    event->accept();
}

void ContinuousView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && _dragFrom.x() >= 0) {
        // A negative x marks that no drag is going on; mouseMoveEvent tests for it.
        _dragFrom = QPoint(-1, -1);
        viewport()->unsetCursor();
        event->accept();
        return;
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}
