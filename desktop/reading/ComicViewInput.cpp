// The input half of ComicView: keys, wheel and mouse, and the window's close request.
#include "reading/ComicView.h"

#include "window/KeyMap.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>

// A turn by the user's hand: the window hears of it through UserPageChange alone.
// Scrolled back past the top, the previous page shows its bottom, as reading goes on
// from there.
void ComicView::UserTurn(bool forward, bool byScrolling) {
    _inUserTurn = true;
    Queue(forward ? MoveKind::Forward : MoveKind::Back, -1, byScrolling && !forward);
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
        if (down && bar->value() < bar->maximum()) {
            bar->setValue(bar->value() + bar->pageStep());
        } else if (up && bar->value() > bar->minimum()) {
            bar->setValue(bar->value() - bar->pageStep());
        } else {
            UserTurn(down, true);
        }
        return;
    }
    // Only the full-screen window handles its other keys itself; embedded, the main window does.
    if (windowModality() != Qt::ApplicationModal) {
        QGraphicsView::keyPressEvent(event);
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    const auto command = KeyMap::CommandForKeyPress(event);
    using Command = decltype(command);
    switch (command) {
    case Command::FullScreen:
        close();
        break;
    case Command::PageForward:
        UserTurn(true);
        break;
    case Command::PageBack:
        UserTurn(false);
        break;
    case Command::FitWidth:
        ChangeFit(Velloran::ImageStateFitToWidth);
        break;
    case Command::FitHeight:
        ChangeFit(Velloran::ImageStateFitToHeight);
        break;
    case Command::FitAll:
        ChangeFit(Velloran::ImageStateFitToWidthAndHeight);
        break;
    case Command::OnePage:
        SetView(Velloran::ImageViewOnePage);
        emit ViewChanged(_view);
        break;
    case Command::TwoPages:
        SetView(Velloran::ImageViewTwoPages);
        emit ViewChanged(_view);
        break;
    case Command::PageRight:
        UserTurn(!_rightToLeft);
        break;
    case Command::PageLeft:
        UserTurn(_rightToLeft);
        break;
    case Command::FirstPage:
        FirstPage();
        break;
    case Command::LastPage:
        LastPage();
        break;
    case Command::ZoomIn:
        ZoomIn();
        break;
    case Command::ZoomOut:
        ZoomOut();
        break;
    case Command::ZoomReset:
        ZoomReset();
        break;
    default:
        QGraphicsView::keyPressEvent(event);
        break;
    }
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
    if (delta < 0 && atBottom) {
        if (_wheelAtEdge < 0) {
            _wheelAtEdge = 0;
            UserTurn(true);
        } else {
            _wheelAtEdge = -1;
        }
        event->accept();
        return;
    }
    if (delta > 0 && atTop) {
        if (_wheelAtEdge > 0) {
            _wheelAtEdge = 0;
            UserTurn(false, true);
        } else {
            _wheelAtEdge = 1;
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
        ZoomIn();
    else
        ZoomOut();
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
            _magnified = !_magnified;
            RemoveMagnifierItem();
            emit MagnificationChanged(_magnified);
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
        const int before = _currentPage;
        _inUserTurn = true;
        if (leftHalf != _rightToLeft)
            PageBack();
        else
            PageForward();
        _inUserTurn = false;
        _lastMousePosition = position;
        if (_currentPage != before && _drawnWaiting)
            _lensAfterDraw = _magnified;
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
    TransformImage();
    QGraphicsView::resizeEvent(event);
}

void ComicView::closeEvent(QCloseEvent* event) {
    // Closing the full-screen window hands the view back to its tab instead.
    event->ignore();
    emit ViewClosed();
}
