#include "AvifImageHandler.h"

#include "PageImageSignature.h"

#include <QIODevice>
#include <QImage>

#include <avif/avif.h>

#include <memory>

namespace {

struct DecoderDeleter {
    void operator()(avifDecoder* decoder) const { avifDecoderDestroy(decoder); }
};
using Decoder = std::unique_ptr<avifDecoder, DecoderDeleter>;

// A decoder over `bytes`, parsed up to the image properties; null when the data
// is not an AVIF it can read. `bytes` must outlive the decoder.
Decoder Parse(const QByteArray& bytes) {
    Decoder decoder(avifDecoderCreate());
    if (!decoder)
        return nullptr;
    decoder->maxThreads = 1;
    if (avifDecoderSetIOMemory(decoder.get(), reinterpret_cast<const uint8_t*>(bytes.constData()),
                               static_cast<size_t>(bytes.size())) != AVIF_RESULT_OK ||
        avifDecoderParse(decoder.get()) != AVIF_RESULT_OK)
        return nullptr;
    return decoder;
}

} // namespace

bool AvifImageHandler::canRead() const {
    if (!PageImageSignature::IsAvif(device()))
        return false;
    setFormat("avif");
    return true;
}

bool AvifImageHandler::ReadImage(const QByteArray& bytes, QImage* image) const {
    Decoder decoder = Parse(bytes);
    // The declared size is checked before the planes are allocated and decoded.
    if (!decoder || !WithinAllocationLimit(decoder->image->width, decoder->image->height) ||
        avifDecoderNextImage(decoder.get()) != AVIF_RESULT_OK)
        return false;

    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, decoder->image);
    rgb.format = AVIF_RGB_FORMAT_RGBA;
    rgb.depth = 8;
    QImage decoded;
    if (!allocateImage(QSize(static_cast<int>(rgb.width), static_cast<int>(rgb.height)),
                       QImage::Format_RGBA8888, &decoded))
        return false;
    rgb.pixels = decoded.bits();
    rgb.rowBytes = static_cast<uint32_t>(decoded.bytesPerLine());
    if (avifImageYUVToRGB(decoder->image, &rgb) != AVIF_RESULT_OK)
        return false;
    *image = decoded;
    return true;
}

// Only the container is parsed: no pixel is decoded for the size.
bool AvifImageHandler::ReadSize(const QByteArray& bytes, QSize* size) const {
    Decoder decoder = Parse(bytes);
    if (!decoder)
        return false;
    *size = QSize(static_cast<int>(decoder->image->width), static_cast<int>(decoder->image->height));
    return true;
}
