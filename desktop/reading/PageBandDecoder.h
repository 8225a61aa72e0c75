#pragma once

#include <QByteArray>
#include <QImage>
#include <QMutex>
#include <QSize>
#include <QString>

#include "PngRows.h"

#include <memory>

// Decodes horizontal bands of one page at a display width, on whatever worker calls
// it, so a page tens of thousands of pixels tall never exists whole at display size.
// JPEG bands come from the decoder's own clip and scale; PNG bands from the rows they
// cover; pictures of other formats (and interlaced PNG files) are decoded once at the
// display width, kept, and cut. No decode may take more than the pixel limit.
// Safe to call from several workers at once.
class PageBandDecoder {
public:
    enum class Method { Clipped, Rows, Whole };

    struct Band {
        QImage image;  // RGB32, or ARGB32_Premultiplied with alpha; null on failure
        QString error; // why image is null
    };

    // 64 M pixels: a quarter of a GiB at four bytes a pixel.
    static constexpr qint64 DefaultPixelLimit = qint64(64) << 20;

    explicit PageBandDecoder(QByteArray bytes, qint64 pixelLimit = DefaultPixelLimit);

    QSize FullSize() const { return _fullSize; } // invalid when the header does not read
    Method UsedMethod() const { return _method; }
    // The page's height at `width`, rounded as the strip lays it out.
    static int HeightAt(const QSize& full, int width);

    // Rows [top, top + height) of the page fitted to `width`.
    Band Decode(int width, int top, int height) const;

private:
    struct SourceRows {
        int first;
        int last; // past the end
    };
    // The page's rows a band covers, with a little more for the scaler on each side.
    SourceRows RowsFor(int width, int top, int height) const;
    Band ScaleAndCut(QImage rows, SourceRows source, int width, int top, int height) const;
    Band DecodeClipped(int width, int top, int height) const;
    Band DecodeRows(int width, int top, int height) const;
    Band DecodeWhole(int width, int top, int height) const;
    // Fills `rows` with the source rows; an error text on failure.
    QString ReadRows(SourceRows source, QImage& rows) const;

    const QByteArray _bytes;
    const qint64 _pixelLimit;
    QSize _fullSize;
    Method _method = Method::Whole;
    bool _alpha = false;
    // PNG rows are read going down one stream, so bands asked for top to bottom decode
    // each row once instead of every row above each band again.
    mutable QMutex _rowsLock;
    mutable std::unique_ptr<Velloran::PngRows::Stream> _stream;
    // The last rows the stream read: neighbouring bands overlap by the scaler's padding.
    mutable QImage _tail;
    mutable int _tailFirst = 0;
    mutable QMutex _wholeLock;
    mutable QImage _whole; // the page at _whole.width(), for pictures that cannot be cut
};
