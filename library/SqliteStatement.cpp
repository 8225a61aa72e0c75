/*
 * Hands SQL text to SQLite in one call; result rows are dropped.
 */
#include "SqliteStatement.h"

namespace Velloran {

bool SqliteStatement::Exec(sqlite3* db, const char* sql, std::string* why, int* failure) {
    char* error = nullptr;
    const int result = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    if (result != SQLITE_OK) {
        if (why)
            *why = error ? error : sqlite3_errstr(result);
        if (failure)
            *failure = result;
    }
    // SQLite allocated the message, so SQLite frees it; null is fine.
    sqlite3_free(error);
    return result == SQLITE_OK;
}

} // namespace Velloran
