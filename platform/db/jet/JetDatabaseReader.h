#pragma once

#include <QList>
#include <QStringList>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velistra::db {

// What a column of a Jet table holds, as far as the store cares.
enum class JetColumnKind {
    Text,    // fixed-size text; size in characters
    Memo,    // long text
    Integer, // byte, integer, long integer, yes/no
    Real,    // single, double
    Binary,  // pictures, documents, raw bytes: always NULL, no text form
    Other,   // decimal, currency, date, id: handed on as text
};

struct JetColumn
{
    QString name;
    JetColumnKind kind = JetColumnKind::Other;
    int size = 0; // declared size in characters for Text, else 0
};

struct JetTable
{
    QString name;
    QList<JetColumn> columns;
    // What the file says the table holds, capped by what the file can hold;
    // only a hint for reserving memory.
    std::size_t expectedRows = 0;
    std::size_t expectedTextBytes = 0;
};

// One value of a row; text is UTF-8 and lives until the next row is read.
struct JetValue
{
    enum class Kind { Null, Integer, Real, Text };
    Kind kind = Kind::Null;
    std::int64_t integer = 0;
    double real = 0.0;
    std::string_view text;
};

// Receives the user tables of a Jet file, one table at a time.
class JetTableSink
{
public:
    virtual ~JetTableSink() = default;
    virtual void beginTable(const JetTable &table) = 0;
    virtual void addRow(const std::vector<JetValue> &values) = 0;
    virtual void endTable() = 0;
};

namespace jetread {
class JetFile;
struct CatalogEntry;
} // namespace jetread

// Reads a Jet 4.0 database file through libmdb, read-only. open() checks
// the file, keeps it open and lists its user tables; each table is read on
// its own, when it is asked for, so one that cannot be read takes nothing
// else down. Every table is read through the file that open() opened, held
// (shared: other programs may keep working with it) until the reader goes:
// renaming, replacing or deleting the path afterwards changes nothing read.
// Before each table the open file is checked again as it now is, its header
// and its catalog read anew, so a file written over in place gives the table
// that its name names now, or an error, never another table's rows. The
// parts of the file that libmdb trusts blindly (table definitions, page
// maps, moved rows, long-value chains) are checked before libmdb follows
// them, so a damaged file is reported instead of being read out of bounds
// or in circles.
class JetDatabaseReader
{
public:
    explicit JetDatabaseReader(QString path);
    ~JetDatabaseReader();
    JetDatabaseReader(JetDatabaseReader &&) noexcept;
    JetDatabaseReader &operator=(JetDatabaseReader &&) noexcept;

    const QString &path() const { return m_path; }

    // Raises EDatabaseError, naming the file, when the file is missing, is
    // no Jet 4.0 database, is protected by a database password, or its
    // catalog cannot be read.
    void open();
    bool isOpen() const { return m_file != nullptr; }
    // The user tables that open() found, in catalog order.
    QStringList tableNames() const;
    bool hasTable(const QString &name) const;

    // Hands one user table, found without regard to letter case, with all
    // its rows to the sink. Raises EDatabaseError naming the file and the
    // table when it cannot be read, or when the file was written to while
    // the table was being read.
    void readTable(const QString &name, JetTableSink &sink) const;

    // open(), then every user table in catalog order.
    void read(JetTableSink &sink);

private:
    QString m_path;
    std::unique_ptr<jetread::JetFile> m_file;
    std::unique_ptr<QList<jetread::CatalogEntry>> m_tables;
};

// Text from a file, fit to stand in a message: characters that cannot be
// shown (a damaged name may hold NULs or control codes) become U+FFFD.
QString printableName(const QString &text);

} // namespace velistra::db
