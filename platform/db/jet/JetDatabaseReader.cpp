#include "platform/db/jet/JetDatabaseReader.h"

#include "platform/db/jet/Catalog.h"
#include "platform/db/jet/HeaderCheck.h"
#include "platform/db/jet/JetFile.h"
#include "platform/db/jet/TableDefinition.h"
#include "platform/db/jet/TableReader.h"

#include <cstdio>

namespace velistra::db {

using namespace jetread;

QString printableName(const QString &text)
{
    QString shown = text;
    for (QChar &c : shown) {
        if (!c.isPrint() && !c.isSurrogate())
            c = QChar::ReplacementCharacter;
    }
    return shown;
}

JetDatabaseReader::JetDatabaseReader(QString path)
    : m_path(std::move(path))
    , m_tables(std::make_unique<QList<CatalogEntry>>())
{
}

JetDatabaseReader::~JetDatabaseReader() = default;
JetDatabaseReader::JetDatabaseReader(JetDatabaseReader &&) noexcept = default;
JetDatabaseReader &JetDatabaseReader::operator=(JetDatabaseReader &&) noexcept = default;

void JetDatabaseReader::open()
{
    checkFileAt(m_path);
    auto file = std::make_unique<JetFile>(m_path);
    // The path was checked before it was opened; the checks are made again
    // on what was opened, in case the path was replaced in between.
    const FileStamp before = file->refresh();
    try {
        if (file->pageCount() <= catalogPage)
            file->damaged(QString(), QStringLiteral("its catalog cannot be read"));
        *m_tables = readCatalog(*file);
    } catch (const EDatabaseError &) {
        // Damage seen in a file that changed meanwhile may be no damage.
        if (file->changedSince(before))
            file->writtenMeanwhile();
        throw;
    }
    if (file->changedSince(before))
        file->writtenMeanwhile();
    m_file = std::move(file);
}

QStringList JetDatabaseReader::tableNames() const
{
    QStringList names;
    for (const CatalogEntry &table : std::as_const(*m_tables))
        names.append(table.name);
    return names;
}

bool JetDatabaseReader::hasTable(const QString &name) const
{
    return findTable(*m_tables, name) != nullptr;
}

void JetDatabaseReader::readTable(const QString &name, JetTableSink &sink) const
{
    const CatalogEntry *opened = findTable(*m_tables, name);
    if (!m_file || !opened)
        raise(QStringLiteral("The database file %1 has no table '%2'.").arg(quoted(m_path), printableName(name)));
    const QString shownName = printableName(opened->name);
    // The open file may have been written over in place since it was
    // opened: its header is checked again, and the table is looked up in
    // its catalog as it now is. Every page the read uses is logged, so that
    // a table read while someone wrote to the file, which may belong to
    // neither its old content nor its new, is refused.
    const auto writtenMeanwhile = [&] {
        raise(QStringLiteral("Table '%1' cannot be read: the database file %2 was written to while it was being read.")
                  .arg(shownName, quoted(m_path)));
    };
    FileStamp before;
    QList<CatalogEntry> catalog;
    try {
        before = m_file->refresh();
    } catch (const EDatabaseError &error) {
        raise(QStringLiteral("Table '%1' cannot be read: %2").arg(shownName, error.message()));
    }
    try {
        catalog = readCatalog(*m_file);
    } catch (const EDatabaseError &error) {
        if (m_file->changedSince(before))
            writtenMeanwhile();
        raise(QStringLiteral("Table '%1' cannot be read: %2").arg(shownName, error.message()));
    }
    try {
        const CatalogEntry *entry = findTable(catalog, name);
        if (!entry)
            raise(QStringLiteral("The database file %1 has no table '%2'.").arg(quoted(m_path), printableName(name)));
        MdbCatalogEntry native{};
        native.mdb = m_file->mdb();
        native.object_type = MDB_TABLE;
        native.table_pg = entry->page;
        native.flags = entry->flags;
        std::snprintf(native.object_name, sizeof native.object_name, "%s", entry->nativeName.c_str());
        const Table table = readDefinition(*m_file, &native, entry->name);
        TableReader reader(*m_file, table.get(), entry->name);
        sink.beginTable(reader.describe());
        reader.readRows(sink);
        // A page libmdb was refused and read past without a word.
        if (m_file->refusedPastEnd())
            m_file->damaged(entry->name, QStringLiteral("it points past the end of the file"));
    } catch (const EDatabaseError &) {
        if (m_file->changedSince(before))
            writtenMeanwhile();
        throw;
    }
    if (m_file->changedSince(before))
        writtenMeanwhile();
    sink.endTable();
}

void JetDatabaseReader::read(JetTableSink &sink)
{
    open();
    const QList<CatalogEntry> tables = *m_tables;
    for (const CatalogEntry &table : tables)
        readTable(table.name, sink);
}

} // namespace velistra::db
