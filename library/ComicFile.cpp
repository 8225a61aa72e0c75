#include "ComicFile.h"

#include "ArgumentException.h"
#include "FileException.h"
#include "FileFormatException.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <cctype>

namespace Velloran {

namespace {

std::string Lowered(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string ExtensionOf(const std::string& name) {
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : Lowered(name.substr(dot + 1));
}

class ZipComicFile : public ComicFile {
public:
    explicit ZipComicFile(const std::string& path) : ComicFile(path) {}

protected:
    std::vector<std::string> GetFileList() const override {
        unzFile zip = unzOpen64(FilePath().c_str());
        if (!zip)
            throw FileException("The file could not be opened.");
        std::vector<std::string> names;
        for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
            char name[4096];
            unz_file_info64 info;
            if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) {
                unzClose(zip);
                throw FileException("The file could not be read.");
            }
            names.emplace_back(name);
        }
        unzClose(zip);
        return names;
    }

    void ReadFile(const char* name, VByteArray& out) const override {
        unzFile zip = unzOpen64(FilePath().c_str());
        if (!zip)
            throw FileException("The file could not be opened.");
        if (unzLocateFile(zip, name, 1) != UNZ_OK || unzOpenCurrentFile(zip) != UNZ_OK) {
            unzClose(zip);
            throw FileException("The file could not be read.");
        }
        out.Clear();
        char buffer[65536];
        int read = 0;
        while ((read = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0)
            out.Append(buffer, read);
        const int closed = unzCloseCurrentFile(zip);
        unzClose(zip);
        if (read < 0 || closed != UNZ_OK)
            throw FileException("The file could not be read.");
    }
};

} // namespace

int ComicFile::ClassifyFileExtension(const char* extension) {
    const std::string lowered = Lowered(extension ? extension : "");
    if (lowered == "cbz" || lowered == "zip")
        return ComicFileTypeZip;
    if (lowered == "cbr" || lowered == "rar")
        return ComicFileTypeRar;
    return ComicFileTypeUnknown;
}

ComicFile* ComicFile::CreateComicFile(const char* path) {
    if (!path || !*path)
        throw ArgumentException("The file path cannot be empty.");
    std::string trimmed(path);
    trimmed.erase(0, trimmed.find_first_not_of(" \t\r\n"));
    trimmed.erase(trimmed.find_last_not_of(" \t\r\n") + 1);
    if (ClassifyFileExtension(ExtensionOf(trimmed).c_str()) != ComicFileTypeZip)
        throw FileFormatException("The file extension was not recognized as a valid format.");
    return new ZipComicFile(trimmed);
}

void ComicFile::DisposeComicFile(ComicFile* file) { delete file; }

void ComicFile::Initialize() {
    _imageList.clear();
    static const char* const images[] = {"png", "jpg", "jpeg", "bmp", "gif", "tif", "tiff"};
    for (const std::string& name : GetFileList()) {
        const std::string extension = ExtensionOf(name);
        if (std::find(std::begin(images), std::end(images), extension) != std::end(images))
            _imageList.push_back(name);
    }
    std::stable_sort(_imageList.begin(), _imageList.end());
}

} // namespace Velloran
