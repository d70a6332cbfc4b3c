/*
 * Splits a semicolon-separated list of Key=Value entries into an ordered list of key/value pairs
 * and answers lookups on it by key, without regard to letter case. parse() walks the text once
 * with a single position. For each entry it reads a key up to '=', then either a quoted value or
 * plain text up to the next ';'. Entries keep their order and duplicate keys are kept: value()
 * returns the last one, and keys() returns every key in order, duplicates included.
 */
#include "platform/db/ConnectionString.h"

#include "platform/core/Exception.h"

#include <QStringList>

namespace velistra::db {

namespace {

[[noreturn]] void raiseMalformed(const QString &text, const QString &why)
{
    throw EDatabaseError(QStringLiteral("The connection string \"%1\" is malformed: %2.").arg(text, why));
}

} // namespace

ConnectionString ConnectionString::parse(const QString &text)
{
    ConnectionString result;
    qsizetype pos = 0;
    const qsizetype length = text.size();
    while (pos < length) {
        const qsizetype equals = text.indexOf(QLatin1Char('='), pos);
        const qsizetype nextSemicolon = text.indexOf(QLatin1Char(';'), pos);
        // When no '=' comes before the next ';', or there is no '=' at all, the piece up to that
        // ';' must be blank. So the empty entries in "a=1;;b=2" and a trailing ';' are skipped,
        // while "a=1;junk;b=2" raises.
        if (equals < 0 || (nextSemicolon >= 0 && nextSemicolon < equals)) {
            const QString rest = text.mid(pos, nextSemicolon < 0 ? -1 : nextSemicolon - pos).trimmed();
            if (!rest.isEmpty())
                raiseMalformed(text, QStringLiteral("entry \"%1\" has no '='").arg(rest));
            pos = nextSemicolon < 0 ? length : nextSemicolon + 1;
            continue;
        }
        const QString key = text.mid(pos, equals - pos).trimmed();
        if (key.isEmpty())
            raiseMalformed(text, QStringLiteral("an entry has no key"));

        pos = equals + 1;
        while (pos < length && text.at(pos).isSpace())
            ++pos;

        QString value;
        // A quote right after the blanks opens a quoted value, and a doubled quote inside it
        // stands for one, so 'it''s' yields it's. A quote anywhere else in a value is kept as
        // plain text.
        if (pos < length && (text.at(pos) == QLatin1Char('"') || text.at(pos) == QLatin1Char('\''))) {
            const QChar quote = text.at(pos++);
            bool closed = false;
            while (pos < length) {
                const QChar c = text.at(pos++);
                if (c == quote) {
                    if (pos < length && text.at(pos) == quote) {
                        value += quote;
                        ++pos;
                        continue;
                    }
                    closed = true;
                    break;
                }
                value += c;
            }
            if (!closed)
                raiseMalformed(text, QStringLiteral("the value of \"%1\" has no closing quote").arg(key));
            while (pos < length && text.at(pos).isSpace())
                ++pos;
            // Only blanks may follow the closing quote before ';' or the end of the text. The
            // ++pos then steps over that ';', or past the end, which still ends the loop.
            if (pos < length && text.at(pos) != QLatin1Char(';'))
                raiseMalformed(text, QStringLiteral("text follows the quoted value of \"%1\"").arg(key));
            ++pos;
        } else {
            const qsizetype end = text.indexOf(QLatin1Char(';'), pos);
            // Unquoted values are trimmed, so "a = x ;" gives "x". An empty unquoted value, as in
            // "a=;", is allowed.
            value = text.mid(pos, end < 0 ? -1 : end - pos).trimmed();
            pos = end < 0 ? length : end + 1;
        }
        result.m_entries.append({key, value});
    }
    return result;
}

bool ConnectionString::contains(const QString &key) const
{
    for (const Entry &entry : m_entries) {
        if (entry.key.compare(key, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString ConnectionString::value(const QString &key) const
{
    // Searching from the back makes the last duplicate win: for "Mode=1;mode=2", value("MODE")
    // gives "2".
    for (auto it = m_entries.crbegin(); it != m_entries.crend(); ++it) {
        if (it->key.compare(key, Qt::CaseInsensitive) == 0)
            return it->value;
    }
    return QString();
}

QStringList ConnectionString::keys() const
{
    QStringList result;
    for (const Entry &entry : m_entries)
        result.append(entry.key);
    return result;
}

} // namespace velistra::db
