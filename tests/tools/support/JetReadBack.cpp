/*
 * Reads a Jet file back in two ways for the tests. readTable opens a table through libmdb, binds a
 * buffer to every column and collects each row's values as libmdb's text, using the cracked
 * field's null flag so that NULL and '' stay apart. storedLongValue cracks one row, copies the
 * 12-byte memo header from libmdb's page buffer, and then follows its pointers through the file's
 * raw bytes, checking every page it reaches and collecting the long-value rows in chain order.
 * OpenTable owns the libmdb handle and table definition, and every failure throws
 * std::runtime_error.
 */
#include "JetReadBack.h"

#include <mdbtools.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace readback {

namespace {

// For example a stored offset of 0x9FF0 gives the position 0x1FF0.
constexpr int kRowOffsetMask = 0x1FFF; // row offsets carry flags in their top bits
constexpr std::size_t kPageSize = 4096;
// The page's 16-bit row count sits at this offset, and the row offsets follow it two bytes apart.
constexpr std::size_t kRowCountOffset = 12;
// Four bytes of storage byte and length, then a four-byte page/row pointer, then four bytes this
// code does not read.
constexpr std::size_t kLongValueHeaderSize = 12;

// Deleters that let the unique_ptrs release through libmdb's own functions.
struct HandleCloser {
    void operator()(MdbHandle* mdb) const { mdb_close(mdb); }
};
struct TableFreer {
    void operator()(MdbTableDef* table) const { mdb_free_tabledef(table); }
};

// A table opened through libmdb, its rows fetched one by one and taken apart.
class OpenTable {
public:
    // The steps run in order: open, find the table, read its columns, rewind. A throw partway
    // through still releases whatever was opened, because both members are unique_ptrs.
    OpenTable(const std::string& path, const std::string& tableName)
        : m_mdb(mdb_open(path.c_str(), MDB_NOFLAGS))
    {
        if (!m_mdb)
            throw std::runtime_error("libmdb cannot open " + path);
        // A mutable copy, because the name goes to libmdb through a non-const char pointer.
        std::string name = tableName;
        m_table.reset(mdb_read_table_by_name(m_mdb.get(), name.data(), MDB_TABLE));
        if (!m_table)
            throw std::runtime_error("libmdb finds no table " + tableName + " in " + path);
        if (!mdb_read_columns(m_table.get()))
            throw std::runtime_error("libmdb cannot read the columns of " + tableName);
        mdb_rewind_table(m_table.get());
        m_fields.resize(m_table->num_cols);
    }

    MdbHandle* mdb() const { return m_mdb.get(); }
    MdbTableDef* table() const { return m_table.get(); }
    MdbColumn* column(unsigned i) const { return static_cast<MdbColumn*>(g_ptr_array_index(m_table->columns, i)); }

    // Fetches the next row (binding its values) and cracks it; false after the last row.
    bool nextRow()
    {
        // mdb_fetch_row fills the bound buffers and advances cur_row, so cur_row - 1 is the row
        // just fetched. Finding and cracking it again gives m_fields the null flag, start and size
        // of each value.
        if (!mdb_fetch_row(m_table.get()))
            return false;
        int start = 0;
        size_t size = 0;
        if (mdb_find_row(m_mdb.get(), static_cast<int>(m_table->cur_row) - 1, &start, &size) != 0)
            throw std::runtime_error("libmdb cannot find the row it just fetched");
        if (mdb_crack_row(m_table.get(), start & kRowOffsetMask, size, m_fields.data()) < 0)
            throw std::runtime_error("libmdb cannot take the row apart");
        return true;
    }

    const MdbField& field(unsigned i) const { return m_fields[i]; }

private:
    std::unique_ptr<MdbHandle, HandleCloser> m_mdb;
    std::unique_ptr<MdbTableDef, TableFreer> m_table;
    std::vector<MdbField> m_fields;
};

// Little-endian, with no bounds check, e.g. bytes 0x34 0x12 give 0x1234. Callers check the range
// first.
std::uint32_t get16(const std::string& bytes, std::size_t at)
{
    return static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 1])) << 8;
}

std::uint32_t get32(const std::string& bytes, std::size_t at)
{
    return get16(bytes, at) | get16(bytes, at + 2) << 16;
}

