#pragma once

#include <string>

namespace Velloran {

// Stand-in until the comic helpers land.
class ComicUtilities {
public:
    static std::string GetFileExtension(const char* path);
    static std::string GetPrettyComicName(std::string name);
};

} // namespace Velloran
