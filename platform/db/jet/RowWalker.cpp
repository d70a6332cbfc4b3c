/*
 * Walks one table's rows through libmdb's page buffer. nextPage steps through the table's usage
 * map, reading each listed page and checking that it is a data page owned by the table. bytesOf
 * and requireSize check the fields that were cracked from that buffer. followMove reads a moved
 * row's target page into the alternate buffer and swaps it in. Every step works on m_mdb->pg_buf,
 * so the buffer always holds the page that was read or swapped in last.
 */
#include "platform/db/jet/RowWalker.h"

namespace velistra::db::jetread {

RowWalker::RowWalker(const JetFile &file, MdbTableDef *table, QString name)
    : m_file(file)
    , m_mdb(file.mdb())
    , m_table(table)
    , m_name(std::move(name))
{
}

void RowWalker::damaged(const QString &why) const
{
    m_file.damaged(m_name, why);
}

const unsigned char *RowWalker::bytesOf(const MdbField &field) const
{
    // For example, start 4090 with siz 10 ends at 4100, which is past the 4096-byte page, so it
    // counts as damage.
    if (field.start < 0 || field.siz < 0 || field.start + field.siz > pageSize)
        damaged(QStringLiteral("a value lies outside its page"));
    return m_mdb->pg_buf + field.start;
}

void RowWalker::requireSize(const MdbField &field, int size) const
{
    // The size must match exactly; a longer field counts as damage too.
    if (field.siz != size)
        damaged(QStringLiteral("a number has the wrong size"));
}

bool RowWalker::nextPage(guint32 &page)
{
    const gint32 next = mdb_map_find_next(m_mdb, m_table->usage_map, m_table->map_sz, page);
    if (next == 0)
        return false;
    // A negative result after a read was refused past the end is reported as a map that runs off
    // the file, rather than as an unreadable map.
    if (next < 0 && m_file.refusedPastEnd())
        damaged(QStringLiteral("the map of its pages lies partly past the end of the file"));
    // The map is read in ascending page order; anything else is damage.
    if (next < 0 || guint32(next) <= page)
        damaged(QStringLiteral("the map of its pages cannot be read"));
    page = guint32(next);
    if (page >= m_file.pageCount() || mdb_read_pg(m_mdb, page) != pageSize)
        damaged(QStringLiteral("the map of its pages lists a page outside the file"));
    if (!holdsOwnRows())
        damaged(QStringLiteral("the map of its pages lists page %1, which holds something else").arg(page));
    return true;
}

bool RowWalker::holdsOwnRows() const
{
    return m_mdb->pg_buf[0] == dataPage && get32(m_mdb->pg_buf + dataOwnerOffset) == m_table->entry->table_pg;
}

void RowWalker::followMove(quint32 pointer, int &start, size_t &size)
{
    // For example, the pointer 0x1203 is page 0x12 (18), row 3.
    const quint32 page = pointer >> 8;
    const int row = int(pointer & 0xff);
    // Page 0 is refused as a target, and so is any page past the count found at refresh().
    if (page == 0 || page >= m_file.pageCount() || mdb_read_alt_pg(m_mdb, page) != pageSize)
        damaged(QStringLiteral("a moved row lies outside the file"));
    // The target page is now in pg_buf; the caller puts its own page back from a saved copy
    // afterwards.
    mdb_swap_pgbuf(m_mdb);
    if (!holdsOwnRows() || row >= get16(m_mdb->pg_buf + dataRowCountOffset)
        || mdb_find_row(m_mdb, row, &start, &size) != 0 || size == 0)
        damaged(QStringLiteral("a moved row cannot be found"));
}

} // namespace velistra::db::jetread
