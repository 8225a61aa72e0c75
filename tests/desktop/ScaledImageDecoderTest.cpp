#include "reading/ScaledImageDecoder.h"

#include "TestImages.h"
#include "common/PictureFormat.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

QByteArray Encode(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Left half black, right half white: a scaled copy must keep both.
QImage HalfAndHalf(int width, int height, QImage::Format format) {
    QImage image(width, height, format);
    image.fill(Qt::white);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width / 2; ++x)
            image.setPixelColor(x, y, Qt::black);
    return image;
}

TEST(ScaledImageDecoderTest, FitsTheBoxWithoutEverEnlarging) {
    struct Case {
        const char* format;
        QSize page;
        QSize box;
        QSize expected;
    };
    const Case cases[] = {
        // Exactly a quarter: the JPEG decoder does it alone.
        {"JPEG", {1600, 2400}, {400, 600}, {400, 600}},
        // A power of two in the decoder, then the rest.
        {"JPEG", {1600, 2400}, {150, 150}, {100, 150}},
        {"JPEG", {1988, 3056}, {700, 1000}, {650, 1000}},
        {"JPEG", {800, 400}, {150, 150}, {150, 75}},
        {"PNG", {400, 800}, {100, 100}, {50, 100}},
        {"PNG", {60, 80}, {100, 100}, {60, 80}},
        {"PNG", {400, 800}, {}, {400, 800}},
        {"PNG", {400, 800}, {0, 100}, {400, 800}},
        {"PNG", {1000, 4}, {100, 100}, {100, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << " " << c.page.width() << "x" << c.page.height() << " into "
                                        << c.box.width() << "x" << c.box.height());
        const QByteArray bytes = TestSupport::MakeImageBytes(c.page.width(), c.page.height(), Qt::red, c.format);
        const ScaledImageDecoder::Result result = ScaledImageDecoder::Decode(bytes, c.box);
        EXPECT_EQ(result.image.size(), c.expected);
        EXPECT_EQ(result.fullSize, c.page);
        EXPECT_EQ(result.image.format(), QImage::Format_RGB32);
        EXPECT_TRUE(result.error.isEmpty());
    }
}

// Quick stops at the power of two closest to the fitted size when only a full decode
// would reach it; where a cheap exact size exists, or for other formats, it is exact.
TEST(ScaledImageDecoderTest, QuickStopsAtThePowerOfTwoWhenExactNeedsAFullDecode) {
    struct Case {
        const char* format;
        QSize page;
        QSize box;
        QSize quick;
    };
    const Case cases[] = {
        {"JPEG", {1600, 2400}, {1000, 1500}, {800, 1200}},
        {"JPEG", {6000, 9000}, {1080, 1620}, {750, 1125}},
        {"JPEG", {1600, 2400}, {150, 150}, {100, 150}},
        // Half of it would be too soft: exact.
        {"JPEG", {1600, 2400}, {1500, 2300}, {1500, 2250}},
        {"PNG", {1600, 2400}, {1000, 1500}, {1000, 1500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << " " << c.page.width() << "x" << c.page.height() << " into "
                                        << c.box.width() << "x" << c.box.height());
        const QByteArray bytes = TestSupport::MakeImageBytes(c.page.width(), c.page.height(), Qt::red, c.format);
        const auto quick = ScaledImageDecoder::Decode(bytes, c.box, ScaledImageDecoder::Speed::Quick);
        EXPECT_EQ(quick.image.size(), c.quick);
        EXPECT_EQ(quick.fullSize, c.page);
        // Exact fills the box along one side.
        const QSize exact = ScaledImageDecoder::Decode(bytes, c.box).image.size();
        EXPECT_TRUE(exact.width() <= c.box.width() && exact.height() <= c.box.height());
        EXPECT_TRUE(exact.width() == c.box.width() || exact.height() == c.box.height());
    }
}

TEST(ScaledImageDecoderTest, DrawingFormatsKeepTheirColours) {
    struct Case {
        const char* name;
        QImage source;
        QImage::Format expected;
    };
    QImage transparent(200, 100, QImage::Format_ARGB32);
    transparent.fill(Qt::transparent);
    const Case cases[] = {
        // Scaled smoothly while still one-bit or palette, these came out black.
        {"one bit", HalfAndHalf(200, 100, QImage::Format_RGB32).convertToFormat(QImage::Format_Mono), QImage::Format_RGB32},
        {"palette", HalfAndHalf(200, 100, QImage::Format_RGB32).convertToFormat(QImage::Format_Indexed8),
         QImage::Format_RGB32},
        {"alpha", transparent, QImage::Format_ARGB32_Premultiplied},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScaledImageDecoder::Result result = ScaledImageDecoder::Decode(Encode(c.source, "PNG"), QSize(50, 50));
        ASSERT_EQ(result.image.size(), QSize(50, 25));
        EXPECT_EQ(result.image.format(), c.expected);
        if (c.expected == QImage::Format_RGB32) {
            EXPECT_EQ(result.image.pixelColor(45, 12), QColor(Qt::white));
            EXPECT_EQ(result.image.pixelColor(5, 12), QColor(Qt::black));
        } else {
            EXPECT_EQ(result.image.pixelColor(25, 12).alpha(), 0);
        }
    }
}

// Told by their first bytes, pages go straight to their decoder; the rest are guessed as
// before, and a name never counts.
TEST(ScaledImageDecoderTest, EachFormatIsToldByItsSignatureAndDecodes) {
    const QImage picture = HalfAndHalf(120, 60, QImage::Format_RGB32);
    struct Case {
        const char* written;
        QByteArray told;
    };
    const Case cases[] = {{"JPG", "jpeg"}, {"PNG", "png"}, {"WEBP", "webp"}, {"BMP", ""}, {"TIFF", ""}, {"PPM", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        const QByteArray bytes = Encode(picture, c.written);
        ASSERT_FALSE(bytes.isEmpty());
        EXPECT_EQ(PictureFormat::Of(bytes), c.told);
        const ScaledImageDecoder::Result result = ScaledImageDecoder::Decode(bytes, QSize(60, 60));
        ASSERT_EQ(result.image.size(), QSize(60, 30)) << result.error.toStdString();
        EXPECT_LT(result.image.pixelColor(55, 15).lightness(), 256);
        EXPECT_GT(result.image.pixelColor(55, 15).lightness(), 200);
        EXPECT_LT(result.image.pixelColor(5, 15).lightness(), 60);
    }
    // The toolkit writes no GIF: one pixel of it, by hand.
    const QByteArray gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00\x00\x00,"
                         "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;",
                         43);
    EXPECT_EQ(PictureFormat::Of(gif), QByteArray("gif"));
    EXPECT_EQ(ScaledImageDecoder::Decode(gif, QSize(60, 60)).image.size(), QSize(1, 1));
    // Cut short, a signature is no longer one.
    EXPECT_EQ(PictureFormat::Of(QByteArray("\xFF\xD8", 2)), QByteArray());
    EXPECT_EQ(PictureFormat::Of(QByteArray("RIFF\0\0\0\0WEB", 11)), QByteArray());
    // A damaged page with a good signature still fails with a reason.
    QByteArray damaged = Encode(picture, "JPG").left(40);
    const ScaledImageDecoder::Result broken = ScaledImageDecoder::Decode(damaged, QSize(60, 60));
    EXPECT_TRUE(broken.image.isNull());
    EXPECT_FALSE(broken.error.isEmpty());
}

TEST(ScaledImageDecoderTest, BytesThatAreNoPictureGiveANullImageAndAReason) {
    for (const QByteArray& bytes : {QByteArray(), QByteArray("these bytes are no picture")}) {
        const ScaledImageDecoder::Result result = ScaledImageDecoder::Decode(bytes, QSize(100, 100));
        EXPECT_TRUE(result.image.isNull());
        EXPECT_FALSE(result.error.isEmpty());
    }
}

// Decodes running at once share one budget: six workers decoding 1000 x 1000 pages in
// room for two never hold more than two, and a page that could never fit is refused
// with a reason rather than waited for.
TEST(ScaledImageDecoderTest, DecodesRunningAtOnceStayWithinOneBudget) {
    const QByteArray page = Encode(HalfAndHalf(1000, 1000, QImage::Format_RGB32), "PNG");
    const qint64 onePage = (1000LL * 1000 + 100 * 100) * 4;
    const qint64 saved = ScaledImageDecoder::DecodeBudget();
    ScaledImageDecoder::SetDecodeBudget(2 * onePage);
    ScaledImageDecoder::ResetPeakDecodeBytes();
    std::atomic<int> decoded{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < 6; ++i)
        workers.emplace_back([&] {
            if (!ScaledImageDecoder::Decode(page, QSize(100, 100)).image.isNull())
                ++decoded;
        });
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(decoded, 6);
    EXPECT_GE(ScaledImageDecoder::PeakDecodeBytes(), onePage);
    EXPECT_LE(ScaledImageDecoder::PeakDecodeBytes(), 2 * onePage);

    ScaledImageDecoder::SetDecodeBudget(onePage - 1);
    const ScaledImageDecoder::Result refused = ScaledImageDecoder::Decode(page, QSize(100, 100));
    EXPECT_TRUE(refused.image.isNull());
    EXPECT_EQ(refused.fullSize, QSize(1000, 1000));
    EXPECT_TRUE(refused.error.contains("more than pages may take in memory")) << refused.error.toStdString();
    // Unscaled, the same page needs no scaled copy.
    ScaledImageDecoder::SetDecodeBudget(1000LL * 1000 * 4);
    EXPECT_FALSE(ScaledImageDecoder::Decode(page, QSize()).image.isNull());
    ScaledImageDecoder::SetDecodeBudget(saved);
}

} // namespace

// Large pages are decoded into memory of their own; the pixels, copies and edits must be
// those of an ordinary picture, whether decoded whole or reduced, in colour or grey.
TEST(ScaledImageDecoderTest, LargePagesInMemoryOfTheirOwnMatchAnOrdinaryDecode) {
    const struct {
        QImage::Format source;
        QSize box;
    } cases[] = {{QImage::Format_RGB32, {}}, {QImage::Format_RGB32, {1100, 1600}}, {QImage::Format_Grayscale8, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.source << " box " << c.box.width());
        const QByteArray bytes = Encode(HalfAndHalf(2200, 3200, c.source), "JPEG");
        QImage ordinary;
        ASSERT_TRUE(ordinary.loadFromData(bytes, "JPEG"));
        ordinary = ordinary.convertToFormat(QImage::Format_RGB32);
        if (c.box.isValid())
            ordinary = ordinary.scaled(c.box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QImage decoded = ScaledImageDecoder::Decode(bytes, c.box).image;
        ASSERT_EQ(decoded.size(), ordinary.size());
        ASSERT_EQ(decoded.format(), QImage::Format_RGB32);
        if (!c.box.isValid())
            EXPECT_EQ(decoded, ordinary);
        // A copy stays as it was when the original is changed, and outlives it.
        const QImage copy = decoded;
        decoded.setPixelColor(0, 0, Qt::red);
        EXPECT_NE(copy.pixelColor(0, 0), QColor(Qt::red));
        decoded = QImage();
        EXPECT_EQ(copy.pixelColor(copy.width() - 1, copy.height() / 2).lightness(), 255);
    }
}
