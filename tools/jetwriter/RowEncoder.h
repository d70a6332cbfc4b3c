#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace jet::detail {

// A column as the file stores it: its Jet type, byte length and place in the row.
struct StoredColumn {
    std::string name; // UTF-8
    std::uint8_t jetType = 0;
    std::uint16_t length = 0; // bytes; 0 for long values
    bool fixed = false;
    std::uint16_t number = 0;      // position in the null mask
    std::uint16_t fixedOffset = 0; // fixed columns: start in the fixed area
    std::uint16_t varIndex = 0;    // variable columns: slot in the offset table
};

// The column order of a table and where each column lives in a row.
class StoredLayout {
public:
    struct Entry {
        std::string name;
        std::uint8_t jetType;
        std::uint16_t length;
        bool fixed;
    };
    explicit StoredLayout(const std::vector<Entry>& entries);

    const std::vector<StoredColumn>& columns() const { return m_columns; }
    std::uint16_t fixedSize() const { return m_fixedSize; }
    std::uint16_t variableCount() const { return m_variableCount; }

private:
    std::vector<StoredColumn> m_columns;
    std::uint16_t m_fixedSize = 0;
    std::uint16_t m_variableCount = 0;
};

// One column's value, already in stored form.
struct Cell {
    bool null = true;
    std::vector<std::uint8_t> bytes;
};

// Builds Jet 4 rows: column count, fixed area, variable data, end-of-data offset, variable offsets
// (last first), variable count, null mask (bit set = not null). The offset part is left out when
// the table has no variable columns.
class RowEncoder {
public:
    explicit RowEncoder(const StoredLayout& layout) : m_layout(layout) {}

    // `cells` holds one cell per column in column order; fixed cells carry exactly the column's length.
    void encode(const std::vector<Cell>& cells, std::vector<std::uint8_t>& row) const;
    // The size encode() would make of the same cells.
    std::size_t encodedSize(const std::vector<Cell>& cells) const;

private:
    const StoredLayout& m_layout;
};

} // namespace jet::detail
