#pragma once

#include "ComicFile.h"
#include "RarArchive.h"

#include <memory>
#include <mutex>

namespace Velloran {

// RAR-based comic (cbr, rar), read through the UnRAR library straight into memory.
// Entry names come out as UTF-8 whatever the process locale. Of a multi-volume set
// only the given volume is read: entries that continue into another volume are left
// out. Encrypted entries and headers are read with the comic's password.
//
// Reads keep one archive open, positioned after the last entry read, and go on
// from there; only a read of an earlier entry starts again from the beginning. So
// reading a solid archive in order unpacks it about once. Reads from several
// threads take turns.
//
// Failures: FileException "The archive could not be read." when the archive cannot
// be opened (or its path is 4096 bytes or longer), "The archive is corrupted." when
// an entry cannot be skipped or unpacked; FileFormatException when an entry does
// not hold what its header declares, is larger than MaximumEntryBytes or needs a
// larger dictionary; EncryptedComicException when the password is missing or wrong.
class CbrComicFile : public ComicFile {
public:
    ~CbrComicFile() override;

    std::vector<std::string> GetFileList() const override;
    // A missing entry is not an error: `out` is then left as it was.
    void ReadFile(const char* name, VByteArray& out) const override;

protected:
    std::vector<Entry> ListEntries() const override;
    void ReadEntry(std::size_t index, const std::string& name, VByteArray& out) const override;

private:
    friend class ComicFile;
    explicit CbrComicFile(const std::string& path);

    // All with the lock held.
    void ListLocked() const;
    void ReadLocked(std::size_t index, VByteArray& out) const;
    void UnpackCurrent(const UnrarHeaderRecord& header, VByteArray& out) const;
    // Throws FileFormatException for encryption records the library would decrypt
    // with a key it never set up.
    void RefuseUnusableEncryption() const;

    mutable std::mutex _lock;
    mutable std::vector<Entry> _entries;
    // Header number in the archive of each listed entry.
    mutable std::vector<std::size_t> _headerOf;
    mutable bool _listed = false;
    mutable std::unique_ptr<RarArchive> _reader;
    // Headers the reader has passed.
    mutable std::size_t _nextHeader = 0;
    // Result of Rar5EncryptionCheck for this listing: -1 not yet asked, 0 or 1.
    mutable int _encryptionUsable = -1;
};

} // namespace Velloran
