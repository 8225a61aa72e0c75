#pragma once

#include "VByteArray.h"

#include <cstddef>
#include <string>
#include <vector>

namespace Velloran {

// A comic book archive seen as pages: image entries in byte order of their names.
// Made only by CreateComicFile; the caller owns the object. The readers list the
// archive once per Initialize and keep what they need to find each entry again.
// After Initialize, GetPage, GetFile and ReadFile may be called from several
// threads on one object at once; Initialize itself must not overlap them.
class ComicFile {
public:
    // Largest entry any reader returns. Archives may claim any size, so a page is
    // refused past this while it is read, and memory per read stays bounded.
    static constexpr long MaximumEntryBytes = 256L * 1024 * 1024;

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
    // Bytes of the first entry with that name.
    void GetFile(const char* name, VByteArray& out) const;
    // Bytes of page `page` (from 0), which is the entry it was listed from even when
    // another entry carries the same name. Throws ArgumentException out of range.
    void GetPage(int page, VByteArray& out) const;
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
    // One listed entry. Folders are listed by the archives that record them but are
    // never pages.
    struct Entry {
        std::string name;
        bool folder = false;
    };

    explicit ComicFile(const std::string& path);
    const std::string& Password() const { return _password; }

    // The entries in archive order. By default the names of GetFileList, with a
    // folder known by its trailing '/'.
    virtual std::vector<Entry> ListEntries() const;
    // Bytes of entry `index` of the last ListEntries. By default read by name, which
    // suits readers whose names are unique.
    virtual void ReadEntry(std::size_t index, const std::string& name, VByteArray& out) const;

private:
    std::string _path;
    std::vector<std::string> _imageList;
    // For each page, its index in the listing.
    std::vector<std::size_t> _imageEntries;
    // Names of the last listing, by index.
    std::vector<std::string> _listedNames;
    std::vector<std::string> _nonImageList;
    std::string _comicInformationEntry;
    std::string _password;
};

} // namespace Velloran
