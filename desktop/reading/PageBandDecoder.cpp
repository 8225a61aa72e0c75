/*
 * Decodes a horizontal band of a page at a given display width, doing as little of the page as its
 * format allows. The constructor reads the header and picks the method; Decode checks and trims
 * the band, then hands it on. JPEG is read through a clip rectangle, plain PNG row by row from a
 * stream that goes on where the last band ended, and the rest is decoded whole and kept at one
 * width. The row paths share the same sums for which source rows a band needs and how they are
 * scaled and cut.
 */
#include "reading/PageBandDecoder.h"

#include "PngRows.h"
#include "common/DesktopComicUtilities.h"
#include "common/PictureFormat.h"

#include <QBuffer>
#include <QImageReader>
#include <QMutexLocker>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>

namespace {

// Source rows past each end of a band: smooth scaling reads its neighbours, so cut
// pieces scaled alone still join without a seam.
constexpr int BandPadding = 2;
// Rows kept from the end of the last read, more than neighbouring bands overlap by
// (the padding, rounded to whole display rows).
constexpr int TailRows = 160;

QImage::Format DrawingFormat(bool alpha) {
    return alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
}

QImage Drawable(QImage image) {
    const QImage::Format format = DrawingFormat(image.hasAlphaChannel());
    return image.format() == format ? image : image.convertToFormat(format);
}

PageBandDecoder::Band Failed(const QString& error) { return {QImage(), error}; }

} // namespace

