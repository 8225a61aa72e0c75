#pragma once

#include "FileFormatException.h"

namespace Velloran {

// Raised by the ZIP reader with minizip's status code; a FileFormatException (and so
// a std::exception) like every other unreadable archive.
class FileFormatMinizipException : public FileFormatException {
public:
    FileFormatMinizipException(const char* message, int code);
    int Code() const;

private:
    int _code;
};

} // namespace Velloran
