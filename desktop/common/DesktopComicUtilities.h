#pragma once

#include "VByteArray.h"

#include <QPixmap>
#include <QString>

// Decoding page images: the pixel limits every decoder keeps, and bytes to a picture.
class DesktopComicUtilities {
public:
    // Largest picture decoded at full size: wide double-page scans (12000 x 8000) fit,
    // a small file claiming 16000 x 16000 does not. Checked against the size a page
    // declares, before any decoding.
    static constexpr qint64 MaximumPagePixels = 100'000'000;
    // Every decoder's allocation stays within that many pixels of four bytes.
    static constexpr int ImageAllocationLimitMegabytes = 400;

    DesktopComicUtilities() = delete;

    // Lets the image reader take pages up to ImageAllocationLimitMegabytes.
    // Safe to call from any thread; the first call applies it.
    static void ApplyImageAllocationLimit();
    // Decodes image bytes of any format the reader recognises; scaled to fit
    // width x height (keeping the aspect ratio) when both are above 0.
    // Bytes that are no image give a null pixmap.
    static QPixmap ConvertRawImageToPixmap(Velloran::VByteArray& data, int width, int height);
    // Wide (or square) pictures are spreads.
    static bool IsPixmapDoublePage(const QPixmap& pixmap);
};
