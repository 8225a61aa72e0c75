#include "CodecModule.h"

#include "CodecTable.h"

#include <QtGlobal>

#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

std::vector<std::filesystem::path> Candidates() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    std::vector<std::filesystem::path> candidates;
    if (error)
        return candidates;
    const std::filesystem::path folder = program.parent_path();
    candidates.push_back((folder / TESSARINE_CODECS_FOLDER / CodecTable::FileName).lexically_normal());
    // Tests and benchmarks sit at other depths of the build tree than the program; only
    // a program inside the build tree looks there, never an installed one.
    const std::string build = TESSARINE_BUILD_DIR;
    const std::string where = folder.string() + "/";
    if (where.compare(0, build.size() + 1, build + "/") == 0)
        candidates.push_back(std::filesystem::path(TESSARINE_CODECS_BUILD_FOLDER) / CodecTable::FileName);
    return candidates;
}

const CodecTable* Load() {
    std::string failure = "not found beside the program";
    for (const std::filesystem::path& candidate : Candidates()) {
        if (!std::filesystem::exists(candidate))
            continue;
        // Never closed: handlers and documents it made live until the process ends.
        void* module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            failure = dlerror();
            continue;
        }
        using Entry = const CodecTable* (*)();
        const auto entry = reinterpret_cast<Entry>(dlsym(module, CodecTable::EntryName));
        const CodecTable* table = entry ? entry() : nullptr;
        if (table && table->version == CodecTable::CurrentVersion)
            return table;
        failure = candidate.string() + " is of another build";
    }
    qWarning("AVIF, JPEG XL and PDF cannot be read: the codec module %s could not be loaded (%s)",
             CodecTable::FileName, failure.c_str());
    return nullptr;
}

} // namespace

const CodecTable* CodecModule::Table() {
    static const CodecTable* const table = Load();
    return table;
}
