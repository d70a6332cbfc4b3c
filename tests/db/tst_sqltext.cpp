/*
 * Checks two text parsers: SqlPlaceholders, which turns named ":name" parameters into "?" and
 * lists the names and compared columns, and ConnectionString, which splits "key=value;" text into
 * keys and values. Each table-driven slot takes its rows from its "_data" partner through QFETCH,
 * and each check compares the parser's fields with the expected ones. Malformed connection strings
 * must raise EDatabaseError.
 */
#include "support/DbTestSupport.h"
#include "platform/core/Exception.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/SqlPlaceholders.h"

#include <QtTest>

using namespace velistra;
using namespace velistra::db;

class TestSqlText : public QObject
{
    Q_OBJECT

private slots:
    void placeholdersBecomePositional_data();
    void placeholdersBecomePositional();
    void connectionStringKeysAndValues();
    void connectionStringQuoting_data();
    void connectionStringQuoting();
    void malformedConnectionStringIsRefused();
};

void TestSqlText::placeholdersBecomePositional_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("positional");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("compared");

    QTest::newRow("none") << "SELECT * FROM LJXT" << "SELECT * FROM LJXT" << QStringList{} << QStringList{};
    // Names are listed once per occurrence, in order, but the column SID is listed once though it
    // is compared to three placeholders.
    QTest::newRow("three names")
        << "SELECT * FROM LJXT\nWHERE SID=:SID1 OR SID=:SID2 OR SID=:SID3"
        << "SELECT * FROM LJXT\nWHERE SID=? OR SID=? OR SID=?" << QStringList{"SID1", "SID2", "SID3"}
        << QStringList{"SID"};
    // One name used three times yields three "?" and three entries, while the three distinct
    // compared columns are kept in text order.
    QTest::newRow("one name three times")
        << "SELECT * FROM WHOART\nWHERE SID1=:SID OR SID2=:SID OR SID3=:SID"
        << "SELECT * FROM WHOART\nWHERE SID1=? OR SID2=? OR SID3=?" << QStringList{"SID", "SID", "SID"}
        << QStringList{"SID1", "SID2", "SID3"};
    // A colon inside single quotes, double quotes or brackets is left as text; only the bare ":N"
    // becomes "?".
    QTest::newRow("inside quotes stays text")
        << "SELECT ':A', \"x:B\", [c:C] FROM T WHERE N = :N" << "SELECT ':A', \"x:B\", [c:C] FROM T WHERE N = ?"
        << QStringList{"N"} << QStringList{"N"};
    // A doubled single quote stays inside the quoted text, so ":X" after it is not a placeholder.
    QTest::newRow("doubled quote inside text")
        << "SELECT * FROM T WHERE A = 'it''s :X' AND B = :Y" << "SELECT * FROM T WHERE A = 'it''s :X' AND B = ?"
        << QStringList{"Y"} << QStringList{"B"};
    // A colon followed by a blank is not a placeholder; "_a1" shows that a name may start with an
    // underscore and hold digits, and with no "column =" before it nothing is compared.
    QTest::newRow("colon without a name") << "SELECT 1 : 2, :_a1" << "SELECT 1 : 2, ?" << QStringList{"_a1"}
                                          << QStringList{};
}

void TestSqlText::placeholdersBecomePositional()
{
    QFETCH(QString, sql);
    QFETCH(QString, positional);
    QFETCH(QStringList, names);
    QFETCH(QStringList, compared);
    const SqlPlaceholders parsed = SqlPlaceholders::parse(sql);
    QCOMPARE(parsed.positionalText, positional);
    QCOMPARE(parsed.names, names);
    QCOMPARE(parsed.comparedColumns, compared);
}

void TestSqlText::connectionStringKeysAndValues()
{
    const QString stored = testsupport::storedConnectionString();
    const ConnectionString parsed = ConnectionString::parse(stored);
    // Lookups below ignore case, as "provider" and "DATA SOURCE" show.
    QCOMPARE(parsed.keys().size(), 19);
    QCOMPARE(parsed.value("provider"), QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
    QCOMPARE(parsed.value("DATA SOURCE"), QStringLiteral("ADR.mdb"));
    QCOMPARE(parsed.value("User ID"), QStringLiteral("Admin"));
    QVERIFY(parsed.contains("Password"));
    // A key given with an empty value still counts for contains().
    QCOMPARE(parsed.value("Password"), QString());
    QCOMPARE(parsed.value("Jet OLEDB:Don't Copy Locale on Compact"), QStringLiteral("False"));
    QCOMPARE(parsed.value("Jet OLEDB:Engine Type"), QStringLiteral("5"));
    QVERIFY(!parsed.contains("Initial Catalog"));
}

void TestSqlText::connectionStringQuoting_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("value");

    // Blanks around key and value are trimmed, inner blanks kept, and a trailing ";" is accepted.
    QTest::newRow("plain, blanks trimmed") << "Data Source =  my file.mdb ;" << "my file.mdb";
    QTest::newRow("empty quotes") << "Data Source=\"\"" << "";
    QTest::newRow("double quotes keep ;") << "Data Source=\"a;b.mdb\";Mode=Read" << "a;b.mdb";
    QTest::newRow("doubled double quote") << "Data Source=\"a\"\"b\"" << "a\"b";
    QTest::newRow("single quotes") << "Data Source='it''s.mdb'" << "it's.mdb";
    // Keys match without case, so the later entry replaces the earlier one.
    QTest::newRow("last entry wins") << "Data Source=a.mdb;data source=b.mdb" << "b.mdb";
    QTest::newRow("empty entries skipped") << ";;Data Source=a.mdb;;" << "a.mdb";
}

void TestSqlText::connectionStringQuoting()
{
    QFETCH(QString, text);
    QFETCH(QString, value);
    QCOMPARE(ConnectionString::parse(text).value("Data Source"), value);
}

void TestSqlText::malformedConnectionStringIsRefused()
{
    // These are, in turn: a key with no "=", an empty key, an unclosed quote, and text after a
    // closing quote.
    for (const QString &text : {QStringLiteral("Provider"), QStringLiteral("=x"), QStringLiteral("Data Source=\"a.mdb"),
                                QStringLiteral("Data Source=\"a\" b")}) {
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ConnectionString::parse(text));
    }
}

QTEST_GUILESS_MAIN(TestSqlText)
#include "tst_sqltext.moc"
