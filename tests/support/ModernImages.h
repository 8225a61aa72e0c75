/*
 * Turns a QImage into the bytes of an encoded file. EncodeJxl hands the pixels to the encoder in
 * memory, while EncodeWithMagick saves a PNG in a temporary folder, has it converted there and
 * reads the result back. Both throw std::runtime_error when a step they check fails, and the
 * second needs the `convert` program on the PATH.
 */
#pragma once

// Encoders for the page formats Qt cannot write itself, for tests and benchmarks:
// JPEG XL through libjxl's encoder, AVIF through ImageMagick.

#include "TempDir.h"
#include "TestArchive.h"

#include <QByteArray>
#include <QFile>
#include <QImage>

#include <jxl/encode.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace TestSupport {

inline QByteArray EncodeJxl(const QImage& source, float distance = 1.0f) {
    // Comic pages carry no transparency: encode colour only, as real files do.
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    // The deleter frees the encoder on the throwing paths too. The frame settings created from it
    // belong to it and need no release of their own.
    std::unique_ptr<JxlEncoder, void (*)(JxlEncoder*)> encoder(JxlEncoderCreate(nullptr), JxlEncoderDestroy);
    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = static_cast<uint32_t>(image.width());
    info.ysize = static_cast<uint32_t>(image.height());
    info.bits_per_sample = 8;
    info.num_color_channels = 3;
    info.num_extra_channels = 0;
    info.alpha_bits = 0;
    info.uses_original_profile = JXL_FALSE;
    if (JxlEncoderSetBasicInfo(encoder.get(), &info) != JXL_ENC_SUCCESS)
        throw std::runtime_error("jxl basic info");
    JxlColorEncoding color;
    JxlColorEncodingSetToSRGB(&color, JXL_FALSE);
    JxlEncoderSetColorEncoding(encoder.get(), &color);
    JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(encoder.get(), nullptr);
    JxlEncoderSetFrameDistance(settings, distance);
    // QImage rows start at multiples of 4 bytes.
    const JxlPixelFormat format = {3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 4};
    // The size includes the row padding: a row 5 pixels wide has 15 bytes of colour and takes 16.
    if (JxlEncoderAddImageFrame(settings, &format, image.constBits(), static_cast<size_t>(image.sizeInBytes())) !=
        JXL_ENC_SUCCESS)
        throw std::runtime_error("jxl frame");
    // Says that no more frames follow; without it the encoder could not finish the file.
    JxlEncoderCloseInput(encoder.get());
    QByteArray out(1 << 16, '\0');
    uint8_t* next = reinterpret_cast<uint8_t*>(out.data());
    size_t available = static_cast<size_t>(out.size());
    for (;;) {
        const JxlEncoderStatus status = JxlEncoderProcessOutput(encoder.get(), &next, &available);
        if (status == JXL_ENC_SUCCESS)
            break;
        if (status != JXL_ENC_NEED_MORE_OUTPUT)
            throw std::runtime_error("jxl encode");
        // Growing may move the buffer, so the position is kept as an offset and the pointer
        // rebuilt. A full 65536 bytes becomes 131072, with 65536 available again.
        const qsizetype used = next - reinterpret_cast<uint8_t*>(out.data());
        out.resize(out.size() * 2);
        next = reinterpret_cast<uint8_t*>(out.data()) + used;
        available = static_cast<size_t>(out.size() - used);
    }
    // Drops the unused tail, which would otherwise follow the image as zero bytes.
    out.resize(next - reinterpret_cast<uint8_t*>(out.data()));
    return out;
}

// Converts the image with ImageMagick to `extension` ("avif", "gif", ...).
inline QByteArray EncodeWithMagick(const QImage& image, const std::string& extension, int quality = 80) {
    // Lives until the function returns, after the result has been read into memory.
    TempDir folder;
    const std::string source = folder.File("source.png");
    const std::string target = folder.File("target." + extension);
    if (!image.save(QString::fromStdString(source)))
        throw std::runtime_error("cannot write " + source);
    // The target's extension tells ImageMagick the output format.
    if (RunProgram({"convert", source, "-quality", std::to_string(quality), target}) != 0)
        throw std::runtime_error("convert failed for " + extension);
    QFile file(QString::fromStdString(target));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + target);
    return file.readAll();
}

} // namespace TestSupport
