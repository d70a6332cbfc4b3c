#pragma once

#include <QByteArray>
#include <QList>

// Finding and changing the structures of a Jet 4.0 file in its bytes, for
// tests that damage them on purpose.
namespace robustness::jetpages {

constexpr int pageSize = 4096;
constexpr int definitionNextPage = 4;
constexpr int definitionVariableColumns = 43;
constexpr int definitionColumns = 45;
constexpr int definitionRealIndexes = 51;
constexpr int definitionUsageMap = 55;
constexpr int dataRowCount = 12;
constexpr int dataRowOffsets = 14;
constexpr int rowOffsetMask = 0x1fff;

// The end of a data page's row table that holds this many rows.
constexpr int dataPageOffsets(int rows)
{
    return dataRowOffsets + 2 * rows;
}

quint16 get16(const QByteArray &bytes, int at);
quint32 get32(const QByteArray &bytes, int at);
void put16(QByteArray &bytes, int at, quint16 value);
void put32(QByteArray &bytes, int at, quint32 value);

// The definition page of the table with this many columns, or -1.
int definitionPage(const QByteArray &file, int columns);
// The data pages of the table whose definition is on that page.
QList<int> dataPages(const QByteArray &file, int definition);

// Where a row of a page starts, and the slot that says so.
int rowSlot(int page, int row);
int rowStart(const QByteArray &file, int page, int row);
// Rows of a page are laid from its end backwards: a row ends where the one
// before it starts.
int rowEnd(const QByteArray &file, int page, int row);
int rowCount(const QByteArray &file, int page);
// Gives a page one row past its row count, a copy of its last row laid in
// the page's free space: found only by a reader that looks past the count.
// False when the page has no room for it.
bool rowPastTheCount(QByteArray &file, int page);

// Where the row that holds a table's page map starts in the file.
int pageMapStart(const QByteArray &file, int definition);

} // namespace robustness::jetpages
