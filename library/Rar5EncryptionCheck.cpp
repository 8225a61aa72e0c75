#include "Rar5EncryptionCheck.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

namespace Velloran {

namespace {

const char Signature[] = "Rar!\x1a\x07\x01\x00";
const std::size_t SignatureSize = 8;
// The library searches this far for the signature of a self-extracting archive.
const std::size_t SignatureSearch = 1 << 20;
const std::uint64_t HeaderSizeLimit = 2 * 1024 * 1024;
const unsigned KnownEncryptionVersion = 0;
const unsigned KeyDerivationCountLimit = 24;
const std::uint64_t PasswordCheckFlag = 0x01;
const std::uint64_t KnownEncryptionFlags = 0x03; // password check, checksums as MAC
const std::uint64_t SaltSize = 16;
const std::uint64_t InitialVectorSize = 16;
const std::uint64_t PasswordCheckSize = 12;

enum { FileHeader = 2, ServiceHeader = 3, EncryptionHeader = 4, EndHeader = 5 };
enum { ExtraEncryption = 1 };

// Variable-length number as RAR 5 stores it; false past `end`.
bool ReadNumber(const unsigned char*& at, const unsigned char* end, std::uint64_t& value) {
    value = 0;
    for (int shift = 0; at < end && shift < 64; shift += 7) {
        const unsigned char byte = *at++;
        value |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
        if (!(byte & 0x80))
            return true;
    }
    return false;
}

// False unless every encryption record in the extra area is whole and of the one
// known form: version 0, known flags, a count the library accepts, then salt,
// initial vector and, when flagged, the password check, all inside the record. The
// library reads these fields past a record's end and decrypts even after refusing
// them, so anything short of that form is refused here.
bool ExtraAreaUsable(const unsigned char* at, const unsigned char* end) {
    while (at < end) {
        std::uint64_t size = 0, type = 0;
        if (!ReadNumber(at, end, size) || size > static_cast<std::uint64_t>(end - at))
            return false;
        const unsigned char* recordEnd = at + size;
        if (!ReadNumber(at, recordEnd, type))
            return false;
        if (type == ExtraEncryption) {
            std::uint64_t version = 0, flags = 0;
            if (!ReadNumber(at, recordEnd, version) || version != KnownEncryptionVersion ||
                !ReadNumber(at, recordEnd, flags) || (flags & ~KnownEncryptionFlags) != 0 || at >= recordEnd ||
                *at > KeyDerivationCountLimit)
                return false;
            ++at;
            const std::uint64_t rest = SaltSize + InitialVectorSize + (flags & PasswordCheckFlag ? PasswordCheckSize : 0);
            if (rest > static_cast<std::uint64_t>(recordEnd - at))
                return false;
        }
        at = recordEnd;
    }
    return true;
}

} // namespace

bool Rar5EncryptionCheck::EncryptionUsable(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<char> start(SignatureSearch);
    file.read(start.data(), static_cast<std::streamsize>(start.size()));
    const std::size_t got = static_cast<std::size_t>(file.gcount());
    std::size_t position = std::string::npos;
    for (std::size_t i = 0; i + SignatureSize <= got; ++i)
        if (std::memcmp(start.data() + i, Signature, SignatureSize) == 0) {
            position = i + SignatureSize;
            break;
        }
    if (position == std::string::npos)
        return true;

    std::vector<unsigned char> header;
    for (;;) {
        file.clear();
        file.seekg(static_cast<std::streamoff>(position));
        unsigned char prefix[4 + 10];
        file.read(reinterpret_cast<char*>(prefix), sizeof(prefix));
        const unsigned char* at = prefix + 4;
        const unsigned char* prefixEnd = prefix + file.gcount();
        std::uint64_t size = 0;
        if (prefixEnd <= at || !ReadNumber(at, prefixEnd, size) || size == 0 || size > HeaderSizeLimit)
            return true;
        const std::uint64_t bodyStart = position + static_cast<std::uint64_t>(at - prefix);
        header.resize(static_cast<std::size_t>(size));
        file.clear();
        file.seekg(static_cast<std::streamoff>(bodyStart));
        if (!file.read(reinterpret_cast<char*>(header.data()), static_cast<std::streamsize>(size)))
            return true;

        const unsigned char* field = header.data();
        const unsigned char* end = header.data() + header.size();
        std::uint64_t type = 0, flags = 0, extraSize = 0, dataSize = 0;
        if (!ReadNumber(field, end, type) || !ReadNumber(field, end, flags))
            return true;
        if ((flags & 1) && !ReadNumber(field, end, extraSize))
            return true;
        if ((flags & 2) && !ReadNumber(field, end, dataSize))
            return true;
        // After an encryption header the headers are encrypted; the library checks that
        // header's own record itself.
        if (type == EncryptionHeader || type == EndHeader)
            return true;
        if ((type == FileHeader || type == ServiceHeader) && extraSize > 0 &&
            (extraSize > static_cast<std::uint64_t>(end - field) || !ExtraAreaUsable(end - extraSize, end)))
            return false;
        const std::uint64_t next = bodyStart + size + dataSize;
        if (next < bodyStart)
            return true;
        position = static_cast<std::size_t>(next);
    }
}

} // namespace Velloran
