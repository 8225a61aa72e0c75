#pragma once

#include "FileFormatException.h"

namespace Velloran {

// An entry, or the whole archive, needs a password that was not given or was wrong.
// Kept apart from damage so the interface can ask for the password instead.
class EncryptedComicException : public FileFormatException {
public:
    explicit EncryptedComicException(const char* message = "The comic is protected by a password.");
};

} // namespace Velloran
