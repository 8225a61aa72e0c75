#pragma once

#include "DataException.h"

namespace Velloran {

// An argument the operation cannot accept.
class ArgumentException : public DataException {
public:
    explicit ArgumentException(const char* message);
};

} // namespace Velloran
