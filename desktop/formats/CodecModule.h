#pragma once

struct CodecTable;

// Loads the codec module (AVIF, JPEG XL and PDF decoders with their libraries) the first
// time a page needs it, from beside the program: <program folder>/<TESSARINE_CODECS_FOLDER>,
// or, for programs run inside the build tree, from the build's own module folder.
// Thread-safe: pages are decoded on workers.
class CodecModule {
public:
    CodecModule() = delete;

    // The module's table; null (with a warning logged once) when it cannot be loaded.
    static const CodecTable* Table();
};
