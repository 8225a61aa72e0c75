/*
 * Lowers and compares text without regard to letter case, and opens the three kinds of file stream
 * through one shared template. The two lowerings are separate: Lowered follows the C++ global
 * locale, while the comparison and the sort predicate built on it follow the C library's. Nothing
 * is kept between calls except those locale settings, so a change to either can change results.
 */
#include "VUtilities.h"

#include <cctype>
#include <locale>

namespace Velloran {

namespace {
// The C library's lowering, which the comparison is defined by.
std::string CLowered(const std::string& text) {
    std::string lowered(text);
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which bytes from 0x80 up have where char is signed.
    for (char& c : lowered)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lowered;
}

template <typename Stream>
void OpenStream(Stream& stream, const std::string& path, std::ios_base::openmode mode) {
    try {
        stream.open(path.c_str(), mode);
        if (stream.is_open())
            stream.clear();
        else
            stream.setstate(std::ios_base::failbit);
    } catch (const std::ios_base::failure&) {
        // Streams set to throw report an unopenable file like any other.
        stream.setstate(std::ios_base::failbit);
    }
}
} // namespace

std::string VUtilities::Lowered(const std::string& text) {
    std::string lowered(text);
    const std::locale locale;
    for (char& c : lowered)
        c = std::tolower(c, locale);
    return lowered;
}

int VUtilities::CaseInsensitiveCompare(const std::string& first, const std::string& second) {
    const std::string a = CLowered(first);
    const std::string b = CLowered(second);
    // Bytes are compared as unsigned, so those from 0x80 up sort after ASCII.
    const size_t common = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < common; ++i) {
        const unsigned char x = static_cast<unsigned char>(a[i]);
        const unsigned char y = static_cast<unsigned char>(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    // With equal common parts the longer string is greater: "ab" against "ABCD" gives -2, equal
    // lengths give 0. The clamp keeps the difference within int.
    const size_t lengthDifference = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
    const int clamped = lengthDifference > 0x7fffffff ? 0x7fffffff : static_cast<int>(lengthDifference);
    return a.size() >= b.size() ? clamped : -clamped;
}

void VUtilities::Openfstream(std::fstream& stream, const std::string& path, std::ios_base::openmode mode) {
    OpenStream(stream, path, mode);
}

void VUtilities::Openfstream(std::ifstream& stream, const std::string& path, std::ios_base::openmode mode) {
    OpenStream(stream, path, mode);
}

void VUtilities::Openfstream(std::ofstream& stream, const std::string& path, std::ios_base::openmode mode) {
    OpenStream(stream, path, mode);
}

} // namespace Velloran

// Names differing only in case yield false both ways, the strict ordering std::sort requires.
bool string_compare_nocase(const std::string& first, const std::string& second) {
    return Velloran::VUtilities::CaseInsensitiveCompare(first, second) < 0;
}
