#include "VZip.h"

#include "FileException.h"
#include "FileFormatMinizipException.h"

#include <minizip/unzip.h>

#include <climits>
#include <cstring>
#include <fstream>

namespace Velloran {

namespace {

const uLong NameBufferSize = 512;

// Closes the archive on every way out of an operation.
class ArchiveHandle {
public:
    explicit ArchiveHandle(unzFile handle) : _handle(handle) {}
    ~ArchiveHandle() {
        if (_entryOpen)
            unzCloseCurrentFile(_handle);
        unzClose(_handle);
    }
    ArchiveHandle(const ArchiveHandle&) = delete;
    ArchiveHandle& operator=(const ArchiveHandle&) = delete;
    unzFile Get() const { return _handle; }
    void EntryOpened() { _entryOpen = true; }

private:
    unzFile _handle;
    bool _entryOpen = false;
};

// Information on the current entry. `named` is false when the name does not fit
// the buffer; the extra byte keeps the buffer terminated whatever minizip writes.
int CurrentEntry(unzFile handle, unz_file_info64& info, std::string& name, bool& named) {
    char buffer[NameBufferSize + 1];
    std::memset(buffer, 0, sizeof(buffer));
    const int status = unzGetCurrentFileInfo64(handle, &info, buffer, NameBufferSize, nullptr, 0, nullptr, 0);
    named = status == UNZ_OK && info.size_filename < NameBufferSize;
    if (named)
        name.assign(buffer, ::strnlen(buffer, NameBufferSize));
    else
        name.clear();
    return status;
}

// Makes the entry named exactly `name` current. minizip's own lookup refuses
// names of 256 bytes or more, which the listing does return, so walk ourselves.
bool LocateEntry(unzFile handle, const char* name) {
    if (!name || std::strlen(name) >= NameBufferSize)
        return false;
    for (int status = unzGoToFirstFile(handle); status == UNZ_OK; status = unzGoToNextFile(handle)) {
        unz_file_info64 info;
        std::string current;
        bool named = false;
        if (CurrentEntry(handle, info, current, named) == UNZ_OK && named && current == name)
            return true;
    }
    return false;
}

// minizip never looks for the end record at offset 0, so it cannot open a ZIP with
// no entries (nothing but that record, perhaps with a comment). Recognise one here.
bool IsEmptyArchive(const std::string& path) {
    std::ifstream stream(path.c_str(), std::ios::in | std::ios::binary);
    char record[22];
    if (!stream.read(record, sizeof(record)))
        return false;
    const auto field = [&](int offset) {
        return static_cast<unsigned>(static_cast<unsigned char>(record[offset])) |
               static_cast<unsigned>(static_cast<unsigned char>(record[offset + 1])) << 8;
    };
    if (std::memcmp(record, "PK\x05\x06", 4) != 0 || field(8) != 0 || field(10) != 0)
        return false;
    stream.seekg(0, std::ios::end);
    return static_cast<std::streamoff>(stream.tellg()) == static_cast<std::streamoff>(sizeof(record) + field(20));
}

} // namespace

VZip::VZip(const char* path) : _path(path ? path : "") {}

void* VZip::OpenFile() const {
    unzFile handle = unzOpen64(_path.c_str());
    if (!handle)
        throw FileException("The file could not be loaded.");
    return handle;
}

void* VZip::OpenUnlessEmpty() const {
    try {
        return OpenFile();
    } catch (const FileException&) {
        if (IsEmptyArchive(_path))
            return nullptr;
        throw;
    }
}

void VZip::ReadFile(const char* name, VByteArray& out) const {
    void* handle = OpenUnlessEmpty();
    if (!handle)
        throw FileFormatMinizipException("The file could not be read.", 0);
    ArchiveHandle archive(static_cast<unzFile>(handle));
    if (!LocateEntry(archive.Get(), name))
        throw FileFormatMinizipException("The file could not be read.", 0);

    unz_file_info64 info;
    std::string current;
    bool named = false;
    int status = CurrentEntry(archive.Get(), info, current, named);
    if (status != UNZ_OK)
        throw FileFormatMinizipException("The file could not be read.", status);
    // unzReadCurrentFile counts in 32-bit lengths and reports them as int; a larger
    // size would wrap, so refuse it.
    if (info.uncompressed_size > static_cast<ZPOS64_T>(INT_MAX))
        throw FileFormatMinizipException("The file could not be read.", UNZ_BADZIPFILE);

    out.Clear();
    out.Resize(static_cast<long>(info.uncompressed_size), 0);

    status = unzOpenCurrentFilePassword(archive.Get(), nullptr);
    if (status != UNZ_OK)
        throw FileFormatMinizipException("The file could not be read.", status);
    archive.EntryOpened();

    char empty = 0;
    char* destination = out.Size() > 0 ? out.Data() : &empty;
    const int read = unzReadCurrentFile(archive.Get(), destination, static_cast<unsigned>(out.Size()));
    if (read < 0)
        throw FileFormatMinizipException("The file could not be read.", read);
}

std::uint64_t VZip::NumberOfEntries() const {
    void* handle = OpenUnlessEmpty();
    if (!handle)
        return 0;
    ArchiveHandle archive(static_cast<unzFile>(handle));
    unz_global_info64 global;
    const int status = unzGetGlobalInfo64(archive.Get(), &global);
    if (status != UNZ_OK)
        throw FileFormatMinizipException("The file could not be read.", status);
    return global.number_entry;
}

void VZip::FileEntries(std::vector<std::string>& entries) const {
    void* handle = OpenUnlessEmpty();
    if (!handle)
        return;
    ArchiveHandle archive(static_cast<unzFile>(handle));
    unz_global_info64 global;
    int status = unzGetGlobalInfo64(archive.Get(), &global);
    if (status != UNZ_OK)
        throw FileFormatMinizipException("The file could not be read.", status);
    for (ZPOS64_T index = 0; index < global.number_entry; ++index) {
        unz_file_info64 info;
        std::string name;
        bool named = false;
        if (CurrentEntry(archive.Get(), info, name, named) == UNZ_OK && named)
            entries.push_back(name);
        if (index + 1 == global.number_entry)
            break;
        status = unzGoToNextFile(archive.Get());
        if (status != UNZ_OK)
            throw FileFormatMinizipException("Could not move to next file.", status);
    }
}

} // namespace Velloran
