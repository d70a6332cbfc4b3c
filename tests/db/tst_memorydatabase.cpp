/*
 * Tests MemoryDatabase, which takes a JetDatabaseReader in open(), answers SQL through run() with
 * ResultSet values, and can be told by indexColumn() to look columns up rather than scan them. The
 * tests show that a table is read from the file that was opened when a query first names it. After
 * open() they remove the path, rename another file over it, or rewrite it. Depending on the case,
 * they expect the old content, the new file's own table, or an error that names the file and the
 * table. A table that failed once keeps failing with the same message. Helpers flatten rows to
 * "a|b|<null>" text and find a table's page map in raw bytes, so one table can be damaged. Further
 * tests cover text round trips, case folding beyond ASCII in FilterExpression, and results that
 * outlive the database.
 */
#include "support/DbTestSupport.h"

#include "platform/core/Exception.h"
#include "platform/db/DatabaseRuntime.h"
#include "platform/db/FilterExpression.h"
#include "platform/db/jet/JetDatabaseReader.h"
#include "platform/db/MemoryDatabase.h"

#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cstdio>

using namespace velistra;
using namespace velistra::db;

namespace {

// Columns of both WHOART and LJXT, with SID belonging to LJXT; the pass with lookups marks all of
// them.
const QStringList everyColumn{"TID", "PY", "NAME", "ENAME", "SID1", "SID2", "SID3", "SID"};

// Joins one row's values with '|' and writes NULL as <null>, so NULL stays apart from empty text,
// which shows as nothing between two bars.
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

// The names are sorted, so comparisons do not depend on the order in which the query returns rows.
QStringList reactionNames(MemoryDatabase &database)
{
    QStringList names;
    const ResultSet rows = database.run(QStringLiteral("SELECT NAME FROM WHOART"), {});
    for (int row = 0; row < rows.rowCount(); ++row)
        names.append(rows.value(row, 0).toString());
    names.sort();
    return names;
}

// Sorted WHOART names from the terminology file and from the other file; the tests use these lists
// to tell which file's table a query saw.
const QStringList terminologyReactions{"先兆子痫", "流产", "皮疹", "腹痛", "过期流产"};
const QStringList otherReactions{"新表"};

constexpr int pageSize = 4096;
// WHOART has seven columns, and pageMapOf finds its definition page by that count.
constexpr int reactionColumns = 7;

// Where the page map of the table with this many columns starts: the
// definition page names the row that holds it.
int pageMapOf(const QByteArray &file, int columns)
{
    // Starts at the fourth page and steps one page at a time; a page is taken when its first byte
    // is 0x02 and its little-endian column count at offset 45 matches.
    for (int at = 3 * pageSize; at < file.size(); at += pageSize) {
        if (file.at(at) != 0x02 || qFromLittleEndian<quint16>(file.constData() + at + 45) != columns)
            continue;
        // The 32-bit value at offset 55 holds a page number in its upper 24 bits and a row number
        // in its low byte: 0x00000501 gives page 5, which starts at byte 20480, and row 1.
        const quint32 pointer = qFromLittleEndian<quint32>(file.constData() + at + 55);
        const int page = int(pointer >> 8) * pageSize;
        const int row = int(pointer & 0xff);
        // The row's offset is read from the page's table at 14 + 2 × row and keeps its low 13
        // bits; for row 1 that is the 16-bit value at page + 16, added to the start of the page.
        return page + (qFromLittleEndian<quint16>(file.constData() + page + 14 + 2 * row) & 0x1fff);
    }
    // Returns -1 when no page matches; the caller's mapAt > 0 check rejects that.
    return -1;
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
    void eachTableIsReadOnceFromTheFileThatWasOpened();
    void aFileRenamedOverThePathChangesNothing();
    void aFileWrittenOverInPlaceGivesItsOwnTableOrAnError_data();
    void aFileWrittenOverInPlaceGivesItsOwnTableOrAnError();
    void aTableThatFailedIsNotReadAgain();

private:
    QTemporaryDir m_dir;
    QString m_terminology;
    QString m_otherTerminology;
    DatabaseRuntime m_runtime;
};

void TestMemoryDatabase::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_terminology = testsupport::writeJetFile(m_dir.filePath("terminology.mdb"), testsupport::terminologyTables());
    m_otherTerminology = testsupport::writeJetFile(m_dir.filePath("other.mdb"), testsupport::otherTerminologyTables());
}

