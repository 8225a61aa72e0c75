/*
 * Passes its message up to FileException, adding only a narrower type to catch.
 */
#include "FileFormatException.h"

namespace Velloran {

FileFormatException::FileFormatException(const char* message) : FileException(message) {}

} // namespace Velloran
