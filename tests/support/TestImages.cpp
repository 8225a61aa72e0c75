#include "TestImages.h"

#include <QBuffer>
#include <QImage>

namespace TestSupport {

QByteArray MakeImageBytes(int width, int height, const QColor& color, const char* format) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

void WriteColorComic(const std::string& path, const std::vector<ColorPage>& pages) {
    std::vector<ArchiveEntry> entries;
    for (const ColorPage& page : pages)
        entries.push_back({page.name, ToStdString(MakeImageBytes(page.width, page.height, page.color))});
    WriteZip(path, entries, false);
}

} // namespace TestSupport
