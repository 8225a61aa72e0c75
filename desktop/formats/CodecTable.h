#pragma once

#include "PdfPages.h"

#include <cstddef>

class QImageIOHandler;

// What the codec module (the decoders of AVIF, JPEG XL and PDF, loaded on first use
// so their libraries cost nothing at start-up) offers the program. The module and the
// program are built together; the version only guards against a stale module file.
struct CodecTable {
    static constexpr int CurrentVersion = 1;
    // The module's one exported function, returning its table.
    static constexpr const char* EntryName = "TessarineCodecTable";
    static constexpr const char* FileName = "tessarine-codecs.so";

    int version;
    // Handlers with no device set yet; the caller owns them.
    QImageIOHandler* (*makeAvifHandler)();
    QImageIOHandler* (*makeJxlHandler)();
    // The PDF at `path` (UTF-8) unlocked with the password's bytes; null unless
    // `opening` comes back Opened. The caller owns the result.
    PdfPages* (*openPdf)(const char* path, const char* password, std::size_t passwordLength, PdfPages::Opening* opening);
};
