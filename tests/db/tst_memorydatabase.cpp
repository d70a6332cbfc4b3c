#include "support/DbTestSupport.h"

#include "platform/core/Exception.h"
#include "platform/db/DatabaseRuntime.h"
#include "platform/db/FilterExpression.h"
#include "platform/db/JetDatabaseReader.h"
#include "platform/db/MemoryDatabase.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace velistra;
using namespace velistra::db;

namespace {

const QStringList everyColumn{"TID", "PY", "NAME", "ENAME", "SID1", "SID2", "SID3", "SID"};

QString rowText(const ResultSet &rows, int row)
{
    QStringList values;
    for (int column = 0; column < rows.columnCount(); ++column) {
        const QVariant value = rows.value(row, column);
        values.append(value.isNull() ? QStringLiteral("<null>") : value.toString());
    }
    return values.join(QLatin1Char('|'));
}

QStringList rowTexts(const ResultSet &rows)
{
    QStringList texts;
    for (int row = 0; row < rows.rowCount(); ++row)
        texts.append(rowText(rows, row));
    return texts;
}

} // namespace

class TestMemoryDatabase : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void queriesSeeTheLoadedRowsWithAndWithoutLookups_data();
    void queriesSeeTheLoadedRowsWithAndWithoutLookups();
    void textSurvivesTheRoundTrip();
    void filtersFoldLettersBeyondAscii_data();
    void filtersFoldLettersBeyondAscii();
    void resultsOutliveTheDatabase();
    void markedColumnsAreLookedUpNotScanned();
    void eachTableIsReadOnceWhenAStatementFirstNamesIt();

private:
    QTemporaryDir m_dir;
    QString m_terminology;
    DatabaseRuntime m_runtime;
};

void TestMemoryDatabase::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_terminology = testsupport::writeJetFile(m_dir.filePath("terminology.mdb"), testsupport::terminologyTables());
}

void TestMemoryDatabase::queriesSeeTheLoadedRowsWithAndWithoutLookups_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("parameters");
    QTest::addColumn<QStringList>("expected"); // in order when the SQL orders, else sorted

    const QString byClass = QStringLiteral("SELECT * FROM WHOART WHERE SID1=? OR SID2=? OR SID3=?");
    QTest::newRow("class code in any of three columns")
        << byClass << QVariantList{"1420", "1420", "1420"}
        << QStringList{QStringLiteral("0634|LC|流产|ABORTION|1500|1420|1810"),
                       QStringLiteral("0635|GQLC|过期流产|ABORTION MISSED|1500|1420|1810"),
                       QStringLiteral("1236|XZZX|先兆子痫|ABORTION THREATENED|1420||<null>")};
    QTest::newRow("null code finds nothing") << byClass << QVariantList{QVariant(), QVariant(), QVariant()}
                                             << QStringList{};
    QTest::newRow("number against text column")
        << byClass << QVariantList{qlonglong(1500), qlonglong(1500), qlonglong(1500)}
        << QStringList{QStringLiteral("0634|LC|流产|ABORTION|1500|1420|1810"),
                       QStringLiteral("0635|GQLC|过期流产|ABORTION MISSED|1500|1420|1810")};
    QTest::newRow("text in letter case of its own")
        << "SELECT TID FROM WHOART WHERE PY=?" << QVariantList{"gqlc"} << QStringList{"0635"};
    QTest::newRow("binary collation keeps case")
        << "SELECT TID FROM WHOART WHERE PY=? COLLATE BINARY" << QVariantList{"gqlc"} << QStringList{};
    QTest::newRow("other collation is honoured")
        << "SELECT TID FROM WHOART WHERE PY=? COLLATE RTRIM" << QVariantList{"GQLC  "} << QStringList{"0635"};
    QTest::newRow("empty text is not null")
        << "SELECT TID FROM WHOART WHERE SID2=?" << QVariantList{""} << QStringList{"1236"};
    QTest::newRow("columns in another order")
        << "SELECT NAME, TID FROM WHOART WHERE TID=?" << QVariantList{"0268"} << QStringList{QStringLiteral("腹痛|0268")};
    QTest::newRow("ordered") << "SELECT SID FROM LJXT ORDER BY ENAME DESC" << QVariantList{}
                             << QStringList{"0100", "1420", "0600", "1500", "1810"};
    QTest::newRow("join") << "SELECT W.TID, L.SID FROM WHOART W JOIN LJXT L ON L.SID = W.SID2 WHERE W.PY = ?"
                          << QVariantList{"LC"} << QStringList{"0634|1420"};
    QTest::newRow("more columns than the table")
        << "SELECT *, 1 FROM LJXT WHERE SID=?" << QVariantList{"0100"}
        << QStringList{QStringLiteral("0100|皮肤及其附件损害|SKIN AND APPENDAGES DISORDERS|1")};
    QTest::newRow("count") << "SELECT COUNT(*) FROM WHOART" << QVariantList{} << QStringList{"5"};
    QTest::newRow("a whole table")
        << "SELECT * FROM LJXT" << QVariantList{}
        << QStringList{QStringLiteral("0100|皮肤及其附件损害|SKIN AND APPENDAGES DISORDERS"),
                       QStringLiteral("0600|胃肠系统损害|GASTRO-INTESTINAL SYSTEM DISORDERS"),
                       QStringLiteral("1420|女性生殖系统损害|REPRODUCTIVE DISORDERS, FEMALE"),
                       QStringLiteral("1500|胎儿异常|FOETAL DISORDERS"),
                       QStringLiteral("1810|全身性损害|BODY AS A WHOLE - GENERAL DISORDERS")};
}

