#pragma once

// Reads Jet files back through mdbtools' libmdb, the reader the program itself uses.
// Unlike mdbtools' command-line tools it tells NULL from the empty string: it looks at each row's null mask.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace readback {

struct ColumnInfo {
    std::string name;
    int type = 0; // Jet type code: 4 Long, 10 Text, 12 Memo
    int size = 0; // bytes as stored; text: characters x 2; memo: 0
};

struct TableContent {
    std::vector<ColumnInfo> columns;
    std::vector<std::vector<std::optional<std::string>>> rows; // libmdb's text for each value; nullopt for NULL
    long storedRowCount = -1;                                  // the count the table definition carries
};

// Throws std::runtime_error when the file or the table cannot be read.
TableContent readTable(const std::string& path, const std::string& table);

// A row on a long-value page that holds (part of) a memo value.
struct LongValueRow {
    std::uint32_t page = 0;
    int row = 0;
    std::size_t fileOffset = 0; // where the row starts in the file; a chain segment's first 4 bytes link to the next
    std::size_t size = 0;       // bytes, a chain segment's link included
};

// How a memo value is stored, read from the file's bytes rather than through libmdb's memo code.
struct StoredLongValue {
    std::uint8_t storage = 0;       // the header's top byte: 0x80 in the row, 0x40 one long-value row, 0 a chain
    std::uint32_t length = 0;       // stored bytes of the value
    std::size_t sizeInRow = 0;      // header plus inline data
    std::vector<LongValueRow> rows; // in chain order; empty when the row holds the value
};

// The memo value in column `column` of row `row` (both from 0). Throws std::runtime_error when the value
// is NULL or its long-value rows cannot be found on long-value pages.
StoredLongValue storedLongValue(const std::string& path, const std::string& table, int row, int column);

} // namespace readback
