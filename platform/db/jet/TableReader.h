#pragma once

#include "platform/db/jet/JetDatabaseReader.h"
#include "platform/db/jet/JetFormat.h"
#include "platform/db/jet/LongValues.h"
#include "platform/db/jet/RowWalker.h"

#include <string>
#include <vector>

namespace velistra::db::jetread {

// Describes one table and hands its rows to a sink, each value decoded
// into what the store keeps: text, an integer, a real number or NULL.
class TableReader
{
public:
    TableReader(const JetFile &file, MdbTableDef *table, const QString &name);

    JetTable describe() const;
    void readRows(JetTableSink &sink);

private:
    JetValue text(int index);
    // A value that cannot be told is NULL: it is not there for the store.
    JetValue decode(const MdbColumn *column, const MdbField &field, int index);

    const JetFile &m_file;
    MdbHandle *m_mdb;
    MdbTableDef *m_table;
    QString m_name;
    RowWalker m_walker;
    LongValues m_longValues;
    std::vector<std::string> m_texts;
    std::vector<JetValue> m_values;
};

} // namespace velistra::db::jetread