// Settles size and method from the header without decoding the page. An interlaced PNG is left out
// of the row method because its rows are spread over several passes.
PageBandDecoder::PageBandDecoder(QByteArray bytes, qint64 pixelLimit)
    : _bytes(std::move(bytes)), _pixelLimit(pixelLimit) {
    DesktopComicUtilities::ApplyImageAllocationLimit();
    QBuffer buffer;
    buffer.setData(_bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    PictureFormat::Apply(reader, _bytes);
    _fullSize = reader.size();
    if (reader.format() == "jpeg" && reader.supportsOption(QImageIOHandler::ScaledClipRect)) {
        _method = Method::Clipped;
        return;
    }
    Velloran::PngRows::Header header;
    const auto* data = reinterpret_cast<const unsigned char*>(_bytes.constData());
    if (reader.format() == "png" && Velloran::PngRows::ReadHeader(data, size_t(_bytes.size()), header) &&
        !header.interlaced) {
        _method = Method::Rows;
        _alpha = header.alpha;
        _fullSize = QSize(header.width, header.height);
    }
}

// Rounds to the nearest row, with a least height of one for a real page. A page of 1000 by 1500 at
// width 333 gives (499500 + 500) / 1000 = 500. The 64-bit product keeps tall pages from
// overflowing.
int PageBandDecoder::HeightAt(const QSize& full, int width) {
    if (full.isEmpty() || width <= 0)
        return 0;
    return int(std::max<qint64>(1, (qint64(full.height()) * width + full.width() / 2) / full.width()));
}

PageBandDecoder::Band PageBandDecoder::Decode(int width, int top, int height) const {
    if (!_fullSize.isValid() || _fullSize.isEmpty())
        return Failed(QStringLiteral("The page could not be read."));
    const int shownHeight = HeightAt(_fullSize, width);
    if (width <= 0 || top < 0 || height <= 0 || top >= shownHeight)
        return Failed(QStringLiteral("The band lies outside the page."));
    // The last band of a page may be shorter than asked, so callers must go by the height of the
    // image they get.
    height = std::min(height, shownHeight - top);
    if (qint64(width) * height > _pixelLimit)
        return Failed(QStringLiteral("The band is larger than the decoding limit."));
    switch (_method) {
    case Method::Clipped:
        return DecodeClipped(width, top, height);
    case Method::Rows:
        return DecodeRows(width, top, height);
    case Method::Whole:
        break;
    }
    return DecodeWhole(width, top, height);
}

PageBandDecoder::Band PageBandDecoder::DecodeClipped(int width, int top, int height) const {
    QBuffer buffer;
    buffer.setData(_bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    reader.setAutoDetectImageFormat(false); // it is one: the constructor found that
    if (width >= _fullSize.width()) {
        // Asked to enlarge, the decoder would build the whole page first: read the
        // rows at their own size and scale the piece here.
        const SourceRows source = RowsFor(width, top, height);
        // The check is repeated on source rows, which can hold far more pixels than the band
        // shown.
        if (qint64(_fullSize.width()) * (source.last - source.first) > _pixelLimit)
            return Failed(QStringLiteral("The band is larger than the decoding limit."));
        reader.setClipRect(QRect(0, source.first, _fullSize.width(), source.last - source.first));
        QImage rows;
        if (!reader.read(&rows))
            return Failed(reader.errorString());
        return ScaleAndCut(rows, source, width, top, height);
    }
    // The decoder reads only the rows of the clip, shrunk by a power of two while it
    // decodes when the width allows, and scales just that piece.
    reader.setScaledSize(QSize(width, HeightAt(_fullSize, width)));
    reader.setScaledClipRect(QRect(0, top, width, height));
    QImage image;
    if (!reader.read(&image))
        return Failed(reader.errorString());
    return {Drawable(image), QString()};
}

// Gives the source rows [first, last) behind a band, padded and widened to whole steps. For a page
// of 800 by 1200 shown 600 wide, the height is 900 and four source rows make three shown ones. A
// band at 100 of height 50 needs rows 133 to 200, padding makes that 131 to 202, and the steps
// make it 128 to 204.
PageBandDecoder::SourceRows PageBandDecoder::RowsFor(int width, int top, int height) const {
    const int shownHeight = HeightAt(_fullSize, width);
    const int fullHeight = _fullSize.height();
    int first = std::max(0, int(qint64(top) * fullHeight / shownHeight) - BandPadding);
    int last = std::min(fullHeight, int((qint64(top + height) * fullHeight + shownHeight - 1) / shownHeight) +
                                        BandPadding);
    // Ends on rows that fall on whole display rows, where the ratio allows, so the
    // piece scales to exactly the rows it covers and bands meet without a shift.
    const int step = fullHeight / std::gcd(fullHeight, shownHeight);
    // Ratios with a longer step are left unaligned, since widening to them could read many rows
    // for a small band.
    if (step <= 64) {
        first -= first % step;
        last = std::min(fullHeight, (last + step - 1) / step * step);
    }
    return {first, last};
}

PageBandDecoder::Band PageBandDecoder::ScaleAndCut(QImage rows, SourceRows source, int width, int top,
                                                   int height) const {
    const int shownHeight = HeightAt(_fullSize, width);
    const int fullHeight = _fullSize.height();
    rows = Drawable(rows);
    if (width == _fullSize.width())
        return {rows.copy(0, top - source.first, width, height), QString()};
    // Finds where the source rows land on the shown page. Rows 128 to 204 of 1200, shown 900 high,
    // land on 96 to 153, so the piece is scaled to 57 rows and a band at 100 is cut from its row
    // 4.
    const int scaledTop = int((qint64(source.first) * shownHeight + fullHeight / 2) / fullHeight);
    const int scaledBottom = int((qint64(source.last) * shownHeight + fullHeight / 2) / fullHeight);
    const QImage scaled = rows.scaled(width, std::max(1, scaledBottom - scaledTop), Qt::IgnoreAspectRatio,
                                      Qt::SmoothTransformation);
    return {scaled.copy(0, top - scaledTop, width, height), QString()};
}

PageBandDecoder::Band PageBandDecoder::DecodeRows(int width, int top, int height) const {
    const SourceRows source = RowsFor(width, top, height);
    if (qint64(_fullSize.width()) * (source.last - source.first) > _pixelLimit)
        return Failed(QStringLiteral("The band is larger than the decoding limit."));
    QImage rows(_fullSize.width(), source.last - source.first, QImage::Format_ARGB32);
    if (rows.isNull())
        return Failed(QStringLiteral("Out of memory."));
    const QString error = ReadRows(source, rows);
    if (!error.isEmpty())
        return Failed(error);
    // Just relabels the pixels as having no alpha, which spares a conversion of the whole piece.
    if (!_alpha)
        rows.reinterpretAsFormat(QImage::Format_RGB32);
    return ScaleAndCut(rows, source, width, top, height);
}

// Fills the rows from the kept tail first and the stream after that, because neighbouring bands
// overlap. If the last read ended at row 204 and this one wants 196 to 272, rows 196 to 203 are
// copied and the stream goes on from 204. The lock covers stream and tail together, as they must
// describe the same place.
QString PageBandDecoder::ReadRows(SourceRows source, QImage& rows) const {
    QMutexLocker lock(&_rowsLock);
    if (!_stream)
        _stream = std::make_unique<Velloran::PngRows::Stream>(reinterpret_cast<const unsigned char*>(_bytes.constData()),
                                                              size_t(_bytes.size()));
    const int bytesPerLine = int(std::min<qsizetype>(rows.bytesPerLine(), _tail.bytesPerLine()));
    int from = source.first;
    const int streamed = _stream->NextRow();
    if (!_tail.isNull() && from >= _tailFirst && from < streamed) {
        for (; from < std::min(streamed, source.last); ++from)
            std::memcpy(rows.scanLine(from - source.first), _tail.constScanLine(from - _tailFirst), size_t(bytesPerLine));
    }
    if (from == source.last)
        return QString();
    std::string error;
    if (!_stream->Read(from, source.last - from, reinterpret_cast<std::uint32_t*>(rows.scanLine(from - source.first)),
                       rows.bytesPerLine() / 4, &error)) {
        // After a failed read the tail may no longer match the stream, so it is dropped.
        _tail = QImage();
        return QString::fromStdString(error);
    }
    const int kept = std::min(TailRows, source.last - source.first);
    _tailFirst = source.last - kept;
    _tail = rows.copy(0, _tailFirst - source.first, rows.width(), kept);
    return QString();
}

// Keeps the page scaled to the last width asked for, so further bands at that width are plain
// copies, while another width decodes the page again. A failed attempt leaves a null image of
// width 0, which matches no valid width, so the next call tries once more.
PageBandDecoder::Band PageBandDecoder::DecodeWhole(int width, int top, int height) const {
    QMutexLocker lock(&_wholeLock);
    if (_whole.width() != width) {
        _whole = QImage();
        if (qint64(_fullSize.width()) * _fullSize.height() > _pixelLimit)
            return Failed(QStringLiteral("The page is larger than the decoding limit."));
        QBuffer buffer;
        buffer.setData(_bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        PictureFormat::Apply(reader, _bytes);
        QImage image;
        if (!reader.read(&image))
            return Failed(reader.errorString());
        image = Drawable(image);
        const QSize shown(width, HeightAt(_fullSize, width));
        _whole = image.size() == shown ? image : image.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return {_whole.copy(0, top, width, std::min(height, _whole.height() - top)), QString()};
}
