// The magnifier half of ComicView: the lens under the mouse and the enlargements it copies from.
#include "ComicView.h"

#include <QGraphicsPixmapItem>
#include <QPainter>
#include <QPen>

#include <algorithm>

namespace {

// One enlargement per side of a spread, shared by every view. An entry is keyed by the
// source's cache key, which no later image ever reuses, so a page decoded into memory a
// freed page used before can never be served another page's enlargement.
struct MagnifierCacheEntry {
    qint64 sourceKey = 0;
    QPixmap enlarged;
};

struct MagnifierCaches {
    MagnifierCacheEntry lastTargetMap;    // left page
    MagnifierCacheEntry lastTargetMapAlt; // right page
};

// Made on first use: pixmaps cannot exist before the application object, nor be
// destroyed after it.
MagnifierCaches& Caches() {
    static MagnifierCaches* caches = new MagnifierCaches();
    return *caches;
}
} // namespace

int ComicView::_openViews = 0;

void ComicView::ReleaseMagnifierCaches() {
    Caches() = MagnifierCaches();
}

void ComicView::SetMagnified(bool on) {
    _magnified = on;
    RemoveMagnifierItem();
}

void ComicView::RemoveMagnifierItem() {
    delete _magnifierItem; // the item leaves the scene as it is deleted
    _magnifierItem = nullptr;
}

void ComicView::MagnifyPoint(const QPoint& position) {
    RemoveMagnifierItem();
    if (!_magnified || !_currentPixmap || _currentPixmap->isNull())
        return;

    const QPointF point = mapToScene(position);
    QGraphicsItem* pageItem = _scene.itemAt(point, transform());
    if (!pageItem)
        return;

    double x = point.x();
    const double y = point.y();
    const QPixmap* source = _currentPixmap.get();
    MagnifierCacheEntry* entry = &Caches().lastTargetMap;
    if (x >= _currentPixmap->width()) {
        if (!_secondPageVisible || !_nextPixmap)
            return;
        source = _nextPixmap.get();
        x -= _currentPixmap->width();
        entry = &Caches().lastTargetMapAlt;
    }
    if (source->isNull())
        return;

    const double magnification = Velloran::ComicState::State().MagnifierMagnification();
    const int side = static_cast<int>(_scene.sceneRect().height() * 0.25);
    const int half = side / 2;
    if (side <= 0)
        return;
    const double pageWidth = source->width() * pageItem->scale();
    const double pageHeight = source->height() * pageItem->scale();

    if (entry->sourceKey != source->cacheKey() || entry->enlarged.isNull()) {
        entry->enlarged = QPixmap();
        entry->enlarged = source->scaled(static_cast<int>(magnification * pageWidth),
                                         static_cast<int>(magnification * pageHeight),
                                         Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        entry->sourceKey = source->cacheKey();
    }
    // Scaling fails for an enlargement too large to allocate; then there is no lens.
    if (entry->enlarged.isNull())
        return;

    int sourceX = std::max(0, static_cast<int>(magnification * x - half));
    int sourceY = std::max(0, static_cast<int>(magnification * y - half));
    if (sourceX + side > entry->enlarged.width())
        sourceX = entry->enlarged.width() - side;
    if (sourceY + side > entry->enlarged.height())
        sourceY = entry->enlarged.height() - side;
    QPixmap lens = entry->enlarged.copy(sourceX, sourceY, side, side);
    DrawMagnifierFrame(lens);
    _magnifierItem = _scene.addPixmap(lens);

    const QPointF pagePosition = pageItem->pos();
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
