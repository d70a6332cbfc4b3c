/*
 * Turns a table's column list into a row layout and encodes rows by it. StoredLayout numbers
 * columns in order, packs fixed columns back to back and gives variable ones consecutive offset
 * slots. RowEncoder keeps only a reference to that layout, so the layout must outlive it, and
 * encodedSize repeats encode's arithmetic so a row's size is known before encoding.
 */
#include "RowEncoder.h"

#include "JetFormat.h"

#include <algorithm>
#include <cassert>

namespace jet::detail {

StoredLayout::StoredLayout(const std::vector<Entry>& entries)
{
    m_columns.reserve(entries.size());
    for (const Entry& entry : entries) {
        StoredColumn column;
        column.name = entry.name;
        column.jetType = entry.jetType;
        column.length = entry.length;
        column.fixed = entry.fixed;
        column.number = static_cast<std::uint16_t>(m_columns.size());
        // Example: Long, Text, Long gives fixed offsets 0 and 4, fixedSize 8, and varIndex 0 for
        // the text.
        if (entry.fixed) {
            column.fixedOffset = m_fixedSize;
            m_fixedSize = static_cast<std::uint16_t>(m_fixedSize + entry.length);
        } else {
            column.varIndex = m_variableCount++;
        }
        m_columns.push_back(std::move(column));
    }
}

void RowEncoder::encode(const std::vector<Cell>& cells, std::vector<std::uint8_t>& row) const
{
    using format::append16;
    const auto& columns = m_layout.columns();
    assert(cells.size() == columns.size());

    row.clear();
    append16(row, static_cast<std::uint16_t>(columns.size()));
    const std::size_t fixedStart = row.size();
    // The fixed area starts zeroed, so a NULL fixed column is left as zeros.
    row.resize(fixedStart + m_layout.fixedSize(), 0);

    std::vector<std::uint16_t> varOffsets(m_layout.variableCount(), 0);
    const std::size_t maskBytes = (columns.size() + 7) / 8;
    std::vector<std::uint8_t> nullMask(maskBytes, 0);

    for (std::size_t i = 0; i < columns.size(); ++i) {
        const StoredColumn& column = columns[i];
        const Cell& cell = cells[i];
        // Column numbers equal column positions, so bit i of the mask belongs to column i.
        if (!cell.null)
            nullMask[column.number / 8] |= static_cast<std::uint8_t>(1u << (column.number % 8));
        if (column.fixed) {
            if (!cell.null) {
                assert(cell.bytes.size() == column.length);
                std::copy(cell.bytes.begin(), cell.bytes.end(), row.begin() + static_cast<std::ptrdiff_t>(fixedStart + column.fixedOffset));
            }
        }
    }
    // Variable data goes in slot order; a NULL or empty value still gets its (zero-length) offset.
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const StoredColumn& column = columns[i];
        if (column.fixed)
            continue;
        // Offsets count from the start of the row, the column count included.
        varOffsets[column.varIndex] = static_cast<std::uint16_t>(row.size());
        if (!cells[i].null)
            row.insert(row.end(), cells[i].bytes.begin(), cells[i].bytes.end());
    }
    if (m_layout.variableCount() > 0) {
        append16(row, static_cast<std::uint16_t>(row.size())); // end of data
        for (auto it = varOffsets.rbegin(); it != varOffsets.rend(); ++it)
            append16(row, *it);
        append16(row, m_layout.variableCount());
    }
    // Example: a Long and a 6-byte text give 2 + 4 + 6 bytes, then 12, 6 and 1 as 16-bit words and
    // one mask byte: 19 bytes.
    row.insert(row.end(), nullMask.begin(), nullMask.end());
}

std::size_t RowEncoder::encodedSize(const std::vector<Cell>& cells) const
{
    const auto& columns = m_layout.columns();
    assert(cells.size() == columns.size());
    // Column count, fixed area and null mask are in every row; the offset part only with variable
    // columns.
    std::size_t size = 2 + m_layout.fixedSize() + (columns.size() + 7) / 8;
    if (m_layout.variableCount() > 0)
        size += 2 + 2u * m_layout.variableCount() + 2; // end of data, offsets, count
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (!columns[i].fixed && !cells[i].null)
            size += cells[i].bytes.size();
    return size;
}

} // namespace jet::detail
