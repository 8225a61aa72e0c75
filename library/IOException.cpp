/*
 * Passes its message up to VException, the base of these exception types.
 */
#include "IOException.h"

namespace Velloran {

IOException::IOException(const char* message) : VException(message) {}

} // namespace Velloran
