#pragma once

#include "VException.h"

namespace Velloran {

// Bad data handed to the library.
class DataException : public VException {
public:
    explicit DataException(const char* message);
};

} // namespace Velloran
