#pragma once

#include <QList>
#include <QString>

#include <string>

namespace velistra::db::jetread {

class JetFile;

// A user table as the catalog lists it.
struct CatalogEntry
{
    QString name;
    std::string nativeName;
    unsigned long page = 0;
    int flags = 0;
};

// The user tables listed in the catalog (MSysObjects, whose definition
// starts on page 2). Read here rather than by libmdb's catalog reader,
// which also parses stored properties that a damaged file can garble.
// Raises EDatabaseError.
QList<CatalogEntry> readCatalog(const JetFile &file);

// Jet matches table names without regard to letter case; null if none.
const CatalogEntry *findTable(const QList<CatalogEntry> &tables, const QString &name);

} // namespace velistra::db::jetread
