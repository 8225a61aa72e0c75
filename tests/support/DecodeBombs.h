#pragma once

// Pages that claim a huge size in a few bytes, for tests and benchmarks of the
// decode limits.

#include <QByteArray>

#include <zlib.h>

namespace TestSupport {

// Bits, first written first, packed from the low bit of each byte as JPEG XL reads them.
struct BitWriter {
    QByteArray bytes;
    int used = 0;
    void Put(quint32 value, int count) {
        for (int i = 0; i < count; ++i, ++used) {
            if (used % 8 == 0)
                bytes.append('\0');
            if ((value >> i) & 1u)
                bytes[bytes.size() - 1] = char(bytes.back() | (1 << (used % 8)));
        }
    }
};

// A JPEG XL codestream header claiming width x height, with no picture after it.
inline QByteArray JxlHeaderClaiming(quint32 width, quint32 height) {
    BitWriter bits;
    bits.Put(0xFF, 8);
    bits.Put(0x0A, 8);
    bits.Put(0, 1);              // not small
    bits.Put(2, 2);              // height - 1 in 18 bits
    bits.Put(height - 1, 18);
    bits.Put(0, 3);              // no ratio: width follows
    bits.Put(2, 2);
    bits.Put(width - 1, 18);
    bits.Put(1, 1);              // default metadata
    bits.Put(0, 16);
    return bits.bytes;
}

// A PNG header claiming width x height (8-bit grey) and a scrap of data.
inline QByteArray PngHeaderClaiming(quint32 width, quint32 height) {
    const auto chunk = [](const QByteArray& type, const QByteArray& data) {
        QByteArray out;
        const auto put32 = [&out](quint32 v) {
            for (int shift = 24; shift >= 0; shift -= 8)
                out.append(char((v >> shift) & 0xFF));
        };
        put32(quint32(data.size()));
        const QByteArray body = type + data;
        out += body;
        put32(quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))));
        return out;
    };
    QByteArray header;
    for (quint32 v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            header.append(char((v >> shift) & 0xFF));
    header += QByteArray("\x08\x00\x00\x00\x00", 5);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", QByteArray(64, '\0')) +
           chunk("IEND", QByteArray());
}

// The AVIF's declared size ('ispe' box) changed; its picture data stays small.
inline QByteArray AvifClaiming(QByteArray avif, quint32 width, quint32 height) {
    const qsizetype box = avif.indexOf("ispe");
    if (box < 0)
        return {};
    for (int i = 0; i < 4; ++i) {
        avif[box + 8 + i] = char((width >> (24 - 8 * i)) & 0xFF);
        avif[box + 12 + i] = char((height >> (24 - 8 * i)) & 0xFF);
    }
    return avif;
}

} // namespace TestSupport
