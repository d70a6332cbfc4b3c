#include "platform/db/JetDatabaseReader.h"

#include "platform/core/Exception.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <mdbtools.h>

#include <cstring>
#include <memory>

namespace velistra::db {

namespace {

constexpr qint64 pageSize = 4096;
constexpr int versionOffset = 0x14;
constexpr int rowOffsetMask = 0x1fff;
constexpr char jetMagic[] = "Standard Jet DB";
constexpr char aceMagic[] = "Standard ACE DB";
constexpr int magicOffset = 4;
// Large enough for any memo value converted to UTF-8.
constexpr size_t bindSize = 4 * 65536;
// A text value lives on one page; its UTF-8 form never exceeds this.
constexpr size_t textBufferSize = 3 * pageSize + 64;

QString quoted(const QString &path)
{
    return QStringLiteral("'%1'").arg(path);
}

[[noreturn]] void raise(const QString &message)
{
    throw EDatabaseError(message);
}

QString versionName(unsigned char version)
{
    switch (version) {
    case 0x00: return QStringLiteral("a Jet 3 (Access 97) database");
    case 0x02: return QStringLiteral("an Access 2007 database");
    case 0x03: return QStringLiteral("an Access 2010 database");
    case 0x04: return QStringLiteral("an Access 2013 database");
    case 0x05: return QStringLiteral("an Access 2016 database");
    case 0x06: return QStringLiteral("an Access 2019 database");
    default: return QStringLiteral("a database of unknown version %1").arg(version);
    }
}

struct HandleCloser
{
    void operator()(MdbHandle *mdb) const { mdb_close(mdb); }
};
using Handle = std::unique_ptr<MdbHandle, HandleCloser>;

struct TableFreer
{
    void operator()(MdbTableDef *table) const { mdb_free_tabledef(table); }
};
using Table = std::unique_ptr<MdbTableDef, TableFreer>;

// libmdb picks its text encoding from the environment when a file is
// opened; the store needs UTF-8 whatever the user has set, so the
// handle's converters are replaced before any name or value is read.
void useUtf8(MdbHandle *mdb, const QString &path)
{
    mdb_iconv_close(mdb);
    mdb->iconv_in = iconv_open("UTF-8", "UCS-2LE");
    mdb->iconv_out = iconv_open("UCS-2LE", "UTF-8");
    if (mdb->iconv_in == reinterpret_cast<iconv_t>(-1) || mdb->iconv_out == reinterpret_cast<iconv_t>(-1))
        raise(QStringLiteral("Cannot read %1: no UTF-8 text conversion is available.").arg(quoted(path)));
}

JetColumnKind kindOf(const MdbColumn *column)
{
    switch (column->col_type) {
    case MDB_TEXT: return JetColumnKind::Text;
    case MDB_MEMO: return JetColumnKind::Memo;
    case MDB_BOOL:
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT: return JetColumnKind::Integer;
    case MDB_FLOAT:
    case MDB_DOUBLE: return JetColumnKind::Real;
    default: return JetColumnKind::Other;
    }
}

class TableReader
{
public:
    TableReader(MdbHandle *mdb, MdbTableDef *table, const QString &path)
        : m_mdb(mdb)
        , m_table(table)
        , m_path(path)
        , m_text(textBufferSize)
    {
    }

    JetTable describe()
    {
        JetTable result;
        result.name = QString::fromUtf8(m_table->name);
        for (unsigned int i = 0; i < m_table->num_cols; ++i) {
            const auto *column = static_cast<const MdbColumn *>(g_ptr_array_index(m_table->columns, i));
            JetColumn info;
            info.name = QString::fromUtf8(column->name);
            info.kind = kindOf(column);
            // Jet 4.0 stores a text column's size in bytes of UCS-2.
            if (info.kind == JetColumnKind::Text)
                info.size = column->col_size / 2;
            result.columns.append(info);
        }
        return result;
    }

    void readRows(JetTableSink &sink)
    {
        const unsigned int columnCount = m_table->num_cols;
        m_values.resize(columnCount);
        m_texts.resize(columnCount);
        if (mdb_rewind_table(m_table) != 0)
            raiseDamaged(QStringLiteral("its rows cannot be reached"));
        unsigned int rowsRead = 0;
        while (mdb_fetch_row(m_table)) {
            crackCurrentRow();
            sink.addRow(m_values);
            ++rowsRead;
        }
        if (rowsRead != m_table->num_rows) {
            raiseDamaged(QStringLiteral("its header counts %1 rows but %2 could be read")
                             .arg(m_table->num_rows)
                             .arg(rowsRead));
        }
    }

private:
    [[noreturn]] void raiseDamaged(const QString &why) const
    {
        raise(QStringLiteral("The database file %1 is damaged: table '%2': %3.")
                  .arg(quoted(m_path), QString::fromUtf8(m_table->name), why));
    }

