#pragma once

#include "VByteArray.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Velloran {

// Reads a ZIP archive by path. Holds no handle between calls: every operation
// opens the archive and closes it again before it returns or throws, so any number
// of threads may read the same file, each with its own VZip. Callers that read
// many entries list them once with their offsets and read through one handle of
// their own with ReadEntryAt.
//
// An entry is returned only whole: exactly its recorded size, at most
// ComicFile::MaximumEntryBytes, with a matching checksum. An encrypted entry
// throws EncryptedComicException (the password scheme is not read here).
// Entry names of 512 bytes or more are left out of listings (they cannot be
// handled in the name buffer, so they could never be read back by name).
// Failures: FileException when the archive cannot be opened,
// FileFormatMinizipException (carrying the minizip status, or 0 for a missing
// entry) for everything after that.
class VZip {
public:
    struct Entry {
        std::string name;
        // Position of the entry's directory record, for ReadEntryAt.
        std::uint64_t offset = 0;
        // Its data is encrypted: reading it needs a password.
        bool encrypted = false;
    };

    explicit VZip(const char* path);

    // An open minizip handle (unzFile) on the first entry; the caller closes it.
    void* OpenFile() const;
    // Uncompressed bytes of the entry named exactly `name` (case-sensitive).
    void ReadFile(const char* name, VByteArray& out) const;
    std::uint64_t NumberOfEntries() const;
    // Appends every entry name in directory order, directories included.
    void FileEntries(std::vector<std::string>& entries) const;
    // The same walk, keeping each entry's offset.
    void FileEntries(std::vector<Entry>& entries) const;

    // Reads the entry whose directory record is at `offset` through `handle` (from
    // OpenFile); the handle stays open. Not for concurrent use of one handle.
    static void ReadEntryAt(void* handle, std::uint64_t offset, VByteArray& out);
    // At most the first `limit` bytes of that entry, inflating no further.
    static void ReadEntryHeadAt(void* handle, std::uint64_t offset, long limit, VByteArray& out);
    static void CloseFile(void* handle);

    // Whether the archive ends with ZIP64 records (entries or offsets past 4 GiB,
    // or more than 65535 entries). minizip cannot seek to entries past 4 GiB, so
    // such archives are read through libarchive.
    static bool HasZip64Directory(const std::string& path);

private:
    // Like OpenFile, but null for a ZIP without entries, which minizip cannot open.
    void* OpenUnlessEmpty() const;

    std::string _path;
};

} // namespace Velloran
