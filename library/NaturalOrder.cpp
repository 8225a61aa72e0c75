#include "NaturalOrder.h"

#include <cstring>

namespace Velloran {

namespace {

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Sort weight of a single non-digit byte: the separator first, ASCII letters
// folded to lower case, everything else (UTF-8 included) by its byte value.
int Weight(unsigned char c) {
    if (c == '/')
        return -1;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 'a';
    return c;
}

int Sign(int value) { return (value > 0) - (value < 0); }

} // namespace

int NaturalOrder::Compare(const std::string& first, const std::string& second) {
    const char* a = first.data();
    const char* b = second.data();
    const std::size_t aSize = first.size();
    const std::size_t bSize = second.size();
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < aSize && j < bSize) {
        const unsigned char ca = static_cast<unsigned char>(a[i]);
        const unsigned char cb = static_cast<unsigned char>(b[j]);
        if (IsDigit(ca) && IsDigit(cb)) {
            // Compare the runs as numbers of any length: drop leading zeros, then
            // the longer run is larger, and equal lengths compare digit by digit.
            std::size_t aStart = i;
            std::size_t bStart = j;
            while (aStart < aSize && a[aStart] == '0')
                ++aStart;
            while (bStart < bSize && b[bStart] == '0')
                ++bStart;
            std::size_t aEnd = aStart;
            std::size_t bEnd = bStart;
            while (aEnd < aSize && IsDigit(static_cast<unsigned char>(a[aEnd])))
                ++aEnd;
            while (bEnd < bSize && IsDigit(static_cast<unsigned char>(b[bEnd])))
                ++bEnd;
            const std::size_t aLength = aEnd - aStart;
            const std::size_t bLength = bEnd - bStart;
            if (aLength != bLength)
                return aLength < bLength ? -1 : 1;
            if (aLength > 0) {
                const int digits = std::memcmp(a + aStart, b + bStart, aLength);
                if (digits != 0)
                    return Sign(digits);
            }
            i = aEnd;
            j = bEnd;
            continue;
        }
        const int weightA = Weight(ca);
        const int weightB = Weight(cb);
        if (weightA != weightB)
            return weightA < weightB ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < aSize)
        return 1;
    if (j < bSize)
        return -1;
    // Same up to case and zero padding ('A.jpg' and 'a.jpg', '1.jpg' and '01.jpg').
    return Sign(first.compare(second));
}

} // namespace Velloran
