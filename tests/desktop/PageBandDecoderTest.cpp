#include "reading/PageBandDecoder.h"

#include "common/DesktopComicUtilities.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

const QColor Stripes[] = {Qt::magenta, Qt::cyan, Qt::yellow, Qt::red, Qt::blue, Qt::green};

// A page of `count` horizontal stripes of equal height in the colours above, in turn.
QImage StripedPage(int width, int height, int count) {
    QImage page(width, height, QImage::Format_RGB32);
    QPainter painter(&page);
    for (int i = 0; i < count; ++i) {
        const int top = int(qint64(height) * i / count);
        const int bottom = int(qint64(height) * (i + 1) / count);
        painter.fillRect(0, top, width, bottom - top, Stripes[i % 6]);
    }
    return page;
}

QByteArray Encode(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format, format == QByteArray("JPEG") ? 90 : -1));
    return bytes;
}

bool Near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) <= 24 && std::abs(a.green() - b.green()) <= 24 &&
           std::abs(a.blue() - b.blue()) <= 24;
}

// Checks the rows of a band of a striped page shown `shownHeight` tall against the
// stripe each row falls in, away from stripe edges (where scaling blends).
void ExpectStripes(const QImage& band, int top, int shownHeight, int count) {
    ASSERT_FALSE(band.isNull());
    const int stripe = shownHeight / count;
    for (int y = 0; y < band.height(); y += std::max(1, band.height() / 16)) {
        const int row = top + y;
        if (row % stripe < 4 || row % stripe > stripe - 4)
            continue;
        const QColor expected = Stripes[(row * count / shownHeight) % 6];
        const QColor found = band.pixelColor(band.width() / 2, y);
        ASSERT_TRUE(Near(found, expected)) << "row " << row << " is " << found.name().toStdString() << ", not "
                                           << expected.name().toStdString();
    }
}

TEST(PageBandDecoderTest, DecodesBandsOfEveryFormatAtTheDisplayWidth) {
    struct Case {
        const char* format;
        PageBandDecoder::Method method;
        int width; // display width
        int top;
        int height;
        QSize band;
    };
    // The page: 600 x 3000 in 10 stripes; at 300 wide it is 1500 tall.
    const Case cases[] = {
        {"JPEG", PageBandDecoder::Method::Clipped, 300, 0, 256, {300, 256}},
        {"JPEG", PageBandDecoder::Method::Clipped, 300, 1400, 256, {300, 100}}, // cut at the page's end
        {"JPEG", PageBandDecoder::Method::Clipped, 1200, 3000, 512, {1200, 512}}, // enlarged
        {"PNG", PageBandDecoder::Method::Rows, 300, 700, 256, {300, 256}},
        {"PNG", PageBandDecoder::Method::Rows, 600, 2900, 256, {600, 100}},
        {"PNG", PageBandDecoder::Method::Rows, 1200, 3000, 512, {1200, 512}},
        {"BMP", PageBandDecoder::Method::Whole, 300, 700, 256, {300, 256}},
        {"BMP", PageBandDecoder::Method::Whole, 300, 1400, 256, {300, 100}},
    };
    const QImage page = StripedPage(600, 3000, 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << " at " << c.width << " from " << c.top);
        const PageBandDecoder decoder(Encode(page, c.format));
        EXPECT_EQ(decoder.FullSize(), QSize(600, 3000));
        EXPECT_EQ(decoder.UsedMethod(), c.method);
        const PageBandDecoder::Band band = decoder.Decode(c.width, c.top, c.height);
        EXPECT_TRUE(band.error.isEmpty()) << band.error.toStdString();
        EXPECT_EQ(band.image.size(), c.band);
        EXPECT_EQ(band.image.format(), QImage::Format_RGB32);
        ExpectStripes(band.image, c.top, PageBandDecoder::HeightAt(page.size(), c.width), 10);
    }
}