void TestMemoryDatabase::queriesSeeTheLoadedRowsWithAndWithoutLookups_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("parameters");
    QTest::addColumn<QStringList>("expected"); // in order when the SQL orders, else sorted

    // The same code is passed once for each SID column, so a row matches whichever of the three
    // columns holds the code.
    const QString byClass = QStringLiteral("SELECT * FROM WHOART WHERE SID1=? OR SID2=? OR SID3=?");
    QTest::newRow("class code in any of three columns")
        << byClass << QVariantList{"1420", "1420", "1420"}
        << QStringList{QStringLiteral("0634|LC|流产|ABORTION|1500|1420|1810"),
                       QStringLiteral("0635|GQLC|过期流产|ABORTION MISSED|1500|1420|1810"),
                       QStringLiteral("1236|XZZX|先兆子痫|ABORTION THREATENED|1420||<null>")};
    // NULL parameters match nothing, because a comparison with NULL is never true in SQL.
    QTest::newRow("null code finds nothing") << byClass << QVariantList{QVariant(), QVariant(), QVariant()}
                                             << QStringList{};
    // Integer parameters still find the text values "1500".
    QTest::newRow("number against text column")
        << byClass << QVariantList{qlonglong(1500), qlonglong(1500), qlonglong(1500)}
        << QStringList{QStringLiteral("0634|LC|流产|ABORTION|1500|1420|1810"),
                       QStringLiteral("0635|GQLC|过期流产|ABORTION MISSED|1500|1420|1810")};
    // Lower-case "gqlc" finds GQLC, so text comparisons ignore letter case unless a query names
    // another collation.
    QTest::newRow("text in letter case of its own")
        << "SELECT TID FROM WHOART WHERE PY=?" << QVariantList{"gqlc"} << QStringList{"0635"};
    QTest::newRow("binary collation keeps case")
        << "SELECT TID FROM WHOART WHERE PY=? COLLATE BINARY" << QVariantList{"gqlc"} << QStringList{};
    // RTRIM ignores trailing blanks, so "GQLC  " still finds 0635.
    QTest::newRow("other collation is honoured")
        << "SELECT TID FROM WHOART WHERE PY=? COLLATE RTRIM" << QVariantList{"GQLC  "} << QStringList{"0635"};
    // Only 1236 has an empty SID2; its SID3 is NULL.
    QTest::newRow("empty text is not null")
        << "SELECT TID FROM WHOART WHERE SID2=?" << QVariantList{""} << QStringList{"1236"};
    QTest::newRow("columns in another order")
        << "SELECT NAME, TID FROM WHOART WHERE TID=?" << QVariantList{"0268"} << QStringList{QStringLiteral("腹痛|0268")};
    // The rows are compared in the order the query gives, without sorting.
    QTest::newRow("ordered") << "SELECT SID FROM LJXT ORDER BY ENAME DESC" << QVariantList{}
                             << QStringList{"0100", "1420", "0600", "1500", "1810"};
    QTest::newRow("join") << "SELECT W.TID, L.SID FROM WHOART W JOIN LJXT L ON L.SID = W.SID2 WHERE W.PY = ?"
                          << QVariantList{"LC"} << QStringList{"0634|1420"};
    // SELECT *, 1 returns four columns from a three-column table, and the constant shows as 1.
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

    // Each query runs on a fresh database, first without lookups and then with every column
    // marked, and both passes must give the same rows.
    for (const bool lookups : {false, true}) {
        MemoryDatabase database;
        database.open(JetDatabaseReader(m_terminology));
        if (lookups) {
            for (const QString &column : everyColumn)
                database.indexColumn(column);
        }
        // Twice: the second run reuses the prepared statement.
        for (int run = 0; run < 2; ++run) {
            // Rows are sorted unless the SQL orders them, so the expected list does not depend on
            // scan or lookup order.
            QStringList rows = rowTexts(database.run(sql, parameters));
            if (!sql.contains(QLatin1String("ORDER BY")))
                rows.sort();
            QCOMPARE(rows, expected);
        }
    }
}

