/*
 * Passes the message on to DataException and adds no state.
 */
#include "ArgumentException.h"

namespace Velloran {

ArgumentException::ArgumentException(const char* message) : DataException(message) {}

} // namespace Velloran
