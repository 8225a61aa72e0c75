#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Velloran {

// Reads a run of rows of a PNG held in memory without decoding the rest of the
// picture: rows above the run are decoded through one scratch row and the file is
// left after the run. Interlaced files spread every row over the whole file, so they
// are refused; callers decode those whole.
class PngRows {
public:
    struct Header {
        int width = 0;
        int height = 0;
        bool interlaced = false;
        bool alpha = false; // an alpha channel or a transparent colour
    };

    static bool ReadHeader(const unsigned char* data, std::size_t size, Header& header, std::string* error = nullptr);

    // Rows [top, top + count) as 32-bit 0xAARRGGBB words, not premultiplied, into
    // `out` with rows `stride` words apart. False, with a message, for bad input,
    // an interlaced file or rows outside the picture.
    static bool Read(const unsigned char* data, std::size_t size, int top, int count, std::uint32_t* out,
                     std::ptrdiff_t stride, std::string* error = nullptr);

    // Reads runs of rows going down the picture without starting over: a run at or
    // below the last one read continues where that ended, so walking down a tall page
    // decodes each row once. A run above it starts from the top again. `data` must
    // outlive the stream.
    class Stream {
    public:
        Stream(const unsigned char* data, std::size_t size);
        ~Stream();
        Stream(const Stream&) = delete;
        Stream& operator=(const Stream&) = delete;

        int NextRow() const; // the first row not read yet; 0 before any read
        bool Read(int top, int count, std::uint32_t* out, std::ptrdiff_t stride, std::string* error = nullptr);

    private:
        struct State;
        const unsigned char* _data;
        std::size_t _size;
        std::unique_ptr<State> _state;
    };
};

} // namespace Velloran