void TestMemoryDatabase::textSurvivesTheRoundTrip()
{
    // Each of these texts must come back exactly as written, in the order written.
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

    // "äp" matches both Äpfel and äPFEL, but not apfel, because a and ä are different letters.
    QTest::newRow("umlaut prefix") << QStringLiteral("V LIKE 'äp*'")
                                   << QStringList{QStringLiteral("Äpfel"), QStringLiteral("äPFEL")};
    QTest::newRow("umlaut equality") << QStringLiteral("V = 'ÄPFEL'")
                                     << QStringList{QStringLiteral("Äpfel"), QStringLiteral("äPFEL")};
    // The Kelvin sign U+212A folds to k, so it matches an ASCII pattern too.
    QTest::newRow("ASCII pattern, letter that folds to ASCII")
        << QStringLiteral("V LIKE 'k*'") << QStringList{QStringLiteral("\u212Aelvin"), QStringLiteral("kelvin")};
    QTest::newRow("ASCII pattern inside")
        << QStringLiteral("V LIKE '*PF*'")
        << QStringList{QStringLiteral("Äpfel"), QStringLiteral("äPFEL"), QStringLiteral("apfel")};
    // Lower-case σοφ matches upper-case ΣΟΦΙΑ.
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
    // select works on the whole result, so names are collected in row order.
    for (const int row : FilterExpression::parse(filter).select(result))
        passing.append(result.value(row, 0).toString());
    QCOMPARE(passing, expected);
}

void TestMemoryDatabase::resultsOutliveTheDatabase()
{
    // Declared outside the block, so they outlive the database that is destroyed at the block's
    // end.
    ResultSet whole;
    ResultSet some;
    {
        MemoryDatabase database;
        database.open(JetDatabaseReader(m_terminology));
        whole = database.run(QStringLiteral("SELECT * FROM WHOART"), {});
        some = database.run(QStringLiteral("SELECT TID, NAME FROM WHOART WHERE TID=?"), {QStringLiteral("0634")});
    }
    // Both results still hold their rows after the database is gone.
    QCOMPARE(whole.rowCount(), 5);
    QCOMPARE(rowText(whole, 1), QStringLiteral("0634|LC|流产|ABORTION|1500|1420|1810"));
    QCOMPARE(rowTexts(some), QStringList{QStringLiteral("0634|流产")});
}

