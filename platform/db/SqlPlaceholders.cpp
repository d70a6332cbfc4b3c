/*
 * Rewrites named placeholders to question marks in one scan that tracks whether it is inside
 * quotes, then scans the rewritten text for columns compared with a placeholder.
 */
#include "platform/db/SqlPlaceholders.h"

#include <QRegularExpression>

namespace velistra::db {

namespace {

bool isNameStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool isNamePart(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

} // namespace

SqlPlaceholders SqlPlaceholders::parse(const QString &sql)
{
    SqlPlaceholders result;
    QString &out = result.positionalText;
    out.reserve(sql.size());

    // Single and double quotes close on the same character, a bracket on ']'; no placeholders are
    // looked for inside.
    QChar closingQuote; // null while outside quotes
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (!closingQuote.isNull()) {
            // A doubled quote inside quotes just closes and reopens.
            if (c == closingQuote)
                closingQuote = QChar();
            out += c;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            closingQuote = c;
            out += c;
            continue;
        }
        if (c == QLatin1Char('[')) {
            closingQuote = QLatin1Char(']');
            out += c;
            continue;
        }
        // A colon not followed by a letter or '_', as in '::' or ':1', is copied as it is.
        // SID1=:SID becomes SID1=?, with SID added to names.
        if (c == QLatin1Char(':') && i + 1 < sql.size() && isNameStart(sql.at(i + 1))) {
            qsizetype end = i + 1;
            while (end < sql.size() && isNamePart(sql.at(end)))
                ++end;
            result.names.append(sql.mid(i + 1, end - i - 1));
            out += QLatin1Char('?');
            // The loop's increment then lands on the first character after the name.
            i = end - 1;
            continue;
        }
        out += c;
    }

    static const QRegularExpression compared(QStringLiteral("([A-Za-z_][A-Za-z0-9_]*)\\s*=\\s*\\?"));
    for (auto it = compared.globalMatch(out); it.hasNext();) {
        const QString column = it.next().captured(1);
        // Kept once, in its first spelling, however often it is compared.
        if (!result.comparedColumns.contains(column, Qt::CaseInsensitive))
            result.comparedColumns.append(column);
    }
    return result;
}

} // namespace velistra::db
