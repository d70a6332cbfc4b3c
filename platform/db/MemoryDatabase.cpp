#include "platform/db/MemoryDatabase.h"

#include "platform/core/Exception.h"

#include <QRegularExpression>

#include <sqlite3.h>

namespace velistra::db {

namespace {

QString quotedName(const QString &name)
{
    QString escaped = name;
    escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString columnDeclaration(const JetColumn &column)
{
    switch (column.kind) {
    case JetColumnKind::Text:
        return QStringLiteral("%1 VARCHAR(%2) COLLATE NOCASE").arg(quotedName(column.name)).arg(column.size);
    case JetColumnKind::Integer:
        return QStringLiteral("%1 INTEGER").arg(quotedName(column.name));
    case JetColumnKind::Real:
        return QStringLiteral("%1 REAL").arg(quotedName(column.name));
    case JetColumnKind::Memo:
    case JetColumnKind::Other:
        break;
    }
    return QStringLiteral("%1 TEXT COLLATE NOCASE").arg(quotedName(column.name));
}

FieldInfo fieldOf(sqlite3_stmt *statement, int column)
{
    FieldInfo field;
    field.name = QString::fromUtf8(sqlite3_column_name(statement, column));
    const char *declared = sqlite3_column_decltype(statement, column);
    if (!declared)
        return field;
    static const QRegularExpression sized(QStringLiteral("^VARCHAR\\((\\d+)\\)$"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QString type = QString::fromUtf8(declared);
    if (const auto match = sized.match(type); match.hasMatch()) {
        field.type = FieldType::WideString;
        field.size = match.captured(1).toInt();
    } else if (type.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0) {
        field.type = FieldType::Integer;
    } else if (type.compare(QLatin1String("REAL"), Qt::CaseInsensitive) == 0) {
        field.type = FieldType::Float;
    } else if (type.compare(QLatin1String("TEXT"), Qt::CaseInsensitive) == 0) {
        field.type = FieldType::Memo;
    }
    return field;
}

} // namespace

// Writes the tables a Jet reader delivers into the SQLite database.
class TableLoader : public JetTableSink
{
public:
    explicit TableLoader(MemoryDatabase &database)
        : m_database(database)
    {
    }
    ~TableLoader() override { finishInsert(); }

    void beginTable(const JetTable &table) override
    {
        QStringList declarations;
        QStringList placeholders;
        for (const JetColumn &column : table.columns) {
            declarations.append(columnDeclaration(column));
            placeholders.append(QStringLiteral("?"));
        }
        m_database.execute(
            QStringLiteral("CREATE TABLE %1 (%2)").arg(quotedName(table.name), declarations.join(QLatin1String(", "))));
        m_columnCount = int(table.columns.size());
        const QByteArray insert = QStringLiteral("INSERT INTO %1 VALUES (%2)")
                                      .arg(quotedName(table.name), placeholders.join(QLatin1String(", ")))
                                      .toUtf8();
        if (m_columnCount == 0)
            return;
        if (sqlite3_prepare_v2(m_database.m_db, insert.constData(), int(insert.size()), &m_insert, nullptr) != SQLITE_OK)
            m_database.raise(QStringLiteral("Cannot copy table '%1'").arg(table.name));
        m_database.m_tables.append(table);
    }

    void addRow(const std::vector<JetValue> &values) override
    {
        if (!m_insert)
            return;
        for (int i = 0; i < m_columnCount; ++i) {
            const JetValue &value = values[std::size_t(i)];
            int rc = SQLITE_OK;
            switch (value.kind) {
            case JetValue::Kind::Null: rc = sqlite3_bind_null(m_insert, i + 1); break;
            case JetValue::Kind::Integer: rc = sqlite3_bind_int64(m_insert, i + 1, value.integer); break;
            case JetValue::Kind::Real: rc = sqlite3_bind_double(m_insert, i + 1, value.real); break;
            case JetValue::Kind::Text:
                // An empty view may have no data pointer; SQLite would take that for NULL.
                rc = sqlite3_bind_text(m_insert, i + 1, value.text.empty() ? "" : value.text.data(),
                                       int(value.text.size()), SQLITE_STATIC);
                break;
            }
            if (rc != SQLITE_OK)
                m_database.raise(QStringLiteral("Cannot copy a row"));
        }
        const int rc = sqlite3_step(m_insert);
        sqlite3_reset(m_insert);
        if (rc != SQLITE_DONE)
            m_database.raise(QStringLiteral("Cannot copy a row"));
    }

    void endTable() override { finishInsert(); }

private:
    void finishInsert()
    {
        if (m_insert)
            sqlite3_finalize(m_insert);
        m_insert = nullptr;
    }

    MemoryDatabase &m_database;
    sqlite3_stmt *m_insert = nullptr;
    int m_columnCount = 0;
};

MemoryDatabase::MemoryDatabase()
{
    const int rc = sqlite3_open_v2(":memory:", &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        const QString why = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(m_db);
        throw EDatabaseError(QStringLiteral("Cannot set up the working copy of the database: %1.").arg(why));
    }
}

MemoryDatabase::~MemoryDatabase()
{
    for (sqlite3_stmt *statement : std::as_const(m_statements))
        sqlite3_finalize(statement);
    sqlite3_close(m_db);
}

void MemoryDatabase::raise(const QString &what) const
{
    throw EDatabaseError(QStringLiteral("%1: %2.").arg(what, QString::fromUtf8(sqlite3_errmsg(m_db))));
}

void MemoryDatabase::execute(const QString &sql)
{
    char *error = nullptr;
    if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        const QString why = QString::fromUtf8(error ? error : sqlite3_errmsg(m_db));
        sqlite3_free(error);
        throw EDatabaseError(QStringLiteral("The statement \"%1\" failed: %2.").arg(sql, why));
    }
}

void MemoryDatabase::load(const JetDatabaseReader &reader)
{
    execute(QStringLiteral("BEGIN"));
    try {
        TableLoader loader(*this);
        reader.read(loader);
    } catch (...) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    execute(QStringLiteral("COMMIT"));
}

QStringList MemoryDatabase::tableNames() const
{
    QStringList names;
    for (const JetTable &table : m_tables)
        names.append(table.name);
    return names;
}

void MemoryDatabase::indexColumn(const QString &column)
{
    const QString key = column.toCaseFolded();
    if (m_indexedColumns.contains(key))
        return;
    for (const JetTable &table : std::as_const(m_tables)) {
        for (const JetColumn &candidate : table.columns) {
            if (candidate.name.compare(column, Qt::CaseInsensitive) != 0)
                continue;
            const QString index = QStringLiteral("%1_%2_index").arg(table.name, candidate.name);
            execute(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                        .arg(quotedName(index), quotedName(table.name), quotedName(candidate.name)));
        }
    }
    m_indexedColumns.insert(key);
}

sqlite3_stmt *MemoryDatabase::statement(const QString &sql)
{
    if (sqlite3_stmt *cached = m_statements.value(sql))
        return cached;
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *prepared = nullptr;
    const char *tail = nullptr;
    if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &prepared, &tail) != SQLITE_OK) {
        const QString why = QString::fromUtf8(sqlite3_errmsg(m_db));
        throw EDatabaseError(QStringLiteral("The query \"%1\" cannot be run: %2.").arg(sql, why));
    }
    if (!prepared)
        throw EDatabaseError(QStringLiteral("The query \"%1\" holds no statement.").arg(sql));
    if (tail && !QByteArray(tail).trimmed().isEmpty()) {
        sqlite3_finalize(prepared);
        throw EDatabaseError(QStringLiteral("The query \"%1\" holds more than one statement.").arg(sql));
    }
    m_statements.insert(sql, prepared);
    return prepared;
}

ResultSet MemoryDatabase::run(const QString &sql, const QList<QVariant> &parameters)
{
    sqlite3_stmt *query = statement(sql);
    sqlite3_reset(query);
    sqlite3_clear_bindings(query);

    const int expected = sqlite3_bind_parameter_count(query);
    if (expected != parameters.size()) {
        throw EDatabaseError(QStringLiteral("The query \"%1\" takes %2 parameters but %3 were given.")
                                 .arg(sql)
                                 .arg(expected)
                                 .arg(parameters.size()));
    }
    for (int i = 0; i < expected; ++i) {
        const QVariant &value = parameters.at(i);
        int rc = SQLITE_OK;
        if (value.isNull()) {
            rc = sqlite3_bind_null(query, i + 1);
        } else {
            switch (value.typeId()) {
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Long:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
                rc = sqlite3_bind_int64(query, i + 1, value.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(query, i + 1, value.toDouble());
                break;
            default: {
                const QByteArray text = value.toString().toUtf8();
                rc = sqlite3_bind_text(query, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
                break;
            }
            }
        }
        if (rc != SQLITE_OK)
            raise(QStringLiteral("A parameter of the query \"%1\" cannot be set").arg(sql));
    }

    const int columns = sqlite3_column_count(query);
    QList<FieldInfo> fields;
    for (int column = 0; column < columns; ++column)
        fields.append(fieldOf(query, column));
    ResultSet result(fields);

    for (;;) {
        const int rc = sqlite3_step(query);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW) {
            const QString why = QString::fromUtf8(sqlite3_errmsg(m_db));
            sqlite3_reset(query);
            throw EDatabaseError(QStringLiteral("The query \"%1\" failed: %2.").arg(sql, why));
        }
        for (int column = 0; column < columns; ++column) {
            switch (sqlite3_column_type(query, column)) {
            case SQLITE_NULL:
                result.appendNull();
                break;
            case SQLITE_INTEGER:
                result.appendInteger(sqlite3_column_int64(query, column));
                break;
            case SQLITE_FLOAT:
                result.appendReal(sqlite3_column_double(query, column));
                break;
            default: {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(query, column));
                result.appendUtf8(text ? text : "", sqlite3_column_bytes(query, column));
                break;
            }
            }
        }
    }
    sqlite3_reset(query);
    return result;
}

} // namespace velistra::db
