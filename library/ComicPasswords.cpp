/*
 * Keeps one process-wide map from path to password, with each method holding the same mutex for
 * its whole run. Map and mutex are built on first use, so calls made during static initialisation
 * work too.
 */
#include "ComicPasswords.h"

#include <map>
#include <mutex>

namespace Velloran {

namespace {

std::mutex& Guard() {
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, std::string>& Passwords() {
    static std::map<std::string, std::string> passwords;
    return passwords;
}

} // namespace

void ComicPasswords::Remember(const std::string& path, const std::string& password) {
    std::lock_guard<std::mutex> lock(Guard());
    Passwords()[path] = password;
}

// Returns a copy made under the lock, so a later Forget cannot invalidate it.
std::string ComicPasswords::Find(const std::string& path) {
    std::lock_guard<std::mutex> lock(Guard());
    const auto found = Passwords().find(path);
    return found == Passwords().end() ? std::string() : found->second;
}

void ComicPasswords::Forget(const std::string& path) {
    std::lock_guard<std::mutex> lock(Guard());
    Passwords().erase(path);
}

} // namespace Velloran
