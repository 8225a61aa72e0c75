#pragma once

#include "PageOrder.h"
#include "VByteArray.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace Velloran {

// A comic book archive seen as pages: its image entries, in natural order of their
// names unless the options ask for plain byte order.
// Made only by CreateComicFile; the caller owns the object. The readers list the
// archive once per Initialize and keep what they need to find each entry again.
// After Initialize, GetPage, GetFile and ReadFile may be called from several
// threads on one object at once; Initialize itself must not overlap them.
class ComicFile {
public:
    // Largest entry any reader returns. Archives may claim any size, so a page is
    // refused past this while it is read, and memory per read stays bounded.
    static constexpr long MaximumEntryBytes = 256L * 1024 * 1024;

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
    // A comic ready to read: made by CreateComicFile and listed in `order`. Throws
    // what either step throws; nothing is left over when it does.
    static std::unique_ptr<ComicFile> OpenComicFile(const char* path, PageOrder order);
    static void RegisterMaker(int kind, Maker maker);
    static void DisposeComicFile(ComicFile* file);

    // Lists the archive and sorts its entries into pages and other entries, in the
    // page order the caller hands in (no shared option is read: listings run on
    // workers); the reader's exceptions pass through, leaving no pages. Junk that
    // archivers and file managers leave behind (__MACOSX/, ._*, .DS_Store, Thumbs.db,
    // desktop.ini) is never a page.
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
    // Bytes of the first entry with that name.
    void GetFile(const char* name, VByteArray& out) const;
    // Bytes of page `page` (from 0), which is the entry it was listed from even when
    // another entry carries the same name. Throws ArgumentException out of range.
    void GetPage(int page, VByteArray& out) const;
    // At most the first `limit` bytes of page `page`: enough for a picture's header.
    void GetPageHead(int page, long limit, VByteArray& out) const;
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
    // Whether reading a page may need the password. Readers that cannot tell it from
    // the listing say yes, and a read tells.
    virtual bool MayHoldLockedEntries() const { return true; }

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
    // The first `limit` bytes of that entry. By default the whole entry is read and cut,
    // which suits readers that cannot stop part way.
    virtual void ReadEntryHead(std::size_t index, const std::string& name, long limit, VByteArray& out) const;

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
