#include "platform/db/JetDatabaseReader.h"

#include "platform/core/Exception.h"
#include "platform/db/JetHeader.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <mdbtools.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_set>

#include <sys/stat.h>
#include <unistd.h>

namespace velistra::db {

namespace {

constexpr qint64 pageSize = 4096;
constexpr int versionOffset = 0x14;
constexpr int rowOffsetMask = 0x1fff;
// Row offsets carry two flags: a deleted row, and a row moved to another
// page, whose place then holds only the page and row it moved to.
constexpr int deletedRowFlag = 0x8000;
constexpr int movedRowFlag = 0x4000;
// A moved row points at its new place; Access moves a row again by
// updating that pointer, so a longer chain than this is damage.
constexpr std::size_t mostMoves = 16;
constexpr char jetMagic[] = "Standard Jet DB";
constexpr char aceMagic[] = "Standard ACE DB";
constexpr int magicOffset = 4;

// Jet 4.0 page layout, as far as the checks below need it.
constexpr unsigned char tableDefinitionPage = 0x02;
constexpr unsigned char dataPage = 0x01;
constexpr int dataOwnerOffset = 4;
constexpr int dataRowCountOffset = 0x0c;
// Long values are kept on data pages whose owner is this mark.
constexpr unsigned char longValueOwner[] = {'L', 'V', 'A', 'L'};
constexpr int definitionColumnsOffset = 45;
constexpr int definitionRealIndexesOffset = 51;
constexpr unsigned long catalogPage = 2;
// Jet allows 255 columns and 32 indexes a table.
constexpr int mostColumns = 255;
constexpr int mostRealIndexes = 255;
// Catalog entries: object type of a table, flags of system tables.
constexpr int tableObject = 1;
constexpr quint32 systemTableFlags = 0x80000002u;
constexpr quint32 tablePageMask = 0x00ffffffu;
// Long text (memo) values: a 12-byte header in the row.
constexpr int memoHeaderSize = 12;
constexpr quint32 memoInline = 0x80000000u;
constexpr quint32 memoOnePage = 0x40000000u;
constexpr quint32 memoFlagsMask = 0xff000000u;
// A page map starts with its kind (0: a bitmap of pages in the row itself,
// 1: the pages that hold the bitmaps) and four bytes: the first page the
// bitmap covers, or the first bitmap page.
constexpr unsigned int pageMapHeaderSize = 5;
constexpr unsigned char inlinePageMap = 0;
constexpr unsigned char pagesOfPageMaps = 1;
// Reserving memory ahead is only a hint; never ask for more than this at once.
constexpr std::size_t mostReservedBytes = std::size_t(256) << 20;
// Dates as text, the same on every machine whatever its locale.
constexpr char dateFormat[] = "%Y-%m-%d %H:%M:%S";
// A decimal value: a sign byte and a 128-bit magnitude in four 32-bit words,
// the most significant word first.
constexpr int decimalSize = 17;
constexpr int mostDecimalScale = 28;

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

quint16 get16(const unsigned char *bytes)
{
    return qFromLittleEndian<quint16>(bytes);
}

quint32 get32(const unsigned char *bytes)
{
    return qFromLittleEndian<quint32>(bytes);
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
// opened; column names must arrive as UTF-8 whatever the user has set, so
// the handle's converters are replaced before any name is read.
void useUtf8(MdbHandle *mdb, const QString &path)
{
    mdb_iconv_close(mdb);
    mdb->iconv_in = iconv_open("UTF-8", "UCS-2LE");
    mdb->iconv_out = iconv_open("UCS-2LE", "UTF-8");
    if (mdb->iconv_in == reinterpret_cast<iconv_t>(-1) || mdb->iconv_out == reinterpret_cast<iconv_t>(-1))
        raise(QStringLiteral("Cannot read %1: no UTF-8 text conversion is available.").arg(quoted(path)));
}

void appendUtf8(char32_t c, std::string &out)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xc0 | (c >> 6));
        out += char(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        out += char(0xe0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3f));
        out += char(0x80 | (c & 0x3f));
    } else {
        out += char(0xf0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3f));
        out += char(0x80 | ((c >> 6) & 0x3f));
        out += char(0x80 | (c & 0x3f));
    }
}

