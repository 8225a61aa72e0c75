// The settings file as a property. The input is split at NUL bytes: the first part is
// a settings file, the rest are triples (section, key, value) to set, or, when the
// section is "\x01", a library (name, folder) to add. After saving and loading again:
// every accepted key reads back exactly, every key the input did not touch keeps its
// value, and the libraries survive storing and loading.
#include "ArgumentException.h"
#include "ComicLibraryAlreadyExistsException.h"
#include "ReaderOptions.h"
#include "FuzzFile.h"
#include "VIni.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace Velloran;

namespace {

using Key = std::pair<std::string, std::string>;

void Fail(const std::string& what) {
    std::fprintf(stderr, "property broken: %s\n", what.c_str());
    std::abort();
}

// Every (section, key) the lines hold, with the value a lookup gives.
std::map<Key, std::string> Values(const VIni& ini) {
    std::set<std::string> sections;
    for (const std::string& line : ini.Lines())
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            const std::string name = line.substr(1, line.size() - 2);
            if (name.find_first_of("[]") == std::string::npos)
                sections.insert(name);
        }
    std::map<Key, std::string> values;
    for (const std::string& section : sections)
        for (const std::string& key : ini.GetKeysForSection(section.c_str()))
            if (key.find('=') == std::string::npos)
                values[{section, key}] = ini.GetValueForKey(section.c_str(), key.c_str());
    return values;
}

VIni SavedAndLoaded(const VIni& ini) {
    const std::string path = FuzzSupport::ScratchFolder() + "/settings.ini";
    ini.Save(path.c_str());
    return VIni(path.c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            parts.emplace_back();
        else
            parts.back() += static_cast<char>(data[i]);
    }
    const std::string file = parts[0];
    VIni ini(FuzzSupport::WriteScratch("input.ini", reinterpret_cast<const std::uint8_t*>(file.data()), file.size())
                 .c_str());
    const std::map<Key, std::string> before = Values(ini);

    // Libraries the file already holds; repeats are skipped with a log line.
    std::ostringstream log;
    std::streambuf* previous = std::cerr.rdbuf(log.rdbuf());
    ReaderOptions state;
    state.LoadState(ini);
    std::cerr.rdbuf(previous);

    std::map<Key, std::string> set;
    for (std::size_t i = 1; i + 2 < parts.size(); i += 3) {
        const std::string& section = parts[i];
        if (section == "\x01") {
            if (parts[i + 1].empty() || parts[i + 2].empty())
                continue;
            try {
                state.AddLibraryDirectory(parts[i + 1].c_str(), parts[i + 2].c_str());
            } catch (const ComicLibraryAlreadyExistsException&) {
            }
            continue;
        }
        try {
            ini.SetKeyValueForSection(section.c_str(), parts[i + 1].c_str(), parts[i + 2].c_str());
            set[{section, parts[i + 1]}] = parts[i + 2];
        } catch (const ArgumentException&) {
        }
    }

    const VIni reloaded = SavedAndLoaded(ini);
    for (const auto& [key, value] : set)
        if (reloaded.GetValueForKey(key.first.c_str(), key.second.c_str()) != value)
            Fail("set value of [" + key.first + "] " + key.second);
    for (const auto& [key, value] : before)
        if (!set.count(key) && reloaded.GetValueForKey(key.first.c_str(), key.second.c_str()) != value)
            Fail("untouched value of [" + key.first + "] " + key.second);

    // Only the libraries are compared: storing also writes the options, which the
    // file may have held in forms that load differently.
    VIni stored;
    state.StoreState(stored);
    VIni storedAgain = SavedAndLoaded(stored);
    ReaderOptions loaded;
    loaded.LoadState(storedAgain);
    if (loaded.LibraryDirectories() != state.LibraryDirectories())
        Fail("libraries");
    return 0;
}
