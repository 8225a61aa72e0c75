#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace Velloran {

// A prepared statement, finalized when it goes out of scope.
class SqliteStatement {
public:
    // Runs `sql` (several statements allowed); on failure `why` and `failure` hear why.
    static bool Exec(sqlite3* db, const char* sql, std::string* why = nullptr, int* failure = nullptr);

    SqliteStatement(sqlite3* db, const std::string& sql) {
        if (db)
            sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &_statement, nullptr);
    }
    ~SqliteStatement() { sqlite3_finalize(_statement); }
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    bool Valid() const { return _statement != nullptr; }
    SqliteStatement& Bind(int index, const std::string& text, bool blob = false) {
        if (blob)
            sqlite3_bind_blob(_statement, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
        else
            sqlite3_bind_text(_statement, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    SqliteStatement& Bind(int index, std::int64_t value) {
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
    // The column's bytes where SQLite keeps them, until the next step.
    std::string_view View(int column) const {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(_statement, column));
        return data ? std::string_view(data, size_t(sqlite3_column_bytes(_statement, column))) : std::string_view();
    }
    std::int64_t Integer(int column) const { return sqlite3_column_int64(_statement, column); }

private:
    sqlite3_stmt* _statement = nullptr;
};

} // namespace Velloran
