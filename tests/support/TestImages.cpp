/*
 * Draws pictures in memory and encodes them to serve as comic pages: flat ones in a chosen format,
 * busy JPEGs that resemble scans, and whole comics of flat pages packed through WriteZip. Random
 * detail comes from a generator seeded by the caller's number, so a test can ask for the same page
 * again.
 */
#include "TestImages.h"

#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>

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

QByteArray MakeScanLikePage(int seed, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    // The two ends have opposite hues: seed 8 gives 400 % 360 = 40 and 580 % 360 = 220.
    gradient.setColorAt(0, QColor::fromHsv((seed * 50) % 360, 120, 240));
    gradient.setColorAt(1, QColor::fromHsv((seed * 50 + 180) % 360, 200, 60));
    painter.fillRect(image.rect(), gradient);
    QRandomGenerator random(static_cast<quint32>(seed + 1));
    for (int i = 0; i < 400; ++i) {
        painter.setBrush(QColor::fromRgb(random.generate()));
        painter.drawEllipse(random.bounded(width), random.bounded(height), random.bounded(20, 300), random.bounded(20, 300));
    }
    // The painter has to let go of the image before its pixels are changed directly.
    painter.end();
    // Grain on every second row and third column. The mask flips only the low four bits of each
    // channel, so a value moves by at most 15.
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 3)
            image.setPixel(x, y, image.pixel(x, y) ^ (random.generate() & 0x0f0f0f));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

void WriteColorComic(const std::string& path, const std::vector<ColorPage>& pages) {
    std::vector<ArchiveEntry> entries;
    for (const ColorPage& page : pages)
        entries.push_back({page.name, ToStdString(MakeImageBytes(page.width, page.height, page.color))});
    // Stored without compression, since PNG data is already compressed.
    WriteZip(path, entries, false);
}

} // namespace TestSupport
