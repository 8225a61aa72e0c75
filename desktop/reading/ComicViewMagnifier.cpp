// The magnifier half of ComicView: the lens under the mouse. Only the square under the
// lens is enlarged, from a full-resolution decode of that page (one per side of a spread,
// read on demand); until it arrives the displayed decode stands in.
#include "reading/ComicView.h"

#include "reading/PageLoader.h"

#include <QGraphicsPixmapItem>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

void ComicView::SetMagnified(bool on) {
    _magnified = on;
    RemoveMagnifierItem();
    // Full-size decodes of huge pages are large: keep them only while the lens is on.
    if (!on)
        for (MagnifierSource& source : _magnifierSources)
            source = MagnifierSource();
}

void ComicView::RemoveMagnifierItem() {
    delete _magnifierItem; // the item leaves the scene as it is deleted
    _magnifierItem = nullptr;
}

void ComicView::FullPageArrived(int page, const QImage& image) {
    _fullRequests = std::max(0, _fullRequests - 1);
    bool used = false;
    for (MagnifierSource& source : _magnifierSources)
        if (source.page == page && source.image.isNull()) {
            source.image = image;
            used = true;
        }
    // A lens on screen is redrawn from the sharper source where it stands.
    if (used && _magnifierItem && _lastMousePosition.x() >= 0)
        MagnifyPoint(_lastMousePosition);
}

void ComicView::MagnifyPoint(const QPoint& position) {
    _lastMousePosition = position;
    RemoveMagnifierItem();
    if (!_magnified || !_pageOnScene || !_loader)
        return;

    const QPointF point = mapToScene(position);
    if (!_scene.itemAt(point, transform()))
        return;
    QGraphicsPixmapItem* pageItem = nullptr;
    int page = -1;
    if (_lowerItem && _lowerItem->sceneBoundingRect().contains(point)) {
        pageItem = _lowerItem;
        page = _shown.lower;
    } else if (_upperItem && _secondPageVisible && _upperItem->sceneBoundingRect().contains(point)) {
        pageItem = _upperItem;
        page = _shown.upper;
    }
    // Over a blank filler or the background there is nothing to enlarge.
    if (!pageItem)
        return;
    const LoadedPage* loaded = _loader->Find(page);
    if (!loaded || loaded->image.isNull())
        return;

    MagnifierSource& source = _magnifierSources[pageItem->x() > 0 ? 1 : 0];
    if (source.page != page) {
        source.page = page;
        source.image = QImage();
        ++_fullRequests;
        _loader->RequestFullPage(page);
    }
    const QImage& image = source.image.isNull() ? loaded->image : source.image;

    const double magnification = Velloran::ComicState::State().MagnifierMagnification();
    const int side = static_cast<int>(_scene.sceneRect().height() * 0.25);
    const int half = side / 2;
    if (side <= 0)
        return;
    const QRectF pageRect = pageItem->sceneBoundingRect();
    const double pageWidth = pageRect.width();
    const double pageHeight = pageRect.height();
    const double x = point.x() - pageRect.x();
    const double y = point.y() - pageRect.y();

    // The square at (sourceX, sourceY) of the page enlarged m times, kept inside it.
    const int enlargedWidth = static_cast<int>(magnification * pageWidth);
    const int enlargedHeight = static_cast<int>(magnification * pageHeight);
    if (enlargedWidth <= 0 || enlargedHeight <= 0)
        return;
    int sourceX = std::max(0, static_cast<int>(magnification * x - half));
    int sourceY = std::max(0, static_cast<int>(magnification * y - half));
    if (sourceX + side > enlargedWidth)
        sourceX = enlargedWidth - side;
    if (sourceY + side > enlargedHeight)
        sourceY = enlargedHeight - side;
    const double toImageX = static_cast<double>(image.width()) / enlargedWidth;
    const double toImageY = static_cast<double>(image.height()) / enlargedHeight;
    const QRectF region(sourceX * toImageX, sourceY * toImageY, side * toImageX, side * toImageY);

    QImage enlarged(side, side, QImage::Format_RGB32);
    enlarged.fill(BackgroundColor());
    {
        QPainter painter(&enlarged);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(0, 0, side, side), image, region);
    }
    QPixmap lens = QPixmap::fromImage(enlarged);
    DrawMagnifierFrame(lens);
    _magnifierItem = _scene.addPixmap(lens);

    const QPointF pagePosition = pageRect.topLeft();
    int lensX = static_cast<int>(point.x() - half);
    if (lensX - pagePosition.x() < 0)
        lensX = static_cast<int>(pagePosition.x());
    int lensY = static_cast<int>(point.y() - half);
    if (lensY - pagePosition.y() < 0)
        lensY = static_cast<int>(pagePosition.y());
    if (lensX + side > pageWidth + pagePosition.x())
        lensX = static_cast<int>(pageWidth - side + pagePosition.x());
    if (lensY + side > pageHeight + pagePosition.y())
        lensY = static_cast<int>(pageHeight - side + pagePosition.y());
    _magnifierItem->setPos(lensX, lensY);
}

void ComicView::DrawMagnifierFrame(QPixmap& image) {
    QPainter painter(&image);
    painter.setPen(QPen(QBrush(QColor(Qt::darkGreen)), 7));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(1, 1, image.width() - 3, image.height() - 3);
}
