#pragma once

#include "tools/jetwriter/JetWriter.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace testsupport {

// Writes a Jet 4.0 file with our writer and returns its path.
QString writeJetFile(const QString &path, const std::vector<jet::Table> &tables);

// A small reaction table and class table, as the store expects them.
std::vector<jet::Table> terminologyTables();

// The data module's stored connection string, written out as the layout holds it.
QString storedConnectionString();

QByteArray readAll(const QString &path);
void writeAll(const QString &path, const QByteArray &bytes);

// Switches the current working directory for the lifetime of the object.
class WorkingDirectory
{
public:
    explicit WorkingDirectory(const QString &path);
    ~WorkingDirectory();
    WorkingDirectory(const WorkingDirectory &) = delete;
    WorkingDirectory &operator=(const WorkingDirectory &) = delete;

private:
    QString m_previous;
};

// Sets (or unsets, for a null value) an environment variable for the
// lifetime of the object.
class EnvironmentVariable
{
public:
    EnvironmentVariable(const char *name, const QByteArray &value);
    ~EnvironmentVariable();
    EnvironmentVariable(const EnvironmentVariable &) = delete;
    EnvironmentVariable &operator=(const EnvironmentVariable &) = delete;

private:
    const char *m_name;
    bool m_wasSet;
    QByteArray m_previous;
};

} // namespace testsupport
