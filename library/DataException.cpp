/*
 * Passes its message on to VException and adds only a type.
 */
#include "DataException.h"

namespace Velloran {

DataException::DataException(const char* message) : VException(message) {}

} // namespace Velloran
