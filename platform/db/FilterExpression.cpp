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
    if (result.m_operator == Operator::Equals || !std::any_of(pattern.cbegin(), pattern.cend(), isWildcard)) {
        result.m_segments = {pattern};
        return result;
    }
    result.m_exact = false;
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
    return result;
}

bool FilterExpression::matches(QStringView value) const
{
    if (m_empty)
        return true;
    if (m_exact)
        return value == m_segments.front();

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
    if (m_anchoredEnd && last >= first) {
        const QString &tail = m_segments.at(last--);
        if (end - pos < tail.size() || !value.endsWith(tail))
            return false;
        end -= tail.size();
    }
    const QStringView middle = value.first(end);
    for (qsizetype i = first; i <= last; ++i) {
        const qsizetype found = middle.indexOf(m_segments.at(i), pos);
        if (found < 0)
            return false;
        pos = found + m_segments.at(i).size();
    }
    return pos <= end;
}

std::vector<int> FilterExpression::select(const ResultSet &rows) const
{
    std::vector<int> passing;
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
    if (column < 0) {
        throw EDatabaseError(
            QStringLiteral("The filter \"%1\" names the field '%2', which is not among the fields of the data set.")
                .arg(m_text, m_field));
    }

    for (int row = 0; row < rows.rowCount(); ++row) {
        switch (rows.kind(row, column)) {
        case ResultSet::CellKind::Null:
            break;
        case ResultSet::CellKind::Text:
            if (matches(rows.foldedTextView(row, column)))
                passing.push_back(row);
            break;
        default:
            if (matches(rows.foldedText(row, column)))
                passing.push_back(row);
            break;
        }
    }
    return passing;
}

} // namespace velistra::db