void TestMemoryDatabase::queriesSeeTheLoadedRowsWithAndWithoutLookups()
{
    QFETCH(QString, sql);
    QFETCH(QVariantList, parameters);
    QFETCH(QStringList, expected);

    for (const bool lookups : {false, true}) {
        MemoryDatabase database;
        database.open(JetDatabaseReader(m_terminology));
        if (lookups) {
            for (const QString &column : everyColumn)
                database.indexColumn(column);
        }
        // Twice: the second run reuses the prepared statement.
        for (int run = 0; run < 2; ++run) {
            QStringList rows = rowTexts(database.run(sql, parameters));
            if (!sql.contains(QLatin1String("ORDER BY")))
                rows.sort();
            QCOMPARE(rows, expected);
        }
    }
}

void TestMemoryDatabase::textSurvivesTheRoundTrip()
{
    const QStringList texts{
        QStringLiteral("ABDOMINAL PAIN"),
        QStringLiteral("Ménière"),             // one byte a character in the file
        QStringLiteral("腹痛"),                 // two bytes a character
        QStringLiteral("A腹b痛c"),              // switching back and forth
        QStringLiteral("\U00020000\U0001F600"), // beyond the basic plane: surrogate pairs
        QStringLiteral("tab\there"),
        QString(""),
    };
    std::vector<jet::Row> rows;
    for (const QString &text : texts)
        rows.push_back({text.toStdString()});
    const QString path = testsupport::writeJetFile(m_dir.filePath("texts.mdb"),
                                                   {{{"T", {jet::Column::text("V", 50)}}, rows}});

    MemoryDatabase database;
    database.open(JetDatabaseReader(path));
    const ResultSet result = database.run(QStringLiteral("SELECT V FROM T"), {});
    QStringList read;
    for (int row = 0; row < result.rowCount(); ++row)
        read.append(result.value(row, 0).toString());
    QCOMPARE(read, texts);
}

void TestMemoryDatabase::filtersFoldLettersBeyondAscii_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("umlaut prefix") << QStringLiteral("V LIKE 'äp*'")
                                   << QStringList{QStringLiteral("Äpfel"), QStringLiteral("äPFEL")};
    QTest::newRow("umlaut equality") << QStringLiteral("V = 'ÄPFEL'")
                                     << QStringList{QStringLiteral("Äpfel"), QStringLiteral("äPFEL")};
    QTest::newRow("ASCII pattern, letter that folds to ASCII")
        << QStringLiteral("V LIKE 'k*'") << QStringList{QStringLiteral("\u212Aelvin"), QStringLiteral("kelvin")};
    QTest::newRow("ASCII pattern inside")
        << QStringLiteral("V LIKE '*PF*'")
        << QStringList{QStringLiteral("Äpfel"), QStringLiteral("äPFEL"), QStringLiteral("apfel")};
    QTest::newRow("Greek") << QStringLiteral("V LIKE 'σοφ*'") << QStringList{QStringLiteral("ΣΟΦΙΑ")};
}

