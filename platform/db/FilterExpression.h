#pragma once

#include "platform/db/ResultSet.h"

#include <QString>
#include <QStringList>

#include <string>
#include <string_view>
#include <vector>

namespace velistra::db {

// A filter over the rows a query holds:
//   FIELD = 'literal'        the field equals the literal
//   FIELD LIKE 'pattern'     '*' and '%' match any run of characters
// A single quote inside a literal is doubled. Text is compared without
// regard to letter case, the field is found among the result's fields the
// same way, and a NULL value passes no filter. An empty text passes every row.
class FilterExpression
{
public:
    enum class Operator { Equals, Like };

    // Raises EDatabaseError for text it cannot read.
    static FilterExpression parse(const QString &text);

    bool passesEverything() const { return m_empty; }
    QString text() const { return m_text; }
    QString fieldName() const { return m_field; }
    Operator op() const { return m_operator; }
    QString literal() const { return m_literal; }

    // Does a value (already case-folded) pass?
    bool matches(QStringView foldedValue) const;
    // Does a text value, as UTF-8, pass? ASCII text is compared as it is;
    // anything else is folded first.
    bool matchesUtf8(std::string_view value) const;

    // The rows of the result that pass, in order. Raises EDatabaseError when
    // the field is not one of the result's.
    std::vector<int> select(const ResultSet &rows) const;

private:
    FilterExpression() = default;
    void prepareAscii();

    QString m_text;
    bool m_empty = true;
    QString m_field;
    Operator m_operator = Operator::Equals;
    QString m_literal;
    // The folded pattern, cut at its wildcards.
    QStringList m_segments;
    bool m_anchoredStart = true;
    bool m_anchoredEnd = true;
    bool m_exact = true;
    // The segments again, as bytes, when the pattern is plain ASCII.
    bool m_asciiPattern = false;
    std::vector<std::string> m_asciiSegments;
};

} // namespace velistra::db
