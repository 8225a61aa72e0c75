#pragma once

#include "IOException.h"

namespace Velloran {

// Files that cannot be opened, read or written.
class FileException : public IOException {
public:
    explicit FileException(const char* message);
};

} // namespace Velloran
