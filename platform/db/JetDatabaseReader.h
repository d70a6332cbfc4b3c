#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <string_view>
#include <vector>

namespace velistra::db {

// What a column of a Jet table holds, as far as the store cares.
enum class JetColumnKind {
    Text,    // fixed-size text; size in characters
    Memo,    // long text
    Integer, // byte, integer, long integer, yes/no
    Real,    // single, double
    Other,   // anything else, handed on as libmdb's text form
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

// Reads a Jet 4.0 database file through libmdb, read-only, and hands every
// user table with all its rows to a sink. The file is opened only for the
// duration of read(), so other programs may keep working with it. The parts
// of the file that libmdb trusts blindly (table definitions, usage maps,
// long-value chains) are checked before libmdb follows them, so a damaged
// file is reported instead of being read out of bounds or in circles.
class JetDatabaseReader
{
public:
    explicit JetDatabaseReader(QString path);

    const QString &path() const { return m_path; }

    // Raises EDatabaseError, naming the file, when the file is missing, is
    // no Jet 4.0 database, or cannot be read completely.
    void read(JetTableSink &sink) const;

    // The checks made before libmdb sees the file: it exists, is a readable
    // regular file, and carries a Jet 4.0 header. Raises EDatabaseError.
    static void checkFile(const QString &path);

private:
    QString m_path;
};

// Text from a file, fit to stand in a message: characters that cannot be
// shown (a damaged name may hold NULs or control codes) become U+FFFD.
QString printableName(const QString &text);

} // namespace velistra::db