    // libmdb's bound values cannot tell NULL from empty text, so the row
    // that the last fetch stood on is cracked again for its null flags.
    void crackCurrentRow()
    {
        if (m_table->cur_row == 0)
            raiseDamaged(QStringLiteral("a row cannot be located"));
        int rowStart = 0;
        size_t rowSize = 0;
        if (mdb_find_row(m_mdb, static_cast<int>(m_table->cur_row - 1), &rowStart, &rowSize) != 0)
            raiseDamaged(QStringLiteral("a row cannot be located"));
        rowStart &= rowOffsetMask;
        MdbField fields[MDB_MAX_COLS];
        std::memset(fields, 0, sizeof fields);
        const int fieldCount = mdb_crack_row(m_table, rowStart, rowSize, fields);
        if (fieldCount < 0 || static_cast<unsigned int>(fieldCount) < m_table->num_cols)
            raiseDamaged(QStringLiteral("a row cannot be decoded"));

        for (unsigned int i = 0; i < m_table->num_cols; ++i) {
            const MdbField &field = fields[i];
            if (field.colnum < 0 || static_cast<unsigned int>(field.colnum) >= m_table->num_cols)
                raiseDamaged(QStringLiteral("a row names an unknown column"));
            const auto *column = static_cast<const MdbColumn *>(g_ptr_array_index(m_table->columns, field.colnum));
            m_values[field.colnum] = decode(column, field, field.colnum);
        }
    }

    JetValue decode(const MdbColumn *column, const MdbField &field, int index)
    {
        JetValue value;
        if (column->col_type == MDB_BOOL) {
            // A yes/no value lives in the null mask: a set bit means yes.
            value.kind = JetValue::Kind::Integer;
            value.integer = field.is_null ? 0 : 1;
            return value;
        }
        if (field.is_null)
            return value;
        if (field.start < 0 || field.siz < 0 || field.start + field.siz > pageSize)
            raiseDamaged(QStringLiteral("a value lies outside its page"));
        const unsigned char *data = m_mdb->pg_buf + field.start;

        switch (column->col_type) {
        case MDB_TEXT: {
            std::string &text = m_texts[index];
            text.clear();
            if (field.siz > 0) {
                const int length = mdb_unicode2ascii(m_mdb, reinterpret_cast<const char *>(data),
                                                     static_cast<size_t>(field.siz), m_text.data(),
                                                     m_text.size());
                if (length < 0 || static_cast<size_t>(length) >= m_text.size())
                    raiseDamaged(QStringLiteral("a text value cannot be decoded"));
                text.assign(m_text.data(), static_cast<size_t>(length));
            }
            value.kind = JetValue::Kind::Text;
            value.text = text;
            return value;
        }
        case MDB_BYTE:
            requireSize(field, 1);
            value.kind = JetValue::Kind::Integer;
            value.integer = data[0];
            return value;
        case MDB_INT:
            requireSize(field, 2);
            value.kind = JetValue::Kind::Integer;
            value.integer = qFromLittleEndian<qint16>(data);
            return value;
        case MDB_LONGINT:
            requireSize(field, 4);
            value.kind = JetValue::Kind::Integer;
            value.integer = qFromLittleEndian<qint32>(data);
            return value;
        case MDB_FLOAT:
            requireSize(field, 4);
            value.kind = JetValue::Kind::Real;
            value.real = qFromLittleEndian<float>(data);
            return value;
        case MDB_DOUBLE:
            requireSize(field, 8);
            value.kind = JetValue::Kind::Real;
            value.real = qFromLittleEndian<double>(data);
            return value;
        case MDB_OLE:
            // Pictures and documents have no place in the store.
            return value;
        default: {
            char *converted = mdb_col_to_string(m_mdb, m_mdb->pg_buf, field.start, column->col_type, field.siz);
            if (!converted)
                return value;
            m_texts[index].assign(converted);
            g_free(converted);
            value.kind = JetValue::Kind::Text;
            value.text = m_texts[index];
            return value;
        }
        }
    }

