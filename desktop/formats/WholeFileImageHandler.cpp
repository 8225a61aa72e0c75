/*
 * Reads an image by handing the device's whole content to the subclass's ReadImage, then brings
 * the result to the scaled size if one was set. The size query peeks at the bytes for ReadSize, so
 * it can be asked before a read.
 */
#include "WholeFileImageHandler.h"

#include <QIODevice>
#include <QImage>
#include <QImageReader>
#include <QVariant>

bool WholeFileImageHandler::read(QImage* image) {
    if (!device() || !image)
        return false;
    QImage decoded;
    if (!ReadImage(device()->readAll(), &decoded))
        return false;
    // A subclass that already decoded to the wanted size skips this second scaling.
    if (_scaledSize.isValid() && !_scaledSize.isEmpty() && _scaledSize != decoded.size())
        decoded = decoded.scaled(_scaledSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    *image = decoded;
    return true;
}

QVariant WholeFileImageHandler::option(ImageOption option) const {
    if (option != Size || !device())
        return {};
    // Peeked, so a read that follows still starts at the beginning.
    const QByteArray bytes = device()->peek(device()->size() > 0 ? device()->size() : 1 << 20);
    QSize size;
    if (!ReadSize(bytes, &size))
        return {};
    return size;
}

void WholeFileImageHandler::setOption(ImageOption option, const QVariant& value) {
    if (option == ScaledSize)
        _scaledSize = value.toSize();
}

bool WholeFileImageHandler::supportsOption(ImageOption option) const {
    return option == Size || option == ScaledSize;
}

bool WholeFileImageHandler::WithinAllocationLimit(quint64 width, quint64 height) {
    // A limit of 0 means none. At 128 megabytes, 134217728 bytes, a picture of 8192 x 4096 takes
    // exactly that much and still fits.
    const int megabytes = QImageReader::allocationLimit();
    return megabytes <= 0 || width * height * 4 <= quint64(megabytes) * 1024 * 1024;
}