void TestMemoryDatabase::markedColumnsAreLookedUpNotScanned()
{
    // Big enough that a scan costs more than three lookups.
    using jet::Column;
    // 300 rows, so a scan costs more than the lookups that the comment above describes.
    jet::Table reactions{{"WHOART", {Column::text("TID", 4), Column::text("SID1", 4), Column::text("SID2", 4),
                                     Column::text("SID3", 4)}},
                         {}};
    for (int i = 0; i < 300; ++i) {
        // i % 30 cycles through thirty codes, 1000 to 1029, used for both SID1 and SID3 while SID2
        // stays NULL; code 1007 occurs for i = 7, 37, …, 277, which is ten rows.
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
        // mid(19) drops "EXPLAIN QUERY PLAN ", so the plain query runs first and must return the
        // ten rows for 1007; a wrong count returns a text that the plan checks below reject.
        if (database.run(plan.mid(19), {"1007", "1007", "1007"}).rowCount() != 10)
            return QStringLiteral("wrong rows");
        // The detail of each plan step is in the result's last column.
        const ResultSet steps = database.run(plan, {"1007", "1007", "1007"});
        QStringList details;
        for (int row = 0; row < steps.rowCount(); ++row)
            details.append(steps.value(row, steps.columnCount() - 1).toString());
        return details.join(QLatin1Char('\n'));
    };
    const QString scanned = planOf(false);
    // Without marks the plan must have no MULTI-INDEX OR step; with all three SID columns marked,
    // it must have one.
    QVERIFY2(!scanned.contains(QLatin1String("MULTI-INDEX OR")), qPrintable(scanned));
    const QString looked = planOf(true);
    QVERIFY2(looked.contains(QLatin1String("MULTI-INDEX OR")), qPrintable(looked));
}

void TestMemoryDatabase::eachTableIsReadOnceFromTheFileThatWasOpened()
{
    const QString path = m_dir.filePath("vanishing.mdb");
    QVERIFY(QFile::copy(m_terminology, path));
    MemoryDatabase database;
    database.open(JetDatabaseReader(path));
    QCOMPARE(database.tableNames(), (QStringList{"WHOART", "LJXT"}));
    // Queries accept the table name in any letter case.
    QCOMPARE(database.run(QStringLiteral("SELECT * FROM whoart"), {}).rowCount(), 5);

    // The file stays open: a table read before the path went, and one first
    // named after, both come from it.
    QVERIFY(QFile::remove(path));
    const ResultSet again =
        database.run(QStringLiteral("SELECT NAME FROM WHOART WHERE SID1=? OR SID2=? OR SID3=?"), {"1420", "1420", "1420"});
    // Three WHOART rows hold 1420, as in the class-code data row.
    QCOMPARE(again.rowCount(), 3);
    // LJXT was first named after the file was removed, yet it still reads all five rows.
    QCOMPARE(database.run(QStringLiteral("SELECT * FROM LJXT"), {}).rowCount(), 5);
}

void TestMemoryDatabase::aFileRenamedOverThePathChangesNothing()
{
    // As copy tools and sync clients replace a file: a new one renamed over it.
    const QString path = m_dir.filePath("replaced.mdb");
    QVERIFY(QFile::copy(m_terminology, path));
    MemoryDatabase database;
    database.open(JetDatabaseReader(path));

    const QString incoming = m_dir.filePath("incoming.mdb");
    QVERIFY(QFile::copy(m_otherTerminology, incoming));
    // Renames the incoming copy over the open path, the way such tools replace a file.
    QVERIFY(std::rename(QFile::encodeName(incoming).constData(), QFile::encodeName(path).constData()) == 0);

    // Neither table had been queried before the rename, yet both come from the file that was
    // opened.
    QCOMPARE(reactionNames(database), terminologyReactions);
    QCOMPARE(database.run(QStringLiteral("SELECT * FROM LJXT"), {}).rowCount(), 5);
}

void TestMemoryDatabase::aFileWrittenOverInPlaceGivesItsOwnTableOrAnError_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("reactions"); // empty: an error naming the file and the table
    QTest::addColumn<QString>("why");           // what that error says of the file

    const QByteArray other = testsupport::readAll(m_otherTerminology);
    // A success row leaves why empty; only the rows that expect an error check it.
    QTest::newRow("another terminology") << other << otherReactions << QString();
    QTest::newRow("the same file again") << testsupport::readAll(m_terminology) << terminologyReactions << QString();

    // The header's database key is masked; flipping masked bits flips the key.
    QByteArray otherKey = other;
    otherKey[0x3e] = char(otherKey.at(0x3e) ^ 0x5a);
    QTest::newRow("another database key") << otherKey << QStringList() << "written over with another database";
    QByteArray shortened = other;
    shortened.chop(100);
    QTest::newRow("cut short") << shortened << QStringList() << "it is cut short";
    // Three pages of 'x' bytes: long enough to hold pages, but not a Jet file.
    QTest::newRow("not a database") << QByteArray(3 * 4096, 'x') << QStringList() << "is not a Jet database";
    QTest::newRow("empty") << QByteArray() << QStringList() << "is empty";
    QByteArray withoutTerminology = testsupport::readAll(
        testsupport::writeJetFile(m_dir.filePath("no-terminology.mdb"), {testsupport::otherTerminologyTables().front()}));
    // The file holds only the first of the other tables, which this row expects not to be WHOART.
    QTest::newRow("no WHOART any more") << withoutTerminology << QStringList() << "has no table 'WHOART'";
}

