#pragma once

class QIODevice;

// Tells AVIF and JPEG XL files by their first bytes, without their decoders, so the
// program can recognise them before the codec module is loaded. The device is only peeked.
class PageImageSignature {
public:
    PageImageSignature() = delete;

    static bool IsAvif(QIODevice* device);
    static bool IsJxl(QIODevice* device);
};
