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
    // libmdb follows the definition's own page numbers (its continuation,
    // its page maps) unchecked; the file refuses it a page past its end.
    const auto pastTheEnd = [&] {
        if (file.refusedPastEnd())
            file.damaged(name, QStringLiteral("its definition points past the end of the file"));
    };
    Table table(mdb_read_table(entry));
    pastTheEnd();
    if (!table)
        file.damaged(name, QStringLiteral("its definition cannot be read"));
    // The page map says where the rows are; libmdb takes its header for
    // granted, and reads a map too short to hold one as no pages at all.
    if (!table->usage_map || table->map_sz < pageMapHeaderSize
        || (table->usage_map[0] != inlinePageMap && table->usage_map[0] != pagesOfPageMaps))
        file.damaged(name, QStringLiteral("the map of its pages cannot be read"));
    const bool columnsRead = mdb_read_columns(table.get()) && table->columns->len == table->num_cols;
    pastTheEnd();
    if (!columnsRead)
        file.damaged(name, QStringLiteral("its columns cannot be read"));
    // A row keeps a slot for each variable-length column (and for deleted
    // ones, so there may be more); with fewer, libmdb reads the values of
    // those columns as missing.
    unsigned int variableColumns = 0;
    for (unsigned int i = 0; i < table->num_cols; ++i)
        variableColumns += columnAt(table.get(), i)->is_fixed ? 0 : 1;
    if (table->num_var_cols < variableColumns)
        file.damaged(name, QStringLiteral("its definition declares %1 variable-length columns, but has %2")
                               .arg(table->num_var_cols)
                               .arg(variableColumns));
    return table;
}

} // namespace velistra::db::jetread
