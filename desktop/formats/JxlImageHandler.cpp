#include "JxlImageHandler.h"

#include "PageImageSignature.h"

#include <QIODevice>
#include <QImage>

#include <jxl/decode.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Most samples one accumulator may sum: alpha-weighted samples reach 255 * 255.
const quint64 MaximumSamplesPerPixel = 60000;

// Shrinks the decoder's scanlines into a picture of `target` as they arrive, each pixel
// the alpha-weighted mean of the source pixels that fall on it, so the full-size picture
// is never held: a large page costs its shown size, not its declared one.
class ShrinkingOutput {
public:
    ShrinkingOutput(const QSize& full, const QSize& target)
        : _target(target), _columnOf(static_cast<size_t>(full.width())), _rowOf(static_cast<size_t>(full.height())),
          _columnCount(static_cast<size_t>(target.width())), _rowCount(static_cast<size_t>(target.height())),
          _sums(static_cast<size_t>(target.width()) * static_cast<size_t>(target.height()) * 4) {
        for (int x = 0; x < full.width(); ++x) {
            _columnOf[static_cast<size_t>(x)] = static_cast<int>(qint64(x) * target.width() / full.width());
            ++_columnCount[static_cast<size_t>(_columnOf[static_cast<size_t>(x)])];
        }
        for (int y = 0; y < full.height(); ++y) {
            _rowOf[static_cast<size_t>(y)] = static_cast<int>(qint64(y) * target.height() / full.height());
            ++_rowCount[static_cast<size_t>(_rowOf[static_cast<size_t>(y)])];
        }
    }

    static void Receive(void* opaque, size_t x, size_t y, size_t count, const void* pixels) {
        auto* self = static_cast<ShrinkingOutput*>(opaque);
        if (y >= self->_rowOf.size() || x + count > self->_columnOf.size())
            return;
        const auto* source = static_cast<const uint8_t*>(pixels);
        quint32* row = self->_sums.data() + size_t(self->_rowOf[y]) * size_t(self->_target.width()) * 4;
        for (size_t i = 0; i < count; ++i, source += 4) {
            quint32* sum = row + size_t(self->_columnOf[x + i]) * 4;
            const quint32 alpha = source[3];
            sum[0] += source[0] * alpha;
            sum[1] += source[1] * alpha;
            sum[2] += source[2] * alpha;
            sum[3] += alpha;
        }
    }

    bool Finish(QImage* image) const {
        QImage shrunk;
        if (!QImageIOHandler::allocateImage(_target, QImage::Format_RGBA8888_Premultiplied, &shrunk))
            return false;
        for (int y = 0; y < _target.height(); ++y) {
            uint8_t* line = shrunk.scanLine(y);
            const quint32* sum = _sums.data() + size_t(y) * size_t(_target.width()) * 4;
            for (int x = 0; x < _target.width(); ++x, sum += 4, line += 4) {
                const quint32 samples = std::max<quint32>(1, _columnCount[size_t(x)] * _rowCount[size_t(y)]);
                for (int channel = 0; channel < 3; ++channel)
                    line[channel] = static_cast<uint8_t>(sum[channel] / (255 * samples));
                line[3] = static_cast<uint8_t>(sum[3] / samples);
            }
        }
        *image = shrunk;
        return true;
    }

    // The size to shrink to on the way for `wanted`: never more samples to a pixel
    // than an accumulator holds (the rest is a smooth scale after); invalid when the
    // picture is too little larger for shrinking on the way to pay.
    static QSize Reachable(const QSize& full, const QSize& wanted) {
        if (!wanted.isValid() || wanted.isEmpty() || wanted.width() * 2 > full.width() ||
            wanted.height() * 2 > full.height())
            return QSize();
        QSize target = wanted;
        while (quint64((full.width() + target.width() - 1) / target.width()) *
                   quint64((full.height() + target.height() - 1) / target.height()) >
               MaximumSamplesPerPixel)
            target *= 2;
        return target;
    }

private:
    QSize _target;
    std::vector<int> _columnOf;
    std::vector<int> _rowOf;
    std::vector<quint32> _columnCount;
    std::vector<quint32> _rowCount;
    std::vector<quint32> _sums; // red, green, blue weighted by alpha, then alpha
};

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
// full frame, shrunk on the way when `wanted` is well below its size.
bool Decode(const QByteArray& bytes, QSize* size, QImage* image, const QSize& wanted = QSize()) {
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
    std::unique_ptr<ShrinkingOutput> shrinking;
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
            const QSize target = ShrinkingOutput::Reachable(OrientedSize(info), wanted);
            if (target.isValid()) {
                shrinking = std::make_unique<ShrinkingOutput>(OrientedSize(info), target);
                if (JxlDecoderSetImageOutCallback(decoder.get(), &format, &ShrinkingOutput::Receive,
                                                  shrinking.get()) != JXL_DEC_SUCCESS)
                    return false;
                break;
            }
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
            if (shrinking)
                return shrinking->Finish(image);
            *image = decoded;
            return true;
        default:
            return false;
        }
    }
}

} // namespace

bool JxlImageHandler::canRead() const {
    if (!PageImageSignature::IsJxl(device()))
        return false;
    setFormat("jxl");
    return true;
}

bool JxlImageHandler::ReadImage(const QByteArray& bytes, QImage* image) const {
    return Decode(bytes, nullptr, image, WantedSize());
}

bool JxlImageHandler::ReadSize(const QByteArray& bytes, QSize* size) const { return Decode(bytes, size, nullptr); }
