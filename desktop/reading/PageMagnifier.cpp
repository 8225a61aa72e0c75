/*
 * Cuts a square out of the page under a scene point, enlarges it and adds it to the scene as a
 * pixmap item. Show does the whole drawing: it picks the page, takes the sharpest decode at hand
 * and places the lens. When the full-size decode is missing it asks the loader and draws from the
 * displayed one meanwhile; FullPageArrived stores the answer and signals, so that the owner can
 * call Show again. The lens belongs to the scene, so after a scene clear Forget has to run before
 * the next Hide, which deletes through the same pointer.
 */
#include "reading/PageMagnifier.h"

#include "ReaderOptions.h"
#include "reading/PageLoader.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QPen>

#include <algorithm>

PageMagnifier::PageMagnifier(QGraphicsScene& scene, QObject* parent) : QObject(parent), _scene(scene) {}

void PageMagnifier::SetOn(bool on) {
    _on = on;
    Hide();
    // Full-size decodes of huge pages are large: keep them only while the lens is on.
    if (!on)
        for (Source& source : _sources)
            source = Source();
}

void PageMagnifier::Toggle() {
    _on = !_on;
    Hide();
}

void PageMagnifier::SetLoader(PageLoader* loader) {
    if (_loader)
        disconnect(_loader, nullptr, this, nullptr);
    _loader = loader;
    // The old loader is disconnected, so its answers would no longer count this down.
    _pendingReads = 0;
    for (Source& source : _sources)
        source = Source();
    if (_loader)
        connect(_loader, &PageLoader::FullPageReady, this, &PageMagnifier::FullPageArrived);
}

void PageMagnifier::Hide() {
    delete _lens; // the item leaves the scene as it is deleted
    _lens = nullptr;
}

void PageMagnifier::FullPageArrived(int page, const QImage& image) {
    _pendingReads = std::max(0, _pendingReads - 1);
    bool used = false;
    // Both slots are checked, since a page that changed sides can be awaited in each. An answer
    // for a page no slot holds any more is dropped.
    for (Source& source : _sources)
        if (source.page == page && source.image.isNull()) {
            source.image = image;
            used = true;
        }
    if (used && _lens)
        emit SourceArrived();
}

void PageMagnifier::Show(const QPointF& point, ShownPage lower, ShownPage upper, const QColor& background) {
    // The old lens has to go first, or the itemAt test below would find it instead of the page.
    Hide();
    if (!_on || !_loader || !_scene.itemAt(point, QTransform()))
        return;
    ShownPage shown;
    if (lower.item && lower.item->sceneBoundingRect().contains(point))
        shown = lower;
    else if (upper.item && upper.item->sceneBoundingRect().contains(point))
        shown = upper;
    // Over a blank filler or the background there is nothing to enlarge.
    if (!shown.item)
        return;
    const LoadedPage* loaded = _loader->Find(shown.page);
    if (!loaded || loaded->image.isNull())
        return;

    Source& source = _sources[shown.item->x() > 0 ? 1 : 0];
    // The slot takes the page number before the request, so the answer finds it and further moves
    // over the same page ask nothing.
    if (source.page != shown.page) {
        source.page = shown.page;
        source.image = QImage();
        ++_pendingReads;
        _loader->RequestFullPage(shown.page);
    }
    const QImage& image = source.image.isNull() ? loaded->image : source.image;

    const double magnification = Velloran::ReaderOptions::MagnifierMagnification;
    const int side = static_cast<int>(_scene.sceneRect().height() * 0.25);
    const int half = side / 2;
    if (side <= 0)
        return;
    const QRectF pageRect = shown.item->sceneBoundingRect();
    const double pageWidth = pageRect.width();
    const double pageHeight = pageRect.height();
    const double x = point.x() - pageRect.x();
    const double y = point.y() - pageRect.y();

    // The square at (sourceX, sourceY) of the page enlarged m times, kept inside it.
    const int enlargedWidth = static_cast<int>(magnification * pageWidth);
    const int enlargedHeight = static_cast<int>(magnification * pageHeight);
    if (enlargedWidth <= 0 || enlargedHeight <= 0)
        return;
    // With magnification 2, a 200 pixel lens and a page 400 wide, x = 390 gives 780 - 100 = 680,
    // pulled back to 800 - 200 = 600.
    int sourceX = std::max(0, static_cast<int>(magnification * x - half));
    int sourceY = std::max(0, static_cast<int>(magnification * y - half));
    if (sourceX + side > enlargedWidth)
        sourceX = enlargedWidth - side;
    if (sourceY + side > enlargedHeight)
        sourceY = enlargedHeight - side;
    // These factors come from the chosen image's own size, so either decode shows the same area.
    // An image 1600 wide over an enlarged width of 800 gives 2.
    const double toImageX = static_cast<double>(image.width()) / enlargedWidth;
    const double toImageY = static_cast<double>(image.height()) / enlargedHeight;
    const QRectF region(sourceX * toImageX, sourceY * toImageY, side * toImageX, side * toImageY);

    QImage enlarged(side, side, QImage::Format_RGB32);
    enlarged.fill(background);
    {
        // The inner scope ends the painter before the image is converted to a pixmap.
        QPainter painter(&enlarged);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(0, 0, side, side), image, region);
    }
    QPixmap lens = QPixmap::fromImage(enlarged);
    DrawFrame(lens);
    _lens = _scene.addPixmap(lens);

    const QPointF pagePosition = pageRect.topLeft();
    // The lens is centred on the point, then pushed back inside the page; the right and bottom
    // limits come last and win when the page is smaller than the lens.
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
    _lens->setPos(lensX, lensY);
}

void PageMagnifier::DrawFrame(QPixmap& image) {
    QPainter painter(&image);
    painter.setPen(QPen(QBrush(QColor(Qt::darkGreen)), 7));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(1, 1, image.width() - 3, image.height() - 3);
}
