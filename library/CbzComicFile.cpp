#include "CbzComicFile.h"

#include "VZip.h"

namespace Velloran {

CbzComicFile::CbzComicFile(const std::string& path) : ComicFile(path) {}

std::vector<std::string> CbzComicFile::GetFileList() const {
    std::vector<std::string> entries;
    VZip(FilePath().c_str()).FileEntries(entries);
    return entries;
}

void CbzComicFile::ReadFile(const char* name, VByteArray& out) const { VZip(FilePath().c_str()).ReadFile(name, out); }

} // namespace Velloran
