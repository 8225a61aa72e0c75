#pragma once

#include <string>

namespace Velloran {

// Stand-in until the comic file model lands: only the extension classification.
class ComicFile {
public:
    static const int ComicFileTypeZip = 0;
    static const int ComicFileTypeRar = 1;
    static const int ComicFileTypeUnknown = 2;

    static int ClassifyFileExtension(const char* extension);
};

} // namespace Velloran