// Turns UTF-16 code units into UTF-8, pairing surrogates; a lone
// surrogate becomes U+FFFD.
class Utf16ToUtf8
{
public:
    explicit Utf16ToUtf8(std::string &out)
        : m_out(out)
    {
    }
    ~Utf16ToUtf8() { flush(); }

    void put(char16_t unit)
    {
        if (unit >= 0xdc00 && unit <= 0xdfff && m_high) {
            appendUtf8(0x10000 + ((char32_t(m_high) - 0xd800) << 10) + (char32_t(unit) - 0xdc00), m_out);
            m_high = 0;
            return;
        }
        flush();
        if (unit >= 0xd800 && unit <= 0xdbff)
            m_high = unit;
        else if (unit >= 0xdc00 && unit <= 0xdfff)
            appendUtf8(0xfffd, m_out);
        else
            appendUtf8(unit, m_out);
    }

private:
    void flush()
    {
        if (m_high)
            appendUtf8(0xfffd, m_out);
        m_high = 0;
    }

    std::string &m_out;
    char16_t m_high = 0;
};

// Jet 4.0 text: UTF-16LE, or, after the marker FF FE, "compressed" text in
// which single bytes stand for U+0000..U+00FF and each zero byte switches
// between single bytes and two-byte units. An odd byte at the end is dropped.
void decodeJetText(const unsigned char *bytes, std::size_t size, std::string &out)
{
    out.clear();
    Utf16ToUtf8 converter(out);
    if (size >= 2 && bytes[0] == 0xff && bytes[1] == 0xfe) {
        bool compressed = true;
        for (std::size_t i = 2; i < size;) {
            if (bytes[i] == 0) {
                compressed = !compressed;
                ++i;
            } else if (compressed) {
                converter.put(bytes[i]);
                ++i;
            } else if (i + 1 < size) {
                converter.put(char16_t(bytes[i] | (bytes[i + 1] << 8)));
                i += 2;
            } else {
                break;
            }
        }
        return;
    }
    for (std::size_t i = 0; i + 1 < size; i += 2)
        converter.put(char16_t(bytes[i] | (bytes[i + 1] << 8)));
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
    case MDB_BINARY:
    case MDB_OLE: return JetColumnKind::Binary;
    default: return JetColumnKind::Other;
    }
}

const MdbColumn *columnAt(const MdbTableDef *table, unsigned int index)
{
    return static_cast<const MdbColumn *>(g_ptr_array_index(table->columns, index));
}

// The header checks of checkFile(), on the first page of a file of that size.
void checkHeader(const QString &path, const QByteArray &header, qint64 size)
{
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
    if (header.size() < pageSize || size % pageSize != 0)
        raise(QStringLiteral("The database file %1 is damaged: it is cut short.").arg(quoted(path)));
    if (JetHeader(header).hasDatabasePassword()) {
        raise(QStringLiteral("The database file %1 is protected by a database password; it can be opened only "
                             "without one.")
                  .arg(quoted(path)));
    }
}

} // namespace

// When the open file was last written, and its size; a change between two
// looks means someone wrote to it in between.
struct FileStamp
{
    qint64 size = 0;
    qint64 modifiedSeconds = 0;
    qint64 modifiedNanoseconds = 0;
    bool operator==(const FileStamp &) const = default;
};

// The open file: libmdb's handle, held from open() until the reader goes,
// and the checks made before libmdb is asked to follow a page number found
// in the file.
class JetFile
{
public:
    explicit JetFile(const QString &path)
        : m_path(path)
    {
        const QByteArray nativePath = QFile::encodeName(path);
        m_mdb.reset(mdb_open(nativePath.constData(), MDB_NOFLAGS));
        if (!m_mdb)
            raise(QStringLiteral("The database file %1 cannot be read as a Jet 4.0 database.").arg(quoted(path)));
        if (m_mdb->f == nullptr || m_mdb->f->stream == nullptr || m_mdb->f->jet_version != MDB_VER_JET4)
            raise(QStringLiteral("The database file %1 is not a Jet 4.0 database.").arg(quoted(path)));
        // Every page is fetched from the file itself: a page kept from an
        // earlier look, in libmdb's page buffer or the stream's own buffer,
        // may since have been written over.
        std::setvbuf(m_mdb->f->stream, nullptr, _IONBF, 0);
        useUtf8(m_mdb.get(), path);
        mdb_set_date_fmt(m_mdb.get(), dateFormat);
        mdb_set_shortdate_fmt(m_mdb.get(), dateFormat);
        m_openedKey = m_mdb->f->db_key;
    }

