#pragma once

#include "tools/jetwriter/TableSpec.h"

#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace bench {

// A plain in-memory SQLite copy of the reaction table, no indexes: what a
// straightforward SQL lookup over the same rows costs.
class ReferenceSqlite
{
public:
    explicit ReferenceSqlite(const jet::Table &reactions);
    ~ReferenceSqlite();
    ReferenceSqlite(const ReferenceSqlite &) = delete;
    ReferenceSqlite &operator=(const ReferenceSqlite &) = delete;

    // SELECT * ... WHERE PY LIKE '<prefix>%', every column of every row read.
    // Returns the number of rows.
    int pinyinPrefix(const std::string &prefix);
    // SELECT * ... WHERE SID1=? OR SID2=? OR SID3=?, every column read.
    int reactionsOfClass(const std::string &code);

    // Sum of the text lengths read, so the reads cannot be left out.
    long long bytesRead() const { return m_bytesRead; }

private:
    int readAll(sqlite3_stmt *statement);
    void execute(const char *sql);

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_byPrefix = nullptr;
    sqlite3_stmt *m_byClass = nullptr;
    long long m_bytesRead = 0;
};

} // namespace bench
