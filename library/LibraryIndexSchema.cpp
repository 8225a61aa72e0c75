#include "LibraryIndexSchema.h"

#include "LibraryIndex.h"
#include "SqliteStatement.h"

#include <cstdint>
#include <string>

namespace Velloran {

namespace {

const std::string VersionPragma = "PRAGMA user_version=" + std::to_string(LibraryIndex::SchemaVersion);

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
CREATE INDEX comics_in_walk_order ON comics(library, replace(rtrim(folder, '/'), '/', char(1)) || char(2), path);
CREATE INDEX comics_in_progress ON comics(library, read_at) WHERE remembered_page>=0;
)";

// Rows in the walk's order come straight from this index, the first at once, where a
// sort of the whole library had to end before the first row came. Version 5 kept a
// folder's own comics before its subfolders', which the tree had to hold back.
const char* const WalkOrderIndex = "DROP INDEX IF EXISTS comics_in_tree_order; "
                                   "CREATE INDEX IF NOT EXISTS comics_in_walk_order ON "
                                   "comics(library, replace(rtrim(folder, '/'), '/', char(1)) || char(2), path)";

// The comics opened before, which "continue reading" lists at every start: without it
// the list read every row of the library, beside the start reading them for the tree.
const char* const InProgressIndex =
    "CREATE INDEX IF NOT EXISTS comics_in_progress ON comics(library, read_at) WHERE remembered_page>=0";

// Version 1 had an index by folder without the path, which the planner passed over for
// the primary key (it saves a sort) and so read the whole library per folder.
const char* const FromVersion1 = "DROP INDEX IF EXISTS comics_by_folder; "
                                 "CREATE INDEX IF NOT EXISTS comics_in_folder ON comics(library, folder, path)";

// Columns later versions added: version 2 did not know when a comic was last read,
// version 3 kept no shown names. Version 4 lacked the index of comics in progress.
const char* const AddedColumns[][2] = {
    {"read_at", "ALTER TABLE comics ADD COLUMN read_at INTEGER NOT NULL DEFAULT 0"},
    {"shown", "ALTER TABLE comics ADD COLUMN shown TEXT NOT NULL DEFAULT ''"},
    {"searched", "ALTER TABLE comics ADD COLUMN searched TEXT NOT NULL DEFAULT ''"},
};

} // namespace

bool LibraryIndexSchema::Prepare(sqlite3* db, std::string* why, int* failure) {
    std::int64_t found = 0;
    {
        // Finished before any change to the schema, which an open statement would lock.
        SqliteStatement version(db, "PRAGMA user_version");
        if (version.Step() != SQLITE_ROW) {
            *why = sqlite3_errmsg(db);
            *failure = sqlite3_errcode(db);
            return false;
        }
        found = version.Integer(0);
    }
    if (found >= 1 && found < LibraryIndex::SchemaVersion) {
        // In one transaction, the version read again under its lock: two connections
        // meeting an old file at once must not both add a column, which fails the second
        // and would have its file taken for a damaged one.
        const auto upgrade = [&] {
            std::int64_t version = 0;
            {
                SqliteStatement again(db, "PRAGMA user_version");
                if (again.Step() != SQLITE_ROW)
                    return false;
                version = again.Integer(0);
            }
            if (version == LibraryIndex::SchemaVersion)
                return true;
            if (version == 1 && !SqliteStatement::Exec(db, FromVersion1, why, failure))
                return false;
            // A file made by this version and marked older by hand has the columns already.
            for (const auto& [column, add] : AddedColumns) {
                const bool has = SqliteStatement(db, std::string("SELECT ") + column + " FROM comics LIMIT 0").Valid();
                if (!has && !SqliteStatement::Exec(db, add, why, failure))
                    return false;
            }
            return SqliteStatement::Exec(db, WalkOrderIndex, why, failure) &&
                   SqliteStatement::Exec(db, InProgressIndex, why, failure) &&
                   SqliteStatement::Exec(db, VersionPragma.c_str(), why, failure);
        };
        if (!SqliteStatement::Exec(db, "BEGIN IMMEDIATE", why, failure))
            return false;
        if (!upgrade()) {
            SqliteStatement::Exec(db, "ROLLBACK");
            return false;
        }
        if (!SqliteStatement::Exec(db, "COMMIT", why, failure))
            return false;
        found = LibraryIndex::SchemaVersion;
    }
    if (found == LibraryIndex::SchemaVersion)
        return SqliteStatement::Exec(db, "SELECT count(*) FROM folders, comics WHERE 0", why, failure);
    if (found != 0) {
        *why = "schema version " + std::to_string(found) + ", this program knows " +
               std::to_string(LibraryIndex::SchemaVersion);
        return false;
    }
    // Two threads meeting a new file at once: the second waits for the first and uses
    // what it made.
    if (!SqliteStatement::Exec(db, "BEGIN IMMEDIATE", why, failure))
        return false;
    {
        SqliteStatement again(db, "PRAGMA user_version");
        if (again.Step() == SQLITE_ROW && again.Integer(0) == LibraryIndex::SchemaVersion) {
            again.Reset();
            return SqliteStatement::Exec(db, "COMMIT", why, failure);
        }
    }
    {
        SqliteStatement tables(db, "SELECT count(*) FROM sqlite_master");
        if (tables.Step() != SQLITE_ROW || tables.Integer(0) != 0) {
            *why = "not a library index";
            tables.Reset();
            SqliteStatement::Exec(db, "ROLLBACK");
            return false;
        }
    }
    const std::string create = std::string(Schema) + VersionPragma + ";COMMIT;";
    if (!SqliteStatement::Exec(db, create.c_str(), why, failure)) {
        SqliteStatement::Exec(db, "ROLLBACK");
        return false;
    }
    return true;
}

} // namespace Velloran
