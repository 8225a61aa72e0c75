/*
 * Passes its message up to IOException, whose handlers therefore catch file errors too.
 */
#include "FileException.h"

namespace Velloran {

FileException::FileException(const char* message) : IOException(message) {}

} // namespace Velloran
