/*
 * Packs rows into a vector of eight-byte cells plus one byte buffer, with each cell's kind in the
 * top three bits of lengthAndKind. Appends go through appendCell, which counts a row once its last
 * column arrives, and appendBytes, which checks the limits before copying; readers return a
 * neutral value for a cell of another kind.
 */
#include "platform/db/RowStore.h"

#include "platform/core/Exception.h"

#include <cstring>
#include <limits>
#include <stdexcept>

namespace velistra::db {

RowStore::RowStore(int columnCount)
    : m_columnCount(columnCount)
{
}

void RowStore::reserve(std::size_t rows, std::size_t textBytes)
{
    // Only a hint: without the room the buffers grow as rows come.
    try {
        m_cells.reserve(rows * std::size_t(m_columnCount));
        m_bytes.reserve(textBytes);
    } catch (const std::exception &) {
    }
}

RowStore::CellKind RowStore::kindOf(const Cell &cell)
{
    switch (cell.lengthAndKind >> kindShift) {
    case StoredSmallInteger:
    case StoredInteger: return CellKind::Integer;
    case StoredReal: return CellKind::Real;
    case StoredText: return CellKind::Text;
    // StoredNull and the unused kind values land here.
    default: return CellKind::Null;
    }
}

void RowStore::appendCell(Cell cell)
{
    m_cells.push_back(cell);
    // m_pending counts the cells of the row being built; rowCount counts only full rows.
    if (++m_pending == m_columnCount) {
        m_pending = 0;
        if (m_rowCount == std::numeric_limits<int>::max())
            throw EDatabaseError(QStringLiteral("A table holds more rows than can be kept."));
        ++m_rowCount;
    }
}

std::uint32_t RowStore::appendBytes(const void *data, std::size_t size, bool terminate)
{
    const std::size_t offset = m_bytes.size();
    // Text length must fit the 29 bits below the kind, at most 536870911 bytes, and the data plus
    // one terminator byte must end at or below the largest 32-bit value so every offset fits a
    // Cell's offset.
    if (size > lengthMask || offset + size + 1 > std::numeric_limits<std::uint32_t>::max())
        throw EDatabaseError(QStringLiteral("The data is larger than can be kept in memory."));
    const auto *bytes = static_cast<const char *>(data);
    m_bytes.insert(m_bytes.end(), bytes, bytes + size);
    if (terminate)
        m_bytes.push_back('\0');
    return std::uint32_t(offset);
}

void RowStore::appendNull()
{
    appendCell({0, std::uint32_t(StoredNull) << kindShift});
}

void RowStore::appendInteger(std::int64_t value)
{
    // Values in the int32 range keep their two's-complement bits in offset, so -5 is stored as
    // 0xFFFFFFFB and read back as -5; 3000000000 goes to the byte buffer instead.
    if (value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max()) {
        appendCell({std::uint32_t(std::int32_t(value)), std::uint32_t(StoredSmallInteger) << kindShift});
        return;
    }
    appendCell({appendBytes(&value, sizeof value, false), std::uint32_t(StoredInteger) << kindShift});
}

void RowStore::appendReal(double value)
{
    appendCell({appendBytes(&value, sizeof value, false), std::uint32_t(StoredReal) << kindShift});
}

void RowStore::appendText(std::string_view utf8)
{
    const std::uint32_t offset = appendBytes(utf8.data(), utf8.size(), true);
    // The length is the byte count without the NUL, so text() returns the view without it.
    appendCell({offset, std::uint32_t(utf8.size()) | (std::uint32_t(StoredText) << kindShift)});
}

// Copies through the append calls, so text bytes land in this store's own buffer; the source must
// have at least this store's columns.
void RowStore::appendRow(const RowStore &source, int row)
{
    for (int column = 0; column < m_columnCount; ++column) {
        switch (source.kind(row, column)) {
        case CellKind::Null: appendNull(); break;
        case CellKind::Integer: appendInteger(source.integer(row, column)); break;
        case CellKind::Real: appendReal(source.real(row, column)); break;
        case CellKind::Text: appendText(source.text(row, column)); break;
        }
    }
}

std::int64_t RowStore::integer(int row, int column) const
{
    const Cell &c = cell(row, column);
    switch (c.lengthAndKind >> kindShift) {
    case StoredSmallInteger: return std::int32_t(c.offset);
    case StoredInteger: {
        std::int64_t value;
        // memcpy is used because a buffer offset need not be aligned for an int64.
        std::memcpy(&value, m_bytes.data() + c.offset, sizeof value);
        return value;
    }
    default: return 0;
    }
}

double RowStore::real(int row, int column) const
{
    const Cell &c = cell(row, column);
    if ((c.lengthAndKind >> kindShift) != StoredReal)
        return 0.0;
    double value;
    std::memcpy(&value, m_bytes.data() + c.offset, sizeof value);
    return value;
}

std::string_view RowStore::text(int row, int column) const
{
    const Cell &c = cell(row, column);
    if ((c.lengthAndKind >> kindShift) != StoredText)
        return {};
    return {m_bytes.data() + c.offset, c.lengthAndKind & lengthMask};
}

} // namespace velistra::db
