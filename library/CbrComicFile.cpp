#include "CbrComicFile.h"

#include "EncryptedComicException.h"
#include "FileException.h"
#include "FileFormatException.h"
#include "Rar5EncryptionCheck.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace Velloran {

namespace {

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

std::uint64_t UnpackedSize(const UnrarHeaderRecord& header) {
    return (static_cast<std::uint64_t>(header.unpackedSizeHigh) << 32) | header.unpackedSize;
}

// The library reserves the whole dictionary before unpacking; none larger than the
// largest page can ever be needed.
bool DictionaryTooLarge(const UnrarHeaderRecord& header) {
    return static_cast<std::uint64_t>(header.dictionarySize) * 1024 >
           static_cast<std::uint64_t>(ComicFile::MaximumEntryBytes);
}

std::unique_ptr<UnrarHeaderRecord> ZeroedHeader() {
    std::unique_ptr<UnrarHeaderRecord> header(new UnrarHeaderRecord);
    std::memset(header.get(), 0, sizeof(UnrarHeaderRecord));
    return header;
}

} // namespace

CbrComicFile::CbrComicFile(const std::string& path) : ComicFile(path) {}

CbrComicFile::~CbrComicFile() = default;

void CbrComicFile::ListLocked() const {
    _listed = false;
    _encryptionUsable = -1;
    _entries.clear();
    _headerOf.clear();
    // A new listing may come from a replaced file.
    _reader.reset();
    _nextHeader = 0;

    RarArchive archive(FilePath(), UnrarOpenList, Password());
    std::unique_ptr<UnrarHeaderRecord> header = ZeroedHeader();
    // Headers are counted without those continued from an earlier volume: the
    // library's extract mode passes over them unasked, its list mode does not.
    std::size_t number = 0;
    for (bool first = true;; first = false) {
        const int result = archive.ReadHeader(*header);
        if (result != UnrarSuccess) {
            // A header that cannot be read ends the walk, whether at the end or at
            // damage; but encrypted headers that cannot be read are a password question.
            const bool locked = result == UnrarMissingPassword || result == UnrarBadPassword ||
                                (first && result != UnrarEndOfArchive &&
                                 (archive.Flags() & UnrarArchiveEncryptedHeaders));
            if (locked)
                throw EncryptedComicException();
            break;
        }
        // The rest of a split entry lies in another volume: it cannot be read, and
        // skipping it would ask for that volume.
        if (header->flags & UnrarEntrySplitAfter)
            break;
        if (!(header->flags & UnrarEntrySplitBefore)) {
            _entries.push_back({EntryName(*header), (header->flags & UnrarEntryDirectory) != 0});
            _headerOf.push_back(number++);
        }
        if (archive.Skip() != UnrarSuccess)
            throw FileException("The archive is corrupted.");
    }
    _listed = true;
}

std::vector<std::string> CbrComicFile::GetFileList() const {
    std::lock_guard<std::mutex> guard(_lock);
    ListLocked();
    std::vector<std::string> names;
    for (const Entry& entry : _entries)
        names.push_back(entry.name);
    return names;
}

std::vector<ComicFile::Entry> CbrComicFile::ListEntries() const {
    std::lock_guard<std::mutex> guard(_lock);
    ListLocked();
    return _entries;
}

void CbrComicFile::ReadFile(const char* name, VByteArray& out) const {
    std::lock_guard<std::mutex> guard(_lock);
    if (!_listed)
        ListLocked();
    const std::string wanted(name ? name : "");
    for (std::size_t index = 0; index < _entries.size(); ++index) {
        if (_entries[index].name == wanted) {
            ReadLocked(index, out);
            return;
        }
    }
}

void CbrComicFile::ReadEntry(std::size_t index, const std::string& name, VByteArray& out) const {
    std::lock_guard<std::mutex> guard(_lock);
    if (index >= _entries.size() || _entries[index].name != name)
        throw FileException("The archive is corrupted.");
    ReadLocked(index, out);
}

