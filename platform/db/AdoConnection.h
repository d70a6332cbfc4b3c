#pragma once

#include "platform/db/ResultSet.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <memory>

namespace velistra::db {

class AdoQuery;
class MemoryDatabase;

// The connection to a Jet 4.0 database file. Opening it checks the file and
// its catalog; each table is read, read-only, into a working copy the first
// time a query names it. The file stays open, shared, until the connection
// closes, and every table is read from it.
class AdoConnection : public QObject
{
    Q_OBJECT

public:
    static const QString jetProvider; // "Microsoft.Jet.OLEDB.4.0"

    enum class ConnectMode {
        Unknown,
        Read,
        Write,
        ReadWrite,
        ShareDenyRead,
        ShareDenyWrite,
        ShareExclusive,
        ShareDenyNone,
    };
    Q_ENUM(ConnectMode)
    // "cmShareDenyNone" -> ShareDenyNone; Unknown, with *ok false, for others.
    static ConnectMode connectModeFromName(const QString &name, bool *ok = nullptr);

    explicit AdoConnection(QObject *parent = nullptr);
    ~AdoConnection() override;

    QString connectionString() const { return m_connectionString; }
    void setConnectionString(const QString &text);
    // No login dialog exists; user and password always come from the string.
    bool loginPrompt() const { return m_loginPrompt; }
    void setLoginPrompt(bool prompt) { m_loginPrompt = prompt; }
    // The file is only ever read, so every mode shares it with other programs.
    ConnectMode mode() const { return m_mode; }
    void setMode(ConnectMode mode) { m_mode = mode; }
    // Used when the connection string names no provider.
    QString provider() const { return m_provider; }
    void setProvider(const QString &provider) { m_provider = provider; }

    bool connected() const { return m_database != nullptr; }
    void setConnected(bool connected);
    // Raises EDatabaseError (naming the provider or the file) when the
    // database cannot be opened; stays closed then.
    void open();
    // Closes the queries that use this connection first.
    void close();

    // The file the open connection read, as an absolute path.
    QString databasePath() const { return m_databasePath; }
    QStringList tableNames() const;

    // For queries: runs SQL with positional parameters on the open connection.
    ResultSet execute(const QString &sql, const QList<QVariant> &parameters);
    void indexColumns(const QStringList &columns);

    void attachQuery(AdoQuery *query);
    void detachQuery(AdoQuery *query);

signals:
    void connectedChanged(bool connected);

private:
    MemoryDatabase &database();

    QString m_connectionString;
    bool m_loginPrompt = true;
    ConnectMode m_mode = ConnectMode::Unknown;
    QString m_provider;
    QString m_databasePath;
    std::unique_ptr<MemoryDatabase> m_database;
    QList<QPointer<AdoQuery>> m_queries;
};

} // namespace velistra::db
