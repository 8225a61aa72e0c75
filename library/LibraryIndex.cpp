#include "LibraryIndex.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <set>
#include <thread>
#include <unordered_map>
#include <utility>

namespace Velloran {

namespace {

const char* const Schema = R"(
CREATE TABLE folders(
  library TEXT NOT NULL,
  path BLOB NOT NULL,
  modified INTEGER NOT NULL,
  PRIMARY KEY(library, path)) WITHOUT ROWID;
CREATE TABLE comics(
  library TEXT NOT NULL,
  path BLOB NOT NULL,
  folder BLOB NOT NULL,
  size INTEGER NOT NULL,
  modified INTEGER NOT NULL,
  kind INTEGER NOT NULL,
  pages INTEGER NOT NULL DEFAULT 0,
  remembered_page INTEGER NOT NULL DEFAULT -1,
  cover_key TEXT NOT NULL DEFAULT '',
  info_modified INTEGER NOT NULL DEFAULT 0,
  series TEXT NOT NULL DEFAULT '',
  number TEXT NOT NULL DEFAULT '',
  volume TEXT NOT NULL DEFAULT '',
  title TEXT NOT NULL DEFAULT '',
  writer TEXT NOT NULL DEFAULT '',
  publisher TEXT NOT NULL DEFAULT '',
  year INTEGER NOT NULL DEFAULT 0,
  manga INTEGER NOT NULL DEFAULT 0,
  read_at INTEGER NOT NULL DEFAULT 0,
  shown TEXT NOT NULL DEFAULT '',
  searched TEXT NOT NULL DEFAULT '',
  PRIMARY KEY(library, path));
CREATE INDEX comics_in_folder ON comics(library, folder, path);
CREATE INDEX comics_by_path ON comics(path);
CREATE INDEX comics_in_tree_order ON comics(library, replace(folder, '/', char(1)), path);
)";

// Rows in the walk's order come straight from this index, the first at once, where a
// sort of the whole library had to end before the first row came.
const char* const TreeOrderIndex =
    "CREATE INDEX IF NOT EXISTS comics_in_tree_order ON comics(library, replace(folder, '/', char(1)), path)";

// Version 1 had an index by folder without the path, which the planner passed over for
// the primary key (it saves a sort) and so read the whole library per folder.
const char* const FromVersion1 = "DROP INDEX IF EXISTS comics_by_folder; "
                                 "CREATE INDEX IF NOT EXISTS comics_in_folder ON comics(library, folder, path)";

// Columns later versions added: version 2 did not know when a comic was last read,
// version 3 kept no shown names.
const char* const AddedColumns[][2] = {
    {"read_at", "ALTER TABLE comics ADD COLUMN read_at INTEGER NOT NULL DEFAULT 0"},
    {"shown", "ALTER TABLE comics ADD COLUMN shown TEXT NOT NULL DEFAULT ''"},
    {"searched", "ALTER TABLE comics ADD COLUMN searched TEXT NOT NULL DEFAULT ''"},
};

const char* const ComicColumns =
    "path, folder, size, modified, kind, pages, remembered_page, cover_key, info_modified, series, number, volume, "
    "title, writer, publisher, year, manga, read_at, shown, searched";

// A prepared statement, finalized when it goes out of scope.
class Statement {
public:
    Statement(sqlite3* db, const std::string& sql) {
        if (db)
            sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &_statement, nullptr);
    }
    ~Statement() { sqlite3_finalize(_statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Valid() const { return _statement != nullptr; }
    Statement& Bind(int index, const std::string& text, bool blob = false) {
        if (blob)
            sqlite3_bind_blob(_statement, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
        else
            sqlite3_bind_text(_statement, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& Bind(int index, std::int64_t value) {
        sqlite3_bind_int64(_statement, index, value);
        return *this;
    }
    // SQLITE_ROW while rows come, SQLITE_DONE at the end, else an error.
    int Step() { return _statement ? sqlite3_step(_statement) : SQLITE_MISUSE; }
    void Reset() {
        sqlite3_reset(_statement);
        sqlite3_clear_bindings(_statement);
    }
    std::string Bytes(int column) const {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(_statement, column));
        return data ? std::string(data, size_t(sqlite3_column_bytes(_statement, column))) : std::string();
    }
    std::int64_t Integer(int column) const { return sqlite3_column_int64(_statement, column); }

private:
    sqlite3_stmt* _statement = nullptr;
};

IndexedComic ReadComic(const Statement& row) {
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

std::vector<IndexedComic> ReadComics(Statement& query) {
    std::vector<IndexedComic> comics;
    while (query.Step() == SQLITE_ROW)
        comics.push_back(ReadComic(query));
    return comics;
}

// Everything below `folder`: paths that start with "folder/".
std::string DescendantPattern(const std::string& folder) {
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
    Close();
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED) {
        if (_log)
            _log("The library index " + _file + " is busy (" + why + "); it is left as it is and not used this time.");
        return;
    }
    // Kept for whoever wants to look at it or recover from it; never deleted.
    const std::string aside = _file + ".damaged-" + std::to_string(std::time(nullptr));
    const bool moved = std::rename(_file.c_str(), aside.c_str()) == 0;
    std::remove((_file + "-wal").c_str());
    std::remove((_file + "-shm").c_str());
    if (_log)
        _log("The library index " + _file + " could not be used (" + why + ")" +
             (moved ? "; it was moved to " + aside + " and is rebuilt from the library folders."
                    : "; it could not be moved aside."));
    std::string again;
    if (moved && !Open(&again)) {
        Close();
        if (_log)
            _log("A new library index " + _file + " could not be made either (" + again + ").");
    }
}

LibraryIndex::~LibraryIndex() { Close(); }

void LibraryIndex::Close() {
    if (_db)
        sqlite3_close_v2(_db);
    _db = nullptr;
}

bool LibraryIndex::Exec(const char* sql, std::string* why) const {
    char* error = nullptr;
    const int result = sqlite3_exec(_db, sql, nullptr, nullptr, &error);
    if (result != SQLITE_OK && why) {
        *why = error ? error : sqlite3_errstr(result);
        _failure = result;
    }
    sqlite3_free(error);
    return result == SQLITE_OK;
}

bool LibraryIndex::Open(std::string* why) {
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
    while (!Exec("PRAGMA journal_mode=WAL", why)) {
        if ((_failure != SQLITE_BUSY && _failure != SQLITE_LOCKED) || std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!Exec("PRAGMA synchronous=NORMAL", why))
        return false;
    std::int64_t found = 0;
    {
        // Finished before any change to the schema, which an open statement would lock.
        Statement version(_db, "PRAGMA user_version");
        if (version.Step() != SQLITE_ROW) {
            *why = sqlite3_errmsg(_db);
            _failure = sqlite3_errcode(_db);
            return false;
        }
        found = version.Integer(0);
    }
    if (found >= 1 && found < SchemaVersion) {
        // In one transaction, the version read again under its lock: two connections
        // meeting an old file at once must not both add a column, which fails the second
        // and would have its file taken for a damaged one.
        const auto upgrade = [this, why] {
            std::int64_t version = 0;
            {
                Statement again(_db, "PRAGMA user_version");
                if (again.Step() != SQLITE_ROW)
                    return false;
                version = again.Integer(0);
            }
            if (version == SchemaVersion)
                return true;
            if (version == 1 && !Exec(FromVersion1, why))
                return false;
            // A file made by this version and marked older by hand has the columns already.
            for (const auto& [column, add] : AddedColumns) {
                const bool has = Statement(_db, std::string("SELECT ") + column + " FROM comics LIMIT 0").Valid();
                if (!has && !Exec(add, why))
                    return false;
            }
            return Exec(TreeOrderIndex, why) &&
                   Exec(("PRAGMA user_version=" + std::to_string(SchemaVersion)).c_str(), why);
        };
        if (!Exec("BEGIN IMMEDIATE", why))
            return false;
        if (!upgrade()) {
            Exec("ROLLBACK");
            return false;
        }
        if (!Exec("COMMIT", why))
            return false;
        found = SchemaVersion;
    }
    if (found == SchemaVersion)
        return Exec("SELECT count(*) FROM folders, comics WHERE 0", why);
    if (found != 0) {
        *why = "schema version " + std::to_string(found) + ", this program knows " + std::to_string(SchemaVersion);
        return false;
    }
    // Two threads meeting a new file at once: the second waits for the first and uses
    // what it made.
    if (!Exec("BEGIN IMMEDIATE", why))
        return false;
    {
        Statement again(_db, "PRAGMA user_version");
        if (again.Step() == SQLITE_ROW && again.Integer(0) == SchemaVersion) {
            again.Reset();
            return Exec("COMMIT", why);
        }
    }
    {
        Statement tables(_db, "SELECT count(*) FROM sqlite_master");
        if (tables.Step() != SQLITE_ROW || tables.Integer(0) != 0) {
            *why = "not a library index";
            tables.Reset();
            Exec("ROLLBACK");
            return false;
        }
    }
    const std::string create = std::string(Schema) + "PRAGMA user_version=" + std::to_string(SchemaVersion) + ";COMMIT;";
    if (!Exec(create.c_str(), why)) {
        Exec("ROLLBACK");
        return false;
    }
    return true;
}

std::vector<IndexedFolder> LibraryIndex::Folders(const std::string& library) const {
    std::vector<IndexedFolder> folders;
    Statement query(_db, "SELECT path, modified FROM folders WHERE library=?1 ORDER BY path");
    query.Bind(1, library);
    while (query.Step() == SQLITE_ROW)
        folders.push_back(IndexedFolder{query.Bytes(0), query.Integer(1)});
    return folders;
}

std::vector<IndexedComic> LibraryIndex::Comics(const std::string& library) const {
    Statement query(_db, std::string("SELECT ") + ComicColumns + " FROM comics WHERE library=?1 ORDER BY folder, path");
    query.Bind(1, library);
    return ReadComics(query);
}

void LibraryIndex::EachComicInTreeOrder(const std::string& library,
                                       const std::function<bool(IndexedComic&&)>& take) const {
    // With the separator turned into the lowest byte, plain byte order of the folders
    // is depth-first order: "a", "a/b", "a b" instead of "a", "a b", "a/b".
    Statement query(_db, std::string("SELECT ") + ComicColumns +
                             " FROM comics WHERE library=?1 ORDER BY replace(folder, '/', char(1)), path");
    query.Bind(1, library);
    while (query.Step() == SQLITE_ROW)
        if (!take(ReadComic(query)))
            return;
}

std::vector<IndexedComic> LibraryIndex::ComicsIn(const std::string& library, const std::string& folder) const {
    Statement query(_db, std::string("SELECT ") + ComicColumns + " FROM comics WHERE library=?1 AND folder=?2 ORDER BY path");
    query.Bind(1, library).Bind(2, folder, true);
    return ReadComics(query);
}

bool LibraryIndex::HasLibrary(const std::string& library) const {
    Statement query(_db, "SELECT 1 FROM folders WHERE library=?1 LIMIT 1");
    query.Bind(1, library);
    return query.Step() == SQLITE_ROW;
}

std::vector<IndexedComic> LibraryIndex::ComicsWithoutInfo(const std::string& library, int limit) const {
    Statement query(_db, std::string("SELECT ") + ComicColumns +
                             " FROM comics WHERE library=?1 AND info_modified<>modified ORDER BY path LIMIT ?2");
    query.Bind(1, library).Bind(2, std::int64_t(limit));
    return ReadComics(query);
}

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
        known.erase(found);
    }
    for (const IndexedComic& comic : indexed)
        if (known.count(comic.path))
            difference.removed.push_back(comic.path);
    return difference;
}

std::vector<std::string> LibraryIndex::Apply(const std::string& library, const std::vector<FolderListing>& listings,
                                             const std::vector<std::string>& vanished) {
    std::vector<std::string> added;
    if (!_db)
        return added;
    Exec("BEGIN IMMEDIATE");
    {
        Statement dropFolder(_db, "DELETE FROM folders WHERE library=?1 AND (path=?2 OR substr(path,1,?4)=?3)");
        Statement dropComics(_db, "DELETE FROM comics WHERE library=?1 AND (folder=?2 OR substr(folder,1,?4)=?3)");
        for (const std::string& folder : vanished) {
            const std::string below = DescendantPattern(folder);
            for (Statement* drop : {&dropFolder, &dropComics}) {
                drop->Bind(1, library).Bind(2, folder, true).Bind(3, below, true).Bind(4, std::int64_t(below.size()));
                drop->Step();
                drop->Reset();
            }
        }
        Statement setFolder(_db, "INSERT OR REPLACE INTO folders(library, path, modified) VALUES(?1, ?2, ?3)");
        Statement dropComic(_db, "DELETE FROM comics WHERE library=?1 AND path=?2");
        Statement addComic(_db, "INSERT OR REPLACE INTO comics(library, path, folder, size, modified, kind, remembered_page) "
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
    for (const char* sql : {"DELETE FROM folders WHERE library=?1", "DELETE FROM comics WHERE library=?1"}) {
        Statement drop(_db, sql);
        drop.Bind(1, library);
        drop.Step();
    }
    Exec("COMMIT");
}

void LibraryIndex::SetReading(const std::string& path, int rememberedPage, int pages) {
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    Statement update(_db, "UPDATE comics SET remembered_page=?2, pages=CASE WHEN ?3>0 THEN ?3 ELSE pages END, "
                          "read_at=?4 WHERE path=?1");
    update.Bind(1, path, true).Bind(2, std::int64_t(rememberedPage)).Bind(3, std::int64_t(pages)).Bind(4, now);
    update.Step();
}

std::vector<IndexedComic> LibraryIndex::InProgress(const std::vector<std::string>& libraries, int limit) const {
    std::vector<IndexedComic> comics;
    if (libraries.empty())
        return comics;
    std::string places = "?1";
    for (size_t i = 1; i < libraries.size(); ++i)
        places += ",?" + std::to_string(i + 1);
    // A comic in two nested libraries has a row in each: listed once.
    Statement query(_db, std::string("SELECT ") + ComicColumns + " FROM comics WHERE library IN (" + places +
                             ") AND remembered_page>=0 AND (pages<=0 OR remembered_page<pages-1) "
                             "ORDER BY read_at DESC, path");
    for (size_t i = 0; i < libraries.size(); ++i)
        query.Bind(int(i + 1), libraries[i]);
    std::set<std::string> seen;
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
        Statement update(_db, "UPDATE comics SET remembered_page=?2 WHERE path=?1 AND remembered_page<0");
        for (const auto& [path, page] : pages) {
            update.Bind(1, path, true).Bind(2, std::int64_t(page));
            update.Step();
            update.Reset();
        }
    }
    Exec("COMMIT");
}

void LibraryIndex::SetPageCount(const std::string& path, int pages) {
    Statement update(_db, "UPDATE comics SET pages=?2 WHERE path=?1 AND pages<>?2");
    update.Bind(1, path, true).Bind(2, std::int64_t(pages));
    update.Step();
}

void LibraryIndex::SetCoverKey(const std::string& path, const std::string& key) {
    Statement update(_db, "UPDATE comics SET cover_key=?2 WHERE path=?1 AND cover_key<>?2");
    update.Bind(1, path, true).Bind(2, key);
    update.Step();
}

void LibraryIndex::SetInfo(const std::vector<IndexedComic>& comics) {
    if (!_db)
        return;
    Exec("BEGIN IMMEDIATE");
    {
        // The search text read the old fields: worked out again at the next start.
        Statement update(_db, "UPDATE comics SET info_modified=?2, series=?3, number=?4, volume=?5, title=?6, writer=?7, "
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
        Statement update(_db, "UPDATE comics SET shown=?4, searched=?5 WHERE path=?1 AND modified=?2 AND info_modified=?3");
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

std::string LibraryIndex::Join(const std::string& folder, const std::string& name) {
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + '/' + name;
}

std::string LibraryIndex::Parent(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

} // namespace Velloran
