#pragma once

#include "platform/db/JetDatabaseReader.h"
#include "platform/db/ResultSet.h"
#include "platform/db/RowStore.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace velistra::db {

// The working copy of a database's user tables, made once when a connection
// opens, that queries run against. Each table's rows are held once, in a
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

    // Copies every user table that the reader delivers. Raises EDatabaseError.
    void load(const JetDatabaseReader &reader);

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
    [[noreturn]] void raise(const QString &what) const;

    sqlite3 *m_db = nullptr;
    QHash<QString, sqlite3_stmt *> m_statements;
    std::vector<std::unique_ptr<LoadedTable>> m_tables;
    // The table row that SQLite read last; a result row equal to it is
    // that row, and is shared rather than copied.
    const LoadedTable *m_servedTable = nullptr;
    int m_servedRow = -1;
};

} // namespace velistra::db