    MdbHandle *mdb() const { return m_mdb.get(); }
    const QString &path() const { return m_path; }
    quint64 pageCount() const { return m_pageCount; }
    qint64 size() const { return qint64(m_pageCount) * pageSize; }

    // Looks at the open file as it now is: its size, and the header checks
    // of checkFile() made on the header read through this handle, which may
    // not be the file that the path names by now. Raises EDatabaseError.
    FileStamp refresh()
    {
        const FileStamp now = stamp();
        QByteArray header(pageSize, Qt::Uninitialized);
        const ssize_t got = ::pread(descriptor(), header.data(), std::size_t(pageSize), 0);
        if (got < 0)
            raise(QStringLiteral("Cannot read the database file %1: %2.").arg(quoted(m_path), qt_error_string(errno)));
        header.truncate(qsizetype(got));
        checkHeader(m_path, header, now.size);
        // libmdb unmasks every page with the key it read when it opened
        // the file; a file written over with another key would read as noise.
        if (JetHeader(header).databaseKey() != m_openedKey)
            raise(QStringLiteral("The database file %1 was written over with another database since it was opened.")
                      .arg(quoted(m_path)));
        m_pageCount = quint64(now.size / pageSize);
        m_mdb->cur_pg = 0;
        return now;
    }

    FileStamp stamp() const
    {
        struct stat status{};
        if (::fstat(descriptor(), &status) != 0)
            raise(QStringLiteral("Cannot read the database file %1: %2.").arg(quoted(m_path), qt_error_string(errno)));
        return {qint64(status.st_size), qint64(status.st_mtim.tv_sec), qint64(status.st_mtim.tv_nsec)};
    }

    [[noreturn]] void damaged(const QString &table, const QString &why) const
    {
        if (table.isEmpty())
            raise(QStringLiteral("The database file %1 is damaged: %2.").arg(quoted(m_path), why));
        raise(QStringLiteral("The database file %1 is damaged: table '%2': %3.")
                  .arg(quoted(m_path), printableName(table), why));
    }

    // What libmdb reads of a table definition without question: the column
    // and index counts that size its reads, checked on the definition page.
    void checkDefinition(unsigned long page, const QString &table) const
    {
        if (page == 0 || page >= m_pageCount)
            damaged(table, QStringLiteral("its definition lies outside the file"));
        if (mdb_read_alt_pg(m_mdb.get(), page) != pageSize)
            damaged(table, QStringLiteral("its definition cannot be read"));
        const unsigned char *bytes = m_mdb->alt_pg_buf;
        if (bytes[0] != tableDefinitionPage)
            damaged(table, QStringLiteral("its definition page holds something else"));
        // The number of variable-length column slots is not checked: a
        // table keeps the slots of deleted columns, so it may exceed the
        // column count, and libmdb reads it only as "are there any".
        const int columns = get16(bytes + definitionColumnsOffset);
        const auto realIndexes = qint32(get32(bytes + definitionRealIndexesOffset));
        if (columns > mostColumns)
            damaged(table, QStringLiteral("its definition declares %1 columns").arg(columns));
        if (realIndexes < 0 || realIndexes > mostRealIndexes)
            damaged(table, QStringLiteral("its definition declares %1 indexes").arg(realIndexes));
    }

    // Reads a table definition and its columns through libmdb, after the checks.
    Table readTable(MdbCatalogEntry *entry, const QString &name) const
    {
        checkDefinition(entry->table_pg, name);
        Table table(mdb_read_table(entry));
        if (!table)
            damaged(name, QStringLiteral("its definition cannot be read"));
        // The page map says where the rows are; libmdb takes its header for
        // granted, and reads a map too short to hold one as no pages at all.
        if (!table->usage_map || table->map_sz < pageMapHeaderSize
            || (table->usage_map[0] != inlinePageMap && table->usage_map[0] != pagesOfPageMaps))
            damaged(name, QStringLiteral("the map of its pages cannot be read"));
        if (!mdb_read_columns(table.get()) || table->columns->len != table->num_cols)
            damaged(name, QStringLiteral("its columns cannot be read"));
        return table;
    }

private:
    int descriptor() const { return fileno(m_mdb->f->stream); }

