#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3;

namespace Velloran {

// One comic as the index knows it. Paths are the file system's bytes, whatever
// their encoding, so a name that is not UTF-8 survives the round trip.
struct IndexedComic {
    std::string path;   // full path
    std::string folder; // path of the folder that holds it
    std::int64_t size = 0;
    std::int64_t modified = 0; // nanoseconds since the epoch
    int kind = 0;              // ComicFile::ComicFileType
    int pages = 0;             // 0: not known yet
    int rememberedPage = -1;   // -1: never opened
    std::string coverKey;      // key of its cover in the thumbnail cache, empty: none yet
    // ComicInfo.xml, read for the comic as it was at `infoModified` (0: not read).
    std::int64_t infoModified = 0;
    std::string series, number, volume, title, writer, publisher;
    int year = 0;
    bool manga = false;
    std::int64_t readAt = 0; // when the page was last remembered, nanoseconds since the epoch; 0: never
    // The name the panel shows and the text its search reads, as the panel worked them
    // out for this row (UTF-8); empty until it stored them. The index only keeps them:
    // a row replaced, or whose ComicInfo is stored anew, loses them.
    std::string shown, searched;
};

// What the panel worked out for one comic row, stored for the next start. Applied only
// while the row is still as it was read (same time, same ComicInfo).
struct ShownComic {
    std::string path;
    std::int64_t modified = 0;
    std::int64_t infoModified = 0;
    std::string shown, searched;
};

// A comic row as the panel's tree reads it, pointing into the query's own memory:
// valid only while it is handed on, so nothing is copied that is not kept.
struct IndexedComicView {
    std::string_view path, folder;
    std::int64_t modified = 0;
    int kind = 0;
    int pages = 0;
    int rememberedPage = -1;
    std::int64_t infoModified = 0;
    std::string_view series, title, writer, publisher;
    int year = 0;
    std::string_view shown, searched;
};

// A view of a comic read into memory; valid while `comic` is.
inline IndexedComicView ViewOf(const IndexedComic& comic) {
    return IndexedComicView{comic.path,   comic.folder, comic.modified, comic.kind,   comic.pages,
                            comic.rememberedPage, comic.infoModified, comic.series, comic.title,
                            comic.writer, comic.publisher, comic.year,   comic.shown,  comic.searched};
}

struct IndexedFolder {
    std::string path;
    std::int64_t modified = 0;
};

// A comic file as a folder listing shows it.
struct ListedComic {
    std::string name; // file name, bytes
    std::int64_t size = 0;
    std::int64_t modified = 0;
    int kind = 0;
    bool operator==(const ListedComic& other) const {
        return name == other.name && size == other.size && modified == other.modified && kind == other.kind;
    }
};

// One folder read from the disk: its time, its comics and its subfolders' names.
struct FolderListing {
    std::string path;
    std::int64_t modified = 0;
    std::vector<ListedComic> comics;
    std::vector<std::string> subfolders;
};

// What changed in one folder since the index last saw it.
struct FolderDifference {
    std::vector<ListedComic> added;   // new, or changed in size or time
    std::vector<std::string> removed; // full paths of comics gone (or changed: re-added)
    bool Empty() const { return added.empty() && removed.empty(); }
};

// The library index: a SQLite file of every comic and folder of the registered
// libraries, so the panel shows them before any folder is read. Writes run in
// transactions on a write-ahead log. One object per thread: SQLite connections are
// not shared.
class LibraryIndex {
public:
    static constexpr int SchemaVersion = 6;

    // Opens or creates the file; one of version 1 to 3 is brought up to date in place. A
    // damaged file, or one of a version this program does not know, is renamed aside
    // (".damaged-<seconds>") and a fresh index made; `log` hears why.
    explicit LibraryIndex(const std::string& file, std::function<void(const std::string&)> log = {});
    ~LibraryIndex();
    LibraryIndex(const LibraryIndex&) = delete;
    LibraryIndex& operator=(const LibraryIndex&) = delete;

    // False when not even a fresh file could be made (unwritable folder): the index
    // then holds nothing and stores nothing.
    bool IsOpen() const { return _db != nullptr; }
    const std::string& File() const { return _file; }

    std::vector<IndexedFolder> Folders(const std::string& library) const;
    // Ordered by folder, then path.
    std::vector<IndexedComic> Comics(const std::string& library) const;
    // Every comic of the library handed to `take` as it is read, in the order a
    // depth-first walk lists them: one subtree after the other (folders compared by
    // their bytes, '/' before any name byte), a folder's own comics after everything
    // in its subfolders, comics of one folder by path. Nothing is gathered first, so
    // whoever takes them can place each at once. `take` returning false stops the read.
    // Only the part from `from` to before `to`, given as WalkSplit's keys, when given.
    void EachComicInWalkOrder(const std::string& library, const std::function<bool(const IndexedComicView&)>& take,
                              const std::string& from = {}, const std::string& to = {}) const;
    // Where to cut that order about halfway by folders, for two readers side by side: a
    // top-level folder's key, from which the second half is read. Empty when the library
    // has fewer than `atLeast` folders below it or a single one at the top.
    std::string WalkSplit(const std::string& library, size_t atLeast) const;
    std::vector<IndexedComic> ComicsIn(const std::string& library, const std::string& folder) const;
    bool HasLibrary(const std::string& library) const;

    // Stores what listings found, in one transaction: each folder's time, its comics
    // replaced by the listing's (reading state and metadata kept for unchanged ones),
    // and the folders in `vanished` dropped with everything below them. A comic that
    // changed keeps its remembered page. Returns the paths of comics new to the index.
    std::vector<std::string> Apply(const std::string& library, const std::vector<FolderListing>& listings,
               const std::vector<std::string>& vanished);
    void RemoveLibrary(const std::string& library);

    // Also notes the time, for the comics in progress.
    void SetReading(const std::string& path, int rememberedPage, int pages);
    // Comics of `libraries` opened and not finished (a page before the last, or the
    // count unknown), the one read last first; at most `limit`.
    std::vector<IndexedComic> InProgress(const std::vector<std::string>& libraries, int limit) const;
    // Pages remembered elsewhere (the settings file) for comics the index has none for.
    void AdoptPages(const std::vector<std::pair<std::string, int>>& pages);
    void SetPageCount(const std::string& path, int pages);
    void SetCoverKey(const std::string& path, const std::string& key);
    // Stores the ComicInfo fields of comics read as they were at `infoModified`, in
    // one transaction.
    void SetInfo(const std::vector<IndexedComic>& comics);
    // Stores shown names and search texts in one transaction; rows changed since they
    // were read are left alone.
    void SetShown(const std::vector<ShownComic>& comics);
    // Comics whose ComicInfo was never read for their current time.
    std::vector<IndexedComic> ComicsWithoutInfo(const std::string& library, int limit) const;

    // What a listing changes against the comics indexed for that folder (pure).
    static FolderDifference Difference(const std::vector<IndexedComic>& indexed, const FolderListing& listing);
    static std::string Join(const std::string& folder, const std::string& name);
    static std::string Parent(const std::string& path);

private:
    bool Open(std::string* why);
    bool Exec(const char* sql, std::string* why = nullptr) const;
    void Close();

    std::string _file;
    std::function<void(const std::string&)> _log;
    sqlite3* _db = nullptr;
    // The result code of what made Open fail: a busy file is not a damaged one.
    mutable int _failure = 0;
};

} // namespace Velloran
