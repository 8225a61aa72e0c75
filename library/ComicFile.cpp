#include "ComicFile.h"

#include <cctype>
#include <string>

namespace Velloran {

int ComicFile::ClassifyFileExtension(const char* extension) {
    std::string lowered = extension ? extension : "";
    for (char& c : lowered)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lowered == "cbz" || lowered == "zip")
        return ComicFileTypeZip;
    if (lowered == "cbr" || lowered == "rar")
        return ComicFileTypeRar;
    return ComicFileTypeUnknown;
}

} // namespace Velloran
