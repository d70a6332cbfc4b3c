#pragma once

#include "platform/db/jet/JetFormat.h"

#include <QString>

namespace velistra::db::jetread {

class JetFile;

// Reads a table's definition and columns through libmdb, after checking
// what libmdb would otherwise take on trust: the definition page itself,
// the counts that size its reads, and the page map's header.
// Raises EDatabaseError naming the table.
Table readDefinition(const JetFile &file, MdbCatalogEntry *entry, const QString &name);

} // namespace velistra::db::jetread
