#pragma once

#include "VByteArray.h"

#include <string>
#include <vector>

namespace Velloran {

// Stand-in until the archive layer lands: a comic archive listed and read by entry name.
class ComicFile {
public:
    enum { ComicFileTypeZip = 0, ComicFileTypeRar = 1, ComicFileTypeUnknown = 2 };

    virtual ~ComicFile() = default;

    static int ClassifyFileExtension(const char* extension);
    static ComicFile* CreateComicFile(const char* path);
    static void DisposeComicFile(ComicFile* file);

    void Initialize();
    int NumberOfPages() const { return static_cast<int>(_imageList.size()); }
    void GetFile(const char* name, VByteArray& out) const { ReadFile(name, out); }
    std::string FilePath() const { return _path; }
    std::vector<std::string> ImageList() const { return _imageList; }

protected:
    explicit ComicFile(const std::string& path) : _path(path) {}
    virtual std::vector<std::string> GetFileList() const = 0;
    virtual void ReadFile(const char* name, VByteArray& out) const = 0;

private:
    std::string _path;
    std::vector<std::string> _imageList;
};

} // namespace Velloran