void TestMemoryDatabase::aFileWrittenOverInPlaceGivesItsOwnTableOrAnError()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, reactions);
    QFETCH(QString, why);

    const QString path = m_dir.filePath(QStringLiteral("overwritten-%1.mdb").arg(QTest::currentDataTag()));
    // Each data row works on its own copy, named after its tag.
    QVERIFY(QFile::copy(m_terminology, path));
    MemoryDatabase database;
    // No table has been queried yet, so WHOART is first named only after the bytes change.
    database.open(JetDatabaseReader(path));
    // Truncated and written again: the same file, new content.
    testsupport::writeAll(path, bytes);

    try {
        const QStringList names = reactionNames(database);
        // Getting here means the read succeeded, which is right only for rows that expect names;
        // if not, the names read are shown.
        QVERIFY2(!reactions.isEmpty(), qPrintable(names.join(QLatin1Char(','))));
        QCOMPARE(names, reactions);
    } catch (const EDatabaseError &e) {
        // An error is right only for rows that expect no names, and it must name the path, WHOART
        // and the reason.
        QVERIFY2(reactions.isEmpty(), qPrintable(e.message()));
        QVERIFY2(e.message().contains(path) && e.message().contains(QLatin1String("WHOART")), qPrintable(e.message()));
        QVERIFY2(e.message().contains(why), qPrintable(e.message()));
    }
}

void TestMemoryDatabase::aTableThatFailedIsNotReadAgain()
{
    const QString path = m_dir.filePath("mended.mdb");
    QVERIFY(QFile::copy(m_terminology, path));
    const QByteArray sound = testsupport::readAll(path);
    // A page map of a kind Jet does not write is damage in its table.
    const int mapAt = pageMapOf(sound, reactionColumns);
    QVERIFY(mapAt > 0);
    QByteArray damaged = sound;
    // Writing 7 into the map's first byte gives a map of a kind Jet does not write.
    damaged[mapAt] = char(7);
    testsupport::writeAll(path, damaged);

    MemoryDatabase database;
    database.open(JetDatabaseReader(path));
    QString first;
    try {
        reactionNames(database);
        QFAIL("a damaged page map was read");
    } catch (const EDatabaseError &e) {
        first = e.message();
    }
    QVERIFY2(first.contains(QLatin1String("'WHOART': the map of its pages")), qPrintable(first));

    // Mended in place: a store that read the table again would now find it.
    testsupport::writeAll(path, sound);
    // After the mend, each of two queries must repeat the first error word for word, so the
    // failure is kept and the table is not read again.
    for (int query = 0; query < 2; ++query) {
        try {
            reactionNames(database);
            QFAIL("a table that failed was read again");
        } catch (const EDatabaseError &e) {
            QCOMPARE(e.message(), first);
        }
    }
    // The failure belongs to WHOART alone: LJXT still reads all five rows.
    QCOMPARE(database.run(QStringLiteral("SELECT * FROM LJXT"), {}).rowCount(), 5);
}

QTEST_GUILESS_MAIN(TestMemoryDatabase)
#include "tst_memorydatabase.moc"
