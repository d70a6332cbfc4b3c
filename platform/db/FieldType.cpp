/*
 * Maps FieldType values to and from their stored names through one six-entry table, and matches
 * names without regard to letter case.
 */
#include "platform/db/FieldType.h"

#include <array>
#include <utility>

namespace velistra::db {

namespace {

constexpr std::array<std::pair<FieldType, const char *>, 6> names{{
    {FieldType::Unknown, "ftUnknown"},
    {FieldType::FixedChar, "ftFixedChar"},
    {FieldType::WideString, "ftWideString"},
    {FieldType::Memo, "ftMemo"},
    {FieldType::Integer, "ftInteger"},
    {FieldType::Float, "ftFloat"},
}};

} // namespace

FieldType fieldTypeFromName(const QString &name, bool *ok)
{
    for (const auto &[type, text] : names) {
        if (name.compare(QLatin1String(text), Qt::CaseInsensitive) == 0) {
            if (ok)
                *ok = true;
            return type;
        }
    }
    // An unknown name yields Unknown, the same result as "ftUnknown" itself; only *ok tells the
    // two apart.
    if (ok)
        *ok = false;
    return FieldType::Unknown;
}

QString fieldTypeName(FieldType type)
{
    for (const auto &[known, text] : names) {
        if (known == type)
            return QLatin1String(text);
    }
    // Reached only for a value that is not in the table, which is named as ftUnknown.
    return QStringLiteral("ftUnknown");
}

} // namespace velistra::db
