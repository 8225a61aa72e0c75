#pragma once

#include "VByteArray.h"

#include <string>
#include <vector>

namespace Velloran {

// A comic book archive seen as pages: image entries in byte order of their names.
// Made only by CreateComicFile; the caller owns the object. The archive is opened
// anew for every listing and every read, so nothing is held open between calls.
class ComicFile {
public:
    enum FileType { ComicFileTypeZip = 0, ComicFileTypeRar = 1, ComicFileTypeUnknown = 2 };

    virtual ~ComicFile();
    ComicFile(const ComicFile&) = delete;
    ComicFile& operator=(const ComicFile&) = delete;

    // Kind of comic for an extension without its dot ("cbz", "Rar", ...).
    static int ClassifyFileExtension(const char* extension);
    // Picks the reader by the extension of the trimmed path; does not touch the file.
    // Throws ArgumentException for a null or empty path, FileFormatException for an
    // unknown extension.
    static ComicFile* CreateComicFile(const char* path);
    static void DisposeComicFile(ComicFile* file);

    // Lists the archive and sorts its entries into pages and other entries; the
    // reader's exceptions pass through, leaving no pages.
    void Initialize();
    int NumberOfPages() const;
    // Bytes of the first page; throws FileException when there is none.
    void GetTitleImage(VByteArray& out) const;
    // Bytes of the comic information entry; false when there is none or it is empty.
    bool GetComicInformation(VByteArray& out);
    void GetFile(const char* name, VByteArray& out) const;
    std::string FilePath() const;
    std::vector<std::string> ImageList() const;
    std::vector<std::string> NonImageList() const;

    // All entry names in the archive's own order.
    virtual std::vector<std::string> GetFileList() const = 0;
    // Uncompressed bytes of the entry named exactly `name`.
    virtual void ReadFile(const char* name, VByteArray& out) const = 0;

    // Password for encrypted entries or headers, held in memory for this object only.
    // Readers throw EncryptedComicException when it is missing or wrong.
    void SetPassword(const std::string& password) { _password = password; }
    bool HasPassword() const { return !_password.empty(); }

protected:
    explicit ComicFile(const std::string& path);
    const std::string& Password() const { return _password; }

private:
    std::string _path;
    std::vector<std::string> _imageList;
    std::vector<std::string> _nonImageList;
    std::string _comicInformationEntry;
    std::string _password;
};

} // namespace Velloran
