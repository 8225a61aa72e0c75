/*
 * Copies the message, so the caller's buffer may go away.
 */
#include "VException.h"

namespace Velloran {

VException::VException(const char* message) : _message(message ? message : "") {}

const char* VException::what() const noexcept { return _message.c_str(); }

} // namespace Velloran
