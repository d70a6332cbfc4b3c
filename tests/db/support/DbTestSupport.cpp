/*
 * Helpers for the database tests: they build Jet files from in-memory tables, supply a small
 * terminology fixture and a variant of it, read and write whole files, and scope changes to the
 * working directory and environment. Any helper that fails stops the run with qFatal instead of
 * returning an error. Both scope classes save the prior state in the constructor and restore it in
 * the destructor, so nested objects unwind in reverse order.
 */
#include "DbTestSupport.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace testsupport {

QString writeJetFile(const QString &path, const std::vector<jet::Table> &tables)
{
    jet::Jet4Writer::write(path.toStdString(), tables);
    return path;
}

std::vector<jet::Table> terminologyTables()
{
    using jet::Column;
    // The rows hold both an empty and a null class ID ("1236" has SID2 "" and SID3 null), so the
    // fixture keeps the two apart.
    jet::Table reactions{{"WHOART",
                          {Column::text("TID", 4), Column::text("PY", 50), Column::text("NAME", 100),
                           Column::text("ENAME", 100), Column::text("SID1", 4), Column::text("SID2", 4),
                           Column::text("SID3", 4)}},
                         {
                             {"0268", "FT", "腹痛", "ABDOMINAL PAIN", "0600", "1810", std::nullopt},
                             {"0634", "LC", "流产", "ABORTION", "1500", "1420", "1810"},
                             {"0635", "GQLC", "过期流产", "ABORTION MISSED", "1500", "1420", "1810"},
                             {"1236", "XZZX", "先兆子痫", "ABORTION THREATENED", "1420", "", std::nullopt},
                             {"0027", "PZ", "皮疹", "RASH", "0100", std::nullopt, std::nullopt},
                         }};
    // Each non-empty class ID the reactions use (0100, 0600, 1420, 1500, 1810) has exactly one row
    // here.
    jet::Table classes{{"LJXT", {Column::text("SID", 4), Column::text("NAME", 100), Column::text("ENAME", 100)}},
                       {
                           {"0100", "皮肤及其附件损害", "SKIN AND APPENDAGES DISORDERS"},
                           {"0600", "胃肠系统损害", "GASTRO-INTESTINAL SYSTEM DISORDERS"},
                           {"1420", "女性生殖系统损害", "REPRODUCTIVE DISORDERS, FEMALE"},
                           {"1500", "胎儿异常", "FOETAL DISORDERS"},
                           {"1810", "全身性损害", "BODY AS A WHOLE - GENERAL DISORDERS"},
                       }};
    return {reactions, classes};
}

std::vector<jet::Table> otherTerminologyTables()
{
    const std::vector<jet::Table> sound = terminologyTables();
    // A copy of WHOART's spec under a new name, placed first so its definition is written ahead of
    // WHOART's.
    jet::Table old = sound.front();
    old.spec.name = "WHOART_OLD";
    old.rows = {{"9001", "JB", "旧表", "OLD TABLE", "0100", std::nullopt, std::nullopt}};
    jet::Table reactions = sound.front();
    // Same name and columns as the first file's WHOART, but with one different row, so rows read
    // from the wrong table differ.
    reactions.rows = {{"0444", "XB", "新表", "NEW TABLE", "1810", std::nullopt, std::nullopt}};
    return {old, reactions, sound.back()};
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A short write fails just as a failed open does; Truncate drops any longer earlier content.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// The current directory is saved before the change so the destructor can return to it.
WorkingDirectory::WorkingDirectory(const QString &path)
    : m_previous(QDir::currentPath())
{
    if (!QDir::setCurrent(path))
        qFatal("cannot change to %s", qPrintable(path));
}

WorkingDirectory::~WorkingDirectory()
{
    QDir::setCurrent(m_previous);
}

// qgetenv gives an empty array for an unset variable, so m_wasSet is what tells unset from
// set-to-empty.
EnvironmentVariable::EnvironmentVariable(const char *name, const QByteArray &value)
    : m_name(name)
    , m_wasSet(qEnvironmentVariableIsSet(name))
    , m_previous(qgetenv(name))
{
    // Only a null QByteArray unsets; an empty non-null one sets the variable to an empty value.
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value);
}

EnvironmentVariable::~EnvironmentVariable()
{
    // A variable that was unset before is removed again, not left empty.
    if (m_wasSet)
        qputenv(m_name, m_previous);
    else
        qunsetenv(m_name);
}

QString storedConnectionString()
{
    return QStringLiteral(
        "Provider=Microsoft.Jet.OLEDB.4.0;Password=\"\";User ID=Admin;Data Source=ADR.mdb;Mode=Share Deny None;"
        "Extended Properties=\"\";Jet OLEDB:System database=\"\";Jet OLEDB:Registry Path=\"\";"
        "Jet OLEDB:Database Password=\"\";Jet OLEDB:Engine Type=5;Jet OLEDB:Database Locking Mode=1;"
        "Jet OLEDB:Global Partial Bulk Ops=2;Jet OLEDB:Global Bulk Transactions=1;"
        "Jet OLEDB:New Database Password=\"\";Jet OLEDB:Create System Database=False;"
        "Jet OLEDB:Encrypt Database=False;Jet OLEDB:Don't Copy Locale on Compact=False;"
        "Jet OLEDB:Compact Without Replica Repair=False;Jet OLEDB:SFP=False");
}

} // namespace testsupport
