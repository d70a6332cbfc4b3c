#pragma once

#include <QList>
#include <QString>

namespace velistra::db {

// An OLE DB style connection string: "Key=Value;Key=Value;...".
// Keys match without regard to letter case; a value may be quoted with
// double or single quotes (a doubled quote inside stands for one), so
// `""` is an empty value.
class ConnectionString
{
public:
    // Raises EDatabaseError when an entry has no key or no '='.
    static ConnectionString parse(const QString &text);

    bool contains(const QString &key) const;
    // The value of the last entry with this key; empty when there is none.
    QString value(const QString &key) const;
    QStringList keys() const;

private:
    struct Entry
    {
        QString key;
        QString value;
    };
    QList<Entry> m_entries;
};

} // namespace velistra::db