void TestMemoryDatabase::filtersFoldLettersBeyondAscii()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, expected);

    std::vector<jet::Row> rows;
    for (const char *text : {"Äpfel", "äPFEL", "\u212Aelvin", "kelvin", "ΣΟΦΙΑ", "apfel"})
        rows.push_back({std::string(text)});
    const QString path = testsupport::writeJetFile(m_dir.filePath("letters.mdb"),
                                                   {{{"T", {jet::Column::text("V", 20)}}, rows}});
    MemoryDatabase database;
    database.open(JetDatabaseReader(path));
    const ResultSet result = database.run(QStringLiteral("SELECT * FROM T"), {});

    QStringList passing;
    for (const int row : FilterExpression::parse(filter).select(result))
        passing.append(result.value(row, 0).toString());
    QCOMPARE(passing, expected);
}

void TestMemoryDatabase::resultsOutliveTheDatabase()
{
    ResultSet whole;
    ResultSet some;
    {
        MemoryDatabase database;
        database.open(JetDatabaseReader(m_terminology));
        whole = database.run(QStringLiteral("SELECT * FROM WHOART"), {});
        some = database.run(QStringLiteral("SELECT TID, NAME FROM WHOART WHERE TID=?"), {QStringLiteral("0634")});
    }
    QCOMPARE(whole.rowCount(), 5);
    QCOMPARE(rowText(whole, 1), QStringLiteral("0634|LC|流产|ABORTION|1500|1420|1810"));
    QCOMPARE(rowTexts(some), QStringList{QStringLiteral("0634|流产")});
}

void TestMemoryDatabase::markedColumnsAreLookedUpNotScanned()
{
    // Big enough that a scan costs more than three lookups.
    using jet::Column;
    jet::Table reactions{{"WHOART", {Column::text("TID", 4), Column::text("SID1", 4), Column::text("SID2", 4),
                                     Column::text("SID3", 4)}},
                         {}};
    for (int i = 0; i < 300; ++i) {
        const std::string code = std::to_string(1000 + i % 30);
        reactions.rows.push_back({std::to_string(1000 + i), code, std::nullopt, code});
    }
    const QString path = testsupport::writeJetFile(m_dir.filePath("plan.mdb"), {reactions});

    const QString plan = QStringLiteral("EXPLAIN QUERY PLAN SELECT * FROM WHOART WHERE SID1=? OR SID2=? OR SID3=?");
    auto planOf = [&](bool marked) -> QString {
        MemoryDatabase database;
        database.open(JetDatabaseReader(path));
        if (marked) {
            for (const char *column : {"SID1", "SID2", "SID3"})
                database.indexColumn(QString::fromLatin1(column));
        }
        if (database.run(plan.mid(19), {"1007", "1007", "1007"}).rowCount() != 10)
            return QStringLiteral("wrong rows");
        const ResultSet steps = database.run(plan, {"1007", "1007", "1007"});
        QStringList details;
        for (int row = 0; row < steps.rowCount(); ++row)
            details.append(steps.value(row, steps.columnCount() - 1).toString());
        return details.join(QLatin1Char('\n'));
    };
    const QString scanned = planOf(false);
    QVERIFY2(!scanned.contains(QLatin1String("MULTI-INDEX OR")), qPrintable(scanned));
    const QString looked = planOf(true);
    QVERIFY2(looked.contains(QLatin1String("MULTI-INDEX OR")), qPrintable(looked));
}

void TestMemoryDatabase::eachTableIsReadOnceWhenAStatementFirstNamesIt()
{
    const QString path = m_dir.filePath("vanishing.mdb");
    QVERIFY(QFile::copy(m_terminology, path));
    MemoryDatabase database;
    database.open(JetDatabaseReader(path));
    QCOMPARE(database.tableNames(), (QStringList{"WHOART", "LJXT"}));
    QCOMPARE(database.run(QStringLiteral("SELECT * FROM whoart"), {}).rowCount(), 5);

    // Once read, a table no longer needs the file; one never named still does.
    QVERIFY(QFile::remove(path));
    const ResultSet again =
        database.run(QStringLiteral("SELECT NAME FROM WHOART WHERE SID1=? OR SID2=? OR SID3=?"), {"1420", "1420", "1420"});
    QCOMPARE(again.rowCount(), 3);
    try {
        database.run(QStringLiteral("SELECT * FROM LJXT"), {});
        QFAIL("a table was read from a file that is gone");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.message().contains("'LJXT'") && e.message().contains(path), qPrintable(e.message()));
    }
}

QTEST_GUILESS_MAIN(TestMemoryDatabase)
#include "tst_memorydatabase.moc"
