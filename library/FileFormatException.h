#pragma once

#include "FileException.h"

namespace Velloran {

// A file that is not of a known format.
class FileFormatException : public FileException {
public:
    explicit FileFormatException(const char* message);
};

} // namespace Velloran
