#pragma once

#include <QString>
#include <QStringList>

namespace velistra::db {

// SQL text with named placeholders (":NAME", outside quotes) turned into
// positional ones ("?"), the names kept in the order they appear.
struct SqlPlaceholders
{
    QString positionalText;
    QStringList names;
    // Columns compared with a placeholder ("SID1=:SID"): worth an index.
    QStringList comparedColumns;

    static SqlPlaceholders parse(const QString &sql);
};

} // namespace velistra::db