// Bands scaled alone still join: stacked, they match the page scaled whole, whichever
// order they are asked in (PNG rows are read going down, reusing the rows read last).
TEST(PageBandDecoderTest, BandsJoinWithoutSeams) {
    QImage page(300, 900, QImage::Format_RGB32);
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            page.setPixel(x, y, qRgb(y * 255 / 899, x * 255 / 299, (y / 3 + x) % 200));
    const QImage whole = page.scaled(200, 600, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const PageBandDecoder decoder(Encode(page, "PNG"));
    int worst = 0;
    const std::vector<int> order = {0, 100, 200, 300, 400, 500, 200, 300, 0, 500, 400, 100};
    for (int top : order) {
        const QImage band = decoder.Decode(200, top, 100).image;
        ASSERT_EQ(band.size(), QSize(200, 100));
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; x += 7) {
                const QColor a = band.pixelColor(x, y), b = whole.pixelColor(x, top + y);
                worst = std::max({worst, std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                  std::abs(a.blue() - b.blue())});
            }
    }
    EXPECT_LE(worst, 8);
}

// An 800 x 45,000 strip under a reader limit of 64 MiB, less than the page takes
// whole (137 MiB), and a decoding limit of 8 M pixels: bands still decode, so
// neither the page nor the decoder ever held it whole.
TEST(PageBandDecoderTest, TallStripIsNeverDecodedWhole) {
    const QImage page = StripedPage(800, 45000, 10);
    const QByteArray jpeg = Encode(page, "JPEG");
    const QByteArray png = Encode(page, "PNG");
    const QByteArray bmp = Encode(page.copy(0, 0, 800, 12000), "BMP");
    DesktopComicUtilities::ApplyImageAllocationLimit();
    const int restore = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(64);
    const qint64 limit = qint64(8) << 20;
    for (const QByteArray* bytes : {&jpeg, &png}) {
        const PageBandDecoder decoder(*bytes, limit);
        SCOPED_TRACE(int(decoder.UsedMethod()));
        EXPECT_EQ(decoder.FullSize(), QSize(800, 45000));
        for (int width : {800, 400, 1280}) {
            const int shown = PageBandDecoder::HeightAt(decoder.FullSize(), width);
            for (int top : {0, shown / 2 + 17, shown - 1024}) {
                SCOPED_TRACE(testing::Message() << width << " from " << top);
                const PageBandDecoder::Band band = decoder.Decode(width, top, 1024);
                EXPECT_TRUE(band.error.isEmpty()) << band.error.toStdString();
                EXPECT_EQ(band.image.size(), QSize(width, 1024));
                ExpectStripes(band.image, top, shown, 10);
            }
        }
        // A band beyond the limit is refused rather than decoded.
        EXPECT_FALSE(decoder.Decode(800, 0, 20000).error.isEmpty());
    }
    // A format that cannot be cut is decoded whole, so the limit refuses a page past it.
    const PageBandDecoder whole(bmp, limit);
    EXPECT_EQ(whole.UsedMethod(), PageBandDecoder::Method::Whole);
    EXPECT_TRUE(whole.Decode(800, 0, 1024).image.isNull());
    EXPECT_FALSE(whole.Decode(800, 0, 1024).error.isEmpty());
    QImageReader::setAllocationLimit(restore);
}

TEST(PageBandDecoderTest, ReportsBadPagesAndBands) {
    const QByteArray png = Encode(StripedPage(100, 200, 2), "PNG");
    const QByteArray cut = png.left(png.size() / 2);
    struct Case {
        const char* name;
        QByteArray bytes;
        int width;
        int top;
        int height;
    };
    const Case cases[] = {
        {"not a picture", QByteArray("not a picture at all"), 100, 0, 10},
        {"cut short", cut, 100, 150, 10},
        {"above the page", png, 100, -1, 10},
        {"below the page", png, 100, 200, 10},
        {"no width", png, 0, 0, 10},
        {"no height", png, 100, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PageBandDecoder::Band band = PageBandDecoder(c.bytes).Decode(c.width, c.top, c.height);
        EXPECT_TRUE(band.image.isNull());
        EXPECT_FALSE(band.error.isEmpty());
    }
}

} // namespace
