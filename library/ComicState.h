#pragma once

#include <map>
#include <string>

namespace Velloran {

// Process-wide holder of the library list (options omitted here).
class ComicState {
public:
    static ComicState& State();

    std::map<std::string, std::string> LibraryDirectories() const { return _libraries; }
    void AddLibraryDirectory(const char* name, const char* directory);
    void RemoveLibraryDirectory(const char* name);
    void Reinitialize() { _libraries.clear(); }

private:
    ComicState() = default;
    std::map<std::string, std::string> _libraries;
};

} // namespace Velloran
