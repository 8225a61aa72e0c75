/*
 * Holds one process-wide table of comic libraries, name to folder, and refuses an addition that
 * repeats either one.
 */
#include "ComicState.h"

#include "ComicLibraryAlreadyExistsException.h"

#include <cctype>

namespace Velloran {

namespace {
std::string Upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}
} // namespace

// Never deleted, so it stays usable while other statics are destroyed at exit.
ComicState& ComicState::State() {
    static ComicState* instance = new ComicState();
    return *instance;
}

// Either match is enough to refuse: "comics" clashes with "Comics" even when the folders differ.
void ComicState::AddLibraryDirectory(const char* name, const char* directory) {
    for (const auto& [existingName, existingDirectory] : _libraries)
        if (Upper(existingName) == Upper(name) || Upper(existingDirectory) == Upper(directory))
            throw ComicLibraryAlreadyExistsException("The library already exists.");
    _libraries[name] = directory;
}

void ComicState::RemoveLibraryDirectory(const char* name) { _libraries.erase(name); }

} // namespace Velloran
