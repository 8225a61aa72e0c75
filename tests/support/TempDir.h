#pragma once

#include <string>

namespace TestSupport {

// A fresh folder under the system temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return _path; }
    // Path of a file inside the folder (not created).
    std::string File(const std::string& name) const { return _path + "/" + name; }

private:
    std::string _path;
};

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

} // namespace TestSupport
