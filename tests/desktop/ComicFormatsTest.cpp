// Page formats beyond Qt's own, PDF comics, and the password prompt.
#include "ComicFile.h"
#include "common/DesktopComicUtilities.h"
#include "reading/ScaledImageDecoder.h"
#include "window/ComicPasswordPrompt.h"
#include "ComicPasswords.h"
#include "DialogScript.h"
#include "EncryptedComicException.h"
#include "DecodeBombs.h"
#include "ModernImages.h"
#include "PageImageSignature.h"
#include "PdfComicFile.h"
#include "document/ComicDocument.h"
#include "TempDir.h"
#include "TestArchive.h"
#include "TestImages.h"

#include "ComicTesting.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QPdfWriter>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using TestSupport::TempDir;

namespace {

// Left half red, right half blue: a decoder that mixes up sides or channels shows.
QImage TwoColourImage(int width, int height) {
    // A fresh QImage holds uninitialised pixels. That does no harm here because the two fills
    // below cover the whole area.
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height, QColor(220, 30, 30));
    // The right half takes whatever the integer division left over, so an odd width has no
    // unpainted column: 81 gives 40 on the left and 41 on the right.
    painter.fillRect(width / 2, 0, width - width / 2, height, QColor(30, 30, 220));
    return image;
}

// Samples one point in the middle of each half, well away from the seam where lossy encoding and
// scaling blend the colours. The thresholds are loose for the same reason: 220 has to stay above
// 150 and 30 below 100, which still fails if the sides or the red and blue channels are swapped.
void ExpectTwoColours(const QImage& image, const QSize& size, const char* what) {
    // The assertion returns from this helper alone, so a null image is not sampled, but the
    // calling test goes on with its next check.
    ASSERT_FALSE(image.isNull()) << what;
    EXPECT_EQ(image.size(), size) << what;
    const QColor left = image.pixelColor(image.width() / 4, image.height() / 2);
    const QColor right = image.pixelColor(image.width() * 3 / 4, image.height() / 2);
    EXPECT_GT(left.red(), 150) << what;
    EXPECT_LT(left.blue(), 100) << what;
    EXPECT_GT(right.blue(), 150) << what;
    EXPECT_LT(right.red(), 100) << what;
}

// The result of save is not looked at: an image format Qt cannot write leaves the array empty, and
// callers that depend on the bytes have to check for that.
QByteArray Encode(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 90);
    return bytes;
}

// Picks the decoder from the content, as no format name is passed. With the default arguments the
// picture comes at its own size; a valid scaled size is handed to the decoder instead of shrinking
// the result afterwards. Data that cannot be decoded gives a null image.
QImage Decode(const QByteArray& bytes, const QSize& scaled = QSize(), QSize* size = nullptr) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoDetectImageFormat(true);
    // Asked before any scaling is set and before the pixels are read, so this is the size the file
    // declares.
    if (size)
        *size = reader.size();
    // A default QSize is -1 x -1 and therefore not valid, which leaves the reader at full size.
    if (scaled.isValid())
        reader.setScaledSize(scaled);
    return reader.read();
}

// Writes a PDF whose pages all carry the red and blue halves of TwoColourImage, so a rendered page
// can be checked with ExpectTwoColours. The painter is declared after the writer and so is
// destroyed first, which ends the painting before the writer goes away.
void WritePdf(const QString& path, int pages) {
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A5));
    writer.setResolution(72);
    QPainter painter(&writer);
    for (int page = 0; page < pages; ++page) {
        // The writer starts with a page already open. Asking for a new one before page 0 too would
        // put a blank page in front and turn 3 pages into 4.
        if (page > 0)
            writer.newPage();
        const QRect area = painter.viewport();
        painter.fillRect(area.left(), area.top(), area.width() / 2, area.height(), QColor(220, 30, 30));
        painter.fillRect(area.left() + area.width() / 2, area.top(), area.width() - area.width() / 2, area.height(),
                         QColor(30, 30, 220));
    }
}

} // namespace

