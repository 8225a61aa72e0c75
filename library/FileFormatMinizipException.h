#pragma once

#include "FileFormatException.h"

namespace Velloran {

// Raised by the ZIP reader with minizip's status code. The base is deliberately
// private: handlers for the public tree do not catch it, callers use catch-all.
class FileFormatMinizipException : private FileFormatException {
public:
    FileFormatMinizipException(const char* message, int code);
    using FileFormatException::what;
    int Code() const;

private:
    int _code;
};

} // namespace Velloran
