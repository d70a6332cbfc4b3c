#pragma once

#include "platform/db/JetDatabaseReader.h"
#include "platform/db/ResultSet.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

namespace velistra::db {

// The in-memory SQLite copy of a database's user tables, made once when a
// connection opens, that queries run against. Column names are kept; text
// columns carry their declared size ("VARCHAR(50)") and compare without
// regard to ASCII letter case, as the Jet engine does.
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

    // Indexes every loaded column of this name (once), so that queries
    // comparing it with a parameter need not scan the table.
    void indexColumn(const QString &column);

    // Runs one statement with its positional parameters bound in order and
    // returns all its rows. Prepared statements are kept for the next run.
    // Raises EDatabaseError.
    ResultSet run(const QString &sql, const QList<QVariant> &parameters);

private:
    friend class TableLoader;

    sqlite3_stmt *statement(const QString &sql);
    void execute(const QString &sql);
    [[noreturn]] void raise(const QString &what) const;

    sqlite3 *m_db = nullptr;
    QHash<QString, sqlite3_stmt *> m_statements;
    QList<JetTable> m_tables;
    QSet<QString> m_indexedColumns;
};

} // namespace velistra::db
