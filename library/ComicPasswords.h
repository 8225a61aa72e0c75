#pragma once

#include <string>

namespace Velloran {

// Passwords the user gave for open comics, by path, in memory only. Every comic
// object the factory makes for such a path gets its password, so the page view
// and all background readers of one tab can read it. Safe to use from any thread.
class ComicPasswords {
public:
    ComicPasswords() = delete;

    static void Remember(const std::string& path, const std::string& password);
    // The empty string when none was given for the path.
    static std::string Find(const std::string& path);
    static void Forget(const std::string& path);
};

} // namespace Velloran