TEST(PageImageFormats, WebpAvifAndJpegXlDecodeEverywhereAtFullAndReducedSize) {
    // Sides of 80 and 120 halve to exactly 40 and 60, so the reduced size below keeps the
    // proportions without rounding.
    const QImage source = TwoColourImage(80, 120);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"webp", Encode(source, "WEBP")},
        {"avif", TestSupport::EncodeWithMagick(source, "avif", 90)},
        {"jxl", TestSupport::EncodeJxl(source)},
    };
    for (const auto& c : cases) {
        // An encoder that produced nothing has to stop the test here, because the check on damaged
        // data at the end would pass for empty bytes as well.
        ASSERT_FALSE(c.bytes.isEmpty()) << c.name;
        QSize size;
        ExpectTwoColours(Decode(c.bytes, QSize(), &size), QSize(80, 120), c.name);
        EXPECT_EQ(size, QSize(80, 120)) << c.name;
        ExpectTwoColours(Decode(c.bytes, QSize(40, 60)), QSize(40, 60), c.name);
        // The case name doubles as the format key Qt lists, so it must stay in lower case.
        EXPECT_TRUE(QImageReader::supportedImageFormats().contains(c.name)) << c.name;
    }
    // Damaged data fails cleanly instead of producing a picture.
    for (const auto& c : cases)
        EXPECT_TRUE(Decode(c.bytes.left(c.bytes.size() / 3)).isNull()) << c.name;
}

// Pages are told apart by their first bytes before any decoder is loaded: real files of
// both kinds, the JPEG XL container's signature box, and near misses.
TEST(PageImageFormats, AvifAndJpegXlAreRecognisedByTheirFirstBytes) {
    const QImage source = TwoColourImage(16, 16);
    // The length is given because the literal starts with a zero byte and would otherwise count as
    // empty. It is split before "ftyp" because f is a hex digit, and the escape \x14 would run on
    // into it.
    const QByteArray container("\x00\x00\x00\x0CJXL \x0D\x0A\x87\x0A\x00\x00\x00\x14" "ftypjxl ", 24);
    // In the compatible-brand row the major brand is mif1 and avif stands further back in the
    // list, so a check of the major brand alone would miss it. The first four bytes of such a box
    // are its length: 0x1C is 28, the whole array, and 0x18 is the 24 bytes of the heic row, which
    // is built the same way but names no avif brand.
    const struct {
        const char* what;
        QByteArray bytes;
        bool avif;
        bool jxl;
    } cases[] = {
        {"AVIF file", TestSupport::EncodeWithMagick(source, "avif", 90), true, false},
        {"JPEG XL codestream", TestSupport::EncodeJxl(source), false, true},
        {"JPEG XL container", container, false, true},
        {"AVIF as a compatible brand", QByteArray("\x00\x00\x00\x1C" "ftypmif1\x00\x00\x00\x00mif1avifmiaf", 28), true, false},
        {"other ISO media brand", QByteArray("\x00\x00\x00\x18" "ftypheic\x00\x00\x00\x00mif1heic", 24), false, false},
        {"cut-off container signature", container.left(8), false, false},
        {"one byte of a codestream", QByteArray("\xFF", 1), false, false},
        {"PNG", Encode(source, "PNG"), false, false},
    };
    for (const auto& c : cases) {
        QBuffer buffer;
        buffer.setData(c.bytes);
        buffer.open(QIODevice::ReadOnly);
        EXPECT_EQ(c.avif, PageImageSignature::IsAvif(&buffer)) << c.what;
        EXPECT_EQ(c.jxl, PageImageSignature::IsJxl(&buffer)) << c.what;
        // Both checks have to leave the device where they found it. IsJxl looks at the same buffer
        // right after IsAvif, and a decoder that follows needs to start at the first byte.
        EXPECT_EQ(0, buffer.pos()) << c.what;
    }
}

