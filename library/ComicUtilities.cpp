#include "ComicUtilities.h"

#include <algorithm>
#include <cctype>

namespace Velloran {

std::string ComicUtilities::GetFileExtension(const char* path) {
    std::string text(path ? path : "");
    const std::string::size_type dot = text.rfind('.');
    if (dot == std::string::npos)
        return std::string();
    std::string extension = text.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

std::string ComicUtilities::GetPrettyComicName(std::string name) { return name; }

} // namespace Velloran
