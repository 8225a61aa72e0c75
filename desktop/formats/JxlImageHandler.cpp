#include "JxlImageHandler.h"

#include <QIODevice>
#include <QImage>

#include <jxl/decode.h>

#include <memory>

namespace {

struct DecoderDeleter {
    void operator()(JxlDecoder* decoder) const { JxlDecoderDestroy(decoder); }
};
using Decoder = std::unique_ptr<JxlDecoder, DecoderDeleter>;

// Size as shown, after the orientation the file asks for.
QSize OrientedSize(const JxlBasicInfo& info) {
    const bool turned = info.orientation >= JXL_ORIENT_TRANSPOSE;
    return turned ? QSize(static_cast<int>(info.ysize), static_cast<int>(info.xsize))
                  : QSize(static_cast<int>(info.xsize), static_cast<int>(info.ysize));
}

// Decodes up to the basic information, and with `image` set on to the first
// full frame.
bool Decode(const QByteArray& bytes, QSize* size, QImage* image) {
    Decoder decoder(JxlDecoderCreate(nullptr));
    if (!decoder)
        return false;
    const int events = JXL_DEC_BASIC_INFO | (image ? JXL_DEC_FULL_IMAGE : 0);
    if (JxlDecoderSubscribeEvents(decoder.get(), events) != JXL_DEC_SUCCESS)
        return false;
    if (JxlDecoderSetInput(decoder.get(), reinterpret_cast<const uint8_t*>(bytes.constData()),
                           static_cast<size_t>(bytes.size())) != JXL_DEC_SUCCESS)
        return false;
    JxlDecoderCloseInput(decoder.get());

    const JxlPixelFormat format = {4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    JxlBasicInfo info{};
    QImage decoded;
    for (;;) {
        switch (JxlDecoderProcessInput(decoder.get())) {
        case JXL_DEC_BASIC_INFO:
            if (JxlDecoderGetBasicInfo(decoder.get(), &info) != JXL_DEC_SUCCESS)
                return false;
            if (size)
                *size = OrientedSize(info);
            if (!image)
                return true;
            // A few bytes may claim any size; the decoder's buffers grow with it.
            if (!WholeFileImageHandler::WithinAllocationLimit(info.xsize, info.ysize))
                return false;
            break;
        case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
            size_t needed = 0;
            if (JxlDecoderImageOutBufferSize(decoder.get(), &format, &needed) != JXL_DEC_SUCCESS)
                return false;
            if (!QImageIOHandler::allocateImage(OrientedSize(info), QImage::Format_RGBA8888, &decoded) ||
                static_cast<size_t>(decoded.sizeInBytes()) != needed)
                return false;
            if (JxlDecoderSetImageOutBuffer(decoder.get(), &format, decoded.bits(), needed) != JXL_DEC_SUCCESS)
                return false;
            break;
        }
        case JXL_DEC_FULL_IMAGE:
            // Animations show their first frame.
            *image = decoded;
            return true;
        default:
            return false;
        }
    }
}

} // namespace

bool JxlImageHandler::CanRead(QIODevice* device) {
    if (!device)
        return false;
    const QByteArray head = device->peek(12);
    const JxlSignature signature =
        JxlSignatureCheck(reinterpret_cast<const uint8_t*>(head.constData()), static_cast<size_t>(head.size()));
    return signature == JXL_SIG_CODESTREAM || signature == JXL_SIG_CONTAINER;
}

bool JxlImageHandler::canRead() const {
    if (!CanRead(device()))
        return false;
    setFormat("jxl");
    return true;
}

bool JxlImageHandler::ReadImage(const QByteArray& bytes, QImage* image) const {
    return Decode(bytes, nullptr, image);
}

bool JxlImageHandler::ReadSize(const QByteArray& bytes, QSize* size) const { return Decode(bytes, size, nullptr); }
