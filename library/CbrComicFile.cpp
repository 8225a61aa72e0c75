#include "CbrComicFile.h"

#include "FileException.h"
#include "UnrarDll.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>

namespace Velloran {

namespace {

const std::size_t ArchiveNameSize = 4096;

// The narrow name the library fills depends on the process locale (under "C" a
// Japanese name is lost), so names are taken from the wide field and encoded here.
std::string WideToUtf8(const wchar_t* wide, std::size_t capacity) {
    std::string utf8;
    for (std::size_t i = 0; i < capacity && wide[i] != 0; ++i) {
        std::uint32_t code = static_cast<std::uint32_t>(wide[i]);
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            code = 0xFFFD;
        if (code < 0x80) {
            utf8 += static_cast<char>(code);
        } else if (code < 0x800) {
            utf8 += static_cast<char>(0xC0 | (code >> 6));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            utf8 += static_cast<char>(0xE0 | (code >> 12));
            utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            utf8 += static_cast<char>(0xF0 | (code >> 18));
            utf8 += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return utf8;
}

std::string EntryName(const UnrarHeaderRecord& header) {
    const std::size_t wideCapacity = sizeof(header.fileNameWide) / sizeof(header.fileNameWide[0]);
    if (header.fileNameWide[0] != 0)
        return WideToUtf8(header.fileNameWide, wideCapacity);
    return std::string(header.fileName, ::strnlen(header.fileName, sizeof(header.fileName)));
}

// One open archive; closed on every way out of a call.
class RarArchive {
public:
    RarArchive(const std::string& path, unsigned int mode) {
        if (path.size() >= ArchiveNameSize)
            throw FileException("The archive could not be read.");
        std::memcpy(_name, path.c_str(), path.size() + 1);
        UnrarOpenRecord record;
        std::memset(&record, 0, sizeof(record));
        record.archiveName = _name;
        record.openMode = mode;
        _handle = RAROpenArchiveEx(&record);
        if (record.openResult != UnrarSuccess || !_handle) {
            if (_handle)
                RARCloseArchive(_handle);
            throw FileException("The archive could not be read.");
        }
    }
    ~RarArchive() { RARCloseArchive(_handle); }
    RarArchive(const RarArchive&) = delete;
    RarArchive& operator=(const RarArchive&) = delete;

    // Every call registers the callback, so that a password or volume request is
    // refused at once even while only listing.
    void SetCursor(RarWriteCursor* cursor) {
        RARSetCallback(_handle, CallbackProc, reinterpret_cast<long>(cursor));
    }
    bool ReadHeader(UnrarHeaderRecord& header) { return RARReadHeaderEx(_handle, &header) == UnrarSuccess; }
    void Process(int operation) {
        if (RARProcessFile(_handle, operation, nullptr, nullptr) != UnrarSuccess)
            throw FileException("The archive is corrupted.");
    }

private:
    char _name[ArchiveNameSize] = {};
    void* _handle = nullptr;
};

std::unique_ptr<UnrarHeaderRecord> ZeroedHeader() {
    std::unique_ptr<UnrarHeaderRecord> header(new UnrarHeaderRecord);
    std::memset(header.get(), 0, sizeof(UnrarHeaderRecord));
    return header;
}

} // namespace

int CallbackProc(unsigned int message, long userData, long first, long second) {
    switch (message) {
    case UnrarMessageChangeVolume:
    case UnrarMessageNeedPassword:
        return -1;
    case UnrarMessageProcessData: {
        RarWriteCursor* cursor = reinterpret_cast<RarWriteCursor*>(userData);
        if (second <= 0)
            return 1;
        // More data than the header announced: a damaged or crafted archive.
        if (!cursor || !cursor->next || second > cursor->end - cursor->next)
            return -1;
        std::memcpy(cursor->next, reinterpret_cast<const char*>(first), static_cast<std::size_t>(second));
        cursor->next += second;
        return 1;
    }
    default:
        return 1;
    }
}

CbrComicFile::CbrComicFile(const std::string& path) : ComicFile(path) {}

std::vector<std::string> CbrComicFile::GetFileList() const {
    RarArchive archive(FilePath(), UnrarOpenList);
    RarWriteCursor cursor = {nullptr, nullptr};
    archive.SetCursor(&cursor);
    std::unique_ptr<UnrarHeaderRecord> header = ZeroedHeader();
    std::vector<std::string> names;
    // A header that cannot be read ends the walk, whether at the end or at damage.
    while (archive.ReadHeader(*header)) {
        names.push_back(EntryName(*header));
        archive.Process(UnrarSkip);
    }
    return names;
}

void CbrComicFile::ReadFile(const char* name, VByteArray& out) const {
    const std::string wanted(name ? name : "");
    RarArchive archive(FilePath(), UnrarOpenExtract);
    RarWriteCursor cursor = {nullptr, nullptr};
    archive.SetCursor(&cursor);
    std::unique_ptr<UnrarHeaderRecord> header = ZeroedHeader();
    while (archive.ReadHeader(*header)) {
        if (EntryName(*header) != wanted) {
            archive.Process(UnrarSkip);
            continue;
        }
        const std::uint64_t size =
            (static_cast<std::uint64_t>(header->unpackedSizeHigh) << 32) | header->unpackedSize;
        // A page buffer counts its length in a signed 32-bit range here.
        if (size > static_cast<std::uint64_t>(INT_MAX))
            throw FileException("The archive could not be read.");
        out.Clear();
        out.Resize(static_cast<long>(size), 0);
        cursor.next = out.Data();
        cursor.end = out.Data() + out.Size();
        archive.Process(UnrarTest);
        return;
    }
}

} // namespace Velloran
