/*
 * Opens one archive through the UnRAR library and answers its requests through a single callback.
 * The constructor stores the address of the object's own cursor in the open record, so
 * CallbackProc finds the password there while opening and the destination while unpacking. Callers
 * read a header and then skip or unpack that entry. In the callback, 1 lets the library go on and
 * -1 stops the operation.
 */
#include "RarArchive.h"

#include "EncryptedComicException.h"
#include "FileException.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace Velloran {

namespace {

// The password as the library's wide characters; false for text that is not UTF-8.
bool Utf8ToWide(const std::string& text, std::vector<wchar_t>& wide) {
    wide.clear();
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        // The top bits of the lead byte give the sequence length; a stray continuation byte such
        // as 0x80 matches no pattern, gets 0 and is refused.
        const int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + static_cast<std::size_t>(length) > text.size())
            return false;
        // Keeps the payload bits of the lead byte. For C3 A9 the mask is 0xFF >> 3 = 0x1F, leaving
        // 3; the loop then makes (3 << 6) | 0x29 = 0xE9.
        std::uint32_t code = length == 1 ? lead : lead & (0xFFu >> (length + 1));
        for (int k = 1; k < length; ++k) {
            const unsigned char follow = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((follow & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (follow & 0x3Fu);
        }
        wide.push_back(static_cast<wchar_t>(code));
        i += static_cast<std::size_t>(length);
    }
    return true;
}

} // namespace

int CallbackProc(unsigned int message, long userData, long first, long second) {
    RarWriteCursor* cursor = reinterpret_cast<RarWriteCursor*>(userData);
    switch (message) {
    case UnrarMessageChangeVolume:
        return -1;
    case UnrarMessageNeedPasswordWide: {
        // Without a password the library goes on to the narrow request, refused below.
        if (!cursor || !cursor->password || cursor->passwordGiven)
            return 1;
        std::vector<wchar_t> wide;
        // The size must stay below the capacity to leave room for the terminator: a buffer of 128
        // takes at most 127 characters.
        if (!Utf8ToWide(*cursor->password, wide) || second <= 0 || wide.size() >= static_cast<std::size_t>(second))
            return -1;
        wide.push_back(0);
        std::memcpy(reinterpret_cast<wchar_t*>(first), wide.data(), wide.size() * sizeof(wchar_t));
        // Both password requests share this flag, so after a wrong password the repeated wide
        // request falls through to the narrow one, which then returns -1 and ends the attempt.
        cursor->passwordGiven = true;
        return 1;
    }
    case UnrarMessageNeedPassword: {
        if (!cursor || !cursor->password || cursor->passwordGiven || second <= 0 ||
            cursor->password->size() >= static_cast<std::size_t>(second))
            return -1;
        std::memcpy(reinterpret_cast<char*>(first), cursor->password->c_str(), cursor->password->size() + 1);
        cursor->passwordGiven = true;
        return 1;
    }
    case UnrarMessageProcessData: {
        if (second <= 0)
            return 1;
        if (cursor && cursor->sink) {
            // Checked before appending, so an oversized block adds nothing: with a limit of 1000
            // and 900 bytes held, a block of 101 is refused.
            if (second > cursor->limit - cursor->sink->Size())
                return -1;
            cursor->sink->Append(reinterpret_cast<const char*>(first), second);
            return 1;
        }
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

RarArchive::RarArchive(const std::string& path, unsigned int mode, const std::string& password)
    : _password(password) {
    if (path.size() >= sizeof(_name))
        throw FileException("The archive could not be read.");
    std::memcpy(_name, path.c_str(), path.size() + 1);
    // An empty password leaves the pointer null, which the callback treats as having none to give.
    if (!_password.empty())
        _cursor.password = &_password;
    UnrarOpenRecord record;
    std::memset(&record, 0, sizeof(record));
    record.archiveName = _name;
    record.openMode = mode;
    // Encrypted headers are asked for while opening, before RARSetCallback could run.
    record.callback = CallbackProc;
    record.userData = reinterpret_cast<long>(&_cursor);
    _handle = RAROpenArchiveEx(&record);
    if (record.openResult != UnrarSuccess || !_handle) {
        // The destructor does not run when a constructor throws, so the handle has to be closed
        // here.
        if (_handle)
            RARCloseArchive(_handle);
        if (record.openResult == UnrarMissingPassword || record.openResult == UnrarBadPassword)
            throw EncryptedComicException();
        throw FileException("The archive could not be read.");
    }
    _flags = record.archiveFlags;
    RARSetCallback(_handle, CallbackProc, reinterpret_cast<long>(&_cursor));
}

RarArchive::~RarArchive() { RARCloseArchive(_handle); }

int RarArchive::ReadHeader(UnrarHeaderRecord& header) { return RARReadHeaderEx(_handle, &header); }

int RarArchive::Skip() { return RARProcessFile(_handle, UnrarSkip, nullptr, nullptr); }

// Runs the library's test operation, which unpacks without writing a file and delivers the data to
// the callback. The limit is compared with the total size of `out`, including bytes it held
// before.
int RarArchive::Unpack(VByteArray& out, long limit) {
    _cursor.sink = &out;
    _cursor.limit = limit;
    const int result = RARProcessFile(_handle, UnrarTest, nullptr, nullptr);
    // Detaches the caller's array, which may not outlive this call.
    _cursor.sink = nullptr;
    _cursor.limit = 0;
    return result;
}

} // namespace Velloran
