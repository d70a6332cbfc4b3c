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

// Another terminology file, whose first table is an old copy of the
// reactions: its definition takes the page on which the first file keeps
// WHOART, so a reader that looked up the old page in the new file would
// read WHOART_OLD's rows.
std::vector<jet::Table> otherTerminologyTables();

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
