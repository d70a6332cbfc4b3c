#include "JetReadBack.h"

#include <mdbtools.h>

#include <memory>
#include <stdexcept>

namespace readback {

namespace {

constexpr int kRowOffsetMask = 0x1FFF; // row offsets carry flags in their top bits

struct HandleCloser {
    void operator()(MdbHandle* mdb) const { mdb_close(mdb); }
};
struct TableFreer {
    void operator()(MdbTableDef* table) const { mdb_free_tabledef(table); }
};

} // namespace

TableContent readTable(const std::string& path, const std::string& tableName)
{
    std::unique_ptr<MdbHandle, HandleCloser> mdb(mdb_open(path.c_str(), MDB_NOFLAGS));
    if (!mdb)
        throw std::runtime_error("libmdb cannot open " + path);
    std::string name = tableName;
    std::unique_ptr<MdbTableDef, TableFreer> table(mdb_read_table_by_name(mdb.get(), name.data(), MDB_TABLE));
    if (!table)
        throw std::runtime_error("libmdb finds no table " + tableName + " in " + path);
    if (!mdb_read_columns(table.get()))
        throw std::runtime_error("libmdb cannot read the columns of " + tableName);
    mdb_rewind_table(table.get());

    TableContent content;
    content.storedRowCount = static_cast<long>(table->num_rows);
    const unsigned columnCount = table->num_cols;
    std::vector<std::vector<char>> buffers(columnCount, std::vector<char>(MDB_BIND_SIZE));
    std::vector<int> lengths(columnCount, 0);
    for (unsigned i = 0; i < columnCount; ++i) {
        auto* column = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
        content.columns.push_back({column->name, column->col_type, column->col_size});
        mdb_bind_column(table.get(), static_cast<int>(i + 1), buffers[i].data(), &lengths[i]);
    }

    std::vector<MdbField> fields(columnCount);
    while (mdb_fetch_row(table.get())) {
        int start = 0;
        size_t size = 0;
        if (mdb_find_row(mdb.get(), static_cast<int>(table->cur_row) - 1, &start, &size) != 0)
            throw std::runtime_error("libmdb cannot find the row it just fetched");
        if (mdb_crack_row(table.get(), start & kRowOffsetMask, size, fields.data()) < 0)
            throw std::runtime_error("libmdb cannot take the row apart");
        std::vector<std::optional<std::string>> row;
        for (unsigned i = 0; i < columnCount; ++i) {
            if (fields[i].is_null)
                row.emplace_back(std::nullopt);
            else
                row.emplace_back(std::string(buffers[i].data(), static_cast<std::size_t>(lengths[i])));
        }
        content.rows.push_back(std::move(row));
    }
    return content;
}

} // namespace readback
