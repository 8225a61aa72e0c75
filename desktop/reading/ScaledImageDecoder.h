#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// Decodes image bytes to fit a box, on whatever thread calls it (workers only: it
// costs a decode). The JPEG decoder shrinks by a power of two while it decodes,
// which skips most of its work; whatever is left is scaled smoothly to the exact
// size. Pictures are never enlarged. The result is RGB32, or ARGB32_Premultiplied
// when the picture has alpha: the formats the raster painter draws without
// converting.
class ScaledImageDecoder {
public:
    struct Result {
        QImage image;   // null when the bytes do not decode
        QSize fullSize; // from the header; invalid when even that could not be read
        QString error;  // the decoder's message when image is null
    };

    enum class Speed {
        Exact, // the fitted size, sharp
        // A JPEG whose fitted size needs a full decode and a resample is decoded at the
        // power of two that comes closest (at least two thirds of the fitted size) and
        // left at that: a picture to show at once while the exact one is made.
        Quick,
    };

    // An invalid or empty box decodes at full size. A picture that would decode past
    // DesktopComicUtilities::MaximumPagePixels is refused from its declared size.
    // Decodes running at once (pages, read-ahead, thumbnails, covers) share one budget
    // for the pictures they hold while decoding: a decode waits on its worker until
    // there is room, and one that could never fit is refused.
    static Result Decode(const QByteArray& bytes, const QSize& box, Speed speed = Speed::Exact);
    static void SetDecodeBudget(qint64 bytes);
    static qint64 DecodeBudget();
    // The most the decodes held at once since the last reset.
    static qint64 PeakDecodeBytes();
    static void ResetPeakDecodeBytes();
};