    QString m_path;
    quint64 m_pageCount = 0;
    quint32 m_openedKey = 0;
    Handle m_mdb;
};

namespace {

// Walks the rows of one table page by page, the way libmdb's own row fetch
// does, but cracks each row once and decodes its values here.
class RowWalker
{
public:
    RowWalker(const JetFile &file, MdbTableDef *table, QString name)
        : m_file(file)
        , m_mdb(file.mdb())
        , m_table(table)
        , m_name(std::move(name))
    {
    }

    // Calls visit(fields) for every live row, page by page as the table's
    // page map lists them, following rows that were moved to other pages.
    template <class Visit>
    void forEachRow(Visit visit)
    {
        guint32 page = 0;
        for (;;) {
            const gint32 next = mdb_map_find_next(m_mdb, m_table->usage_map, m_table->map_sz, page);
            if (next == 0)
                return;
            // The map is read in ascending page order; anything else is damage.
            if (next < 0 || guint32(next) <= page)
                damaged(QStringLiteral("the map of its pages cannot be read"));
            page = guint32(next);
            if (page >= m_file.pageCount() || mdb_read_pg(m_mdb, page) != pageSize)
                damaged(QStringLiteral("the map of its pages lists a page outside the file"));
            if (!holdsOwnRows())
                damaged(QStringLiteral("the map of its pages lists page %1, which holds something else").arg(page));
            const int count = get16(m_mdb->pg_buf + dataRowCountOffset);
            for (int row = 0; row < count; ++row) {
                int start = 0;
                size_t size = 0;
                if (mdb_find_row(m_mdb, row, &start, &size) != 0 || size == 0)
                    continue;
                // A deleted row, and a moved row's data, which is reached
                // through the place the row was moved from.
                if (start & deletedRowFlag)
                    continue;
                if (start & movedRowFlag)
                    visitMovedRow(start & rowOffsetMask, size, visit);
                else
                    visitRow(start & rowOffsetMask, size, visit);
            }
        }
    }

    [[noreturn]] void damaged(const QString &why) const { m_file.damaged(m_name, why); }

    // The bytes of a field, checked to lie on the page.
    const unsigned char *bytesOf(const MdbField &field) const
    {
        if (field.start < 0 || field.siz < 0 || field.start + field.siz > pageSize)
            damaged(QStringLiteral("a value lies outside its page"));
        return m_mdb->pg_buf + field.start;
    }

    void requireSize(const MdbField &field, int size) const
    {
        if (field.siz != size)
            damaged(QStringLiteral("a number has the wrong size"));
    }

    // A long text value: in the row, on one page of its own, or in a chain
    // of pages, each step checked before it is taken. A chain ends at the
    // value's declared length and is cut at its first repeated link, so
    // reading a value costs what the value holds, whatever the file's size.
    // False when the value is too short to say where its text is.
    bool memoText(const MdbField &field, std::string &out)
    {
        const unsigned char *header = bytesOf(field);
        if (field.siz == 0) {
            out.clear();
            return true;
        }
        if (field.siz < memoHeaderSize)
            return false;
        const quint32 length = get32(header);
        if (length & memoInline) {
            decodeJetText(header + memoHeaderSize, std::size_t(field.siz - memoHeaderSize), out);
            return true;
        }
        if ((length & memoFlagsMask) != 0 && (length & memoFlagsMask) != memoOnePage)
            damaged(QStringLiteral("a long text value cannot be read"));

        const quint32 pointer = get32(header + 4);
        const quint32 total = length & ~memoFlagsMask;
        if (length & memoOnePage) {
            const LongValueRow row = longValueRow(pointer);
            if (row.size < total)
                damaged(QStringLiteral("a long text value does not match its length"));
            decodeJetText(row.bytes, total, out);
            return true;
        }
        m_longValue.clear();
        m_longValueLinks.clear();
        quint32 link = pointer;
        while (m_longValue.size() < total) {
            if (link == 0)
                damaged(QStringLiteral("a long text value ends before its length"));
            if (!m_longValueLinks.insert(link).second)
                damaged(QStringLiteral("a long text value runs in circles"));
            const LongValueRow row = longValueRow(link);
            if (row.size <= 4 || m_longValue.size() + row.size - 4 > total)
                damaged(QStringLiteral("a long text value does not match its length"));
            m_longValue.insert(m_longValue.end(), row.bytes + 4, row.bytes + row.size);
            link = get32(row.bytes);
        }
        decodeJetText(m_longValue.data(), m_longValue.size(), out);
        return true;
    }

private:
    struct LongValueRow
    {
        const unsigned char *bytes = nullptr;
        std::size_t size = 0;
    };

