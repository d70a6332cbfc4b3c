#pragma once

// The parts of the Jet 4.0 file layout that the reader checks for itself,
// and the small helpers its steps share.

#include "platform/core/Exception.h"

#include <QString>
#include <QtEndian>

#include <mdbtools.h>

#include <cstddef>
#include <memory>

namespace velistra::db::jetread {

constexpr qint64 pageSize = 4096;

// Row offsets carry two flags: a deleted row, and a row moved to another
// page, whose place then holds only the page and row it moved to.
constexpr int rowOffsetMask = 0x1fff;
constexpr int deletedRowFlag = 0x8000;
constexpr int movedRowFlag = 0x4000;

// Data pages: their kind, the table that owns them, how many rows they hold.
constexpr unsigned char tableDefinitionPage = 0x02;
constexpr unsigned char dataPage = 0x01;
constexpr int dataOwnerOffset = 4;
constexpr int dataRowCountOffset = 0x0c;
// Long values are kept on data pages whose owner is this mark.
constexpr unsigned char longValueOwner[] = {'L', 'V', 'A', 'L'};

// The catalog (MSysObjects) has its definition on this page.
constexpr unsigned long catalogPage = 2;

inline quint16 get16(const unsigned char *bytes)
{
    return qFromLittleEndian<quint16>(bytes);
}

inline quint32 get32(const unsigned char *bytes)
{
    return qFromLittleEndian<quint32>(bytes);
}

inline QString quoted(const QString &path)
{
    return QStringLiteral("'%1'").arg(path);
}

[[noreturn]] inline void raise(const QString &message)
{
    throw EDatabaseError(message);
}

struct TableFreer
{
    void operator()(MdbTableDef *table) const { mdb_free_tabledef(table); }
};
// A table definition as libmdb reads it.
using Table = std::unique_ptr<MdbTableDef, TableFreer>;

inline const MdbColumn *columnAt(const MdbTableDef *table, unsigned int index)
{
    return static_cast<const MdbColumn *>(g_ptr_array_index(table->columns, index));
}

} // namespace velistra::db::jetread
