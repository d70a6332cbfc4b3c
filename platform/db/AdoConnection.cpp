/*
 * Implements the Jet connection. open() parses the connection string, accepts only the Jet
 * provider, turns the Data Source into an absolute path and reads that file into a MemoryDatabase.
 * close() first closes every attached query that still exists, then drops the database. Queries
 * register through attachQuery and run SQL through execute, which raises EDatabaseError while the
 * connection is closed. connectedChanged is emitted only when the state really changes.
 */
#include "platform/db/AdoConnection.h"

#include "platform/core/Exception.h"
#include "platform/db/AdoQuery.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/jet/JetDatabaseReader.h"
#include "platform/db/MemoryDatabase.h"

#include <QDir>
#include <QMetaEnum>

namespace velistra::db {

const QString AdoConnection::jetProvider = QStringLiteral("Microsoft.Jet.OLEDB.4.0");

AdoConnection::ConnectMode AdoConnection::connectModeFromName(const QString &name, bool *ok)
{
    const QMetaEnum modes = QMetaEnum::fromType<ConnectMode>();
    // Only names with the "cm" prefix are tried; the rest, such as "ShareDenyNone", is looked up
    // among the enumerator names.
    if (name.startsWith(QLatin1String("cm"))) {
        bool found = false;
        const int value = modes.keyToValue(name.mid(2).toLatin1().constData(), &found);
        if (found) {
            if (ok)
                *ok = true;
            return ConnectMode(value);
        }
    }
    if (ok)
        *ok = false;
    return ConnectMode::Unknown;
}

AdoConnection::AdoConnection(QObject *parent)
    : QObject(parent)
{
}

AdoConnection::~AdoConnection()
{
    close();
}

void AdoConnection::setConnectionString(const QString &text)
{
    m_connectionString = text;
}

void AdoConnection::setConnected(bool connected)
{
    if (connected)
        open();
    else
        close();
}

void AdoConnection::open()
{
    // Opening an open connection does nothing: no second signal, and a changed connection string
    // has no effect until close.
    if (m_database)
        return;

    const ConnectionString settings = ConnectionString::parse(m_connectionString);
    // A Provider key in the string takes precedence over the provider property.
    const QString provider = settings.contains(QStringLiteral("Provider")) ? settings.value(QStringLiteral("Provider"))
                                                                           : m_provider;
    if (provider.isEmpty())
        throw EDatabaseError(QStringLiteral("The connection string names no provider."));
    // The comparison ignores case, so "microsoft.jet.oledb.4.0" is accepted too.
    if (provider.compare(jetProvider, Qt::CaseInsensitive) != 0) {
        throw EDatabaseError(
            QStringLiteral("The provider '%1' cannot be found; only the provider %2 is available.").arg(provider, jetProvider));
    }
    const QString source = settings.value(QStringLiteral("Data Source"));
    if (source.isEmpty())
        throw EDatabaseError(QStringLiteral("The connection string names no Data Source."));

    // A relative name is looked for in the current working directory.
    const QString path = QDir::cleanPath(QDir::current().absoluteFilePath(source));
    // The database is stored only after open() returns, so an exception while reading the file
    // leaves the connection closed with no path recorded.
    auto database = std::make_unique<MemoryDatabase>();
    database->open(JetDatabaseReader(path));

    m_database = std::move(database);
    m_databasePath = path;
    emit connectedChanged(true);
}

void AdoConnection::close()
{
    if (!m_database)
        return;
    // Iterates over a copy so that queries detaching while they close cannot disturb the loop;
    // QPointer entries of destroyed queries are skipped.
    const QList<QPointer<AdoQuery>> queries = m_queries;
    for (const QPointer<AdoQuery> &query : queries) {
        if (query)
            query->close();
    }
    // Dropped only after the queries have closed.
    m_database.reset();
    m_databasePath.clear();
    emit connectedChanged(false);
}

QStringList AdoConnection::tableNames() const
{
    return m_database ? m_database->tableNames() : QStringList();
}

MemoryDatabase &AdoConnection::database()
{
    if (!m_database)
        throw EDatabaseError(QStringLiteral("%1: The connection is not open.").arg(objectName()));
    return *m_database;
}

ResultSet AdoConnection::execute(const QString &sql, const QList<QVariant> &parameters)
{
    return database().run(sql, parameters);
}

void AdoConnection::indexColumns(const QStringList &columns)
{
    MemoryDatabase &db = database();
    for (const QString &column : columns)
        db.indexColumn(column);
}

void AdoConnection::attachQuery(AdoQuery *query)
{
    // Null pointers and queries already in the list are ignored, so each query appears at most
    // once.
    if (query && !m_queries.contains(query))
        m_queries.append(query);
}

void AdoConnection::detachQuery(AdoQuery *query)
{
    // removeAll also removes any null QPointer entry equal to a null argument.
    m_queries.removeAll(query);
}

} // namespace velistra::db
