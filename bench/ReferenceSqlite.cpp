/*
 * Loads the given reaction rows into an in-memory SQLite table within one transaction, then
 * prepares two lookup statements that each query reuses. A lookup binds its parameters, steps
 * through every result row touching each column's text, and resets the statement so it can run
 * again. check turns any result code other than OK, DONE or ROW into a std::runtime_error that
 * carries SQLite's message.
 */
#include "bench/ReferenceSqlite.h"

#include <sqlite3.h>

#include <stdexcept>

namespace bench {

namespace {

void check(sqlite3 *db, int rc, const char *what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

} // namespace

ReferenceSqlite::ReferenceSqlite(const jet::Table &reactions)
{
    check(m_db, sqlite3_open_v2(":memory:", &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), "open");
    execute("CREATE TABLE WHOART (TID TEXT, PY TEXT, NAME TEXT, ENAME TEXT, SID1 TEXT, SID2 TEXT, SID3 TEXT)");
    execute("BEGIN");
    sqlite3_stmt *insert = nullptr;
    check(m_db, sqlite3_prepare_v2(m_db, "INSERT INTO WHOART VALUES (?, ?, ?, ?, ?, ?, ?)", -1, &insert, nullptr),
          "prepare insert");
    for (const jet::Row &row : reactions.rows) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            // SQLITE_STATIC makes SQLite use the row's text in place, so the row must stay alive
            // until the step below; absent values bind as NULL.
            if (row[i])
                sqlite3_bind_text(insert, int(i) + 1, row[i]->data(), int(row[i]->size()), SQLITE_STATIC);
            else
                sqlite3_bind_null(insert, int(i) + 1);
        }
        check(m_db, sqlite3_step(insert), "insert");
        // Reset lets the one prepared insert serve the next row; each bound column is overwritten
        // then.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    execute("COMMIT");
    check(m_db, sqlite3_prepare_v2(m_db, "SELECT * FROM WHOART WHERE PY LIKE ?", -1, &m_byPrefix, nullptr),
          "prepare prefix");
    check(m_db,
          sqlite3_prepare_v2(m_db, "SELECT * FROM WHOART WHERE SID1=? OR SID2=? OR SID3=?", -1, &m_byClass, nullptr),
          "prepare class");
}

ReferenceSqlite::~ReferenceSqlite()
{
    sqlite3_finalize(m_byPrefix);
    sqlite3_finalize(m_byClass);
    sqlite3_close(m_db);
}

void ReferenceSqlite::execute(const char *sql)
{
    check(m_db, sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr), sql);
}

int ReferenceSqlite::readAll(sqlite3_stmt *statement)
{
    int rows = 0;
    const int columns = sqlite3_column_count(statement);
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            // Asking for the text first converts the value, so column_bytes gives its text length;
            // a NULL adds 0.
            sqlite3_column_text(statement, c);
            m_bytesRead += sqlite3_column_bytes(statement, c);
        }
        ++rows;
    }
    // A normal run leaves the loop on DONE; any other code is thrown here before the reset.
    check(m_db, rc, "step");
    sqlite3_reset(statement);
    return rows;
}

int ReferenceSqlite::pinyinPrefix(const std::string &prefix)
{
    // SQLite's LIKE ignores ASCII case, so prefix ab also matches AB rows; SQLITE_TRANSIENT copies
    // the pattern, which is local.
    const std::string pattern = prefix + "%";
    sqlite3_bind_text(m_byPrefix, 1, pattern.data(), int(pattern.size()), SQLITE_TRANSIENT);
    return readAll(m_byPrefix);
}

int ReferenceSqlite::reactionsOfClass(const std::string &code)
{
    // The same code fills all three parameters, so a row matches when SID1, SID2 or SID3 equals
    // it.
    for (int i = 1; i <= 3; ++i)
        sqlite3_bind_text(m_byClass, i, code.data(), int(code.size()), SQLITE_TRANSIENT);
    return readAll(m_byClass);
}

} // namespace bench
