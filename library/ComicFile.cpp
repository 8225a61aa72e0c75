#include "ComicFile.h"

#include <algorithm>
#include <cctype>

namespace Velloran {

int ComicFile::ClassifyFileExtension(const char* extension) {
    std::string lowered(extension ? extension : "");
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lowered == "cbz" || lowered == "zip")
        return ComicFileTypeZip;
    if (lowered == "cbr" || lowered == "rar")
        return ComicFileTypeRar;
    return ComicFileTypeUnknown;
}

} // namespace Velloran
