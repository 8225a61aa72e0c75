#pragma once

#include <string>

namespace Velloran {

// Looks at the encryption records of a RAR 5 archive's plain file headers before
// the UnRAR library decrypts anything. Given a malformed record (an unknown version,
// a key derivation count above its maximum, fields running past the record) the
// library decrypts with a key it never set up and reads uninitialised memory, so
// only records of the one well-formed kind pass. Headers that are themselves
// encrypted are not seen.
class Rar5EncryptionCheck {
public:
    Rar5EncryptionCheck() = delete;

    // False when some file header's extra area is malformed or holds an encryption
    // record that is not well formed; true otherwise, also for RAR 4 and for files
    // whose headers cannot be walked (the library then fails before decrypting).
    static bool EncryptionUsable(const std::string& path);
};

} // namespace Velloran
