#pragma once

#include <string>

namespace Velloran {

// Orders entry names the way people count pages: runs of digits compare as
// numbers, ASCII letters without regard to case, and '/' before any other
// character so each folder's entries stay together. Names equal under those rules
// fall back to byte order, so the order is total and repeatable. Names whose
// numbers are zero-padded to one width come out in plain byte order.
class NaturalOrder {
public:
    NaturalOrder() = delete;

    // Negative, zero or positive as `first` sorts before, with or after `second`.
    static int Compare(const std::string& first, const std::string& second);
    static bool Less(const std::string& first, const std::string& second) { return Compare(first, second) < 0; }
};

} // namespace Velloran
