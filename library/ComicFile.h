#pragma once

namespace Velloran {

// File kinds a comic path can have, judged by its extension alone.
enum ComicFileType { ComicFileTypeZip = 0, ComicFileTypeRar = 1, ComicFileTypeUnknown = 2 };

class ComicFile {
public:
    virtual ~ComicFile() = default;
    static int ClassifyFileExtension(const char* extension);
};

} // namespace Velloran
