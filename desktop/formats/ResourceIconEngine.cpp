#include "ResourceIconEngine.h"

#include <QDataStream>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>

#include <utility>

namespace {

// Adds every picture the reader gives; false when it gives none.
bool AddPictures(QImageReader& reader, QIcon& icon, QIcon::Mode mode, QIcon::State state) {
    QImage picture;
    bool any = false;
    while (reader.read(&picture)) {
        icon.addPixmap(QPixmap::fromImage(picture), mode, state);
        any = true;
    }
    return any;
}

} // namespace

const QIcon& ResourceIconEngine::Pictures() const {
    const QList<File> unread = std::exchange(_unread, {});
    for (const File& file : unread) {
        if (!QFile::exists(file.name))
            continue;
        QImageReader png(file.name, "png");
        png.setAutoDetectImageFormat(false);
        if (AddPictures(png, _pictures, file.mode, file.state))
            continue;
        // A file that is no PNG after all is left to the toolkit's guess. Read here: the
        // icon's own addFile would come back to this engine.
        QImageReader guess(file.name);
        AddPictures(guess, _pictures, file.mode, file.state);
    }
    return _pictures;
}

void ResourceIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) {
    const QPaintDevice* device = painter->device();
    const qreal ratio = device ? device->devicePixelRatio() : qApp->devicePixelRatio();
    painter->drawPixmap(rect, scaledPixmap(rect.size() * ratio, mode, state, ratio));
}

QSize ResourceIconEngine::actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) {
    return pixmap(size, mode, state).size();
}

QPixmap ResourceIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) {
    return Pictures().pixmap(size, 1.0, mode, state);
}

// The pixmap engine knows no scale besides the size asked for.
QPixmap ResourceIconEngine::scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal) {
    return pixmap(size, mode, state);
}

void ResourceIconEngine::addPixmap(const QPixmap& pixmap, QIcon::Mode mode, QIcon::State state) {
    Pictures();
    _pictures.addPixmap(pixmap, mode, state);
}

// Every picture the file holds, at its own size, as the toolkit's engine adds a file
// given no size; none of ours is given one.
void ResourceIconEngine::addFile(const QString& fileName, const QSize&, QIcon::Mode mode, QIcon::State state) {
    if (!fileName.isEmpty())
        _unread.append({fileName, mode, state});
}

// Icons written to a stream come back through the plugin known by this key.
QString ResourceIconEngine::key() const {
    return QStringLiteral("png");
}

QIconEngine* ResourceIconEngine::clone() const {
    return new ResourceIconEngine(*this);
}

bool ResourceIconEngine::read(QDataStream& in) {
    in >> _pictures;
    return in.status() == QDataStream::Ok;
}

bool ResourceIconEngine::write(QDataStream& out) const {
    out << Pictures();
    return out.status() == QDataStream::Ok;
}

QList<QSize> ResourceIconEngine::availableSizes(QIcon::Mode mode, QIcon::State state) {
    return Pictures().availableSizes(mode, state);
}

bool ResourceIconEngine::isNull() {
    return Pictures().isNull();
}
