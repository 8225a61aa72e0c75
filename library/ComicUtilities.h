#pragma once

#include <map>
#include <string>
#include <vector>

namespace Velloran {

class ComicUtilities {
public:
    ComicUtilities() = delete;
    static void SaveComicList(const std::map<std::string, std::vector<std::string>>& list, const char* path);
    static std::string GetPrettyComicName(const std::string& name);
};

} // namespace Velloran