    // A row of a long-value page, left in libmdb's second page buffer.
    // Jet keeps long values on data pages of their own, marked as such.
    LongValueRow longValueRow(quint32 pointer) const
    {
        if ((pointer >> 8) >= m_file.pageCount())
            damaged(QStringLiteral("a long text value lies outside the file"));
        void *page = nullptr;
        int start = 0;
        size_t size = 0;
        if (mdb_find_pg_row(m_mdb, int(pointer), &page, &start, &size) != 0)
            damaged(QStringLiteral("a long text value cannot be found"));
        const auto *bytes = static_cast<const unsigned char *>(page);
        if (bytes[0] != dataPage || std::memcmp(bytes + dataOwnerOffset, longValueOwner, sizeof longValueOwner) != 0)
            damaged(QStringLiteral("a long text value lies on a page that holds something else"));
        if ((pointer & 0xff) >= get16(bytes + dataRowCountOffset))
            damaged(QStringLiteral("a long text value cannot be found"));
        return {bytes + start, size};
    }

    // Is the page in the buffer a data page of this table?
    bool holdsOwnRows() const
    {
        return m_mdb->pg_buf[0] == dataPage && get32(m_mdb->pg_buf + dataOwnerOffset) == m_table->entry->table_pg;
    }

    template <class Visit>
    void visitRow(int start, size_t size, Visit &visit)
    {
        if (mdb_crack_row(m_table, start, size, m_fields.data()) < 0)
            damaged(QStringLiteral("a row cannot be decoded"));
        visit(m_fields.data());
    }

    // The place of a moved row holds the row number (one byte) and page
    // (three bytes) of its data; the page in the buffer is put back after.
    template <class Visit>
    void visitMovedRow(int start, size_t size, Visit &visit)
    {
        std::array<unsigned char, pageSize> here;
        std::memcpy(here.data(), m_mdb->pg_buf, here.size());
        std::array<quint32, mostMoves> followed{};
        for (std::size_t moves = 0;; ++moves) {
            if (size < 4 || moves == followed.size())
                damaged(QStringLiteral("a moved row cannot be found"));
            const quint32 pointer = get32(m_mdb->pg_buf + start);
            if (std::find(followed.begin(), followed.begin() + moves, pointer) != followed.begin() + moves)
                damaged(QStringLiteral("a moved row runs in circles"));
            followed[moves] = pointer;
            const quint32 page = pointer >> 8;
            const int row = int(pointer & 0xff);
            if (page == 0 || page >= m_file.pageCount() || mdb_read_alt_pg(m_mdb, page) != pageSize)
                damaged(QStringLiteral("a moved row lies outside the file"));
            mdb_swap_pgbuf(m_mdb);
            int rowStart = 0;
            if (!holdsOwnRows() || row >= get16(m_mdb->pg_buf + dataRowCountOffset)
                || mdb_find_row(m_mdb, row, &rowStart, &size) != 0 || size == 0)
                damaged(QStringLiteral("a moved row cannot be found"));
            start = rowStart & rowOffsetMask;
            if (!(rowStart & movedRowFlag)) {
                visitRow(start, size, visit);
                break;
            }
        }
        std::memcpy(m_mdb->pg_buf, here.data(), here.size());
    }

