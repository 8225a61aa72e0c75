#pragma once

#include "ComicFile.h"

namespace Velloran {

// RAR-based comic (cbr, rar), read through the UnRAR library straight into memory.
// Entry names come out as UTF-8 whatever the process locale. Multi-volume sets are
// not followed and encrypted entries are not read: the library's requests for a
// volume or a password are refused, so nothing ever waits for an answer.
// Failures: FileException "The archive could not be read." when the archive cannot
// be opened (or its path is 4096 bytes or longer), "The archive is corrupted." when
// an entry cannot be skipped or unpacked.
class CbrComicFile : public ComicFile {
public:
    std::vector<std::string> GetFileList() const override;
    // A missing entry is not an error: `out` is then left as it was.
    void ReadFile(const char* name, VByteArray& out) const override;

private:
    friend class ComicFile;
    explicit CbrComicFile(const std::string& path);
};

// Where the unpacked data of one entry goes: the next free byte and the end of
// the buffer sized from the entry's header.
struct RarWriteCursor {
    char* next;
    char* end;
};

// The library's callback. `userData` is the address of a RarWriteCursor. Data
// blocks are copied to the cursor, which advances; a block that would pass the end
// aborts the operation, as do requests for another volume or a password.
int CallbackProc(unsigned int message, long userData, long first, long second);

} // namespace Velloran
