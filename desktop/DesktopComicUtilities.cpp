#include "DesktopComicUtilities.h"

#include <QBuffer>
#include <QImageReader>
#include <QKeyEvent>

const QString DesktopComicUtilities::CompanyName = QStringLiteral("Velloran");
const QString DesktopComicUtilities::ApplicationName = QStringLiteral("Tessarine");

QPixmap DesktopComicUtilities::ConvertRawImageToPixmap(Velloran::VByteArray& data, int width, int height) {
    QByteArray bytes(data.ConstData(), static_cast<int>(data.Size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoDetectImageFormat(true);
    QPixmap pixmap = QPixmap::fromImage(reader.read());
    if (width > 0 && height > 0 && !pixmap.isNull())
        pixmap = pixmap.scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return pixmap;
}

bool DesktopComicUtilities::IsPixmapDoublePage(const QPixmap& image) {
    return !image.isNull() && image.width() >= image.height();
}

DesktopComicUtilities::KeyCommand DesktopComicUtilities::CheckKeyCombination(QKeyEvent* event) {
    if (event->count() != 1 || event->modifiers() != Qt::NoModifier)
        return None;
    switch (event->key()) {
    case Qt::Key_1: return OnePage;
    case Qt::Key_2: return TwoPages;
    case Qt::Key_4: return FitWidth;
    case Qt::Key_5: return FitHeight;
    case Qt::Key_6: return FitAll;
    case Qt::Key_BracketLeft: case Qt::Key_Back: return PageBack;
    case Qt::Key_BracketRight: case Qt::Key_Forward: return PageForward;
    case Qt::Key_Home: case Qt::Key_F1: return Home;
    case Qt::Key_F11: return FullScreen;
    default: return None;
    }
}
