#pragma once

#include "VByteArray.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Velloran {

// Reads a ZIP archive by path. Holds no handle between calls: every operation
// opens the archive and closes it again before it returns or throws, so any number
// of threads may read the same file, each with its own VZip.
//
// Entry names of 512 bytes or more are left out of listings (they cannot be
// handled in the name buffer, so they could never be read back by name).
// Failures: FileException when the archive cannot be opened,
// FileFormatMinizipException (carrying the minizip status, or 0 for a missing
// entry) for everything after that.
class VZip {
public:
    explicit VZip(const char* path);

    // An open minizip handle (unzFile) on the first entry; the caller closes it.
    void* OpenFile() const;
    // Uncompressed bytes of the entry named exactly `name` (case-sensitive).
    void ReadFile(const char* name, VByteArray& out) const;
    std::uint64_t NumberOfEntries() const;
    // Appends every entry name in directory order, directories included.
    void FileEntries(std::vector<std::string>& entries) const;

private:
    // Like OpenFile, but null for a ZIP without entries, which minizip cannot open.
    void* OpenUnlessEmpty() const;

    std::string _path;
};

} // namespace Velloran