void CbrComicFile::ReadLocked(std::size_t index, VByteArray& out) const {
    const std::size_t target = _headerOf[index];
    // A read that fails may leave the handle inside an entry: start afresh next time.
    struct RestartUnlessDone {
        const CbrComicFile& file;
        bool done = false;
        ~RestartUnlessDone() {
            if (!done) {
                file._reader.reset();
                file._nextHeader = 0;
            }
        }
    } restart{*this};
    {
        if (!_reader || _nextHeader > target) {
            _reader.reset();
            _nextHeader = 0;
            _reader.reset(new RarArchive(FilePath(), UnrarOpenExtract, Password()));
        }
        std::unique_ptr<UnrarHeaderRecord> header = ZeroedHeader();
        const bool solid = (_reader->Flags() & UnrarArchiveSolid) != 0;
        while (_nextHeader <= target) {
            const int result = _reader->ReadHeader(*header);
            if (result == UnrarMissingPassword || result == UnrarBadPassword)
                throw EncryptedComicException();
            // The listing saw this entry, so the archive changed or is damaged.
            if (result != UnrarSuccess)
                throw FileException("The archive is corrupted.");
            // The tail of an entry begun in an earlier volume: never a whole entry.
            if (header->flags & UnrarEntrySplitBefore) {
                if (_reader->Skip() != UnrarSuccess)
                    throw FileException("The archive is corrupted.");
                continue;
            }
            if (_nextHeader == target) {
                // Counting went astray (the file changed): no other entry's bytes.
                if (EntryName(*header) != _entries[index].name)
                    throw FileException("The archive is corrupted.");
                break;
            }
            // Skipping in a solid archive unpacks, which reserves the dictionary and decrypts.
            if (solid && DictionaryTooLarge(*header))
                throw FileFormatException("The archive needs more memory than a page may use.");
            if (solid && (header->flags & UnrarEntryEncrypted) && HasPassword())
                RefuseUnusableEncryption();
            ++_nextHeader;
            if (_reader->Skip() != UnrarSuccess) {
                if (header->flags & UnrarEntryEncrypted)
                    throw EncryptedComicException();
                throw FileException("The archive is corrupted.");
            }
        }
        ++_nextHeader;
        UnpackCurrent(*header, out);
    }
    restart.done = true;
}

void CbrComicFile::RefuseUnusableEncryption() const {
    if (_encryptionUsable < 0)
        _encryptionUsable = Rar5EncryptionCheck::EncryptionUsable(FilePath()) ? 1 : 0;
    if (_encryptionUsable == 0)
        throw FileFormatException("The archive is corrupted.");
}

void CbrComicFile::UnpackCurrent(const UnrarHeaderRecord& header, VByteArray& out) const {
    if (header.flags & UnrarEntryDirectory) {
        if (_reader->Skip() != UnrarSuccess)
            throw FileException("The archive is corrupted.");
        out.Clear();
        return;
    }
    const bool encrypted = (header.flags & UnrarEntryEncrypted) != 0;
    if (encrypted && !HasPassword())
        throw EncryptedComicException();
    if (encrypted)
        RefuseUnusableEncryption();
    const std::uint64_t size = UnpackedSize(header);
    if (size > static_cast<std::uint64_t>(MaximumEntryBytes))
        throw FileFormatException("The page is larger than a page may be.");
    if (DictionaryTooLarge(header))
        throw FileFormatException("The archive needs more memory than a page may use.");

    // Grown as data arrives, so a size the data does not back costs no memory.
    VByteArray data;
    data.Reserve(static_cast<long>(size));
    const int result = _reader->Unpack(data, static_cast<long>(size));
    if (result != UnrarSuccess) {
        if (encrypted || result == UnrarMissingPassword || result == UnrarBadPassword)
            throw EncryptedComicException();
        throw FileException("The archive is corrupted.");
    }
    // Less data than the header declares: the rest would be zeros posing as a page.
    if (data.Size() != static_cast<long>(size))
        throw FileFormatException("The archive is corrupted.");
    out = std::move(data);
}

} // namespace Velloran
