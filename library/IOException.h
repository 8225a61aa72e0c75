#pragma once

#include "VException.h"

namespace Velloran {

// INI store load and save.
class IOException : public VException {
public:
    explicit IOException(const char* message);
};

} // namespace Velloran