    const JetFile &m_file;
    MdbHandle *m_mdb;
    MdbTableDef *m_table;
    QString m_name;
    std::array<MdbField, MDB_MAX_COLS> m_fields{};
    std::vector<unsigned char> m_longValue;
    std::unordered_set<quint32> m_longValueLinks;
};

using CatalogEntry = JetDatabaseReader::ListedTable;

// The user tables listed in the catalog (MSysObjects, whose definition
// starts on page 2). Read here rather than by libmdb's catalog reader,
// which also parses stored properties that a damaged file can garble.
QList<CatalogEntry> readCatalog(const JetFile &file)
{
    const QString name = QStringLiteral("MSysObjects");
    MdbCatalogEntry entry{};
    entry.mdb = file.mdb();
    entry.object_type = MDB_TABLE;
    entry.table_pg = catalogPage;
    std::snprintf(entry.object_name, sizeof entry.object_name, "%s", "MSysObjects");
    const Table table = file.readTable(&entry, name);

    int id = -1;
    int objectName = -1;
    int type = -1;
    int flags = -1;
    for (unsigned int i = 0; i < table->num_cols; ++i) {
        const MdbColumn *column = columnAt(table.get(), i);
        if (std::strcmp(column->name, "Id") == 0 && column->col_type == MDB_LONGINT)
            id = int(i);
        else if (std::strcmp(column->name, "Name") == 0 && column->col_type == MDB_TEXT)
            objectName = int(i);
        else if (std::strcmp(column->name, "Type") == 0 && column->col_type == MDB_INT)
            type = int(i);
        else if (std::strcmp(column->name, "Flags") == 0 && column->col_type == MDB_LONGINT)
            flags = int(i);
    }
    if (id < 0 || objectName < 0 || type < 0 || flags < 0)
        file.damaged(QString(), QStringLiteral("its catalog cannot be read"));

    QList<CatalogEntry> tables;
    RowWalker walker(file, table.get(), name);
    std::string text;
    walker.forEachRow([&](const MdbField *fields) {
        // A cracked row holds its fields in column order.
        const MdbField &typeField = fields[type];
        const MdbField &idField = fields[id];
        const MdbField &flagsField = fields[flags];
        const MdbField &nameField = fields[objectName];
        if (typeField.is_null || idField.is_null || nameField.is_null)
            return;
        walker.requireSize(typeField, 2);
        if (qint16(get16(walker.bytesOf(typeField))) != tableObject)
            return;
        walker.requireSize(idField, 4);
        quint32 tableFlags = 0;
        if (!flagsField.is_null) {
            walker.requireSize(flagsField, 4);
            tableFlags = get32(walker.bytesOf(flagsField));
        }
        if (tableFlags & systemTableFlags)
            return;
        decodeJetText(walker.bytesOf(nameField), std::size_t(nameField.siz), text);
        CatalogEntry listed;
        listed.name = QString::fromUtf8(text.data(), qsizetype(text.size()));
        listed.nativeName = text;
        listed.page = get32(walker.bytesOf(idField)) & tablePageMask;
        listed.flags = int(tableFlags);
        tables.append(listed);
    });
    return tables;
}

// Jet matches table names without regard to letter case.
const CatalogEntry *findTable(const QList<CatalogEntry> &tables, const QString &name)
{
    for (const CatalogEntry &table : tables) {
        if (table.name.compare(name, Qt::CaseInsensitive) == 0)
            return &table;
    }
    return nullptr;
}

class TableReader
{
public:
    TableReader(const JetFile &file, MdbTableDef *table, const QString &name)
        : m_file(file)
        , m_mdb(file.mdb())
        , m_table(table)
        , m_name(name)
        , m_walker(file, table, name)
    {
    }

    JetTable describe() const
    {
        JetTable result;
        result.name = m_name;
        for (unsigned int i = 0; i < m_table->num_cols; ++i) {
            const MdbColumn *column = columnAt(m_table, i);
            JetColumn info;
            info.name = QString::fromUtf8(column->name);
            info.kind = kindOf(column);
            // Jet 4.0 stores a text column's size in bytes of UCS-2.
            if (info.kind == JetColumnKind::Text)
                info.size = column->col_size / 2;
            result.columns.append(info);
        }
        // A row takes at least eight bytes of the file; text takes at most
        // half as much again in UTF-8 as in the file.
        const auto fileBytes = std::size_t(m_file.size());
        result.expectedRows = std::min<std::size_t>(m_table->num_rows, fileBytes / 8);
        result.expectedTextBytes = std::min(fileBytes + fileBytes / 2, mostReservedBytes);
        return result;
    }

