#pragma once

#include <string>

namespace Velloran {

// Looks at the encryption records of a RAR 5 archive's plain file headers before
// the UnRAR library decrypts anything. The library only warns about a record of an
// unknown version or with a key derivation count above its maximum, then decrypts
// with a key it never set up, reading uninitialised memory; such archives are
// refused here instead. Headers that are themselves encrypted are not seen.
class Rar5EncryptionCheck {
public:
    Rar5EncryptionCheck() = delete;

    // False when some file header's encryption record is one the library cannot
    // set up a key for; true otherwise, also for RAR 4 and unreadable files.
    static bool EncryptionUsable(const std::string& path);
};

} // namespace Velloran