// A JPEG XL page well above the size asked for shrinks while it decodes, straight to
// that size at any factor, each part of the picture in its place.
TEST(PageImageFormats, JpegXlShrinksToTheSizeAskedForWhileItDecodes) {
    // The sides are odd, so halving them leaves a remainder, and the four rectangles below differ
    // by a pixel to fill the picture: 601 + 602 = 1203 and 898 + 899 = 1797.
    QImage source(1203, 1797, QImage::Format_RGB32);
    const QColor quarters[] = {QColor(220, 30, 30), QColor(30, 30, 220), QColor(30, 200, 30), QColor(230, 230, 40)};
    {
        // The painter lives in its own block so that painting has ended before the image is
        // encoded.
        QPainter painter(&source);
        painter.fillRect(0, 0, 601, 898, quarters[0]);
        painter.fillRect(601, 0, 602, 898, quarters[1]);
        painter.fillRect(0, 898, 601, 899, quarters[2]);
        painter.fillRect(601, 898, 602, 899, quarters[3]);
    }
    const QByteArray bytes = TestSupport::EncodeJxl(source);
    const auto expectQuarters = [&](const QImage& image, const QSize& size) {
        ASSERT_EQ(image.size(), size);
        // The middle of each quarter in the scaled picture, in the same order as the colours: top
        // left, top right, bottom left, bottom right.
        const QPoint centres[] = {{size.width() / 4, size.height() / 4},
                                  {size.width() * 3 / 4, size.height() / 4},
                                  {size.width() / 4, size.height() * 3 / 4},
                                  {size.width() * 3 / 4, size.height() * 3 / 4}};
        for (int i = 0; i < 4; ++i) {
            const QColor seen = image.pixelColor(centres[i]);
            // Adds up the distance in the three channels. The two closest colours, red and yellow,
            // are 10 + 200 + 10 = 220 apart, so a limit of 40 forgives compression losses but not
            // a quarter in the wrong place.
            EXPECT_LT(std::abs(seen.red() - quarters[i].red()) + std::abs(seen.green() - quarters[i].green()) +
                          std::abs(seen.blue() - quarters[i].blue()),
                      40)
                << i << " at " << size.width() << "x" << size.height();
            EXPECT_EQ(seen.alpha(), 255);
        }
    };
    // The sizes run from about a half down to about 1/150. 97 x 143 divides the sides by roughly
    // 12.4 and 12.6, so it is neither a whole factor nor quite the page's own proportions, and the
    // decoder still has to return exactly that size.
    for (const QSize& size : {QSize(601, 898), QSize(150, 224), QSize(97, 143), QSize(8, 12)})
        expectQuarters(Decode(bytes, size), size);
    // Here the size is a box to fit into, not the exact result. The height decides: 1203 * 200 /
    // 1797 is 133.9, cut to 133, while fullSize still reports the page as stored.
    const ScaledImageDecoder::Result page = ScaledImageDecoder::Decode(bytes, QSize(200, 200));
    EXPECT_EQ(page.fullSize, QSize(1203, 1797));
    expectQuarters(page.image, QSize(133, 200));
}

TEST(PageImageFormats, AnimatedPagesShowTheirFirstFrame) {
    TempDir dir;
    const std::string gif = dir.File("anim.gif");
    const std::string webp = dir.File("anim.webp");
    // Makes a two-frame animation, red first and blue second, in the format given by the file
    // extension. A non-zero exit code ends the test, since there would be nothing to read.
    for (const std::string& target : {gif, webp})
        ASSERT_EQ(TestSupport::RunProgram({"convert", "-delay", "10", "-size", "20x30", "xc:#dc1e1e", "xc:#1e1edc",
                                           "-loop", "0", target}),
                  0);
    for (const std::string& path : {gif, webp}) {
        const QImage first(QString::fromStdString(path));
        ASSERT_FALSE(first.isNull()) << path;
        // The second frame has red at 30 and blue at 220, so showing it instead of the first would
        // fail both checks.
        EXPECT_GT(first.pixelColor(10, 15).red(), 150) << path;
        EXPECT_LT(first.pixelColor(10, 15).blue(), 100) << path;
    }
}

