/*
 * Reads and writes little-endian fields of a Jet file held in memory, and finds tables, rows and
 * page maps by scanning whole 4096-byte pages from page 3 onward. Row lookups use the data page's
 * row table and mask off flag bits. rowPastTheCount is the only helper that lays new bytes into a
 * page.
 */
#include "JetPages.h"

#include <QtEndian>

namespace robustness::jetpages {

quint16 get16(const QByteArray &bytes, int at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

quint32 get32(const QByteArray &bytes, int at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

void put16(QByteArray &bytes, int at, quint16 value)
{
    qToLittleEndian(value, bytes.data() + at);
}

void put32(QByteArray &bytes, int at, quint32 value)
{
    qToLittleEndian(value, bytes.data() + at);
}

int definitionPage(const QByteArray &file, int columns)
{
    // The scan starts at page 3, skipping the header and the catalog definition on page 2. A
    // trailing partial page is never looked at.
    for (int page = 3; (page + 1) * pageSize <= file.size(); ++page) {
        const int at = page * pageSize;
        if (file.at(at) == 0x02 && get16(file, at + definitionColumns) == columns)
            return page;
    }
    return -1;
}

QList<int> dataPages(const QByteArray &file, int definition)
{
    QList<int> pages;
    for (int page = 3; (page + 1) * pageSize <= file.size(); ++page) {
        const int at = page * pageSize;
        // The owner is the 32-bit field at byte 4 of a data page.
        if (file.at(at) == 0x01 && int(get32(file, at + 4)) == definition)
            pages.append(page);
    }
    return pages;
}

int rowSlot(int page, int row)
{
    // Page 5, row 3 gives 5 * 4096 + 14 + 6 = 20500.
    return page * pageSize + dataRowOffsets + 2 * row;
}

int rowStart(const QByteArray &file, int page, int row)
{
    // The mask keeps the low 13 bits (0 to 8191) and drops the flag bits above them.
    return get16(file, rowSlot(page, row)) & rowOffsetMask;
}

int rowEnd(const QByteArray &file, int page, int row)
{
    return row == 0 ? pageSize : rowStart(file, page, row - 1);
}

int rowCount(const QByteArray &file, int page)
{
    return get16(file, page * pageSize + dataRowCount);
}

bool rowPastTheCount(QByteArray &file, int page)
{
    const int count = rowCount(file, page);
    const int last = rowStart(file, page, count - 1);
    const int length = rowEnd(file, page, count - 1) - last;
    // The copy goes directly below the last row: a row starting at 3000 with length 100 is copied
    // to 2900. It fails when the row table, grown by one entry, would reach that spot.
    const int copyAt = last - length;
    if (dataPageOffsets(count + 1) > copyAt)
        return false;
    const int base = page * pageSize;
    file.replace(base + copyAt, length, file.mid(base + last, length));
    // The row count is left as it was, so the new row lies past it.
    put16(file, rowSlot(page, count), quint16(copyAt));
    return true;
}

int pageMapStart(const QByteArray &file, int definition)
{
    // This 32-bit field packs the page in its upper 24 bits and the row in its low 8: 0x00000501
    // means page 5, row 1.
    const quint32 pageRow = get32(file, definition * pageSize + definitionUsageMap);
    const int page = int(pageRow >> 8);
    return page * pageSize + rowStart(file, page, int(pageRow & 0xff));
}

} // namespace robustness::jetpages