// The row `pointer` (page << 8 | row) names, which must lie on a long-value page.
LongValueRow longValueRow(const std::string& file, std::uint32_t pointer)
{
    // The pointer packs page and row, e.g. 0x00000503 is page 5, row 3.
    LongValueRow found{pointer >> 8, static_cast<int>(pointer & 0xFF), 0, 0};
    const std::size_t page = std::size_t{found.page} * kPageSize;
    // Page 0 is refused, and the whole 4096-byte page must lie inside the file.
    if (found.page == 0 || page + kPageSize > file.size())
        throw std::runtime_error("a long value points outside the file");
    // A long-value page starts with type byte 0x01 and carries "LVAL" at offset 4.
    if (file[page] != 0x01 || file.compare(page + 4, 4, "LVAL") != 0)
        throw std::runtime_error("page " + std::to_string(found.page) + " is not a long-value page");
    if (static_cast<int>(get16(file, page + kRowCountOffset)) <= found.row)
        throw std::runtime_error("page " + std::to_string(found.page) + " has no row " + std::to_string(found.row));
    const std::size_t offsets = page + kRowCountOffset + 2;
    // Rows fill the page from its end: row 0 ends at the page end and row n ends where row n - 1
    // starts. For example, row 0 at 0x0F00 spans 0x0F00..0x1000, which is 256 bytes.
    const std::size_t start = get16(file, offsets + 2 * std::size_t(found.row)) & kRowOffsetMask;
    const std::size_t end = found.row == 0 ? kPageSize : get16(file, offsets + 2 * std::size_t(found.row - 1)) & kRowOffsetMask;
    if (start > end || end > kPageSize)
        throw std::runtime_error("a long-value row has impossible bounds");
    found.fileOffset = page + start;
    found.size = end - start;
    return found;
}

} // namespace

TableContent readTable(const std::string& path, const std::string& tableName)
{
    OpenTable table(path, tableName);
    TableContent content;
    // This is the count kept in the table definition, not a count of fetched rows, so callers can
    // compare the two.
    content.storedRowCount = static_cast<long>(table.table()->num_rows);
    const unsigned columnCount = table.table()->num_cols;
    // One MDB_BIND_SIZE buffer per column. libmdb numbers columns from 1, hence i + 1 below.
    std::vector<std::vector<char>> buffers(columnCount, std::vector<char>(MDB_BIND_SIZE));
    std::vector<int> lengths(columnCount, 0);
    for (unsigned i = 0; i < columnCount; ++i) {
        MdbColumn* column = table.column(i);
        content.columns.push_back({column->name, column->col_type, column->col_size});
        mdb_bind_column(table.table(), static_cast<int>(i + 1), buffers[i].data(), &lengths[i]);
    }
    while (table.nextRow()) {
        std::vector<std::optional<std::string>> row;
        for (unsigned i = 0; i < columnCount; ++i) {
            // NULL is read from the cracked field, not from the bound length, so an empty string
            // gives "" and a NULL gives nullopt.
            if (table.field(i).is_null)
                row.emplace_back(std::nullopt);
            else
                row.emplace_back(std::string(buffers[i].data(), static_cast<std::size_t>(lengths[i])));
        }
        content.rows.push_back(std::move(row));
    }
    return content;
}

StoredLongValue storedLongValue(const std::string& path, const std::string& tableName, int row, int column)
{
    OpenTable table(path, tableName);
    // Fetches rows 0 through row, so the last row fetched is the one asked for.
    for (int i = 0; i <= row; ++i)
        if (!table.nextRow())
            throw std::runtime_error("table " + tableName + " has no row " + std::to_string(row));
    const MdbField& field = table.field(static_cast<unsigned>(column));
    if (field.is_null || field.siz < static_cast<int>(kLongValueHeaderSize))
        throw std::runtime_error("the value is NULL or too short for a long-value header");
    // The header is copied from libmdb's page buffer at the field's start while that row's page is
    // still loaded.
    const std::string header(reinterpret_cast<const char*>(table.mdb()->pg_buf) + field.start, kLongValueHeaderSize);

    std::ifstream in(path, std::ios::binary);
    // The whole file is read into memory; the long-value pages are looked up in this copy rather
    // than through libmdb.
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    StoredLongValue stored;
    // The top byte is the storage kind and the low 24 bits the length, e.g. 0x40000041 gives 0x40
    // and 65.
    stored.storage = static_cast<std::uint8_t>(get32(header, 0) >> 24);
    stored.length = get32(header, 0) & 0xFFFFFF;
    stored.sizeInRow = static_cast<std::size_t>(field.siz);
    // A value held in the row has no long-value rows to follow.
    if (stored.storage == 0x80)
        return stored;
    std::uint32_t next = get32(header, 4);
    while (next != 0) {
        // A page holds at most 256 rows, so a chain longer than the pages times 256 must revisit a
        // row; a file of 10 pages allows 2560.
        if (stored.rows.size() > file.size() / kPageSize * 256)
            throw std::runtime_error("a long-value chain runs in circles");
        stored.rows.push_back(longValueRow(file, next));
        const LongValueRow& last = stored.rows.back();
        // Only a chain (storage 0) links on, through each segment's first four bytes. A 0x40 value
        // stops after its single row, and so does a segment shorter than a link.
        next = stored.storage == 0 && last.size >= 4 ? get32(file, last.fileOffset) : 0;
    }
    return stored;
}

} // namespace readback