    void readRows(JetTableSink &sink)
    {
        const unsigned int columnCount = m_table->num_cols;
        m_values.resize(columnCount);
        m_texts.resize(columnCount);
        m_walker.forEachRow([&](const MdbField *fields) {
            for (unsigned int i = 0; i < columnCount; ++i) {
                const MdbField &field = fields[i];
                if (field.colnum < 0 || static_cast<unsigned int>(field.colnum) >= columnCount)
                    m_walker.damaged(QStringLiteral("a row names an unknown column"));
                m_values[field.colnum] = decode(columnAt(m_table, field.colnum), field, field.colnum);
            }
            sink.addRow(m_values);
        });
    }

private:
    JetValue text(int index)
    {
        JetValue value;
        value.kind = JetValue::Kind::Text;
        value.text = m_texts[index];
        return value;
    }

    // A value that cannot be told is NULL: it is not there for the store.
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
        const unsigned char *data = m_walker.bytesOf(field);

        switch (column->col_type) {
        case MDB_TEXT:
            decodeJetText(data, std::size_t(field.siz), m_texts[index]);
            return text(index);
        case MDB_MEMO:
            return m_walker.memoText(field, m_texts[index]) ? text(index) : value;
        case MDB_BYTE:
            m_walker.requireSize(field, 1);
            value.kind = JetValue::Kind::Integer;
            value.integer = data[0];
            return value;
        case MDB_INT:
            m_walker.requireSize(field, 2);
            value.kind = JetValue::Kind::Integer;
            value.integer = qFromLittleEndian<qint16>(data);
            return value;
        case MDB_LONGINT:
            m_walker.requireSize(field, 4);
            value.kind = JetValue::Kind::Integer;
            value.integer = qFromLittleEndian<qint32>(data);
            return value;
        case MDB_FLOAT:
            m_walker.requireSize(field, 4);
            value.kind = JetValue::Kind::Real;
            value.real = qFromLittleEndian<float>(data);
            return value;
        case MDB_DOUBLE:
            m_walker.requireSize(field, 8);
            value.kind = JetValue::Kind::Real;
            value.real = qFromLittleEndian<double>(data);
            return value;
        case MDB_NUMERIC:
            // libmdb's column keeps the scale in what it calls the precision.
            if (field.siz != decimalSize || !decimalText(data, column->col_prec, m_texts[index]))
                return value;
            return text(index);
        case MDB_MONEY:
        case MDB_DATETIME:
        case MDB_COMPLEX:
        case MDB_REPID: {
            if (field.siz != libmdbTextSize(column->col_type))
                return value;
            char *converted = mdb_col_to_string(m_mdb, m_mdb->pg_buf, field.start, column->col_type, field.siz);
            if (!converted)
                return value;
            m_texts[index].assign(converted);
            g_free(converted);
            return text(index);
        }
        default:
            // Pictures, documents and raw bytes have no text form.
            return value;
        }
    }

    static int libmdbTextSize(int type)
    {
        switch (type) {
        case MDB_COMPLEX: return 4;
        case MDB_REPID: return 16;
        default: return 8;
        }
    }

    // Sign byte, then a 128-bit magnitude as four little-endian 32-bit
    // words, the most significant first; scale digits after the point.
    static bool decimalText(const unsigned char *data, int scale, std::string &out)
    {
        if (scale < 0 || scale > mostDecimalScale)
            return false;
        std::array<quint32, 4> words{};
        for (std::size_t i = 0; i < words.size(); ++i)
            words[i] = get32(data + 1 + 4 * i);
        std::string digits;
        auto nonZero = [&words] { return std::any_of(words.begin(), words.end(), [](quint32 w) { return w != 0; }); };
        while (nonZero()) {
            quint64 remainder = 0;
            for (quint32 &word : words) {
                const quint64 current = (remainder << 32) | word;
                word = quint32(current / 10);
                remainder = current % 10;
            }
            digits.push_back(char('0' + remainder));
        }
        while (int(digits.size()) <= scale)
            digits.push_back('0');
        std::reverse(digits.begin(), digits.end());
        out.clear();
        if (data[0] & 0x80)
            out += '-';
        out.append(digits, 0, digits.size() - std::size_t(scale));
        if (scale > 0) {
            out += '.';
            out.append(digits, digits.size() - std::size_t(scale), std::string::npos);
        }
        return true;
    }

