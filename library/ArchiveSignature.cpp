#include "ArchiveSignature.h"

#include <fstream>

namespace Velloran {

namespace {

// Enough for the tar header's magic at offset 257.
const std::streamsize HeadSize = 512;
// The end-of-directory record plus the longest archive comment.
const std::streamsize TailSize = 22 + 65535;

bool StartsWith(const std::string& bytes, const char* prefix, std::size_t length, std::size_t offset = 0) {
    return bytes.size() >= offset + length && bytes.compare(offset, length, prefix, length) == 0;
}

} // namespace

ArchiveSignature::Kind ArchiveSignature::DetectHead(const std::string& head) {
    // Local header, empty archive, spanned archive marker.
    if (StartsWith(head, "PK\x03\x04", 4) || StartsWith(head, "PK\x05\x06", 4) || StartsWith(head, "PK\x07\x08", 4))
        return Zip;
    // RAR 1.5 to 4 ("Rar!\x1a\x07\x00") and RAR 5 ("Rar!\x1a\x07\x01\x00").
    if (StartsWith(head, "Rar!\x1a\x07", 6))
        return Rar;
    if (StartsWith(head, "7z\xbc\xaf\x27\x1c", 6))
        return SevenZip;
    if (StartsWith(head, "%PDF-", 5))
        return Pdf;
    // POSIX "ustar\0" and GNU "ustar  \0".
    if (StartsWith(head, "ustar", 5, 257))
        return Tar;
    return Unknown;
}

bool ArchiveSignature::TailHasZipDirectory(const std::string& tail) {
    return tail.rfind(std::string("PK\x05\x06", 4)) != std::string::npos;
}

ArchiveSignature::Kind ArchiveSignature::Detect(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return Unknown;
    std::string head(static_cast<std::size_t>(HeadSize), '\0');
    file.read(&head[0], HeadSize);
    head.resize(static_cast<std::size_t>(file.gcount()));
    const Kind kind = DetectHead(head);
    if (kind != Unknown || head.size() < 22)
        return kind;

    // Self-extracting and other prefixed ZIPs keep their directory at the end.
    file.clear();
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    if (size <= 0)
        return Unknown;
    const std::streamoff start = size > TailSize ? size - TailSize : 0;
    file.seekg(start);
    std::string tail(static_cast<std::size_t>(size - start), '\0');
    file.read(&tail[0], static_cast<std::streamsize>(tail.size()));
    tail.resize(static_cast<std::size_t>(file.gcount()));
    return TailHasZipDirectory(tail) ? Zip : Unknown;
}

} // namespace Velloran
