#pragma once

#include <string>

struct sqlite3;

namespace Velloran {

// The tables of the library index: made in a new file, brought up to date in place in a
// file of an older version, in one transaction either way, so two connections meeting
// the file at once both end up using it.
class LibraryIndexSchema {
public:
    LibraryIndexSchema() = delete;

    // On an open connection. False when the file cannot be used: `why` says why and
    // `failure` holds SQLite's code (a busy file is not a damaged one).
    static bool Prepare(sqlite3* db, std::string* why, int* failure);
};

} // namespace Velloran
