#include "VZip.h"

#include "ComicFile.h"
#include "EncryptedComicException.h"
#include "FileException.h"
#include "FileFormatMinizipException.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <cstring>
#include <fstream>

namespace Velloran {

namespace {

const uLong NameBufferSize = 512;

const long ReadStep = 1L << 20;
const char* const ReadFailure = "The file could not be read.";

// Closes the archive on every way out of an operation.
class ArchiveHandle {
public:
    explicit ArchiveHandle(unzFile handle) : _handle(handle) {}
    ~ArchiveHandle() { unzClose(_handle); }
    ArchiveHandle(const ArchiveHandle&) = delete;
    ArchiveHandle& operator=(const ArchiveHandle&) = delete;
    unzFile Get() const { return _handle; }

private:
    unzFile _handle;
};

// Closes the open entry when a read leaves early.
class OpenEntry {
public:
    explicit OpenEntry(unzFile handle) : _handle(handle) {}
    ~OpenEntry() {
        if (_handle)
            unzCloseCurrentFile(_handle);
    }
    OpenEntry(const OpenEntry&) = delete;
    OpenEntry& operator=(const OpenEntry&) = delete;
    // Closes the entry; the result reports a checksum mismatch after a full read.
    int Close() {
        const int status = unzCloseCurrentFile(_handle);
        _handle = nullptr;
        return status;
    }

private:
    unzFile _handle;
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

// Reads the current entry whole. `out` changes only on success.
// `limit` below zero reads the whole entry; otherwise at most that many of its first bytes.
void ReadCurrentEntry(unzFile handle, VByteArray& out, long limit = -1) {
    unz_file_info64 info;
    std::string current;
    bool named = false;
    int status = CurrentEntry(handle, info, current, named);
    if (status != UNZ_OK)
        throw FileFormatMinizipException(ReadFailure, status);
    // Without a password minizip hands out the ciphertext as if it were the page.
    if (info.flag & 1u)
        throw EncryptedComicException();
    if (info.uncompressed_size > static_cast<ZPOS64_T>(ComicFile::MaximumEntryBytes))
        throw FileFormatMinizipException(ReadFailure, UNZ_BADZIPFILE);
    const long whole = static_cast<long>(info.uncompressed_size);
    const long declared = limit >= 0 ? std::min(limit, whole) : whole;

    status = unzOpenCurrentFilePassword(handle, nullptr);
    if (status != UNZ_OK)
        throw FileFormatMinizipException(ReadFailure, status);
    OpenEntry entry(handle);

    // Grown as data arrives, so a size the data does not back costs nothing; minizip
    // stops at the recorded size, which keeps the page under the cap.
    VByteArray data;
    data.Reserve(declared);
    long received = 0;
    while (received < declared) {
        const long step = std::min(ReadStep, declared - received);
        data.Resize(received + step, 0);
        const int read = unzReadCurrentFile(handle, data.Data() + received, static_cast<unsigned>(step));
        if (read < 0)
            throw FileFormatMinizipException(ReadFailure, read);
        if (read == 0)
            break;
        received += read;
    }
    data.Resize(received, 0);
    if (received != declared)
        throw FileFormatMinizipException(ReadFailure, UNZ_BADZIPFILE);
    status = entry.Close();
    if (status != UNZ_OK)
        throw FileFormatMinizipException(ReadFailure, status);
    out = std::move(data);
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
        throw FileFormatMinizipException(ReadFailure, 0);
    ArchiveHandle archive(static_cast<unzFile>(handle));
    if (!LocateEntry(archive.Get(), name))
        throw FileFormatMinizipException(ReadFailure, 0);
    ReadCurrentEntry(archive.Get(), out);
}

void VZip::ReadEntryAt(void* handle, std::uint64_t offset, VByteArray& out) {
    const int status = unzSetOffset64(static_cast<unzFile>(handle), offset);
    if (status != UNZ_OK)
        throw FileFormatMinizipException(ReadFailure, status);
    ReadCurrentEntry(static_cast<unzFile>(handle), out);
}

void VZip::ReadEntryHeadAt(void* handle, std::uint64_t offset, long limit, VByteArray& out) {
    const int status = unzSetOffset64(static_cast<unzFile>(handle), offset);
    if (status != UNZ_OK)
        throw FileFormatMinizipException(ReadFailure, status);
    ReadCurrentEntry(static_cast<unzFile>(handle), out, std::max(0L, limit));
}

bool VZip::HasZip64Directory(const std::string& path) {
    // The end record with its longest comment, and the ZIP64 locator before it.
    const std::streamoff endRecord = 22, locator = 20, longestComment = 0xFFFF;
    std::ifstream stream(path.c_str(), std::ios::in | std::ios::binary);
    if (!stream.seekg(0, std::ios::end))
        return false;
    const std::streamoff size = stream.tellg();
    const std::streamoff start = std::max<std::streamoff>(0, size - (endRecord + locator + longestComment));
    std::string tail(static_cast<std::size_t>(size - start), '\0');
    stream.seekg(start);
    if (!stream.read(&tail[0], static_cast<std::streamsize>(tail.size())))
        return false;
    const std::string::size_type end = tail.rfind(std::string("PK\x05\x06", 4));
    return end != std::string::npos && end >= static_cast<std::string::size_type>(locator) &&
           tail.compare(end - locator, 4, std::string("PK\x06\x07", 4)) == 0;
}

void VZip::CloseFile(void* handle) {
    if (handle)
        unzClose(static_cast<unzFile>(handle));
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
    std::vector<Entry> listed;
    FileEntries(listed);
    for (Entry& entry : listed)
        entries.push_back(std::move(entry.name));
}

void VZip::FileEntries(std::vector<Entry>& entries) const {
    void* handle = OpenUnlessEmpty();
    if (!handle)
        return;
    ArchiveHandle archive(static_cast<unzFile>(handle));
    unz_global_info64 global;
    int status = unzGetGlobalInfo64(archive.Get(), &global);
    if (status != UNZ_OK)
        throw FileFormatMinizipException(ReadFailure, status);
    for (ZPOS64_T index = 0; index < global.number_entry; ++index) {
        unz_file_info64 info;
        std::string name;
        bool named = false;
        if (CurrentEntry(archive.Get(), info, name, named) == UNZ_OK && named)
            entries.push_back({name, unzGetOffset64(archive.Get()), (info.flag & 1u) != 0});
        if (index + 1 == global.number_entry)
            break;
        status = unzGoToNextFile(archive.Get());
        if (status != UNZ_OK)
            throw FileFormatMinizipException("Could not move to next file.", status);
    }
}

} // namespace Velloran
