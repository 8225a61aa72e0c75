#pragma once

#include "ComicFile.h"

namespace Velloran {

// ZIP-based comic (cbz, zip); every call goes through a fresh VZip.
class CbzComicFile : public ComicFile {
public:
    std::vector<std::string> GetFileList() const override;
    // Throws FileException or FileFormatMinizipException (catch the latter with catch-all).
    void ReadFile(const char* name, VByteArray& out) const override;

private:
    friend class ComicFile;
    explicit CbzComicFile(const std::string& path);
};

} // namespace Velloran
