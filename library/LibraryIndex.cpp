/*
 * Keeps the comics of the library folders in an SQLite file, with a row for each library a comic
 * belongs to. The constructor opens the file and, unless it is merely busy, replaces one it cannot
 * use with a new one; if that fails too, _db stays null and the batch writers return at once.
 * Apply stores what a folder check found, and the Set methods later add reading places, tags,
 * covers and search text by path, so they reach a comic's row in each library. Batch writers put
 * their rows into one transaction, and their statements end before it is committed.
 */
#include "LibraryIndex.h"

#include "LibraryIndexSchema.h"
#include "SqliteStatement.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <ctime>
#include <set>
#include <thread>
#include <unordered_map>
#include <utility>

namespace Velloran {

namespace {

// ReadComic takes these by position, from path at 0 to searched at 19, so a column added or moved
// here needs the same change there.
const char* const ComicColumns =
    "path, folder, size, modified, kind, pages, remembered_page, cover_key, info_modified, series, number, volume, "
    "title, writer, publisher, year, manga, read_at, shown, searched";

IndexedComic ReadComic(const SqliteStatement& row) {
    IndexedComic comic;
    comic.path = row.Bytes(0);
    comic.folder = row.Bytes(1);
    comic.size = row.Integer(2);
    comic.modified = row.Integer(3);
    comic.kind = int(row.Integer(4));
    comic.pages = int(row.Integer(5));
    comic.rememberedPage = int(row.Integer(6));
    comic.coverKey = row.Bytes(7);
    comic.infoModified = row.Integer(8);
    comic.series = row.Bytes(9);
    comic.number = row.Bytes(10);
    comic.volume = row.Bytes(11);
    comic.title = row.Bytes(12);
    comic.writer = row.Bytes(13);
    comic.publisher = row.Bytes(14);
    comic.year = int(row.Integer(15));
    comic.manga = row.Integer(16) != 0;
    comic.readAt = row.Integer(17);
    comic.shown = row.Bytes(18);
    comic.searched = row.Bytes(19);
    return comic;
}

// Anything but a row ends the loop, so an error midway returns the comics read until then.
std::vector<IndexedComic> ReadComics(SqliteStatement& query) {
    std::vector<IndexedComic> comics;
    while (query.Step() == SQLITE_ROW)
        comics.push_back(ReadComic(query));
    return comics;
}

// Everything below `folder`: paths that start with "folder/".
std::string DescendantPattern(const std::string& folder) {
    // "/a" and "/a/" both give "/a/", and "/" stays "/". Apply compares it with substr rather than
    // LIKE, so "%" and "_" in folder names stand for themselves.
    std::string prefix = folder;
    if (prefix.empty() || prefix.back() != '/')
        prefix += '/';
    return prefix;
}

} // namespace

LibraryIndex::LibraryIndex(const std::string& file, std::function<void(const std::string&)> log)
    : _file(file), _log(std::move(log)) {
    std::string why;
    if (Open(&why))
        return;
    // Held by another writer past the wait: nothing wrong with the file, whose log the
    // writer still needs. Left as it is; this connection reads and stores nothing.
    const int code = _failure;
    // SQLite can leave a handle behind even when opening fails. It is let go before the file is
    // renamed below.
    Close();
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED) {
        if (_log)
            _log("The library index " + _file + " is busy (" + why + "); it is left as it is and not used this time.");
        return;
    }
    // Kept for whoever wants to look at it or recover from it; never deleted.
    const std::string aside = _file + ".damaged-" + std::to_string(std::time(nullptr));
    const bool moved = std::rename(_file.c_str(), aside.c_str()) == 0;
    // SQLite finds these two by the name of the database, so leftovers would be taken up with the
    // new file made under that name.
    std::remove((_file + "-wal").c_str());
    std::remove((_file + "-shm").c_str());
    if (_log)
        _log("The library index " + _file + " could not be used (" + why + ")" +
             (moved ? "; it was moved to " + aside + " and is rebuilt from the library folders."
                    : "; it could not be moved aside."));
    std::string again;
    // Tried only when the old file is out of the way, since opening the same file would meet the
    // same trouble. Closing after a failure leaves _db null, which the batch writers test.
    if (moved && !Open(&again)) {
        Close();
        if (_log)
            _log("A new library index " + _file + " could not be made either (" + again + ").");
    }
}

