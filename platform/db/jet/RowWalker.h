#pragma once

#include "platform/db/jet/JetFile.h"
#include "platform/db/jet/JetFormat.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cstring>

namespace velistra::db::jetread {

// Walks the rows of one table page by page, the way libmdb's own row fetch
// does, but cracks each row once and leaves decoding its values to the
// caller. Every page number found in the file is checked before libmdb
// is asked to read it.
class RowWalker
{
public:
    RowWalker(const JetFile &file, MdbTableDef *table, QString name);

    const QString &tableName() const { return m_name; }

    // Calls visit(fields) for every live row, page by page as the table's
    // page map lists them, following rows that were moved to other pages.
    // The fields' bytes lie in libmdb's page buffer.
    template <class Visit>
    void forEachRow(Visit visit)
    {
        guint32 page = 0;
        bool anyPage = false;
        while (nextPage(page)) {
            anyPage = true;
            const int count = get16(m_mdb->pg_buf + dataRowCountOffset);
            for (int row = 0; row < count; ++row) {
                int start = 0;
                size_t size = 0;
                const bool placed = mdb_find_row(m_mdb, row, &start, &size) == 0 && size > 0;
                // A deleted row, and a moved row's data, which is reached
                // through the place the row was moved from.
                if (start & deletedRowFlag)
                    continue;
                // A live row that has no place on its page: its bytes, or
                // the page's table of rows, are damaged.
                if (!placed)
                    damaged(QStringLiteral("row %1 of page %2 has no place on its page").arg(row).arg(page));
                if (start & movedRowFlag)
                    visitMovedRow(start & rowOffsetMask, size, visit);
                else
                    visitRow(start & rowOffsetMask, size, visit);
            }
        }
        if (!anyPage && m_table->num_rows > 0)
            damaged(QStringLiteral("it declares %1 rows, but the map of its pages lists no page").arg(m_table->num_rows));
    }

    [[noreturn]] void damaged(const QString &why) const;

    // The bytes of a field, checked to lie on the page.
    const unsigned char *bytesOf(const MdbField &field) const;
    void requireSize(const MdbField &field, int size) const;

private:
    // Moves to the next page that the page map lists after `page`, read
    // into libmdb's page buffer; false after the last.
    bool nextPage(guint32 &page);
    // Is the page in the buffer a data page of this table?
    bool holdsOwnRows() const;
    // Reads the row at a moved row's pointer into libmdb's page buffer:
    // where it starts, and whether it moved again.
    void followMove(quint32 pointer, int &start, size_t &size);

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
            int rowStart = 0;
            followMove(pointer, rowStart, size);
            start = rowStart & rowOffsetMask;
            if (!(rowStart & movedRowFlag)) {
                visitRow(start, size, visit);
                break;
            }
        }
        std::memcpy(m_mdb->pg_buf, here.data(), here.size());
    }

    // A moved row points at its new place; Access moves a row again by
    // updating that pointer, so a longer chain than this is damage.
    static constexpr std::size_t mostMoves = 16;

    const JetFile &m_file;
    MdbHandle *m_mdb;
    MdbTableDef *m_table;
    QString m_name;
    std::array<MdbField, MDB_MAX_COLS> m_fields{};
};

} // namespace velistra::db::jetread
