#pragma once

#include "ComicFile.h"
#include "VZip.h"

#include <mutex>

namespace Velloran {

// ZIP-based comic (cbz, zip). The listing keeps every entry's directory offset, and
// reads go through one archive handle kept open for the object, so reading any
// entry costs the same however many entries come before it. Reads from several
// threads take turns on that handle.
class CbzComicFile : public ComicFile {
public:
    ~CbzComicFile() override;

    std::vector<std::string> GetFileList() const override;
    // Throws FileException, EncryptedComicException or FileFormatMinizipException
    // (catch the latter with catch-all).
    void ReadFile(const char* name, VByteArray& out) const override;
    // Known from the listing: the entries' encryption flags.
    bool MayHoldLockedEntries() const override;

protected:
    std::vector<Entry> ListEntries() const override;
    void ReadEntry(std::size_t index, const std::string& name, VByteArray& out) const override;
    void ReadEntryHead(std::size_t index, const std::string& name, long limit, VByteArray& out) const override;

private:
    friend class ComicFile;
    explicit CbzComicFile(const std::string& path);

    // Both with the lock held.
    void ListLocked() const;
    void ReadLocked(const VZip::Entry& entry, VByteArray& out) const;

    mutable std::mutex _lock;
    mutable std::vector<VZip::Entry> _entries;
    mutable bool _listed = false;
    mutable void* _handle = nullptr;
};

} // namespace Velloran
