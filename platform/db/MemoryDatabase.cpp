/*
 * Keeps an in-memory SQLite database whose tables are virtual tables over RowStore rows read from
 * a Jet file, each table loaded on first use. statement() prepares SQL, and when SQLite reports a
 * missing table it calls loadTable(), which feeds a TableLoader from the reader. endTable() puts
 * the LoadedTable in m_tables and runs CREATE VIRTUAL TABLE with that table's position as
 * argument, which RowsModule::connect reads back. RowsModule scans all rows, or for equality on
 * columns marked by indexColumn() uses a sorted lookup built on first use. While run() steps a
 * query, column() records the row it served, so run() can list shared stored rows instead of
 * copying values.
 */
#include "platform/db/MemoryDatabase.h"

#include "platform/core/Exception.h"

#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace velistra::db {

namespace {

// The name under which the constructor registers the module, and the name each CREATE VIRTUAL
// TABLE in endTable() names; both must agree.
const char moduleName[] = "velistra_rows";

// Doubles each double quote and wraps the result in quotes, so a Jet name with spaces or quotes
// stays one identifier; e.g. a"b becomes "a""b".
QString quotedName(const QString &name)
{
    QString escaped = name;
    escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// Builds a column's part of the virtual table schema. The declared type written here is what
// fieldOf() reads back through sqlite3_column_decltype, so the two must stay in step.
QString columnDeclaration(const JetColumn &column)
{
    switch (column.kind) {
    case JetColumnKind::Text:
        // E.g. a Text column Name of size 50 becomes "Name" VARCHAR(50) COLLATE NOCASE, so = on it
        // ignores ASCII letter case by default.
        return QStringLiteral("%1 VARCHAR(%2) COLLATE NOCASE").arg(quotedName(column.name)).arg(column.size);
    case JetColumnKind::Integer:
        return QStringLiteral("%1 INTEGER").arg(quotedName(column.name));
    case JetColumnKind::Real:
        return QStringLiteral("%1 REAL").arg(quotedName(column.name));
    case JetColumnKind::Binary:
        return QStringLiteral("%1 BLOB").arg(quotedName(column.name));
    case JetColumnKind::Memo:
    case JetColumnKind::Other:
        break;
    }
    // Memo and Other become TEXT with NOCASE, which fieldOf() maps back to Memo.
    return QStringLiteral("%1 TEXT COLLATE NOCASE").arg(quotedName(column.name));
}

// A result column that is an expression has no declared type (null), and neither it nor a declared
// type other than the four forms below changes FieldInfo's defaults.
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
        // Worked: a declared type of VARCHAR(50) gives WideString with size 50.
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

// Only ASCII A to Z are folded; bytes of multibyte UTF-8 pass unchanged, as NOCASE treats them.
unsigned char lowered(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

// Orders text as SQLite's NOCASE collation tells equal from unequal: ASCII
// letters without regard to case, every other byte as it is.
int compareFolded(std::string_view a, std::string_view b)
{
    // Compares the shared part byte by byte as unsigned values; if that part is equal, the shorter
    // text orders first, so "ab" < "abc" and "AB" equals "ab".
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const unsigned char x = lowered(a[i]);
        const unsigned char y = lowered(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Packs the first eight folded bytes into one integer, first byte highest, padding short text with
// zeros; e.g. "Ab" gives 0x6162000000000000. Unequal keys order texts as compareFolded does; equal
// keys still need the full comparison.
std::uint64_t foldedPrefix(std::string_view text)
{
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < 8; ++i)
        key = (key << 8) | (i < text.size() ? lowered(text[i]) : 0u);
    return key;
}

// Only BINARY and NOCASE equality can be served by the lookup: it returns every row equal without
// regard to ASCII case, a superset of both, and SQLite rechecks each row. A null name counts as
// not plain.
bool isPlainCollation(const char *name)
{
    return name && (sqlite3_stricmp(name, "BINARY") == 0 || sqlite3_stricmp(name, "NOCASE") == 0);
}

} // namespace

// One loaded table: its Jet description, its rows, and per column whether lookups may be offered
// and the lookup once built. rows is a shared_ptr so a ResultSet can keep listing these rows.
struct MemoryDatabase::LoadedTable
{
    JetTable description;
    std::shared_ptr<RowStore> rows;
    // Set from m_indexedColumns when the table loads and by indexColumn() afterwards; bestIndex()
    // offers a lookup only where this is true.
    std::vector<bool> indexable;
    // Per column, once built: the rows with text, ordered by folded text.
    std::vector<std::unique_ptr<std::vector<std::uint32_t>>> indexes;

    // Columns of these three kinds may hold text cells; bestIndex() offers no lookup on a column
    // of any other kind.
    bool textColumn(int column) const
    {
        const JetColumnKind kind = description.columns.at(column).kind;
        return kind == JetColumnKind::Text || kind == JetColumnKind::Memo || kind == JetColumnKind::Other;
    }

    // Builds the column's ordering on its first call and returns the cached one from then on;
    // nothing in this code rebuilds it. Rows whose cell is not text are left out.
    const std::vector<std::uint32_t> &index(int column)
    {
        std::unique_ptr<std::vector<std::uint32_t>> &built = indexes[std::size_t(column)];
        if (built)
            return *built;
        struct Entry
        {
            std::uint64_t prefix;
            std::uint32_t row;
        };
        std::vector<Entry> entries;
        for (int row = 0; row < rows->rowCount(); ++row) {
            if (rows->kind(row, column) == RowStore::CellKind::Text)
                entries.push_back({foldedPrefix(rows->text(row, column)), std::uint32_t(row)});
        }
        const RowStore &store = *rows;
        // Sorting on the eight-byte prefix first spares most full text comparisons; the row number
        // breaks ties, so equal texts keep row order and the order is strict.
        std::sort(entries.begin(), entries.end(), [&store, column](const Entry &a, const Entry &b) {
            if (a.prefix != b.prefix)
                return a.prefix < b.prefix;
            const int order = compareFolded(store.text(int(a.row), column), store.text(int(b.row), column));
            return order != 0 ? order < 0 : a.row < b.row;
        });
        built = std::make_unique<std::vector<std::uint32_t>>();
        built->reserve(entries.size());
        for (const Entry &entry : entries)
            built->push_back(entry.row);
        return *built;
    }

    // The rows whose text in the column equals the key without regard to
    // ASCII case: every row that BINARY or NOCASE equality can pass.
    std::pair<const std::uint32_t *, const std::uint32_t *> lookup(int column, std::string_view key)
    {
        const std::vector<std::uint32_t> &rowsByText = index(column);
        const RowStore &store = *rows;
        // Two binary searches over the folded order: the first row not less than the key, then the
        // end of the run equal to it. E.g. key "smith" over Adams, SMITH, Smith, Young gives the
        // two Smith rows.
        auto lower = std::partition_point(rowsByText.begin(), rowsByText.end(), [&](std::uint32_t row) {
            return compareFolded(store.text(int(row), column), key) < 0;
        });
        auto upper = std::partition_point(lower, rowsByText.end(), [&](std::uint32_t row) {
            return compareFolded(store.text(int(row), column), key) == 0;
        });
        // Pointers into the cached vector, which is never rebuilt once filled, so they stay valid
        // for the cursor until its next filter.
        return {rowsByText.data() + (lower - rowsByText.begin()), rowsByText.data() + (upper - rowsByText.begin())};
    }
};

// The SQLite virtual table over a LoadedTable: full scans, and lookups by
// text columns that were marked with indexColumn().
struct RowsModule
{
    // base must stay the first member: SQLite hands back a pointer to base, and the module casts
    // it to VirtualTable.
    struct VirtualTable
    {
        sqlite3_vtab base;
        MemoryDatabase *database;
        MemoryDatabase::LoadedTable *table;
    };

    // base must stay the first member for the same cast from the pointer SQLite hands back.
    struct Cursor
    {
        sqlite3_vtab_cursor base;
        const std::uint32_t *listed = nullptr; // rows of a lookup, or null for all rows
        // position runs from 0 up to end, over the listed rows or over all rows by number.
        std::size_t position = 0;
        std::size_t end = 0;
    };

    static VirtualTable *tableOf(sqlite3_vtab_cursor *cursor)
    {
        return reinterpret_cast<VirtualTable *>(cursor->pVtab);
    }

    // Serves both CREATE and CONNECT. SQLite passes the module, database and table names as
    // argv[0] to argv[2] and the module arguments after them, so argv[3] is the position
    // endTable() wrote; a missing or out-of-range value fails.
    static int connect(sqlite3 *db, void *aux, int argc, const char *const *argv, sqlite3_vtab **out, char **error)
    {
        auto *database = static_cast<MemoryDatabase *>(aux);
        const std::size_t index = argc > 3 ? std::size_t(std::strtoul(argv[3], nullptr, 10)) : std::size_t(-1);
        if (index >= database->m_tables.size()) {
            *error = sqlite3_mprintf("no loaded table for %s", argc > 2 ? argv[2] : "?");
            return SQLITE_ERROR;
        }
        MemoryDatabase::LoadedTable *table = database->m_tables[index].get();
        QStringList declarations;
        for (const JetColumn &column : std::as_const(table->description.columns))
            declarations.append(columnDeclaration(column));
        // SQLite ignores the table name in the declared schema; only the columns count, e.g.
        // CREATE TABLE x("Id" INTEGER, "Name" VARCHAR(50) COLLATE NOCASE).
        const QByteArray schema = QStringLiteral("CREATE TABLE x(%1)").arg(declarations.join(QLatin1String(", "))).toUtf8();
        const int rc = sqlite3_declare_vtab(db, schema.constData());
        // A schema SQLite refuses, such as two columns of one name, fails here, and its message
        // reaches endTable() through error.
        if (rc != SQLITE_OK) {
            *error = sqlite3_mprintf("%s", sqlite3_errmsg(db));
            return rc;
        }
        // Non-throwing new keeps exceptions out of SQLite's C frames; failure is reported as
        // SQLITE_NOMEM.
        auto *vtab = new (std::nothrow) VirtualTable{};
        if (!vtab)
            return SQLITE_NOMEM;
        vtab->database = database;
        vtab->table = table;
        *out = &vtab->base;
        return SQLITE_OK;
    }

    // Serves disconnect and destroy alike: only the wrapper is freed; the LoadedTable stays owned
    // by m_tables.
    static int disconnect(sqlite3_vtab *vtab)
    {
        delete reinterpret_cast<VirtualTable *>(vtab);
        return SQLITE_OK;
    }

    // Plans a lookup on the first usable equality constraint that is on an indexable text column
    // and compared with BINARY or NOCASE. A lookup is costed at 10 and a full scan at the row
    // count.
    static int bestIndex(sqlite3_vtab *vtab, sqlite3_index_info *info)
    {
        MemoryDatabase::LoadedTable *table = reinterpret_cast<VirtualTable *>(vtab)->table;
        // At least 1, so an empty table is not costed at zero.
        const double rows = std::max(1, table->rows->rowCount());
        for (int i = 0; i < info->nConstraint; ++i) {
            const auto &constraint = info->aConstraint[i];
            if (!constraint.usable || constraint.op != SQLITE_INDEX_CONSTRAINT_EQ || constraint.iColumn < 0)
                continue;
            const int column = constraint.iColumn;
            if (!table->indexable[std::size_t(column)] || !table->textColumn(column)
                || !isPlainCollation(sqlite3_vtab_collation(info, i)))
                continue;
            // SQLite checks the comparison again, so the lookup may pass more.
            info->aConstraintUsage[i].argvIndex = 1;
            info->aConstraintUsage[i].omit = 0;
            // Carries column + 1 to filter(), so that 0 means a full scan.
            info->idxNum = column + 1;
            info->estimatedCost = 10.0;
            info->estimatedRows = 10;
            return SQLITE_OK;
        }
        info->idxNum = 0;
        info->estimatedCost = rows;
        info->estimatedRows = sqlite3_int64(rows);
        return SQLITE_OK;
    }

    static int open(sqlite3_vtab *, sqlite3_vtab_cursor **out)
    {
        auto *cursor = new (std::nothrow) Cursor{};
        if (!cursor)
            return SQLITE_NOMEM;
        *out = &cursor->base;
        return SQLITE_OK;
    }

    static int close(sqlite3_vtab_cursor *cursor)
    {
        delete reinterpret_cast<Cursor *>(cursor);
        return SQLITE_OK;
    }

    // Sets up a full scan by row number first; it stays in force for a full-scan plan, a missing
    // value, or a value that is neither text nor NULL.
    static int filter(sqlite3_vtab_cursor *base, int idxNum, const char *, int argc, sqlite3_value **argv)
    {
        auto *cursor = reinterpret_cast<Cursor *>(base);
        MemoryDatabase::LoadedTable *table = tableOf(base)->table;
        cursor->listed = nullptr;
        cursor->position = 0;
        cursor->end = std::size_t(table->rows->rowCount());
        if (idxNum <= 0 || argc < 1)
            return SQLITE_OK;
        switch (sqlite3_value_type(argv[0])) {
        case SQLITE_NULL:
            // Nothing equals NULL.
            cursor->end = 0;
            return SQLITE_OK;
        case SQLITE_TEXT: {
            const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
            // The length comes from sqlite3_value_bytes so a key holding a NUL is compared whole;
            // a null text pointer counts as empty text.
            const std::string_view key(text ? text : "", std::size_t(sqlite3_value_bytes(argv[0])));
            // Building the index on first use may run out of memory; the exception must not escape
            // into SQLite, so it becomes SQLITE_NOMEM.
            try {
                const auto [first, last] = table->lookup(idxNum - 1, key);
                cursor->listed = first;
                // end counts the matching rows; rowOf() maps each position through listed.
                cursor->end = std::size_t(last - first);
            } catch (const std::bad_alloc &) {
                return SQLITE_NOMEM;
            }
            return SQLITE_OK;
        }
        default:
            // Numbers and blobs compare by affinity rules; SQLite checks every row.
            return SQLITE_OK;
        }
    }

    static int next(sqlite3_vtab_cursor *base)
    {
        ++reinterpret_cast<Cursor *>(base)->position;
        return SQLITE_OK;
    }

    static int eof(sqlite3_vtab_cursor *base)
    {
        const auto *cursor = reinterpret_cast<Cursor *>(base);
        return cursor->position >= cursor->end;
    }

    // With a lookup the position indexes the listed row numbers, otherwise it is the row number
    // itself; e.g. listed {4, 9} at position 1 gives row 9.
    static int rowOf(const Cursor *cursor)
    {
        return cursor->listed ? int(cursor->listed[cursor->position]) : int(cursor->position);
    }

    // Records the table and row last served so run() can test whether the result row is that
    // stored row; with several tables in a query the last call wins and sameRow() decides.
    static int column(sqlite3_vtab_cursor *base, sqlite3_context *context, int column)
    {
        const auto *cursor = reinterpret_cast<Cursor *>(base);
        VirtualTable *vtab = tableOf(base);
        const RowStore &rows = *vtab->table->rows;
        const int row = rowOf(cursor);
        vtab->database->m_servedTable = vtab->table;
        vtab->database->m_servedRow = row;
        switch (rows.kind(row, column)) {
        case RowStore::CellKind::Null: sqlite3_result_null(context); break;
        case RowStore::CellKind::Integer: sqlite3_result_int64(context, rows.integer(row, column)); break;
        case RowStore::CellKind::Real: sqlite3_result_double(context, rows.real(row, column)); break;
        case RowStore::CellKind::Text: {
            const std::string_view text = rows.text(row, column);
            // The store ends each text with a NUL; saying so lets SQLite hand
            // the text on without copying it. A NUL inside needs the length.
            const bool terminated = std::memchr(text.data(), 0, text.size()) == nullptr;
            // SQLITE_STATIC lets SQLite use the store's bytes without copying or freeing them;
            // sameRow() therefore compares text pointers first.
            sqlite3_result_text(context, text.data(), terminated ? -1 : int(text.size()), SQLITE_STATIC);
            break;
        }
        }
        return SQLITE_OK;
    }

    // A row's number in its store serves as its rowid.
    static int rowid(sqlite3_vtab_cursor *base, sqlite3_int64 *out)
    {
        *out = rowOf(reinterpret_cast<Cursor *>(base));
        return SQLITE_OK;
    }

    // Built once, on first use. xCreate is the same as xConnect, so CREATE VIRTUAL TABLE only
    // attaches to a table already in m_tables.
    static const sqlite3_module *module()
    {
        static const sqlite3_module definition = [] {
            sqlite3_module m{};
            m.iVersion = 1;
            m.xCreate = connect;
            m.xConnect = connect;
            m.xBestIndex = bestIndex;
            m.xDisconnect = disconnect;
            m.xDestroy = disconnect;
            m.xOpen = open;
            m.xClose = close;
            m.xFilter = filter;
            m.xNext = next;
            m.xEof = eof;
            m.xColumn = column;
            m.xRowid = rowid;
            return m;
        }();
        return &definition;
    }
};

// Takes the tables a Jet reader delivers into row stores and makes each
// one a virtual table.
class TableLoader : public JetTableSink
{
public:
    // name is the table asked for; it names the table in the error raised when the table has no
    // columns.
    TableLoader(MemoryDatabase &database, QString path, QString name)
        : m_database(database)
        , m_path(std::move(path))
        , m_name(std::move(name))
    {
    }

    // Drops any earlier unfinished table. For a table without columns m_table stays empty, so
    // addRow() ignores its rows and endTable() reports it as damaged.
    void beginTable(const JetTable &table) override
    {
        m_table.reset();
        if (table.columns.isEmpty())
            return;
        m_table = std::make_unique<MemoryDatabase::LoadedTable>();
        m_table->description = table;
        m_table->rows = std::make_shared<RowStore>(int(table.columns.size()));
        // Only a hint from the file, used to reserve memory ahead.
        m_table->rows->reserve(table.expectedRows, table.expectedTextBytes);
        m_table->indexable.assign(std::size_t(table.columns.size()), false);
        for (int i = 0; i < table.columns.size(); ++i)
            m_table->indexable[std::size_t(i)] = m_database.m_indexedColumns.contains(table.columns.at(i).name.toLower());
        // One empty slot per column for the lookup that index() builds on demand.
        m_table->indexes.resize(std::size_t(table.columns.size()));
    }

    // Appends one cell per column, in column order; values must have at least as many entries as
    // the table has columns, and extra entries are ignored.
    void addRow(const std::vector<JetValue> &values) override
    {
        if (!m_table)
            return;
        RowStore &rows = *m_table->rows;
        for (int i = 0; i < rows.columnCount(); ++i) {
            const JetValue &value = values[std::size_t(i)];
            switch (value.kind) {
            case JetValue::Kind::Null: rows.appendNull(); break;
            case JetValue::Kind::Integer: rows.appendInteger(value.integer); break;
            case JetValue::Kind::Real: rows.appendReal(value.real); break;
            case JetValue::Kind::Text: rows.appendText(value.text); break;
            }
        }
    }

    // The table becomes visible to SQL under its own name, even one that
    // SQLite keeps for itself ("sqlite_..."). A name SQLite refuses (two
    // columns of one name) comes from a damaged file.
    void endTable() override
    {
        if (!m_table)
            throw EDatabaseError(QStringLiteral("The database file '%1' is damaged: table '%2' has no columns.")
                                     .arg(m_path, printableName(m_name)));
        const QString name = m_table->description.name;
        // The table's position in m_tables becomes the module argument that connect() reads back,
        // so the table is pushed before the CREATE runs.
        const std::size_t index = m_database.m_tables.size();
        m_database.m_tables.push_back(std::move(m_table));
        const QByteArray sql = QStringLiteral("CREATE VIRTUAL TABLE %1 USING %2(%3)")
                                   .arg(quotedName(name), QLatin1String(moduleName))
                                   .arg(index)
                                   .toUtf8();
        char *error = nullptr;
        // Writable schema is on only around the CREATE of a name starting with sqlite_ and
        // switched off right after it.
        const bool reservedName = name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive);
        if (reservedName)
            sqlite3_db_config(m_database.m_db, SQLITE_DBCONFIG_WRITABLE_SCHEMA, 1, nullptr);
        // sqlite3_exec would read the SQL only up to a NUL, so a name holding one is refused
        // before SQLite sees it, with the fallback reason.
        const bool created = !name.contains(QChar::Null)
                             && sqlite3_exec(m_database.m_db, sql.constData(), nullptr, nullptr, &error) == SQLITE_OK;
        if (reservedName)
            sqlite3_db_config(m_database.m_db, SQLITE_DBCONFIG_WRITABLE_SCHEMA, 0, nullptr);
        if (!created) {
            const QString why = error ? QString::fromUtf8(error) : QStringLiteral("its name cannot be used");
            sqlite3_free(error);
            // Removes the table SQLite refused, so m_tables holds only tables with a virtual table
            // and the next table reuses this position.
            m_database.m_tables.pop_back();
            throw EDatabaseError(QStringLiteral("The database file '%1' is damaged: table '%2' cannot be loaded: %3.")
                                     .arg(m_path, printableName(name), printableName(why)));
        }
    }

private:
    MemoryDatabase &m_database;
    QString m_path;
    QString m_name;
    std::unique_ptr<MemoryDatabase::LoadedTable> m_table;
};

// The module receives this object as its aux pointer, through which connect() reaches m_tables. On
// failure the handle is closed before throwing, since the destructor will not run.
MemoryDatabase::MemoryDatabase()
{
    int rc = sqlite3_open_v2(":memory:", &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_module_v2(m_db, moduleName, RowsModule::module(), this, nullptr);
    if (rc != SQLITE_OK) {
        // sqlite3_open_v2 can leave a handle even when it fails, so its message is preferred;
        // otherwise the code's own text is used.
        const QString why = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(m_db);
        throw EDatabaseError(QStringLiteral("Cannot set up the working copy of the database: %1.").arg(why));
    }
}

// Cached statements are finalized first, since SQLite does not close a connection that still has
// unfinalized statements.
MemoryDatabase::~MemoryDatabase()
{
    for (sqlite3_stmt *statement : std::as_const(m_statements))
        sqlite3_finalize(statement);
    sqlite3_close(m_db);
}

// Appends SQLite's latest message for the connection to the given text.
void MemoryDatabase::raise(const QString &what) const
{
    throw EDatabaseError(QStringLiteral("%1: %2.").arg(what, QString::fromUtf8(sqlite3_errmsg(m_db))));
}

// The reader is opened before it is kept, so an open that throws leaves m_reader unchanged.
void MemoryDatabase::open(JetDatabaseReader reader)
{
    reader.open();
    m_reader = std::make_unique<JetDatabaseReader>(std::move(reader));
}

QStringList MemoryDatabase::tableNames() const
{
    return m_reader ? m_reader->tableNames() : QStringList();
}

// Kept lower-cased for tables loaded later, and applied at once to loaded tables matching the name
// without regard to case. It only lets bestIndex() offer a lookup; nothing is built here.
void MemoryDatabase::indexColumn(const QString &column)
{
    m_indexedColumns.insert(column.toLower());
    for (const auto &table : m_tables) {
        for (int i = 0; i < table->description.columns.size(); ++i) {
            if (table->description.columns.at(i).name.compare(column, Qt::CaseInsensitive) == 0)
                table->indexable[std::size_t(i)] = true;
        }
    }
}

namespace {

// The table that SQLite's "no such table: NAME" names, if that is the error.
QString missingTable(const QString &error)
{
    // E.g. "no such table: Orders" gives "Orders"; any other message gives an empty string.
    static const QLatin1String prefix("no such table: ");
    return error.startsWith(prefix) ? error.mid(prefix.size()) : QString();
}

} // namespace

// Tries the name as given, then without a "main." prefix, as SQLite may name the table with its
// schema. Each table is attempted once: a failure is kept with its message and raised again on
// every call, while a table attempted before without failure gives false, so statement() stops
// retrying.
bool MemoryDatabase::loadTable(const QString &sqlName)
{
    if (!m_reader)
        return false;
    QString name = sqlName;
    if (!m_reader->hasTable(name) && name.startsWith(QLatin1String("main."), Qt::CaseInsensitive))
        name = name.mid(5);
    if (!m_reader->hasTable(name))
        return false;
    const QString key = name.toLower();
    if (const auto failed = m_failedTables.constFind(key); failed != m_failedTables.cend())
        throw EDatabaseError(*failed);
    if (m_attemptedTables.contains(key))
        return false;
    // Marked before reading, so a table whose reading fails partway is never read again.
    m_attemptedTables.insert(key);
    try {
        TableLoader loader(*this, m_reader->path(), name);
        m_reader->readTable(name, loader);
    } catch (const EDatabaseError &error) {
        m_failedTables.insert(key, error.message());
        throw;
    } catch (const std::bad_alloc &) {
        const QString message = QStringLiteral("There is not enough memory to load table '%1' of the database file '%2'.")
                                    .arg(printableName(name), m_reader->path());
        m_failedTables.insert(key, message);
        throw EDatabaseError(message);
    }
    return true;
}

// Prepared statements are cached by their SQL text. Each failed prepare can load one more missing
// table, so a statement naming three unloaded tables prepares up to four times; the loop ends
// because each table is attempted once.
sqlite3_stmt *MemoryDatabase::statement(const QString &sql)
{
    if (sqlite3_stmt *cached = m_statements.value(sql))
        return cached;
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *prepared = nullptr;
    const char *tail = nullptr;
    // A table is read the first time a statement names it.
    while (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &prepared, &tail) != SQLITE_OK) {
        const QString why = QString::fromUtf8(sqlite3_errmsg(m_db));
        const QString missing = missingTable(why);
        if (loadTable(missing))
            continue;
        if (!missing.isEmpty() && m_reader) {
            throw EDatabaseError(QStringLiteral("The query \"%1\" cannot be run: the database file '%2' has no table '%3'.")
                                     .arg(sql, m_reader->path(), printableName(missing)));
        }
        throw EDatabaseError(QStringLiteral("The query \"%1\" cannot be run: %2.").arg(sql, why));
    }
    if (!prepared)
        throw EDatabaseError(QStringLiteral("The query \"%1\" holds no statement.").arg(sql));
    // Any text after the first statement that is not whitespace counts as a second statement, and
    // the query is refused.
    if (tail && !QByteArray(tail).trimmed().isEmpty()) {
        sqlite3_finalize(prepared);
        throw EDatabaseError(QStringLiteral("The query \"%1\" holds more than one statement.").arg(sql));
    }
    // Cached statements are kept until the destructor finalizes them.
    m_statements.insert(sql, prepared);
    return prepared;
}

namespace {

// Is the statement's current row the same, value for value, as a stored row?
bool sameRow(sqlite3_stmt *query, int columns, const RowStore &rows, int row)
{
    // A result with a different column count can never be the stored row.
    if (columns != rows.columnCount())
        return false;
    for (int column = 0; column < columns; ++column) {
        const int type = sqlite3_column_type(query, column);
        switch (rows.kind(row, column)) {
        case RowStore::CellKind::Null:
            if (type != SQLITE_NULL)
                return false;
            break;
        case RowStore::CellKind::Integer:
            if (type != SQLITE_INTEGER || sqlite3_column_int64(query, column) != rows.integer(row, column))
                return false;
            break;
        case RowStore::CellKind::Real: {
            const double stored = rows.real(row, column);
            const double read = sqlite3_column_double(query, column);
            // Doubles are compared by their bytes, so 0.0 and -0.0 differ while a NaN matches
            // itself.
            if (type != SQLITE_FLOAT || std::memcmp(&stored, &read, sizeof stored) != 0)
                return false;
            break;
        }
        case RowStore::CellKind::Text: {
            if (type != SQLITE_TEXT)
                return false;
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(query, column));
            const auto size = std::size_t(sqlite3_column_bytes(query, column));
            const std::string_view stored = rows.text(row, column);
            // Equal pointers mean the bytes SQLite returned are the store's own, as column()
            // handed them over; only otherwise is the content compared.
            if (size != stored.size() || (text != stored.data() && std::memcmp(text, stored.data(), size) != 0))
                return false;
            break;
        }
        }
    }
    return true;
}

// Any value other than NULL, integer or float is taken as text bytes, with its length from SQLite.
void appendCurrentRow(sqlite3_stmt *query, int columns, ResultSet &result)
{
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
            result.appendUtf8(std::string_view(text ? text : "", std::size_t(sqlite3_column_bytes(query, column))));
            break;
        }
        }
    }
}

