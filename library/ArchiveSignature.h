#pragma once

#include <string>

namespace Velloran {

// Recognises a comic's container by its first bytes (and, for ZIPs with a stub in
// front, by the end-of-directory record near the end), so that a RAR named .cbz or
// a ZIP named .cbr still opens with the right reader.
class ArchiveSignature {
public:
    enum Kind { Unknown, Zip, Rar, SevenZip, Tar, Pdf };

    ArchiveSignature() = delete;

    // Unknown when the file cannot be read or matches no signature.
    static Kind Detect(const std::string& path);
    // The same test on bytes already read: the head of the file and, when the
    // head says nothing, its last bytes.
    static Kind DetectHead(const std::string& head);
    static bool TailHasZipDirectory(const std::string& tail);
};

} // namespace Velloran