    const JetFile &m_file;
    MdbHandle *m_mdb;
    MdbTableDef *m_table;
    QString m_name;
    RowWalker m_walker;
    std::vector<std::string> m_texts;
    std::vector<JetValue> m_values;
};

} // namespace

QString printableName(const QString &text)
{
    QString shown = text;
    for (QChar &c : shown) {
        if (!c.isPrint() && !c.isSurrogate())
            c = QChar::ReplacementCharacter;
    }
    return shown;
}

JetDatabaseReader::JetDatabaseReader(QString path)
    : m_path(std::move(path))
{
}

JetDatabaseReader::~JetDatabaseReader() = default;
JetDatabaseReader::JetDatabaseReader(JetDatabaseReader &&) noexcept = default;
JetDatabaseReader &JetDatabaseReader::operator=(JetDatabaseReader &&) noexcept = default;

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
    checkHeader(path, header, file.size());
}

void JetDatabaseReader::open()
{
    checkFile(m_path);
    auto file = std::make_unique<JetFile>(m_path);
    // The path was checked before it was opened; the checks are made again
    // on what was opened, in case the path was replaced in between.
    file->refresh();
    if (file->pageCount() <= catalogPage)
        file->damaged(QString(), QStringLiteral("its catalog cannot be read"));
    m_tables = readCatalog(*file);
    m_file = std::move(file);
}

QStringList JetDatabaseReader::tableNames() const
{
    QStringList names;
    for (const ListedTable &table : m_tables)
        names.append(table.name);
    return names;
}

bool JetDatabaseReader::hasTable(const QString &name) const
{
    return findTable(m_tables, name) != nullptr;
}

void JetDatabaseReader::readTable(const QString &name, JetTableSink &sink) const
{
    const ListedTable *opened = findTable(m_tables, name);
    if (!m_file || !opened)
        raise(QStringLiteral("The database file %1 has no table '%2'.").arg(quoted(m_path), printableName(name)));
    // The open file may have been written over in place since it was
    // opened: its header is checked again, and the table is looked up in
    // its catalog as it now is.
    FileStamp before;
    QList<ListedTable> catalog;
    try {
        before = m_file->refresh();
        catalog = readCatalog(*m_file);
    } catch (const EDatabaseError &error) {
        raise(QStringLiteral("Table '%1' cannot be read: %2").arg(printableName(opened->name), error.message()));
    }
    const ListedTable *entry = findTable(catalog, name);
    if (!entry)
        raise(QStringLiteral("The database file %1 has no table '%2'.").arg(quoted(m_path), printableName(name)));

    MdbCatalogEntry native{};
    native.mdb = m_file->mdb();
    native.object_type = MDB_TABLE;
    native.table_pg = entry->page;
    native.flags = entry->flags;
    std::snprintf(native.object_name, sizeof native.object_name, "%s", entry->nativeName.c_str());
    const Table table = m_file->readTable(&native, entry->name);
    TableReader reader(*m_file, table.get(), entry->name);
    sink.beginTable(reader.describe());
    reader.readRows(sink);
    // Rows read while someone wrote to the file may belong to neither its
    // old content nor its new.
    if (!(m_file->stamp() == before)) {
        raise(QStringLiteral("Table '%1' cannot be read: the database file %2 was written to while it was being read.")
                  .arg(printableName(entry->name), quoted(m_path)));
    }
    sink.endTable();
}

void JetDatabaseReader::read(JetTableSink &sink)
{
    open();
    for (const ListedTable &table : std::as_const(m_tables))
        readTable(table.name, sink);
}

} // namespace velistra::db