void appendStoredRow(const RowStore &rows, int row, ResultSet &result)
{
    for (int column = 0; column < rows.columnCount(); ++column) {
        switch (rows.kind(row, column)) {
        case RowStore::CellKind::Null: result.appendNull(); break;
        case RowStore::CellKind::Integer: result.appendInteger(rows.integer(row, column)); break;
        case RowStore::CellKind::Real: result.appendReal(rows.real(row, column)); break;
        case RowStore::CellKind::Text: result.appendUtf8(rows.text(row, column)); break;
        }
    }
}

} // namespace

ResultSet MemoryDatabase::run(const QString &sql, const QList<QVariant> &parameters)
{
    sqlite3_stmt *query = statement(sql);
    // The cached statement is reset and its old bindings cleared before each run.
    sqlite3_reset(query);
    sqlite3_clear_bindings(query);

    const int expected = sqlite3_bind_parameter_count(query);
    // The parameter count must match exactly; e.g. two placeholders with three values is refused.
    if (expected != parameters.size()) {
        throw EDatabaseError(QStringLiteral("The query \"%1\" takes %2 parameters but %3 were given.")
                                 .arg(sql)
                                 .arg(expected)
                                 .arg(parameters.size()));
    }
    for (int i = 0; i < expected; ++i) {
        const QVariant &value = parameters.at(i);
        int rc = SQLITE_OK;
        // A null QVariant binds SQL NULL whatever its type.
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
                // Other types bind their string form; SQLITE_TRANSIENT makes SQLite copy the
                // bytes, which are freed at the end of this block.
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

    // Rows of one loaded table, unchanged, are listed; anything else is copied.
    const LoadedTable *source = nullptr;
    std::vector<std::uint32_t> listed;
    ResultSet copied(fields);
    bool copying = false;
    for (;;) {
        // Cleared before each step, so a row that column() did not serve from a table is not taken
        // for the row served before it.
        m_servedTable = nullptr;
        const int rc = sqlite3_step(query);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW) {
            const QString why = QString::fromUtf8(sqlite3_errmsg(m_db));
            sqlite3_reset(query);
            throw EDatabaseError(QStringLiteral("The query \"%1\" failed: %2.").arg(sql, why));
        }
        if (!copying) {
            const LoadedTable *served = m_servedTable;
            // A row is listed only while every row so far came from the same table and equals its
            // stored row; e.g. SELECT * FROM t WHERE Name = ? lists row numbers, while computed
            // columns or a narrower column list switch to copying.
            if (served && (!source || source == served) && sameRow(query, columns, *served->rows, m_servedRow)) {
                source = served;
                listed.push_back(std::uint32_t(m_servedRow));
                continue;
            }
            // On the first row that cannot be shared, the rows listed so far are copied from the
            // store in order, so the result keeps the order of the steps.
            copying = true;
            for (const std::uint32_t row : listed)
                appendStoredRow(*source->rows, int(row), copied);
            listed.clear();
        }
        appendCurrentRow(query, columns, copied);
    }
    m_servedTable = nullptr;
    // Reset after the last step so the statement is not left running between runs.
    sqlite3_reset(query);
    if (copying)
        return copied;
    // With no rows at all, source stays null and the result refers to no store.
    return ResultSet(fields, source ? source->rows : nullptr, std::move(listed));
}

} // namespace velistra::db