TEST(PdfComics, EachPdfPageIsAPageRenderedForReadingOrAtARequestedSize) {
    TempDir dir;
    // Content decides: a PDF keeps working under a comic's extension.
    for (const char* name : {"comic.pdf", "misnamed.cbz"}) {
        SCOPED_TRACE(name);
        const std::string path = dir.File(name);
        WritePdf(QString::fromStdString(path), 3);
        std::unique_ptr<Velloran::ComicFile> comic = TestSupport::Open(path);
        // The static casts further down rely on this check. It also shows that the .cbz name did
        // not lead to the archive reader.
        ASSERT_NE(dynamic_cast<PdfComicFile*>(comic.get()), nullptr);
        // The names are made from the page number, counted from 1 and padded to four digits.
        // RenderPage counts from 0, so "0003.png" is its page 2.
        EXPECT_EQ(comic->ImageList(), (std::vector<std::string>{"0001.png", "0002.png", "0003.png"}));

        Velloran::VByteArray bytes;
        comic->GetFile("0003.png", bytes);
        const QImage page = Decode(QByteArray(bytes.ConstData(), bytes.Size()));
        // A5 is taller than wide: the long side is the reading size.
        EXPECT_EQ(page.height(), PdfComicFile::ReadingSize);
        // The expected size is the page's own, so this call judges just the colours; the height
        // was checked above.
        ExpectTwoColours(page, page.size(), "rendered page");

        // A5 is taller than wide, so the box of 200 x 200 is filled in height and the width comes
        // out smaller.
        const QImage small = static_cast<PdfComicFile*>(comic.get())->RenderPage(0, QSize(200, 200));
        EXPECT_EQ(small.height(), 200);
        EXPECT_LE(small.width(), 200);
        // Index 3 is one past the last of three pages and gives a null image.
        EXPECT_TRUE(static_cast<PdfComicFile*>(comic.get())->RenderPage(3, QSize(200, 200)).isNull());

        // The page loader's path: drawn straight at the size shown, no picture bytes between.
        const std::shared_ptr<ComicDocument> document = ComicDocument::Open(path, Velloran::PageOrderNatural);
        QImage drawn;
        QSize full;
        ASSERT_TRUE(document->RenderPage(2, QSize(300, 300), drawn, full));
        // The size computed for the page and the size of the rendered picture may round
        // differently, hence the tolerance of one pixel.
        EXPECT_NEAR(full.width(), page.width(), 1);
        EXPECT_NEAR(full.height(), page.height(), 1);
        EXPECT_NEAR(drawn.height(), 300, 1);
        EXPECT_LE(drawn.width(), 300);
        ExpectTwoColours(drawn, drawn.size(), "drawn page");
        // An invalid size asks for the page at full reading size, the same as the picture GetFile
        // delivers.
        ASSERT_TRUE(document->RenderPage(2, QSize(), drawn, full));
        EXPECT_EQ(drawn.size(), page.size());

        // One name is past the last page and the other lacks the padding. Neither is in the list,
        // so GetFile must leave the caller's bytes as they were.
        Velloran::VByteArray untouched("kept", 4);
        comic->GetFile("0004.png", untouched);
        comic->GetFile("1.png", untouched);
        EXPECT_EQ(TestSupport::Bytes(untouched), "kept");
    }
    // Starts like a PDF but has no content behind the header.
    TestSupport::WriteFileBytes(dir.File("broken.pdf"), "%PDF-1.4\nnothing else");
    std::unique_ptr<Velloran::ComicFile> broken(Velloran::ComicFile::CreateComicFile(dir.File("broken.pdf").c_str()));
    // Both calls are inside the lambda because the failure may come while opening or while reading
    // the title. Which exception it is does not matter, as long as there is one.
    EXPECT_NE(TestSupport::FileFailure([&] {
                  broken->Initialize(Velloran::PageOrderNatural);
                  Velloran::VByteArray out;
                  broken->GetTitleImage(out);
              }),
              "no exception");
}

