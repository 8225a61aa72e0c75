#pragma once

#include "DataException.h"

namespace Velloran {

// A library name or folder that is already registered.
class ComicLibraryAlreadyExistsException : public DataException {
public:
    explicit ComicLibraryAlreadyExistsException(const char* message);
};

} // namespace Velloran
