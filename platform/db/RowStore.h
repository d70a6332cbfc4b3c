#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace velistra::db {

// Rows of a fixed number of columns, held compactly: eight bytes a cell and
// all text, UTF-8 and NUL-terminated, in one buffer. Filled once, row by row,
// then only read; a loaded table and the results of queries over it share one.
class RowStore
{
public:
    enum class CellKind : std::uint8_t { Null, Integer, Real, Text };

    explicit RowStore(int columnCount);

    int columnCount() const { return m_columnCount; }
    int rowCount() const { return m_rowCount; }

    // A hint that keeps the buffers from growing in steps.
    void reserve(std::size_t rows, std::size_t textBytes);

    // Building, one row at a time, values in column order. Raises
    // EDatabaseError when the store would pass its size limits.
    void appendNull();
    void appendInteger(std::int64_t value);
    void appendReal(double value);
    void appendText(std::string_view utf8);
    // Appends a copy of a whole row of another store with the same columns.
    void appendRow(const RowStore &source, int row);

    CellKind kind(int row, int column) const { return kindOf(cell(row, column)); }
    std::int64_t integer(int row, int column) const;
    double real(int row, int column) const;
    // Text cells only; the view ends before the NUL that follows it.
    std::string_view text(int row, int column) const;

private:
    // Text: offset into m_bytes and length. Small integers live in the cell;
    // others, and reals, take eight bytes of m_bytes.
    struct Cell
    {
        std::uint32_t offset = 0;
        std::uint32_t lengthAndKind = 0;
    };
    enum StoredKind : std::uint32_t { StoredNull, StoredSmallInteger, StoredInteger, StoredReal, StoredText };
    static constexpr int kindShift = 29;
    static constexpr std::uint32_t lengthMask = (1u << kindShift) - 1;

    const Cell &cell(int row, int column) const
    {
        return m_cells[std::size_t(row) * std::size_t(m_columnCount) + std::size_t(column)];
    }
    static CellKind kindOf(const Cell &cell);
    void appendCell(Cell cell);
    std::uint32_t appendBytes(const void *data, std::size_t size, bool terminate);

    int m_columnCount;
    int m_rowCount = 0;
    int m_pending = 0; // cells of the row being built
    std::vector<Cell> m_cells;
    std::vector<char> m_bytes;
};

} // namespace velistra::db
