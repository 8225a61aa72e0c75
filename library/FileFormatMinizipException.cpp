/*
 * Keeps an integer status code beside the message it passes up to FileFormatException.
 */
#include "FileFormatMinizipException.h"

namespace Velloran {

FileFormatMinizipException::FileFormatMinizipException(const char* message, int code)
    : FileFormatException(message), _code(code) {}

int FileFormatMinizipException::Code() const { return _code; }

} // namespace Velloran
