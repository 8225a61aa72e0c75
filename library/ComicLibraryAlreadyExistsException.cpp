/*
 * Hands its message to DataException, so handlers for that type catch it.
 */
#include "ComicLibraryAlreadyExistsException.h"

namespace Velloran {

ComicLibraryAlreadyExistsException::ComicLibraryAlreadyExistsException(const char* message) : DataException(message) {}

} // namespace Velloran
