#pragma once

#include <string>

namespace Velloran {

// Tells before a comic is opened why it cannot be, in words the user can act on.
// Costs one stat, one open and a read of the file's first bytes (its last bytes
// too when the first say nothing).
class ComicOpenCheck {
public:
    ComicOpenCheck() = delete;

    // Throws FileException with "The file no longer exists.", "Permission denied.",
    // "The file is empty." or "This is not a comic archive." (a folder, a device, or
    // content of no known archive kind).
    static void Check(const std::string& path);
};

} // namespace Velloran
