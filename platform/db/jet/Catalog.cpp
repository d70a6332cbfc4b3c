/*
 * Reads the catalog table through the same definition and row-walking code as any table, picks out
 * four columns by name and type, and keeps each row describing a non-system table as a
 * CatalogEntry.
 */
#include "platform/db/jet/Catalog.h"

#include "platform/db/jet/JetFile.h"
#include "platform/db/jet/JetText.h"
#include "platform/db/jet/RowWalker.h"
#include "platform/db/jet/TableDefinition.h"

#include <cstdio>
#include <cstring>

namespace velistra::db::jetread {

namespace {

// Catalog entries: object type of a table, flags of system tables.
constexpr int tableObject = 1;
constexpr quint32 systemTableFlags = 0x80000002u;
constexpr quint32 tablePageMask = 0x00ffffffu;

} // namespace

QList<CatalogEntry> readCatalog(const JetFile &file)
{
    const QString name = QStringLiteral("MSysObjects");
    // The catalog has no entry of its own, so one naming it at its fixed page is made by hand;
    // snprintf cuts the name to fit the buffer.
    MdbCatalogEntry entry{};
    entry.mdb = file.mdb();
    entry.object_type = MDB_TABLE;
    entry.table_pg = catalogPage;
    std::snprintf(entry.object_name, sizeof entry.object_name, "%s", "MSysObjects");
    const Table table = readDefinition(file, &entry, name);

    int id = -1;
    int objectName = -1;
    int type = -1;
    int flags = -1;
    for (unsigned int i = 0; i < table->num_cols; ++i) {
        const MdbColumn *column = columnAt(table.get(), i);
        if (std::strcmp(column->name, "Id") == 0 && column->col_type == MDB_LONGINT)
            id = int(i);
        else if (std::strcmp(column->name, "Name") == 0 && column->col_type == MDB_TEXT)
            objectName = int(i);
        else if (std::strcmp(column->name, "Type") == 0 && column->col_type == MDB_INT)
            type = int(i);
        else if (std::strcmp(column->name, "Flags") == 0 && column->col_type == MDB_LONGINT)
            flags = int(i);
    }
    // A catalog lacking any of the four columns, with the types asked for, is reported as damage.
    if (id < 0 || objectName < 0 || type < 0 || flags < 0)
        file.damaged(QString(), QStringLiteral("its catalog cannot be read"));

    QList<CatalogEntry> tables;
    RowWalker walker(file, table.get(), name);
    std::string text;
    walker.forEachRow([&](const MdbField *fields) {
        // A cracked row holds its fields in column order.
        const MdbField &typeField = fields[type];
        const MdbField &idField = fields[id];
        const MdbField &flagsField = fields[flags];
        const MdbField &nameField = fields[objectName];
        // Rows without a type, id or name cannot describe a table and are passed over; a missing
        // flags field counts as no flags.
        if (typeField.is_null || idField.is_null || nameField.is_null)
            return;
        // Field sizes are checked before get16 and get32 read their two or four bytes.
        walker.requireSize(typeField, 2);
        if (qint16(get16(walker.bytesOf(typeField))) != tableObject)
            return;
        walker.requireSize(idField, 4);
        quint32 tableFlags = 0;
        if (!flagsField.is_null) {
            walker.requireSize(flagsField, 4);
            tableFlags = get32(walker.bytesOf(flagsField));
        }
        // A row with any of the system bits set is left out.
        if (tableFlags & systemTableFlags)
            return;
        // text is reused across rows; the decoded UTF-8 name is kept both as a QString and as raw
        // bytes.
        decodeJetText(walker.bytesOf(nameField), std::size_t(nameField.siz), text);
        CatalogEntry listed;
        listed.name = QString::fromUtf8(text.data(), qsizetype(text.size()));
        listed.nativeName = text;
        // Only the low 24 bits of the Id give the table's definition page.
        listed.page = get32(walker.bytesOf(idField)) & tablePageMask;
        listed.flags = int(tableFlags);
        tables.append(listed);
    });
    return tables;
}

const CatalogEntry *findTable(const QList<CatalogEntry> &tables, const QString &name)
{
    for (const CatalogEntry &table : tables) {
        // The first match in list order wins; the pointer stays valid only while the list is
        // unchanged.
        if (table.name.compare(name, Qt::CaseInsensitive) == 0)
            return &table;
    }
    return nullptr;
}

} // namespace velistra::db::jetread
