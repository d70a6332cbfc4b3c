/*
 * Counts the rows of the named tables in a Jet file through libmdb: it opens the file, reads the
 * table catalog, and for each table binds a buffer to every column and fetches rows until none
 * remain. The file and table handles are released by unique_ptr deleters, even when a later step
 * throws.
 */
#include "bench/BareJetScan.h"

#include <mdbtools.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace bench {

long scanJetTables(const std::string &path, const char *const tables[], int tableCount)
{
    MdbHandle *mdb = mdb_open(path.c_str(), MDB_NOFLAGS);
    if (!mdb)
        throw std::runtime_error("libmdb cannot open " + path);
    const std::unique_ptr<MdbHandle, void (*)(MdbHandle *)> closer(mdb, mdb_close);
    if (!mdb_read_catalog(mdb, MDB_TABLE))
        throw std::runtime_error("libmdb cannot read the catalog of " + path);

    long rows = 0;
    for (int t = 0; t < tableCount; ++t) {
        // The call takes a non-const gchar pointer, hence the cast.
        MdbTableDef *table = mdb_read_table_by_name(mdb, const_cast<gchar *>(tables[t]), MDB_TABLE);
        if (!table)
            throw std::runtime_error(std::string("libmdb finds no table ") + tables[t]);
        const std::unique_ptr<MdbTableDef, void (*)(MdbTableDef *)> freer(table, mdb_free_tabledef);
        mdb_read_columns(table);
        mdb_rewind_table(table);

        // Each column gets its own buffer of MDB_BIND_SIZE bytes and its own length slot, because
        // every fetch writes each bound value; columns are bound with one-based numbers.
        std::vector<std::vector<char>> values(table->num_cols, std::vector<char>(MDB_BIND_SIZE));
        std::vector<int> lengths(table->num_cols);
        for (unsigned int c = 0; c < table->num_cols; ++c)
            mdb_bind_column(table, int(c) + 1, values[c].data(), &lengths[c]);
        while (mdb_fetch_row(table))
            ++rows;
    }
    // The count sums over all tables, so a tableCount of 0 returns 0.
    return rows;
}

} // namespace bench
