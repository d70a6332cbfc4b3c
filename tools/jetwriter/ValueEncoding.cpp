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

std::string notStorable(const Column& column)
{
    return "value for column " + column.name + " starts with U+FEFF and also holds a character (U+xx00) "
           + "that cannot follow it in Jet's compressed text";
}

} // namespace

std::string valueProblem(const Column& column, const Value& value)
{
    if (!value)
        return {};
    if (column.type == ColumnType::Long)
        return parseLong(*value) ? std::string() : notALong(column, *value);
    const auto units = utf16Length(*value);
    if (!units)
        return notUtf8(column);
    if (value->find('\0') != std::string::npos)
        return hasNul(column);
    if (*units > static_cast<std::size_t>(column.size))
        return tooLong(column, *value, *units);
    if (value->starts_with("\xEF\xBB\xBF")) { // U+FEFF: the one case that needs a trial encoding
        std::vector<std::uint8_t> scratch;
        return detail::ValueEncoder().encode(column, *value, scratch);
    }
    return {};
}

namespace detail {

std::string ValueEncoder::encode(const Column& column, std::string_view value, std::vector<std::uint8_t>& out)
{
    if (column.type == ColumnType::Long) {
        const auto number = parseLong(value);
        if (!number)
            return notALong(column, value);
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
    if (m_units.size() > static_cast<std::size_t>(column.size))
        return tooLong(column, value, m_units.size());
    if (!encodeJetText(m_units, out))
        return notStorable(column);
    return {};
}

} // namespace detail

} // namespace jet
