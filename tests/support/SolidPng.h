#pragma once

// Builds the PNG bytes of a huge one-colour image in a blink: the compressed
// stream is written by hand as back-references to the first row, so no pixel
// buffer is ever allocated or compressed. Decoding it still costs the full size.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace TestSupport {

namespace SolidPngDetail {

class BitWriter {
public:
    std::string bytes;
    void Bits(uint32_t value, int count) {
        for (int i = 0; i < count; ++i)
            Bit((value >> i) & 1u);
    }
    // Huffman codes go out most significant bit first.
    void Code(uint32_t code, int length) {
        for (int i = length - 1; i >= 0; --i)
            Bit((code >> i) & 1u);
    }
    void Flush() {
        if (_used > 0)
            bytes += static_cast<char>(_current);
        _current = 0;
        _used = 0;
    }

private:
    void Bit(uint32_t bit) {
        _current |= static_cast<uint8_t>(bit << _used);
        if (++_used == 8)
            Flush();
    }
    uint8_t _current = 0;
    int _used = 0;
};

// Fixed Huffman code of a literal/length symbol.
inline void Symbol(BitWriter& out, int symbol) {
    if (symbol < 144)
        out.Code(0x30 + symbol, 8);
    else if (symbol < 256)
        out.Code(0x190 + symbol - 144, 9);
    else if (symbol < 280)
        out.Code(symbol - 256, 7);
    else
        out.Code(0xC0 + symbol - 280, 8);
}

inline void Match(BitWriter& out, int length, int distance) {
    static const int lengthBase[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                     31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static const int lengthExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    int code = 28;
    while (lengthBase[code] > length)
        --code;
    Symbol(out, 257 + code);
    out.Bits(length - lengthBase[code], lengthExtra[code]);
    int distanceCode = 0, base = 1, extra = 0;
    while (true) {
        const int span = 1 << extra;
        if (distance < base + span)
            break;
        base += span;
        ++distanceCode;
        extra = distanceCode < 2 ? 0 : distanceCode / 2 - 1;
    }
    out.Code(distanceCode, 5);
    out.Bits(distance - base, extra);
}

inline void Copy(BitWriter& out, uint64_t length, int distance) {
    while (length > 0) {
        // Never leave a remainder shorter than the shortest match.
        int chunk = length > 258 ? 258 : static_cast<int>(length);
        if (length > 258 && length - 258 < 3)
            chunk = 256;
        Match(out, chunk, distance);
        length -= static_cast<uint64_t>(chunk);
    }
}

inline uint32_t Crc(const std::string& data) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : data) {
        crc ^= byte;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

inline std::string BigEndian(uint32_t value) {
    return std::string{static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
                       static_cast<char>(value)};
}

inline std::string Chunk(const std::string& type, const std::string& data) {
    return BigEndian(static_cast<uint32_t>(data.size())) + type + data + BigEndian(Crc(type + data));
}

} // namespace SolidPngDetail

// An 8-bit RGB PNG of width x height pixels, all of one colour. Width up to 10922.
inline std::string SolidRgbPng(int width, int height, uint8_t red, uint8_t green, uint8_t blue) {
    using namespace SolidPngDetail;
    const int rowBytes = 1 + 3 * width;
    if (width < 2 || height < 1 || rowBytes > 32768)
        throw std::invalid_argument("SolidRgbPng: unsupported size");

    BitWriter deflate;
    deflate.Bits(1, 1); // last block
    deflate.Bits(1, 2); // fixed Huffman codes
    for (int symbol : {0, int(red), int(green), int(blue)})
        Symbol(deflate, symbol);
    Copy(deflate, static_cast<uint64_t>(rowBytes - 4), 3);
    Copy(deflate, static_cast<uint64_t>(rowBytes) * static_cast<uint64_t>(height - 1), rowBytes);
    Symbol(deflate, 256);
    deflate.Flush();

    // Adler-32 of the filtered rows, a whole row at a time: each row adds its byte
    // sum to a, and to b the running a times the row length plus the weighted sum.
    const uint64_t modulus = 65521;
    uint64_t rowSum = 0, rowWeighted = 0;
    for (int i = 0; i < rowBytes; ++i) {
        const uint64_t byte = i == 0 ? 0 : (i - 1) % 3 == 0 ? red : (i - 1) % 3 == 1 ? green : blue;
        rowSum += byte;
        rowWeighted += static_cast<uint64_t>(rowBytes - i) * byte;
    }
    uint64_t a = 1, b = 0;
    for (int y = 0; y < height; ++y) {
        b = (b + static_cast<uint64_t>(rowBytes) * a + rowWeighted) % modulus;
        a = (a + rowSum) % modulus;
    }
    const std::string zlib = std::string("\x78\x01", 2) + deflate.bytes + BigEndian(static_cast<uint32_t>(b << 16 | a));

    const std::string header = BigEndian(static_cast<uint32_t>(width)) + BigEndian(static_cast<uint32_t>(height)) +
                               std::string("\x08\x02\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", header) + Chunk("IDAT", zlib) + Chunk("IEND", "");
}

} // namespace TestSupport
