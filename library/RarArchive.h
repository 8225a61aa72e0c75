#pragma once

#include "UnrarDll.h"
#include "VByteArray.h"

#include <string>

namespace Velloran {

// Where the unpacked data of one entry goes: the next free byte and the end of a
// buffer, or else `sink`, which grows as data arrives up to `limit` bytes.
// `password` (UTF-8, may be null) is handed to the library once when it asks; a
// second request means it was wrong.
struct RarWriteCursor {
    char* next;
    char* end;
    const std::string* password = nullptr;
    bool passwordGiven = false;
    VByteArray* sink = nullptr;
    long limit = 0;
};

// The library's callback. `userData` is the address of a RarWriteCursor. Data
// blocks are copied to the cursor, which advances; a block that would pass the end
// aborts the operation, as do requests for another volume and password requests
// that cannot be answered.
int CallbackProc(unsigned int message, long userData, long first, long second);

// One open archive of the UnRAR library, closed with the object. The callback is
// registered from the start, so no request ever waits for an answer.
class RarArchive {
public:
    // Throws FileException "The archive could not be read." when the library
    // refuses the archive or the path is 4096 bytes or longer.
    RarArchive(const std::string& path, unsigned int mode, const std::string& password);
    ~RarArchive();
    RarArchive(const RarArchive&) = delete;
    RarArchive& operator=(const RarArchive&) = delete;

    // The archive flags of the open record (UnrarArchive...).
    unsigned int Flags() const { return _flags; }
    // The library's result: UnrarSuccess when a header was read.
    int ReadHeader(UnrarHeaderRecord& header);
    // Skips the current entry; the library's result.
    int Skip();
    // Unpacks the current entry, appending to `out` up to `limit` bytes (more aborts
    // the operation); the library's result.
    int Unpack(VByteArray& out, long limit);

private:
    char _name[4096] = {};
    void* _handle = nullptr;
    unsigned int _flags = 0;
    std::string _password;
    RarWriteCursor _cursor = {nullptr, nullptr};
};

} // namespace Velloran