TEST(ComicPasswordPrompt, AsksUntilTheComicReadsAndKeepsTheAnswerForItsPathOnly) {
    const std::string path = "/comics/locked.cbz";
    int attempts = 0;
    // Stands in for opening the comic, so no file is needed at this path. It looks the password up
    // in ComicPasswords, which means Unlock has to store an answer there before it tries again.
    const auto open = [&] {
        ++attempts;
        if (Velloran::ComicPasswords::Find(path) != "secret")
            throw Velloran::EncryptedComicException();
    };
    {
        DialogScript dialogs;
        dialogs.AnswerText(true, "guess");
        dialogs.AnswerText(true, "secret");
        EXPECT_TRUE(ComicPasswordPrompt::Unlock(nullptr, path, open));
        ASSERT_EQ(dialogs.TextRequests().size(), 2u);
        EXPECT_EQ(dialogs.TextRequests()[0].label, "“locked.cbz” is protected by a password.");
        EXPECT_EQ(dialogs.TextRequests()[1].label, "Wrong password for “locked.cbz”.");
        EXPECT_TRUE(dialogs.TextRequests()[0].password);
        // One attempt without a password, one with "guess" and one with "secret".
        EXPECT_EQ(attempts, 3);
        EXPECT_EQ(Velloran::ComicPasswords::Find(path), "secret");
        EXPECT_EQ(Velloran::ComicPasswords::Find("/comics/other.cbz"), "");
    }
    {
        // Already unlocked: nothing is asked.
        DialogScript dialogs;
        // Relies on the password the block above left in ComicPasswords; the blocks share that
        // store and have to run in this order.
        EXPECT_TRUE(ComicPasswordPrompt::Unlock(nullptr, path, open));
        EXPECT_TRUE(dialogs.TextRequests().empty());
    }
    {
        // The remembered password no longer fits, so the question comes up and is cancelled.
        // Unlock then reports false and must also drop the stale password, not just leave it in
        // place.
        Velloran::ComicPasswords::Remember(path, "stale");
        DialogScript dialogs;
        dialogs.AnswerText(false);
        EXPECT_FALSE(ComicPasswordPrompt::Unlock(nullptr, path, open));
        EXPECT_EQ(Velloran::ComicPasswords::Find(path), "");
    }
    // Other failures are not a password question.
    DialogScript dialogs;
    // The error has to reach the caller unchanged. No answer is scripted, as no dialog may open.
    EXPECT_THROW(ComicPasswordPrompt::Unlock(nullptr, path, [] { throw std::runtime_error("damaged"); }),
                 std::runtime_error);
    EXPECT_TRUE(dialogs.TextRequests().empty());
}

// Small files claiming 16000 x 16000: refused from the declared size, before the
// decoders allocate anything, whether through the page decoder or the handlers.
TEST(PageImageFormats, PagesClaimingHugeSizesAreRefusedBeforeDecoding) {
    DesktopComicUtilities::ApplyImageAllocationLimit();
    // 256 million pixels, which at four bytes each would need about a gigabyte.
    const QSize huge(16000, 16000);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"png", TestSupport::PngHeaderClaiming(16000, 16000)},
        {"jxl", TestSupport::JxlHeaderClaiming(16000, 16000)},
        {"avif", TestSupport::AvifClaiming(TestSupport::EncodeWithMagick(TwoColourImage(16, 16), "avif", 90), 16000, 16000)},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.bytes.isEmpty()) << c.name;
        const ScaledImageDecoder::Result page = ScaledImageDecoder::Decode(c.bytes, QSize(1000, 1400));
        // The declared size is still reported for a refused page, which shows that it was read
        // before the refusal.
        EXPECT_EQ(page.fullSize, huge) << c.name;
        EXPECT_TRUE(page.image.isNull()) << c.name;
        // A null image alone could also come from damaged data. The message proves that the size
        // was the reason.
        EXPECT_TRUE(page.error.contains("more than a page may have")) << c.name << ": " << page.error.toStdString();
        EXPECT_TRUE(Decode(c.bytes).isNull()) << c.name;
    }
    // A real double-page scan is well inside the limit.
    EXPECT_LT(qint64(12000) * 8000, DesktopComicUtilities::MaximumPagePixels);
}
