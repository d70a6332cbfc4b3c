/*
 * Reads a one-condition filter, FIELD = 'text' or FIELD LIKE 'pattern', and tests cell values
 * against it. parse() drives a small cursor parser over the text and case-folds the literal. For
 * LIKE with wildcards it cuts the literal into the fixed pieces between them and notes whether
 * each end is anchored. matches() tests values that are already folded. matchesUtf8() compares
 * UTF-8 bytes directly when both pattern and value are ASCII, and otherwise decodes and folds.
 * select() finds the filter's column and returns the passing row indices.
 */
#include "platform/db/FilterExpression.h"

#include "platform/core/Exception.h"

#include <algorithm>

namespace velistra::db {

namespace {

bool isWildcard(QChar c)
{
    return c == QLatin1Char('*') || c == QLatin1Char('%');
}

bool isNameStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool isNamePart(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// A cursor over the filter text. Each reader starts at m_pos, advances past what it reads, and
// raises through fail() with a 1-based position when the text there is not what it expects.
// Callers skip blanks themselves between readers. m_text is a reference, so the parser must not
// outlive the string it was made from.
class FilterParser
{
public:
    explicit FilterParser(const QString &text)
        : m_text(text)
    {
    }

    void skipBlanks()
    {
        while (m_pos < m_text.size() && m_text.at(m_pos).isSpace())
            ++m_pos;
    }

    bool atEnd() const { return m_pos >= m_text.size(); }

    QString name()
    {
        // A name starts with a letter or '_' and goes on with letters, digits or '_'. So "Name2 =
        // 'x'" reads Name2 and stops at the blank.
        if (atEnd() || !isNameStart(m_text.at(m_pos)))
            fail(QStringLiteral("a field name is expected at position %1").arg(m_pos + 1));
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && isNamePart(m_text.at(m_pos)))
            ++m_pos;
        return m_text.mid(start, m_pos - start);
    }

    FilterExpression::Operator op()
    {
        if (!atEnd() && m_text.at(m_pos) == QLatin1Char('=')) {
            ++m_pos;
            return FilterExpression::Operator::Equals;
        }
        // A word that is not LIKE is given back by resetting m_pos, so the error points at the
        // word's start. "F LIKEX 'a'" fails this way because the whole word LIKEX is read.
        if (!atEnd() && isNameStart(m_text.at(m_pos))) {
            const qsizetype start = m_pos;
            const QString word = name();
            if (word.compare(QLatin1String("LIKE"), Qt::CaseInsensitive) == 0)
                return FilterExpression::Operator::Like;
            m_pos = start;
        }
        fail(QStringLiteral("'=' or LIKE is expected at position %1").arg(m_pos + 1));
    }

    QString literal()
    {
        if (atEnd() || m_text.at(m_pos) != QLatin1Char('\''))
            fail(QStringLiteral("a quoted text is expected at position %1").arg(m_pos + 1));
        ++m_pos;
        QString value;
        // Uses the same doubled-quote rule as connection strings: 'it''s' reads it's. Reaching the
        // end before a closing quote raises.
        while (m_pos < m_text.size()) {
            const QChar c = m_text.at(m_pos++);
            if (c == QLatin1Char('\'')) {
                if (m_pos < m_text.size() && m_text.at(m_pos) == QLatin1Char('\'')) {
                    value += c;
                    ++m_pos;
                    continue;
                }
                return value;
            }
            value += c;
        }
        fail(QStringLiteral("the quoted text has no closing quote"));
    }

    [[noreturn]] void fail(const QString &why) const
    {
        throw EDatabaseError(QStringLiteral("The filter \"%1\" cannot be read: %2.").arg(m_text, why));
    }

private:
    const QString &m_text;
    qsizetype m_pos = 0;
};

} // namespace

FilterExpression FilterExpression::parse(const QString &text)
{
    FilterExpression result;
    result.m_text = text;
    FilterParser parser(text);
    parser.skipBlanks();
    if (parser.atEnd())
        return result;

    // Blank or empty text returns before this line, leaving m_empty true and every other member at
    // its default, so that filter passes every row.
    result.m_empty = false;
    result.m_field = parser.name();
    parser.skipBlanks();
    result.m_operator = parser.op();
    parser.skipBlanks();
    result.m_literal = parser.literal();
    parser.skipBlanks();
    if (!parser.atEnd())
        parser.fail(QStringLiteral("unexpected text after the quoted text"));

    const QString pattern = foldedCase(result.m_literal);
    // Equals, and LIKE without any '*' or '%', compare whole values: there is one segment and
    // m_exact stays true. So Name LIKE 'abc' behaves exactly like Name = 'abc'.
    if (result.m_operator == Operator::Equals || !std::any_of(pattern.cbegin(), pattern.cend(), isWildcard)) {
        result.m_segments = {pattern};
        result.prepareAscii();
        return result;
    }
    result.m_exact = false;
    // The pattern holds at least one wildcard here, so front() and back() exist. '*ab%cd' gives
    // anchoredStart false, anchoredEnd true and the segments ab and cd. A run such as '**' leaves
    // no empty segment.
    result.m_anchoredStart = !isWildcard(pattern.front());
    result.m_anchoredEnd = !isWildcard(pattern.back());
    QString segment;
    for (const QChar c : pattern) {
        if (isWildcard(c)) {
            if (!segment.isEmpty())
                result.m_segments.append(segment);
            segment.clear();
        } else {
            segment += c;
        }
    }
    if (!segment.isEmpty())
        result.m_segments.append(segment);
    result.prepareAscii();
    return result;
}

void FilterExpression::prepareAscii()
{
    // The byte path needs every segment to be ASCII; toLatin1 then turns each character into one
    // byte.
    m_asciiPattern = std::all_of(m_segments.cbegin(), m_segments.cend(), [](const QString &segment) {
        return std::all_of(segment.cbegin(), segment.cend(), [](QChar c) { return c.unicode() < 0x80; });
    });
    m_asciiSegments.clear();
    if (!m_asciiPattern)
        return;
    for (const QString &segment : std::as_const(m_segments))
        m_asciiSegments.push_back(segment.toLatin1().toStdString());
}

bool FilterExpression::matches(QStringView value) const
{
    if (m_empty)
        return true;
    if (m_exact)
        return value == m_segments.front();

    // Example with segments ab and cd, both ends anchored, and the value "abxcd": the head moves
    // pos to 2, the tail moves end to 3, no middle segments remain, and 2 <= 3 passes. A pattern
    // made only of wildcards has no segments and passes every value.
    qsizetype first = 0;
    qsizetype last = m_segments.size() - 1;
    qsizetype pos = 0;
    qsizetype end = value.size();
    if (m_anchoredStart) {
        const QString &head = m_segments.at(first++);
        if (!value.startsWith(head))
            return false;
        pos = head.size();
    }
    // The check last >= first skips the tail when the head already took the only segment, as in
    // 'ab*'. The end - pos check keeps head and tail from overlapping: with 'ab*b', the value "ab"
    // fails even though it starts with ab and ends with b.
    if (m_anchoredEnd && last >= first) {
        const QString &tail = m_segments.at(last--);
        if (end - pos < tail.size() || !value.endsWith(tail))
            return false;
        end -= tail.size();
    }
    // Middle segments are searched greedily from left to right, each after the previous one. The
    // search covers only the value up to end, so no segment can reach into the part the tail
    // matched.
    const QStringView middle = value.first(end);
    for (qsizetype i = first; i <= last; ++i) {
        const qsizetype found = middle.indexOf(m_segments.at(i), pos);
        if (found < 0)
            return false;
        pos = found + m_segments.at(i).size();
    }
    return pos <= end;
}

namespace {

// ASCII folding, the only folding that ASCII text needs.
char lowered(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool isAscii(std::string_view text)
{
    return std::all_of(text.cbegin(), text.cend(), [](char c) { return (static_cast<unsigned char>(c) & 0x80) == 0; });
}

// Does text, folded, equal the (folded) piece at pos?
bool foldedEqualAt(std::string_view text, std::size_t pos, std::string_view piece)
{
    // A piece running past the end of the text is no match, rather than a read past the end. Only
    // the text side is lowered, because the piece was folded when the filter was parsed.
    if (pos + piece.size() > text.size())
        return false;
    for (std::size_t i = 0; i < piece.size(); ++i) {
        if (lowered(text[pos + i]) != piece[i])
            return false;
    }
    return true;
}

std::size_t foldedFind(std::string_view text, std::string_view piece, std::size_t from, std::size_t end)
{
    // Tries every start from from onward while the piece still fits before end, and returns npos
    // when none matches.
    for (std::size_t pos = from; pos + piece.size() <= end; ++pos) {
        if (foldedEqualAt(text, pos, piece))
            return pos;
    }
    return std::string_view::npos;
}

} // namespace

bool FilterExpression::matchesUtf8(std::string_view value) const
{
    if (m_empty)
        return true;
    // When either the pattern or the value is not ASCII, the whole value is decoded, folded and
    // tested through matches().
    if (!m_asciiPattern || !isAscii(value))
        return matches(foldedCase(QString::fromUtf8(value.data(), qsizetype(value.size()))));

    if (m_exact)
        return value.size() == m_asciiSegments.front().size() && foldedEqualAt(value, 0, m_asciiSegments.front());

    std::size_t first = 0;
    // Here last is one past the final segment, unlike matches(), where it is the final index.
    // Apart from that, both methods follow the same steps.
    std::size_t last = m_asciiSegments.size(); // one past
    std::size_t pos = 0;
    std::size_t end = value.size();
    if (m_anchoredStart) {
        const std::string &head = m_asciiSegments[first++];
        if (!foldedEqualAt(value, 0, head))
            return false;
        pos = head.size();
    }
    if (m_anchoredEnd && last > first) {
        const std::string &tail = m_asciiSegments[--last];
        if (end - pos < tail.size() || !foldedEqualAt(value, end - tail.size(), tail))
            return false;
        end -= tail.size();
    }
    for (std::size_t i = first; i < last; ++i) {
        const std::size_t found = foldedFind(value, m_asciiSegments[i], pos, end);
        if (found == std::string_view::npos)
            return false;
        pos = found + m_asciiSegments[i].size();
    }
    return pos <= end;
}

std::vector<int> FilterExpression::select(const ResultSet &rows) const
{
    std::vector<int> passing;
    // An empty filter never looks up a field: every row index from 0 to rowCount() - 1 passes.
    if (m_empty) {
        passing.resize(std::size_t(rows.rowCount()));
        for (int row = 0; row < rows.rowCount(); ++row)
            passing[std::size_t(row)] = row;
        return passing;
    }

    int column = -1;
    for (int i = 0; i < rows.columnCount(); ++i) {
        if (rows.fields().at(i).name.compare(m_field, Qt::CaseInsensitive) == 0) {
            column = i;
            break;
        }
    }
    // An unknown field raises rather than letting no rows pass.
    if (column < 0) {
        throw EDatabaseError(
            QStringLiteral("The filter \"%1\" names the field '%2', which is not among the fields of the data set.")
                .arg(m_text, m_field));
    }

    for (int row = 0; row < rows.rowCount(); ++row) {
        // NULL cells never pass. Integers become text without folding, since digits and '-' have
        // no case. Reals are folded because their text may hold letters, as in exponent form.
        switch (rows.kind(row, column)) {
        case ResultSet::CellKind::Null:
            break;
        case ResultSet::CellKind::Text:
            if (matchesUtf8(rows.utf8(row, column)))
                passing.push_back(row);
            break;
        case ResultSet::CellKind::Integer:
            if (matches(QString::number(rows.integer(row, column))))
                passing.push_back(row);
            break;
        case ResultSet::CellKind::Real:
            if (matches(foldedCase(QString::number(rows.real(row, column)))))
                passing.push_back(row);
            break;
        }
    }
    return passing;
}

} // namespace velistra::db
