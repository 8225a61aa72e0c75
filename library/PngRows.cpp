/*
 * Decodes PNG data held in memory into 32-bit pixels, a run of rows at a time. Open checks the
 * signature and connects libpng to a Source and a Failure; ReadHeader uses it once, while a Stream
 * keeps the opened reader so that a later run continues where the last one ended. On an error
 * libpng calls OnError, which jumps back to the latest setjmp, where the message is passed on and
 * the call returns false.
 */
#include "PngRows.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

namespace Velloran {

namespace {

struct Source {
    const unsigned char* data;
    std::size_t size;
    std::size_t position;
};

struct Failure {
    char message[256] = {};
};

// position stays within size, so the subtraction cannot wrap. png_error does not return, so a
// short file does not reach the copy.
void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
    Source* source = static_cast<Source*>(png_get_io_ptr(png));
    if (length > source->size - source->position)
        png_error(png, "file ends early");
    std::memcpy(out, source->data + source->position, length);
    source->position += length;
}

// An error handler must not return to libpng, hence the jump. Copying at most 255 characters
// leaves the last zero of message in place, so the text stays terminated.
void OnError(png_structp png, png_const_charp message) {
    Failure* failure = static_cast<Failure*>(png_get_error_ptr(png));
    std::strncpy(failure->message, message, sizeof failure->message - 1);
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// Owns the two libpng structures; a plain struct so longjmp skips no destructor.
struct Reader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~Reader() { png_destroy_read_struct(&png, &info, nullptr); }
};

bool Fail(std::string* error, const char* message) {
    if (error)
        *error = message;
    return false;
}

// Opens `source` and reads its header; the transformations give 8-bit BGRA words.
bool Open(Reader& reader, Source& source, Failure& failure, std::string* error) {
    // The length is tested first, as the comparison reads 8 bytes. It does not move position, so
    // libpng still reads the signature itself.
    if (source.size < 8 || png_sig_cmp(source.data, 0, 8) != 0)
        return Fail(error, "not a PNG file");
    reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, OnError, OnWarning);
    if (!reader.png)
        return Fail(error, "out of memory");
    reader.info = png_create_info_struct(reader.png);
    if (!reader.info)
        return Fail(error, "out of memory");
    png_set_read_fn(reader.png, &source, ReadFromMemory);
    return true;
}

} // namespace

bool PngRows::ReadHeader(const unsigned char* data, std::size_t size, Header& header, std::string* error) {
    Source source{data, size, 0};
    Failure failure;
    Reader reader;
    if (!Open(reader, source, failure, error))
        return false;
    if (setjmp(png_jmpbuf(reader.png)))
        return Fail(error, failure.message);
    png_read_info(reader.png, reader.info);
    header.width = int(png_get_image_width(reader.png, reader.info));
    header.height = int(png_get_image_height(reader.png, reader.info));
    header.interlaced = png_get_interlace_type(reader.png, reader.info) != PNG_INTERLACE_NONE;
    const int colour = png_get_color_type(reader.png, reader.info);
    // Transparency can also come from a tRNS chunk, without an alpha channel in the colour type.
    header.alpha = (colour & PNG_COLOR_MASK_ALPHA) || png_get_valid(reader.png, reader.info, PNG_INFO_tRNS);
    return true;
}

bool PngRows::Read(const unsigned char* data, std::size_t size, int top, int count, std::uint32_t* out,
                   std::ptrdiff_t stride, std::string* error) {
    Stream stream(data, size);
    return stream.Read(top, count, out, stride, error);
}

// libpng holds pointers to source and failure, so they are declared before reader and outlive it
// on destruction. Being on the heap, they keep their addresses between calls.
struct PngRows::Stream::State {
    Source source;
    Failure failure;
    Reader reader;
    std::vector<std::uint32_t> scratch;
    png_uint_32 height = 0;
    int next = 0;
};

PngRows::Stream::Stream(const unsigned char* data, std::size_t size) : _data(data), _size(size) {}

PngRows::Stream::~Stream() = default;

int PngRows::Stream::NextRow() const { return _state ? _state->next : 0; }

bool PngRows::Stream::Read(int top, int count, std::uint32_t* out, std::ptrdiff_t stride, std::string* error) {
    // Rows are decoded from top to bottom only, so going back means starting the file again from
    // row 0.
    if (_state && top < _state->next)
        _state.reset();
    if (!_state) {
        _state = std::make_unique<State>();
        State& state = *_state;
        state.source = Source{_data, _size, 0};
        if (!Open(state.reader, state.source, state.failure, error)) {
            _state.reset();
            return false;
        }
        if (setjmp(png_jmpbuf(state.reader.png))) {
            Fail(error, state.failure.message);
            _state.reset();
            return false;
        }
        png_read_info(state.reader.png, state.reader.info);
        const png_uint_32 width = png_get_image_width(state.reader.png, state.reader.info);
        state.height = png_get_image_height(state.reader.png, state.reader.info);
        if (png_get_interlace_type(state.reader.png, state.reader.info) != PNG_INTERLACE_NONE) {
            _state.reset();
            return Fail(error, "interlaced PNG files are read whole");
        }
        png_structp png = state.reader.png;
        // Palette, low-depth grey and tRNS data are expanded, 16-bit samples cut to 8 bits and
        // grey turned into RGB, so the different kinds of file end in one layout.
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
        const std::uint32_t probe = 1;
        const bool littleEndian = *reinterpret_cast<const unsigned char*>(&probe) == 1;
        if (littleEndian) {
            // The bytes lie in memory as B, G, R, A, which a little-endian word reads as
            // 0xAARRGGBB; pictures without alpha get 0xff, fully opaque.
            png_set_bgr(png);
            png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
        } else {
            png_set_add_alpha(png, 0xff, PNG_FILLER_BEFORE);
            png_set_swap_alpha(png);
        }
        png_read_update_info(png, state.reader.info);
        // scratch and the caller's rows hold one 32-bit word per pixel, so a longer row would be
        // written past their end.
        if (png_get_rowbytes(png, state.reader.info) != std::size_t(width) * 4) {
            _state.reset();
            return Fail(error, "unexpected row layout");
        }
        state.scratch.resize(width);
    }
    State& state = *_state;
    // top is compared with the height first, so the subtraction after it cannot wrap. A refused
    // run leaves the stream open.
    if (top < 0 || count < 0 || png_uint_32(top) > state.height || png_uint_32(count) > state.height - png_uint_32(top))
        return Fail(error, "rows outside the picture");
    // Set again for every run, so a failure lands here and not in a run already over.
    if (setjmp(png_jmpbuf(state.reader.png))) {
        Fail(error, state.failure.message);
        _state.reset();
        return false;
    }
    // Skipped rows still have to be decoded: after rows 0 to 99, a run with top 150 puts rows 100
    // to 149 into scratch before it writes to out.
    for (; state.next < top; ++state.next)
        png_read_row(state.reader.png, reinterpret_cast<png_bytep>(state.scratch.data()), nullptr);
    // stride counts 32-bit words, not bytes, because it is added to a pointer to such words.
    for (int row = 0; row < count; ++row, ++state.next)
        png_read_row(state.reader.png, reinterpret_cast<png_bytep>(out + row * stride), nullptr);
    return true;
}

} // namespace Velloran