    void requireSize(const MdbField &field, int size) const
    {
        if (field.siz != size)
            raiseDamaged(QStringLiteral("a number has the wrong size"));
    }

    MdbHandle *m_mdb;
    MdbTableDef *m_table;
    QString m_path;
    std::vector<char> m_text;
    std::vector<std::string> m_texts;
    std::vector<JetValue> m_values;
};

} // namespace

JetDatabaseReader::JetDatabaseReader(QString path)
    : m_path(std::move(path))
{
}

void JetDatabaseReader::checkFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        raise(QStringLiteral("Could not find the database file %1.").arg(quoted(path)));
    if (info.isDir())
        raise(QStringLiteral("%1 is a directory, not a database file.").arg(quoted(path)));
    if (!info.isFile())
        raise(QStringLiteral("%1 is not a regular file, not a database file.").arg(quoted(path)));

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        raise(QStringLiteral("Cannot open the database file %1: %2.").arg(quoted(path), file.errorString()));
    const QByteArray header = file.read(pageSize);
    if (header.isEmpty() && file.error() != QFileDevice::NoError)
        raise(QStringLiteral("Cannot read the database file %1: %2.").arg(quoted(path), file.errorString()));
    if (header.isEmpty())
        raise(QStringLiteral("The file %1 is empty, not a Jet database.").arg(quoted(path)));

    const bool pageZero = header.at(0) == 0;
    const QByteArray magic = header.mid(magicOffset, int(sizeof jetMagic));
    const bool jet = magic == QByteArray(jetMagic, sizeof jetMagic);
    const bool ace = magic == QByteArray(aceMagic, sizeof aceMagic);
    if (!pageZero || !(jet || ace) || header.size() <= versionOffset)
        raise(QStringLiteral("The file %1 is not a Jet database.").arg(quoted(path)));

    const auto version = static_cast<unsigned char>(header.at(versionOffset));
    if (version != MDB_VER_JET4 || ace) {
        const QString kind = ace && version == MDB_VER_JET4 ? QStringLiteral("an Access 2007 or later database")
                                                            : versionName(version);
        raise(QStringLiteral("The file %1 is %2; only Jet 4.0 (Access 2000-2003) databases can be opened.")
                  .arg(quoted(path), kind));
    }
    if (header.size() < pageSize || info.size() % pageSize != 0)
        raise(QStringLiteral("The database file %1 is damaged: it is cut short.").arg(quoted(path)));
}

void JetDatabaseReader::read(JetTableSink &sink) const
{
    checkFile(m_path);

    const QByteArray nativePath = QFile::encodeName(m_path);
    Handle mdb(mdb_open(nativePath.constData(), MDB_NOFLAGS));
    if (!mdb)
        raise(QStringLiteral("The database file %1 cannot be read as a Jet 4.0 database.").arg(quoted(m_path)));
    if (mdb->f == nullptr || mdb->f->jet_version != MDB_VER_JET4)
        raise(QStringLiteral("The database file %1 is not a Jet 4.0 database.").arg(quoted(m_path)));
    useUtf8(mdb.get(), m_path);
    mdb_set_bind_size(mdb.get(), bindSize);

    GPtrArray *catalog = mdb_read_catalog(mdb.get(), MDB_TABLE);
    if (!catalog)
        raise(QStringLiteral("The database file %1 is damaged: its catalog cannot be read.").arg(quoted(m_path)));

    for (guint i = 0; i < catalog->len; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(catalog, i));
        if (!entry || entry->object_type != MDB_TABLE || !mdb_is_user_table(entry))
            continue;
        Table table(mdb_read_table(entry));
        if (!table) {
            raise(QStringLiteral("The database file %1 is damaged: table '%2' cannot be read.")
                      .arg(quoted(m_path), QString::fromUtf8(entry->object_name)));
        }
        if (!mdb_read_columns(table.get()) || table->num_cols > MDB_MAX_COLS) {
            raise(QStringLiteral("The database file %1 is damaged: the columns of table '%2' cannot be read.")
                      .arg(quoted(m_path), QString::fromUtf8(entry->object_name)));
        }
        TableReader reader(mdb.get(), table.get(), m_path);
        sink.beginTable(reader.describe());
        reader.readRows(sink);
        sink.endTable();
    }
}

} // namespace velistra::db
