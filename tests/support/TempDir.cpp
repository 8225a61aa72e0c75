/*
 * Makes a uniquely named temporary folder, removes it when its owner goes out of scope, and reads
 * and writes whole files as raw bytes. The constructor and the file functions report failure by
 * throwing std::runtime_error, while the destructor ignores errors because it must not throw.
 */
#include "TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace TestSupport {

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset; otherwise the folder would land in the root.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tessarine-test-XXXXXX";
    // mkdtemp writes the chosen name over the X characters, so it needs a writable,
    // null-terminated copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data()))
        throw std::runtime_error("mkdtemp failed");
    _path = buffer.data();
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Tests may leave read-only folders behind; make them writable so removal works.
    for (auto it = std::filesystem::recursive_directory_iterator(_path, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(_path, ignored);
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::filesystem::path p(path);
    // A bare file name has no parent, and there is no folder to create for it.
    if (p.has_parent_path())
        std::filesystem::create_directories(p.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

} // namespace TestSupport
