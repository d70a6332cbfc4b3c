#include "platform/db/jet/TableDefinition.h"

#include "platform/db/jet/JetFile.h"

namespace velistra::db::jetread {

namespace {

constexpr int definitionColumnsOffset = 45;
constexpr int definitionRealIndexesOffset = 51;
// Jet allows 255 columns and 32 indexes a table.
constexpr int mostColumns = 255;
constexpr int mostRealIndexes = 255;
// A page map starts with its kind (0: a bitmap of pages in the row itself,
// 1: the pages that hold the bitmaps) and four bytes: the first page the
// bitmap covers, or the first bitmap page.
constexpr unsigned int pageMapHeaderSize = 5;
constexpr unsigned char inlinePageMap = 0;
constexpr unsigned char pagesOfPageMaps = 1;

// What libmdb reads of a table definition without question: the column
// and index counts that size its reads, checked on the definition page.
void checkDefinitionPage(const JetFile &file, unsigned long page, const QString &table)
{
    if (page == 0 || page >= file.pageCount())
        file.damaged(table, QStringLiteral("its definition lies outside the file"));
    MdbHandle *mdb = file.mdb();
    if (mdb_read_alt_pg(mdb, page) != pageSize)
        file.damaged(table, QStringLiteral("its definition cannot be read"));
    const unsigned char *bytes = mdb->alt_pg_buf;
    if (bytes[0] != tableDefinitionPage)
        file.damaged(table, QStringLiteral("its definition page holds something else"));
    // The number of variable-length column slots is not checked: a
    // table keeps the slots of deleted columns, so it may exceed the
    // column count, and libmdb reads it only as "are there any".
    const int columns = get16(bytes + definitionColumnsOffset);
    const auto realIndexes = qint32(get32(bytes + definitionRealIndexesOffset));
    if (columns > mostColumns)
        file.damaged(table, QStringLiteral("its definition declares %1 columns").arg(columns));
    if (realIndexes < 0 || realIndexes > mostRealIndexes)
        file.damaged(table, QStringLiteral("its definition declares %1 indexes").arg(realIndexes));
}

} // namespace

Table readDefinition(const JetFile &file, MdbCatalogEntry *entry, const QString &name)
{
    checkDefinitionPage(file, entry->table_pg, name);
    Table table(mdb_read_table(entry));
    if (!table)
        file.damaged(name, QStringLiteral("its definition cannot be read"));
    // The page map says where the rows are; libmdb takes its header for
    // granted, and reads a map too short to hold one as no pages at all.
    if (!table->usage_map || table->map_sz < pageMapHeaderSize
        || (table->usage_map[0] != inlinePageMap && table->usage_map[0] != pagesOfPageMaps))
        file.damaged(name, QStringLiteral("the map of its pages cannot be read"));
    if (!mdb_read_columns(table.get()) || table->columns->len != table->num_cols)
        file.damaged(name, QStringLiteral("its columns cannot be read"));
    return table;
}

} // namespace velistra::db::jetread
