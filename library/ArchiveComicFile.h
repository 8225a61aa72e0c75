#pragma once

#include "ComicFile.h"

namespace Velloran {

// Comics in containers without a reader of their own (7z, tar) and ZIPs whose
// entries need a password, read through libarchive. Like the other kinds it opens
// the archive anew for every call.
// Failures: FileException "The archive could not be read." when the archive
// cannot be opened or listed, "The archive is corrupted." when an entry cannot be
// unpacked; FileFormatException for an entry past MaximumEntryBytes;
// EncryptedComicException when the password is missing or wrong.
class ArchiveComicFile : public ComicFile {
public:
    std::vector<std::string> GetFileList() const override;
    // A missing entry is not an error: `out` is then left as it was.
    void ReadFile(const char* name, VByteArray& out) const override;

private:
    friend class ComicFile;
    explicit ArchiveComicFile(const std::string& path);
};

} // namespace Velloran
