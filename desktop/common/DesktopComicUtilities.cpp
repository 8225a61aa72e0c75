/*
 * Decodes page bytes into pixmaps under a fixed allocation limit and tells spreads from single
 * pages.
 */
#include "common/DesktopComicUtilities.h"


#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <mutex>

void DesktopComicUtilities::ApplyImageAllocationLimit() {
    // The limit is global to the image reader; set it once so reader threads
    // never race on it.
    static std::once_flag applied;
    std::call_once(applied, [] { QImageReader::setAllocationLimit(ImageAllocationLimitMegabytes); });
}

QPixmap DesktopComicUtilities::ConvertRawImageToPixmap(Velloran::VByteArray& data, int width, int height) {
    ApplyImageAllocationLimit();
    // The bytes must outlive the buffer, and the buffer the reader, as each reads from the one
    // before.
    QByteArray bytes(data.ConstData(), static_cast<qsizetype>(data.Size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoDetectImageFormat(true);
    QPixmap pixmap = QPixmap::fromImageReader(&reader);
    // A 2000 x 3000 page asked for at 1000 x 1000 becomes 667 x 1000; smaller pictures are scaled
    // up too.
    if (width > 0 && height > 0 && !pixmap.isNull())
        pixmap = pixmap.scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return pixmap;
}

bool DesktopComicUtilities::IsPixmapDoublePage(const QPixmap& pixmap) {
    return !pixmap.isNull() && pixmap.width() >= pixmap.height();
}
