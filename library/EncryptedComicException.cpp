/*
 * Passes its message up to FileFormatException, so handlers for that also catch this type.
 */
#include "EncryptedComicException.h"

namespace Velloran {

EncryptedComicException::EncryptedComicException(const char* message) : FileFormatException(message) {}

} // namespace Velloran
