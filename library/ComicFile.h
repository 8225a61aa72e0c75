#pragma once

#include "PageOrder.h"
#include "VByteArray.h"

#include <string>
#include <vector>

namespace Velloran {

// A comic book archive seen as pages: its image entries, in natural order of their
// names unless the options ask for plain byte order.
// Made only by CreateComicFile; the caller owns the object. The archive is opened
// anew for every listing and every read, so nothing is held open between calls.
class ComicFile {
public:
    enum FileType {
        ComicFileTypeZip = 0,
        ComicFileTypeRar = 1,
        ComicFileTypeUnknown = 2,
        ComicFileTypeSevenZip = 3,
        ComicFileTypeTar = 4,
        ComicFileTypePdf = 5
    };
    // Makes the comic object of a kind the library cannot read itself (PDF, whose
    // reader needs the toolkit). Registered once at start-up.
    typedef ComicFile* (*Maker)(const std::string& path);

    virtual ~ComicFile();
    ComicFile(const ComicFile&) = delete;
    ComicFile& operator=(const ComicFile&) = delete;

    // Kind of comic for an extension without its dot ("cbz", "Rar", "cb7", ...).
    static int ClassifyFileExtension(const char* extension);
    // Kind of comic by the file's signature, or by its extension when the content
    // is not recognised (or cannot be read).
    static int DetectFileType(const std::string& path);
    // For a path named as a comic (any comic extension), picks the reader by the
    // file's content, falling back to the extension; reads only the file's first
    // bytes (and last, for prefixed ZIPs). A password remembered for the path
    // (ComicPasswords) is handed on. Throws ArgumentException for a null or empty
    // path, FileFormatException for an extension of no comic kind.
    static ComicFile* CreateComicFile(const char* path);
    static void RegisterMaker(int kind, Maker maker);
    static void DisposeComicFile(ComicFile* file);

    // Lists the archive and sorts its entries into pages and other entries, in the
    // page order of the options; the reader's exceptions pass through, leaving no
    // pages. Junk that archivers and file managers leave behind (__MACOSX/, ._*,
    // .DS_Store, Thumbs.db, desktop.ini) is never a page.
    void Initialize();
    void Initialize(PageOrder order);

    // Extensions (lowered, without dot) of entries that become pages: the basic
    // image formats plus those the program decodes through its own plugins.
    static const std::vector<std::string>& PageExtensions();
    // True for the leftovers of other systems that are never pages.
    static bool IsJunkEntry(const std::string& name);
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
