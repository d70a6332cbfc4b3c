#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace jet {

// What the writer can store. Text is Jet's variable-length Unicode text of up to 255 characters, Long its
// 32-bit integer, Memo its long text, kept in the row when short and on long-value pages otherwise.
enum class ColumnType { Text, Long, Memo };

struct Column {
    std::string name;
    ColumnType type = ColumnType::Text;
    int size = 0; // Text: the most characters (UTF-16 code units) a value may have, 1..255. Ignored otherwise.

    static Column text(std::string name, int size) { return {std::move(name), ColumnType::Text, size}; }
    static Column longInteger(std::string name) { return {std::move(name), ColumnType::Long, 0}; }
    static Column memo(std::string name) { return {std::move(name), ColumnType::Memo, 0}; }

    bool operator==(const Column&) const = default;
};

struct TableSpec {
    std::string name;
    std::vector<Column> columns;

    bool operator==(const TableSpec&) const = default;
};

// A value is UTF-8 text; a Long column takes it in decimal ("-12"). std::nullopt is NULL.
using Value = std::optional<std::string>;
using Row = std::vector<Value>;

struct Table {
    TableSpec spec;
    std::vector<Row> rows;

    bool operator==(const Table&) const = default;
};

// Everything the writer or the description parser refuses is reported as a jet::Error.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr int kMaxTextSize = 255;
inline constexpr int kMaxColumns = 255;
inline constexpr int kMaxNameLength = 64;
// Memo text longer than 1024 characters is stored as two bytes a character, and the stored length must fit
// the 24 bits that mdbtools and the program's reader take for it.
inline constexpr std::size_t kMaxMemoLength = 0xFFFFFF / 2;

// The checks the writer makes, for callers that want to report problems in their own words
// (the description parser adds the line number). Each returns an empty string when all is well.
std::string nameProblem(std::string_view name);
std::string columnProblem(const Column& column);
std::string tableProblem(const TableSpec& spec);
std::string valueProblem(const Column& column, const Value& value);

// Parses a Long value: optional sign and decimal digits, within the 32-bit range.
std::optional<std::int32_t> parseLong(std::string_view text);

} // namespace jet
