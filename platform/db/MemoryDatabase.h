#pragma once

#include "platform/db/jet/JetDatabaseReader.h"
#include "platform/db/ResultSet.h"
#include "platform/db/RowStore.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace velistra::db {

// The working copy of a database's user tables that queries run against.
// A table is read from the file the first time a statement names it, and
// only once: a table that cannot be read fails the statements over it and
// nothing else. Each table's rows are held once, in a
// RowStore, and SQLite reads them through a virtual table: its columns keep
// their names, text columns carry their declared size ("VARCHAR(50)") and
// compare without regard to ASCII letter case, as the Jet engine does.
// A query that returns a table's rows unchanged shares them instead of
// copying them.
class MemoryDatabase
{
public:
    MemoryDatabase();
    ~MemoryDatabase();
    MemoryDatabase(const MemoryDatabase &) = delete;
    MemoryDatabase &operator=(const MemoryDatabase &) = delete;

    // Opens the reader (checking the file and its catalog) and keeps it for
    // the tables' first use. Raises EDatabaseError.
    void open(JetDatabaseReader reader);

    QStringList tableNames() const;

    // Lets queries that compare a text column of this name with a value
    // look the value up instead of scanning the table. The lookup is built
    // when a query first needs it.
    void indexColumn(const QString &column);

    // Runs one statement with its positional parameters bound in order and
    // returns all its rows. Prepared statements are kept for the next run.
    // Raises EDatabaseError.
    ResultSet run(const QString &sql, const QList<QVariant> &parameters);

    struct LoadedTable;

private:
    friend class TableLoader;
    friend struct RowsModule;

    sqlite3_stmt *statement(const QString &sql);
    // Reads the table a statement names, as SQLite spelt it; false when
    // the file has no such table. Raises the table's error, every time.
    bool loadTable(const QString &sqlName);
    [[noreturn]] void raise(const QString &what) const;

    sqlite3 *m_db = nullptr;
    std::unique_ptr<JetDatabaseReader> m_reader;
    QSet<QString> m_attemptedTables;        // lower-case names
    QHash<QString, QString> m_failedTables; // lower-case name -> error
    QSet<QString> m_indexedColumns;         // lower-case names
    QHash<QString, sqlite3_stmt *> m_statements;
    std::vector<std::unique_ptr<LoadedTable>> m_tables;
    // The table row that SQLite read last; a result row equal to it is
    // that row, and is shared rather than copied.
    const LoadedTable *m_servedTable = nullptr;
    int m_servedRow = -1;
};

} // namespace velistra::db
