/*
 * Checks names, columns and table specs and parses Long values, returning a message or an empty
 * string rather than throwing. tableProblem runs nameProblem on the table, then columnProblem on
 * each column in order, and stops at the first problem, so one call reports at most one.
 */
#include "TableSpec.h"

#include "Internal.h"
#include "TextEncoding.h"

#include <algorithm>
#include <charconv>
#include <set>

namespace jet {

namespace detail {

std::string asciiLower(std::string_view text)
{
    // Only A-Z are folded, so duplicate column names are found regardless of case for ASCII
    // letters only.
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return lower;
}

std::string quoted(std::string_view text)
{
    constexpr std::size_t kShown = 40;
    const bool cutShort = text.size() > kShown;
    std::size_t cut = cutShort ? kShown : text.size();
    // Backs the cut off UTF-8 continuation bytes so no multi-byte character is split; if byte 40
    // is the second byte of a two-byte character, 39 bytes are shown.
    while (cutShort && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    std::string result;
    result.reserve(cut + 5);
    result.append(1, '\'').append(text.substr(0, cut)).append(cutShort ? "...'" : "'");
    return result;
}

} // namespace detail

using detail::asciiLower;
using detail::quoted;

std::string nameProblem(std::string_view name)
{
    if (name.empty())
        return "a name must not be empty";
    const auto units = utf8ToUtf16(name);
    if (!units)
        return "name " + quoted(name) + " is not valid UTF-8";
    // The limit is in UTF-16 code units, so a character beyond U+FFFF counts as two.
    if (units->size() > static_cast<std::size_t>(kMaxNameLength))
        return "name " + quoted(name) + " is longer than " + std::to_string(kMaxNameLength) + " characters";
    // A non-empty name that decodes yields at least one unit, so front() is valid here.
    if (units->front() == u' ')
        return "name " + quoted(name) + " must not begin with a space";
    for (char16_t c : *units) {
        if (c < 0x20 || c == 0x7F)
            return "name " + quoted(name) + " must not contain control characters";
        if (c == u'.' || c == u'!' || c == u'`' || c == u'[' || c == u']')
            return "name " + quoted(name) + " must not contain any of . ! ` [ ]";
    }
    return {};
}

std::string columnProblem(const Column& column)
{
    if (auto problem = nameProblem(column.name); !problem.empty())
        return "column: " + problem;
    if (column.type == ColumnType::Text && (column.size < 1 || column.size > kMaxTextSize))
        return "column " + column.name + ": text size " + std::to_string(column.size) + " is outside 1.."
               + std::to_string(kMaxTextSize);
    return {};
}

std::string tableProblem(const TableSpec& spec)
{
    if (auto problem = nameProblem(spec.name); !problem.empty())
        return "table: " + problem;
    if (spec.columns.empty())
        return "table " + spec.name + " has no columns";
    if (spec.columns.size() > static_cast<std::size_t>(kMaxColumns))
        return "table " + spec.name + " has " + std::to_string(spec.columns.size()) + " columns; at most "
               + std::to_string(kMaxColumns) + " are allowed";
    std::set<std::string> seen;
    for (const Column& column : spec.columns) {
        if (auto problem = columnProblem(column); !problem.empty())
            return "table " + spec.name + ", " + problem;
        // seen holds lower-cased names, so NAME and name collide.
        if (!seen.insert(asciiLower(column.name)).second)
            return "table " + spec.name + " has two columns named " + column.name;
    }
    return {};
}

std::optional<std::int32_t> parseLong(std::string_view text)
{
    // std::from_chars takes no leading '+', so one is stripped here; a second '+' is refused
    // below.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty() || text.front() == '+' || (text.front() == '-' && text.size() == 1))
        return std::nullopt;
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Out-of-range input such as 2147483648 and trailing text such as 12x both give nullopt.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace jet
