/*
 * Checks and encodes cell values for Jet columns. valueProblem only judges a value, while
 * ValueEncoder::encode judges it and writes the stored bytes; both run the same checks in the same
 * order and return the same messages. valueProblem calls encode only for text that starts with
 * U+FEFF, because whether that text can be stored depends on a trial encoding. An empty string
 * always means the value is acceptable, and any other string is the message to report. A null
 * Value passes without any check.
 */
#include "Internal.h"
#include "TextEncoding.h"

namespace jet {

using detail::quoted;

namespace {

std::string notALong(const Column& column, std::string_view value)
{
    return "value " + quoted(value) + " for column " + column.name
           + " is not a whole number from -2147483648 to 2147483647";
}

std::string notUtf8(const Column& column)
{
    return "value for column " + column.name + " is not valid UTF-8";
}

std::string hasNul(const Column& column)
{
    return "value for column " + column.name + " contains a NUL character";
}

std::string tooLong(const Column& column, std::string_view value, std::size_t units)
{
    return "value " + quoted(value) + " for column " + column.name + " has " + std::to_string(units)
           + " characters; the column holds " + std::to_string(column.size);
}

std::string memoTooLong(const Column& column, std::size_t units)
{
    return "value for column " + column.name + " has " + std::to_string(units) + " characters; a memo holds at most "
           + std::to_string(kMaxMemoLength);
}

// Memo columns are checked against the fixed kMaxMemoLength, and any other text column against its
// own size. Both counts are in UTF-16 units, so a character outside the BMP counts twice: a column
// of size 10 refuses nine ASCII letters plus one emoji, which is 11 units.
std::string lengthProblem(const Column& column, std::string_view value, std::size_t units)
{
    if (column.type == ColumnType::Memo)
        return units > kMaxMemoLength ? memoTooLong(column, units) : std::string();
    return units > static_cast<std::size_t>(column.size) ? tooLong(column, value, units) : std::string();
}

std::string notStorable(const Column& column)
{
    return "value for column " + column.name + " starts with U+FEFF and also holds a character (U+xx00) "
           + "that cannot follow it in Jet's compressed text";
}

std::string markerInPlainText(const Column& column)
{
    return "value for column " + column.name + " starts with U+FEFF and has more than "
           + std::to_string(kMaxCompressedMemoLength) + " characters: Jet stores such memo text uncompressed, "
           + "where the U+FEFF would read as the compression marker";
}

} // namespace

// Returns the first problem in this order: number format for Long columns, then UTF-8 validity,
// then an embedded NUL, then length, and last whether text starting with U+FEFF can be stored.
std::string valueProblem(const Column& column, const Value& value)
{
    if (!value)
        return {};
    if (column.type == ColumnType::Long)
        return parseLong(*value) ? std::string() : notALong(column, *value);
    // utf16Length counts units without converting, so most values are judged without building a
    // UTF-16 string.
    const auto units = utf16Length(*value);
    if (!units)
        return notUtf8(column);
    if (value->find('\0') != std::string::npos)
        return hasNul(column);
    if (auto problem = lengthProblem(column, *value, *units); !problem.empty())
        return problem;
    // Text starting with U+FEFF can still be refused by encodeJetText, either for a U+xx00
    // character or for a memo too long to compress. It is therefore encoded into a throwaway
    // buffer, and encode's message is returned.
    if (value->starts_with("\xEF\xBB\xBF")) { // U+FEFF: the one case that needs a trial encoding
        std::vector<std::uint8_t> scratch;
        return detail::ValueEncoder().encode(column, *value, scratch);
    }
    return {};
}

namespace detail {

// Writes the stored bytes of a non-null value into out and returns an empty string, or returns a
// message. m_units keeps the UTF-16 form in a member, so the buffer form of utf8ToUtf16 can reuse
// it from call to call.
std::string ValueEncoder::encode(const Column& column, std::string_view value, std::vector<std::uint8_t>& out)
{
    if (column.type == ColumnType::Long) {
        const auto number = parseLong(value);
        if (!number)
            return notALong(column, value);
        // A Long is stored as the four little-endian bytes of its two's-complement bits, lowest
        // byte first: -2 is 0xFFFFFFFE and is written as FE FF FF FF.
        const auto bits = static_cast<std::uint32_t>(*number);
        out.resize(4);
        for (int i = 0; i < 4; ++i)
            out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(bits >> (8 * i));
        return {};
    }
    if (!utf8ToUtf16(value, m_units))
        return notUtf8(column);
    if (m_units.find(u'\0') != std::u16string::npos)
        return hasNul(column);
    if (auto problem = lengthProblem(column, value, m_units.size()); !problem.empty())
        return problem;
    // Memo text longer than kMaxCompressedMemoLength, for example 1025 units, must be stored
    // plain, so compression is Never. A failure then comes only from a leading U+FEFF, which plain
    // storage would read as the marker. Otherwise a failure means a U+xx00 character follows the
    // marker.
    const bool plainOnly = column.type == ColumnType::Memo && m_units.size() > kMaxCompressedMemoLength;
    if (!encodeJetText(m_units, out, plainOnly ? Compression::Never : Compression::WhenShorter))
        return plainOnly ? markerInPlainText(column) : notStorable(column);
    return {};
}

} // namespace detail

} // namespace jet
