#pragma once

// Reads Jet files back through mdbtools' libmdb, the reader the program itself uses.
// Unlike mdbtools' command-line tools it tells NULL from the empty string: it looks at each row's null mask.

#include <optional>
#include <string>
#include <vector>

namespace readback {

struct ColumnInfo {
    std::string name;
    int type = 0; // Jet type code: 4 Long, 10 Text
    int size = 0; // bytes as stored; text: characters x 2
};

struct TableContent {
    std::vector<ColumnInfo> columns;
    std::vector<std::vector<std::optional<std::string>>> rows; // libmdb's text for each value; nullopt for NULL
    long storedRowCount = -1;                                  // the count the table definition carries
};

// Throws std::runtime_error when the file or the table cannot be read.
TableContent readTable(const std::string& path, const std::string& table);

} // namespace readback
