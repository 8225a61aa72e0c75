#pragma once

#include <map>
#include <string>
#include <vector>

namespace Velloran {

// Comic-specific helpers: file-name handling, display names, list export and fitting.
class ComicUtilities {
public:
    ComicUtilities() = delete;

    // Group title -> comic names, as the library panel exports them.
    typedef std::map<std::string, std::vector<std::string>> ComicListMap;

    // The lowered text after the last '.' of the whole path, or "" when there is
    // none or the '.' ends the path. A null path gives "".
    static std::string GetFileExtension(const char* path);

    // Extensions (lowered, without dot) whose entries count as pages.
    static std::vector<std::string> SupportedImageExtensions();

    // Factor that fits width x height into maxWidth x maxHeight keeping the shape;
    // may exceed 1. Callers pass positive sizes.
    static double ScaleKeepAspectRatio(int width, int height, int maxWidth, int maxHeight);

    // Writes each group (ascending title) as its title, a line of 23 '=', its names
    // sorted ignoring case, and an empty line. Throws FileException when the file
    // cannot be opened for writing.
    static void SaveComicList(const ComicListMap& comics, const char* path);

    // Turns 'Batman - 012' into 'Batman #12' and 'Spawn Vol 3 (2010)' into
    // 'Spawn (2010) V3'. Never throws: a name the pattern engine gives up on comes
    // back unchanged.
    static std::string GetPrettyComicName(const std::string& name);
};

} // namespace Velloran