LibraryIndex::~LibraryIndex() { Close(); }

// Clearing _db lets this run twice, from the constructor after a failed opening and again from the
// destructor.
void LibraryIndex::Close() {
    if (_db)
        sqlite3_close_v2(_db);
    _db = nullptr;
}

// _failure is recorded only when `why` is given, as Open does; the BEGIN and COMMIT calls of the
// writers leave it alone.
bool LibraryIndex::Exec(const char* sql, std::string* why) const {
    return SqliteStatement::Exec(_db, sql, why, why ? &_failure : nullptr);
}

bool LibraryIndex::Open(std::string* why) {
    // NOMUTEX leaves out SQLite's own locking of the connection, so two threads must not use one
    // LibraryIndex at the same time; each needs its own or a lock around it.
    const int opened = sqlite3_open_v2(_file.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                       nullptr);
    if (opened != SQLITE_OK) {
        *why = _db ? sqlite3_errmsg(_db) : sqlite3_errstr(opened);
        _failure = opened;
        return false;
    }
    // Another thread or window may be writing: wait for it a little rather than fail.
    sqlite3_busy_timeout(_db, 5000);
    // Turning a new file to WAL takes its lock without calling the busy handler, so a
    // second connection meeting the first at that moment waits here instead.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // SQLite reads the file only when first needed, so a file that is not a database shows itself
    // here rather than at the opening above. Such an error returns at once; only busy and locked
    // are tried again, every 50 ms until the time is up.
    while (!Exec("PRAGMA journal_mode=WAL", why)) {
        if ((_failure != SQLITE_BUSY && _failure != SQLITE_LOCKED) || std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // In WAL mode NORMAL syncs at checkpoints instead of at each commit: a power cut can lose the
    // latest commits but does not damage the file.
    if (!Exec("PRAGMA synchronous=NORMAL", why))
        return false;
    return LibraryIndexSchema::Prepare(_db, why, &_failure);
}

std::vector<IndexedFolder> LibraryIndex::Folders(const std::string& library) const {
    std::vector<IndexedFolder> folders;
    SqliteStatement query(_db, "SELECT path, modified FROM folders WHERE library=?1 ORDER BY path");
    query.Bind(1, library);
    while (query.Step() == SQLITE_ROW)
        folders.push_back(IndexedFolder{query.Bytes(0), query.Integer(1)});
    return folders;
}

std::vector<IndexedComic> LibraryIndex::Comics(const std::string& library) const {
    SqliteStatement query(_db, std::string("SELECT ") + ComicColumns + " FROM comics WHERE library=?1 ORDER BY folder, path");
    query.Bind(1, library);
    return ReadComics(query);
}

// `from` and `to` are folder keys in the form built below, as WalkSplit returns them, and the
// range includes `from` but not `to`. Two calls, one ending and one starting at the same split,
// thus meet each comic once. An empty `from` lies before every key, and an empty `to` means no
// end. As an example, "/l/a/b" becomes \1l\1a\1b\2 and "/l/a" becomes \1l\1a\2, so the subfolder
// comes first.
void LibraryIndex::EachComicInWalkOrder(const std::string& library,
                                       const std::function<bool(const IndexedComicView&)>& take, const std::string& from,
                                       const std::string& to) const {
    // With the separator turned into the lowest byte, plain byte order of the folders
    // is depth-first order: "a", "a/b", "a b" instead of "a", "a b", "a/b". The next
    // byte closing each folder puts "a/b" before "a" itself, as the walk lists them;
    // the root keeps no separator of its own for that byte to follow.
    const std::string key = "replace(rtrim(folder, '/'), '/', char(1)) || char(2)";
    // A bound the index can stop at, not a test of every row to the end.
    std::string where = "library=?1 AND " + key + ">=?2";
    if (!to.empty())
        where += " AND " + key + "<?3";
    // A shorter list than ComicColumns with positions of its own, which the reads below must
    // follow.
    SqliteStatement query(_db, "SELECT path, folder, modified, kind, pages, remembered_page, info_modified, series, "
                               "title, writer, publisher, year, shown, searched FROM comics WHERE " +
                                   where + " ORDER BY " + key + ", path");
    query.Bind(1, library).Bind(2, from);
    if (!to.empty())
        query.Bind(3, to);
    // Filled anew for each row. Its text views point into SQLite's memory for the current row and
    // end with the next Step, so `take` must copy whatever it keeps.
    IndexedComicView comic;
    while (query.Step() == SQLITE_ROW) {
        comic.path = query.View(0);
        comic.folder = query.View(1);
        comic.modified = query.Integer(2);
        comic.kind = int(query.Integer(3));
        comic.pages = int(query.Integer(4));
        comic.rememberedPage = int(query.Integer(5));
        comic.infoModified = query.Integer(6);
        comic.series = query.View(7);
        comic.title = query.View(8);
        comic.writer = query.View(9);
        comic.publisher = query.View(10);
        comic.year = int(query.Integer(11));
        comic.shown = query.View(12);
        comic.searched = query.View(13);
        if (!take(comic))
            return;
    }
}

// Finds a folder key that cuts the walk into two parts of roughly equal folder counts, for use as
// `to` of one EachComicInWalkOrder call and `from` of another. Folders are counted, not comics.
std::string LibraryIndex::WalkSplit(const std::string& library, size_t atLeast) const {
    const std::string below = library.empty() || library.back() != '/' ? library + '/' : library;
    // Folders below each top-level one, those in byte order as the walk takes them.
    std::map<std::string, size_t, std::less<>> topLevel;
    size_t folders = 0;
    SqliteStatement query(_db, "SELECT path FROM folders WHERE library=?1");
    query.Bind(1, library);
    while (query.Step() == SQLITE_ROW) {
        const std::string_view path = query.View(0);
        // Leaves out the library folder itself, which has no top-level name.
        if (path.size() <= below.size() || path.compare(0, below.size(), below) != 0)
            continue;
        const std::string_view rest = path.substr(below.size());
        const std::string_view name = rest.substr(0, rest.find('/'));
        // The map's std::less<> lets the view be looked up directly; a string is made only for a
        // new name.
        const auto found = topLevel.find(name);
        if (found == topLevel.end())
            topLevel.emplace(std::string(name), 1);
        else
            ++found->second;
        ++folders;
    }
    // Empty means the walk is not worth dividing or has no place to be cut.
    if (folders < atLeast || topLevel.size() < 2)
        return {};
    // The top-level folder whose start lies nearest the middle, never the first.
    auto cut = topLevel.end();
    size_t before = 0, nearest = folders;
    // `before` counts the folders ahead of the current name. With a:2, b:5, c:3 the middle is 5: b
    // starts after 2 and is 3 away, c starts after 7 and is 2 away, so c is chosen. The larger
    // number is always the one subtracted from, as unsigned values would wrap. With two names or
    // more, the second is closer than the starting `nearest`, so `cut` gets set.
    for (auto at = topLevel.begin(); at != topLevel.end(); before += at->second, ++at) {
        const size_t off = before > folders / 2 ? before - folders / 2 : folders / 2 - before;
        if (at != topLevel.begin() && off < nearest) {
            nearest = off;
            cut = at;
        }
    }
    // Its key as the index orders folders: separators turned into the lowest byte.
    std::string split = below + cut->first;
    // "/l/c" becomes \1l\1c without the closing \2, so it sorts before both \1l\1c\1x and
    // \1l\1c\2: the folder c goes to the second part together with everything below it.
    std::replace(split.begin(), split.end(), '/', '\1');
    return split;
}

std::vector<IndexedComic> LibraryIndex::ComicsIn(const std::string& library, const std::string& folder) const {
    SqliteStatement query(_db, std::string("SELECT ") + ComicColumns + " FROM comics WHERE library=?1 AND folder=?2 ORDER BY path");
    query.Bind(1, library).Bind(2, folder, true);
    return ReadComics(query);
}

// Asks for folders rather than comics, so a library that was read and held no comics is still
// known.
bool LibraryIndex::HasLibrary(const std::string& library) const {
    SqliteStatement query(_db, "SELECT 1 FROM folders WHERE library=?1 LIMIT 1");
    query.Bind(1, library);
    return query.Step() == SQLITE_ROW;
}

// A comic is due while the file time its tags were read at differs from its present one. It stays
// on this list until SetInfo stores an infoModified equal to `modified`.
std::vector<IndexedComic> LibraryIndex::ComicsWithoutInfo(const std::string& library, int limit) const {
    SqliteStatement query(_db, std::string("SELECT ") + ComicColumns +
                             " FROM comics WHERE library=?1 AND info_modified<>modified ORDER BY path LIMIT ?2");
    query.Bind(1, library).Bind(2, std::int64_t(limit));
    return ReadComics(query);
}

// A changed comic appears in both lists, as a removal and an addition. With a and b indexed, and a
// changed and c new on the disk, `removed` holds a and b, and `added` holds a and c.
FolderDifference LibraryIndex::Difference(const std::vector<IndexedComic>& indexed, const FolderListing& listing) {
    FolderDifference difference;
    std::unordered_map<std::string, const IndexedComic*> known;
    for (const IndexedComic& comic : indexed)
        known.emplace(comic.path, &comic);
    for (const ListedComic& listed : listing.comics) {
        const std::string path = Join(listing.path, listed.name);
        const auto found = known.find(path);
        if (found == known.end()) {
            difference.added.push_back(listed);
            continue;
        }
        const IndexedComic& comic = *found->second;
        if (comic.size != listed.size || comic.modified != listed.modified || comic.kind != listed.kind) {
            difference.removed.push_back(path);
            difference.added.push_back(listed);
        }
        // What is still in the map after this loop was not listed any more.
        known.erase(found);
    }
    // Goes through `indexed` instead of the map to give the removals a stable order.
    for (const IndexedComic& comic : indexed)
        if (known.count(comic.path))
            difference.removed.push_back(comic.path);
    return difference;
}

// Returns the paths that had no row in their folder before; a comic that was only saved again is
// not among them.
std::vector<std::string> LibraryIndex::Apply(const std::string& library, const std::vector<FolderListing>& listings,
                                             const std::vector<std::string>& vanished) {
    std::vector<std::string> added;
    if (!_db)
        return added;
    // IMMEDIATE takes the write lock at the start, so no other writer can change the rows between
    // the reading in ComicsIn and the writes based on it.
    Exec("BEGIN IMMEDIATE");
    {
        // ?4 is the length of the prefix in ?3: a vanished "/l/a" takes "/l/a" and "/l/a/b" with
        // it but leaves "/l/ab". These removals run before the listings are stored, so a folder
        // named in both ends up stored.
        SqliteStatement dropFolder(_db, "DELETE FROM folders WHERE library=?1 AND (path=?2 OR substr(path,1,?4)=?3)");
        SqliteStatement dropComics(_db, "DELETE FROM comics WHERE library=?1 AND (folder=?2 OR substr(folder,1,?4)=?3)");
        for (const std::string& folder : vanished) {
            const std::string below = DescendantPattern(folder);
            for (SqliteStatement* drop : {&dropFolder, &dropComics}) {
                drop->Bind(1, library).Bind(2, folder, true).Bind(3, below, true).Bind(4, std::int64_t(below.size()));
                drop->Step();
                drop->Reset();
            }
        }
        SqliteStatement setFolder(_db, "INSERT OR REPLACE INTO folders(library, path, modified) VALUES(?1, ?2, ?3)");
        SqliteStatement dropComic(_db, "DELETE FROM comics WHERE library=?1 AND path=?2");
        SqliteStatement addComic(_db, "INSERT OR REPLACE INTO comics(library, path, folder, size, modified, kind, remembered_page) "
                                "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
        for (const FolderListing& listing : listings) {
            const std::vector<IndexedComic> before = ComicsIn(library, listing.path);
            const FolderDifference difference = Difference(before, listing);
            // A comic saved again (its tags edited, say) is read anew, but where the
            // reader stopped in it stays.
            std::unordered_map<std::string, int> remembered;
            for (const IndexedComic& comic : before)
                remembered.emplace(comic.path, comic.rememberedPage);
            setFolder.Bind(1, library).Bind(2, listing.path, true).Bind(3, listing.modified);
            setFolder.Step();
            setFolder.Reset();
            // A changed comic loses its whole row here. The insert below names only seven columns,
            // so its tags, page count and cover key go back to their defaults, and only the
            // remembered page is carried over.
            for (const std::string& path : difference.removed) {
                dropComic.Bind(1, library).Bind(2, path, true);
                dropComic.Step();
                dropComic.Reset();
            }
            for (const ListedComic& comic : difference.added) {
                const std::string path = Join(listing.path, comic.name);
                const auto known = remembered.find(path);
                if (known == remembered.end())
                    added.push_back(path);
                // -1 stands for no remembered page: InProgress asks for 0 or more, and AdoptPages
                // fills only negative ones.
                addComic.Bind(1, library)
                    .Bind(2, path, true)
                    .Bind(3, listing.path, true)
                    .Bind(4, comic.size)
                    .Bind(5, comic.modified)
                    .Bind(6, std::int64_t(comic.kind))
                    .Bind(7, std::int64_t(known == remembered.end() ? -1 : known->second));
                addComic.Step();
                addComic.Reset();
            }
        }
    }
    Exec("COMMIT");
    return added;
}

void LibraryIndex::RemoveLibrary(const std::string& library) {
    if (!_db)
        return;
    Exec("BEGIN IMMEDIATE");
    // Each statement ends with its turn of the loop, before the COMMIT. Rows of the same comics
    // under another library stay.
    for (const char* sql : {"DELETE FROM folders WHERE library=?1", "DELETE FROM comics WHERE library=?1"}) {
        SqliteStatement drop(_db, sql);
        drop.Bind(1, library);
        drop.Step();
    }
    Exec("COMMIT");
}

void LibraryIndex::SetReading(const std::string& path, int rememberedPage, int pages) {
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    // A page count of 0 or less means not known and keeps the stored one: page 4 with count 0, on
    // a row of 20 pages, stores page 4 and leaves 20. The time set here puts the comic first in
    // InProgress.
    SqliteStatement update(_db, "UPDATE comics SET remembered_page=?2, pages=CASE WHEN ?3>0 THEN ?3 ELSE pages END, "
                          "read_at=?4 WHERE path=?1");
    update.Bind(1, path, true).Bind(2, std::int64_t(rememberedPage)).Bind(3, std::int64_t(pages)).Bind(4, now);
    update.Step();
}

std::vector<IndexedComic> LibraryIndex::InProgress(const std::vector<std::string>& libraries, int limit) const {
    std::vector<IndexedComic> comics;
    if (libraries.empty())
        return comics;
    // Three libraries give "?1,?2,?3". Only the placeholders go into the SQL text; the paths are
    // bound, so quotes in them do no harm.
    std::string places = "?1";
    for (size_t i = 1; i < libraries.size(); ++i)
        places += ",?" + std::to_string(i + 1);
    // A comic in two nested libraries has a row in each: listed once.
    SqliteStatement query(_db, std::string("SELECT ") + ComicColumns + " FROM comics WHERE library IN (" + places +
                             ") AND remembered_page>=0 AND (pages<=0 OR remembered_page<pages-1) "
                             "ORDER BY read_at DESC, path");
    for (size_t i = 0; i < libraries.size(); ++i)
        query.Bind(int(i + 1), libraries[i]);
    // Pages count from 0, so in a comic of 20 pages a remembered 18 is in progress and 19 is
    // finished. One with an unknown page count is listed wherever the reader stopped.
    std::set<std::string> seen;
    // The limit is applied here and not in the SQL, where duplicates from nested libraries would
    // use up places and leave the list short.
    while (int(comics.size()) < limit && query.Step() == SQLITE_ROW) {
        IndexedComic comic = ReadComic(query);
        if (seen.insert(comic.path).second)
            comics.push_back(std::move(comic));
    }
    return comics;
}

void LibraryIndex::AdoptPages(const std::vector<std::pair<std::string, int>>& pages) {
    if (!_db || pages.empty())
        return;
    Exec("BEGIN IMMEDIATE");
    {
        // Fills in only comics without a remembered page, so a place stored by SetReading is not
        // overwritten. read_at is left as it is.
        SqliteStatement update(_db, "UPDATE comics SET remembered_page=?2 WHERE path=?1 AND remembered_page<0");
        for (const auto& [path, page] : pages) {
            update.Bind(1, path, true).Bind(2, std::int64_t(page));
            update.Step();
            update.Reset();
        }
    }
    Exec("COMMIT");
}

// The test for a different value spares rewriting a row that already holds this count; SetCoverKey
// does the same.
void LibraryIndex::SetPageCount(const std::string& path, int pages) {
    SqliteStatement update(_db, "UPDATE comics SET pages=?2 WHERE path=?1 AND pages<>?2");
    update.Bind(1, path, true).Bind(2, std::int64_t(pages));
    update.Step();
}

void LibraryIndex::SetCoverKey(const std::string& path, const std::string& key) {
    SqliteStatement update(_db, "UPDATE comics SET cover_key=?2 WHERE path=?1 AND cover_key<>?2");
    update.Bind(1, path, true).Bind(2, key);
    update.Step();
}

// infoModified must be the file time the tags were read at, because its equality with `modified`
// is what takes the comic off the ComicsWithoutInfo list. A page count of 0 or less keeps the
// stored one, but the other fields replace the old ones even when empty.
void LibraryIndex::SetInfo(const std::vector<IndexedComic>& comics) {
    if (!_db)
        return;
    Exec("BEGIN IMMEDIATE");
    {
        // The search text read the old fields: worked out again at the next start.
        SqliteStatement update(_db, "UPDATE comics SET info_modified=?2, series=?3, number=?4, volume=?5, title=?6, writer=?7, "
                              "publisher=?8, year=?9, manga=?10, pages=CASE WHEN ?11>0 THEN ?11 ELSE pages END, "
                              "searched='' WHERE path=?1");
        for (const IndexedComic& info : comics) {
            update.Bind(1, info.path, true)
                .Bind(2, info.infoModified)
                .Bind(3, info.series)
                .Bind(4, info.number)
                .Bind(5, info.volume)
                .Bind(6, info.title)
                .Bind(7, info.writer)
                .Bind(8, info.publisher)
                .Bind(9, std::int64_t(info.year))
                .Bind(10, std::int64_t(info.manga ? 1 : 0))
                .Bind(11, std::int64_t(info.pages));
            update.Step();
            update.Reset();
        }
    }
    Exec("COMMIT");
}

void LibraryIndex::SetShown(const std::vector<ShownComic>& comics) {
    if (!_db || comics.empty())
        return;
    Exec("BEGIN IMMEDIATE");
    {
        // Both times must still match those the text was worked out from. If the comic was saved
        // again meanwhile, say at 200 instead of 100, no row matches and the outdated text is
        // dropped.
        SqliteStatement update(_db, "UPDATE comics SET shown=?4, searched=?5 WHERE path=?1 AND modified=?2 AND info_modified=?3");
        for (const ShownComic& comic : comics) {
            update.Bind(1, comic.path, true)
                .Bind(2, comic.modified)
                .Bind(3, comic.infoModified)
                .Bind(4, comic.shown)
                .Bind(5, comic.searched);
            update.Step();
            update.Reset();
        }
    }
    Exec("COMMIT");
}

// Adds a separator only where one is missing: "/l" and "/l/" both give "/l/a" for "a", "/" gives
// "/a", and an empty folder gives the bare name. Paths are compared as text throughout, so they
// must be built the same way each time.
std::string LibraryIndex::Join(const std::string& folder, const std::string& name) {
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + '/' + name;
}

// "/a/b" gives "/a", "/a" gives "/", and a name without a separator gives an empty string. "/"
// gives itself, so a loop that climbs with this must stop there.
std::string LibraryIndex::Parent(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

} // namespace Velloran
