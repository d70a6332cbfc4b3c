/*
 * Tests AdoConnection, AdoQuery and DataSource against a Jet file that initTestCase writes once
 * into a temporary directory. Each test builds its own Store on that path. A Store is a filtered
 * master query over WHOART, a DataSource on it, and a detail query over LJXT whose SID1, SID2 and
 * SID3 parameters take their values from the master's current row. Refiltering or moving the
 * master therefore re-runs the detail. The tests cover provider and path checks, filter parsing
 * and when changes are signalled, how values pass from master to detail, and field metadata;
 * errorOf turns thrown EDatabaseErrors into text the checks can read.
 */
#include "support/DbTestSupport.h"

#include "platform/core/Exception.h"
#include "platform/db/AdoConnection.h"
#include "platform/db/AdoQuery.h"
#include "platform/db/DataSource.h"
#include "platform/db/DatabaseRuntime.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace velistra;
using namespace velistra::db;

namespace {

// The data source goes into the string exactly as given, so a bare file name like "ADR.mdb" stays
// relative and is resolved when the connection opens. Only the provider-refusal rows pass a
// provider other than the default.
QString connectionStringFor(const QString &dataSource, const QString &provider = AdoConnection::jetProvider)
{
    return QStringLiteral("Provider=%1;Password=\"\";User ID=Admin;Data Source=%2;Mode=Share Deny None;"
                          "Jet OLEDB:Engine Type=5")
        .arg(provider, dataSource);
}

// Returns the message of a thrown EDatabaseError, or an empty string when the action finishes
// normally; any other exception passes through to the test. Callers use the empty result to mean
// success, as in the second try in rejectedFilterKeepsTheOldOne.
QString errorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const EDatabaseError &e) {
        return e.message();
    }
    return QString();
}

// Walks rowCount() rather than recordCount(), so a closed query gives an empty list instead of
// throwing, as closedQueryRefusesToCountButHoldsFilter shows the two differ.
QStringList column(const AdoQuery &query, const QString &field)
{
    QStringList values;
    const int index = query.fieldIndex(field);
    for (int row = 0; row < query.rowCount(); ++row)
        values.append(query.value(row, index).toString());
    return values;
}

// Sorts a copy, so rows whose order the SQL does not fix can be compared with a fixed list.
QStringList sorted(QStringList values)
{
    values.sort();
    return values;
}

// A reaction query filtered on a code no reaction has, and the class query
// that follows its current reaction, as the store sets them up.
struct Store
{
    // The detail's placeholders are named SID1 to SID3, the same as the last three fields of the
    // reaction table, and through reactionSource each takes the value of its field in the current
    // reaction (see detailFollowsTheCurrentMasterRow).
    explicit Store(const QString &path)
    {
        connection.setObjectName("connection");
        connection.setConnectionString(connectionStringFor(path));

        reactions.setObjectName("reactions");
        reactions.setConnection(&connection);
        reactions.setSql({"SELECT * FROM WHOART"});
        reactions.setFilter("TID=' '");
        reactions.setFiltered(true);
        reactionSource.setDataSet(&reactions);

        classes.setObjectName("classes");
        classes.setConnection(&connection);
        classes.setSql({"SELECT * FROM LJXT", "WHERE SID=:SID1 OR SID=:SID2 OR SID=:SID3"});
        classes.setDataSource(&reactionSource);
    }

    // Opens the connection, then the master, then the detail, so the detail is opened with its
    // master already active and, under the start filter, with no current row and null parameters.
    void open()
    {
        connection.open();
        reactions.open();
        classes.open();
    }

    // Members are destroyed in reverse order: classes first, then reactionSource, reactions and
    // connection. This way no object is destroyed before the objects that point to it.
    AdoConnection connection;
    AdoQuery reactions;
    DataSource reactionSource;
    AdoQuery classes;
};

} // namespace

class TestAdoQuery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void connectionRefusesOtherProviders_data();
    void connectionRefusesOtherProviders();
    void relativeDataSourceIsLookedForInTheWorkingDirectory();
    void closingTheConnectionClosesItsQueries();

    void startFilterPassesNothing();
    void placeholdersMakeNamedParameters();
    void closedQueryRefusesToCountButHoldsFilter();
    void filterEvaluatesEveryRowHeld();
    void sameFilterTextChangesNothing();
    void filterDifferingInCaseIsAppliedAgain();
    void switchingFilteringOnTwiceChangesNothing();
    void rejectedFilterKeepsTheOldOne_data();
    void rejectedFilterKeepsTheOldOne();
    void emptyFilterPassesEveryRow();

    void detailFollowsTheCurrentMasterRow();
    void detailReRunsOnEveryMoveWithOneNotification();
    void detailWithoutMasterRowHoldsNoRow();
    void detailIgnoresAClosedMaster();
    void failingDetailReRunReachesTheCallerAndClosesIt();

    void fieldsCarryDeclaredWidths();

private:
    QTemporaryDir m_dir;
    QString m_path;
    // Created before the Jet file is written and kept until the test object is destroyed, so it
    // spans every test.
    std::unique_ptr<DatabaseRuntime> m_runtime;
};

void TestAdoQuery::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_runtime = std::make_unique<DatabaseRuntime>();
    // m_path holds the path writeJetFile returns for the file written into m_dir. Every test opens
    // a fresh Store on it.
    m_path = testsupport::writeJetFile(m_dir.filePath("ADR.mdb"), testsupport::terminologyTables());
}

void TestAdoQuery::connectionRefusesOtherProviders_data()
{
    QTest::addColumn<QString>("connectionString");
    QTest::addColumn<QString>("providerProperty");
    QTest::addColumn<QString>("expected");

    // Each expected text is the provider quoted in the error. The third row puts no provider in
    // the string, so the provider property is the value checked. The last row gives neither, and
    // expects "no provider".
    QTest::newRow("SQL Server provider") << connectionStringFor("ADR.mdb", "SQLOLEDB") << QString() << "'SQLOLEDB'";
    QTest::newRow("Jet 3.51 provider") << connectionStringFor("ADR.mdb", "Microsoft.Jet.OLEDB.3.51") << QString()
                                       << "'Microsoft.Jet.OLEDB.3.51'";
    QTest::newRow("property used when the string names none")
        << "Data Source=ADR.mdb" << "MSDASQL" << "'MSDASQL'";
    QTest::newRow("no provider at all") << "Data Source=ADR.mdb" << QString() << "no provider";
}

void TestAdoQuery::connectionRefusesOtherProviders()
{
    QFETCH(QString, connectionString);
    QFETCH(QString, providerProperty);
    QFETCH(QString, expected);
    AdoConnection connection;
    connection.setConnectionString(connectionString);
    connection.setProvider(providerProperty);
    // If open does not throw, errorOf returns an empty string and the contains check fails.
    const QString message = errorOf([&] { connection.open(); });
    QVERIFY2(message.contains(expected), qPrintable(message));
    QVERIFY(!connection.connected());
}

void TestAdoQuery::relativeDataSourceIsLookedForInTheWorkingDirectory()
{
    AdoConnection connection;
    connection.setConnectionString(connectionStringFor("ADR.mdb"));
    {
        // The working directory changes only around open. The checks that follow show the path was
        // resolved and stored as an absolute path inside m_dir at that moment.
        const testsupport::WorkingDirectory here(m_dir.path());
        connection.open();
    }
    QVERIFY(connection.connected());
    QCOMPARE(connection.databasePath(), QDir(m_dir.path()).filePath("ADR.mdb"));
    QCOMPARE(sorted(connection.tableNames()), (QStringList{"LJXT", "WHOART"}));
    connection.close();

    // After close, opening from a different, empty directory resolves the relative name again. The
    // error must name the file in that directory, not the earlier path.
    QTemporaryDir empty;
    const testsupport::WorkingDirectory there(empty.path());
    const QString message = errorOf([&] { connection.open(); });
    QVERIFY2(message.contains(QDir(empty.path()).filePath("ADR.mdb")), qPrintable(message));
    QVERIFY(!connection.connected());
}

void TestAdoQuery::closingTheConnectionClosesItsQueries()
{
    Store store(m_path);
    store.open();
    store.connection.close();
    QVERIFY(!store.reactions.isActive());
    QVERIFY(!store.classes.isActive());
    // A query opens its connection again by itself.
    store.reactions.open();
    QVERIFY(store.connection.connected());
    // Still zero rows because the start filter TID=' ' survives the close and is applied again.
    QCOMPARE(store.reactions.recordCount(), 0);
}

void TestAdoQuery::startFilterPassesNothing()
{
    Store store(m_path);
    store.open();
    // The start filter matches no row, so the master has no current row. The detail, whose
    // parameters are then null, holds nothing either.
    QCOMPARE(store.reactions.recordCount(), 0);
    QCOMPARE(store.reactions.currentRow(), -1);
    QCOMPARE(store.classes.recordCount(), 0);
    QCOMPARE(store.reactions.fieldNames(), (QStringList{"TID", "PY", "NAME", "ENAME", "SID1", "SID2", "SID3"}));
}

void TestAdoQuery::placeholdersMakeNamedParameters()
{
    AdoQuery query;
    // Using the same placeholder three times gives three parameters, each named SID with a null
    // value. sqlText joins the lines with '\n'.
    query.setSql({"SELECT * FROM WHOART", "WHERE SID1=:SID OR SID2=:SID OR SID3=:SID"});
    QCOMPARE(query.sqlText(), QStringLiteral("SELECT * FROM WHOART\nWHERE SID1=:SID OR SID2=:SID OR SID3=:SID"));
    const QList<Parameter> parameters = query.parameters();
    QCOMPARE(parameters.size(), 3);
    for (const Parameter &parameter : parameters) {
        QCOMPARE(parameter.name, QStringLiteral("SID"));
        QVERIFY(parameter.value.isNull());
    }
}

void TestAdoQuery::closedQueryRefusesToCountButHoldsFilter()
{
    Store store(m_path);
    // The message is prefixed with the dataset's objectName. rowCount on the same closed query
    // returns 0 instead of throwing.
    QCOMPARE(errorOf([&] { store.reactions.recordCount(); }),
             QStringLiteral("reactions: Cannot perform this operation on a closed dataset"));
    QCOMPARE(store.reactions.rowCount(), 0);

    // Held only: not even a text that could not be read is looked at yet.
    store.reactions.setFilter("PY LIKE 'LC*'");
    QCOMPARE(store.reactions.filter(), QStringLiteral("PY LIKE 'LC*'"));
    store.reactions.setFiltered(false);
    store.reactions.setFiltered(true);
    QVERIFY(!store.reactions.isActive());

    // On open, the stored filter passes one reaction, and the detail picks up its three class
    // codes.
    store.open();
    QCOMPARE(store.reactions.recordCount(), 1);
    QCOMPARE(column(store.classes, "SID").size(), 3);
}

void TestAdoQuery::filterEvaluatesEveryRowHeld()
{
    Store store(m_path);
    store.open();
    store.reactions.setFilter("PY LIKE 'L*'");
    QCOMPARE(column(store.reactions, "NAME"), (QStringList{"流产"}));
    // A second search does not narrow what the first one left.
    store.reactions.setFilter("PY LIKE 'F*'");
    QCOMPARE(column(store.reactions, "NAME"), (QStringList{"腹痛"}));
    store.reactions.setFilter("ENAME LIKE 'ABORTION*'");
    // Three rows pass, and the current row resets to the first of them.
    QCOMPARE(store.reactions.recordCount(), 3);
    QCOMPARE(store.reactions.currentRow(), 0);
}

void TestAdoQuery::sameFilterTextChangesNothing()
{
    Store store(m_path);
    store.open();
    store.reactions.setFilter("ENAME LIKE 'ABORTION*'");
    // Row 2 is the reaction whose only class is 1420.
    store.reactions.setCurrentRow(2);
    QCOMPARE(column(store.classes, "SID"), (QStringList{"1420"}));

    QSignalSpy masterRows(&store.reactions, &DataSet::dataChanged);
    QSignalSpy masterMoves(&store.reactions, &DataSet::currentRowChanged);
    QSignalSpy detailRows(&store.classes, &DataSet::dataChanged);
    // Setting the filter to the text already held is a no-op: the current row stays at 2 and
    // neither query emits anything.
    store.reactions.setFilter("ENAME LIKE 'ABORTION*'");
    QCOMPARE(store.reactions.currentRow(), 2);
    QCOMPARE(masterRows.count(), 0);
    QCOMPARE(masterMoves.count(), 0);
    QCOMPARE(detailRows.count(), 0);
    QCOMPARE(column(store.classes, "SID"), (QStringList{"1420"}));
}

void TestAdoQuery::filterDifferingInCaseIsAppliedAgain()
{
    Store store(m_path);
    store.open();
    store.reactions.setFilter("ENAME LIKE 'ABORTION*'");
    store.reactions.setCurrentRow(2);

    QSignalSpy masterRows(&store.reactions, &DataSet::dataChanged);
    QSignalSpy detailRows(&store.classes, &DataSet::dataChanged);
    // The stored text is compared case-sensitively, so this counts as a new filter: it is applied,
    // the row resets to 0 and each query emits dataChanged once. Matching rows ignores case, since
    // the same three rows pass.
    store.reactions.setFilter("ename like 'abortion*'");
    QCOMPARE(store.reactions.filter(), QStringLiteral("ename like 'abortion*'"));
    QCOMPARE(store.reactions.recordCount(), 3);
    QCOMPARE(store.reactions.currentRow(), 0);
    QCOMPARE(masterRows.count(), 1);
    QCOMPARE(detailRows.count(), 1);
    QCOMPARE(sorted(column(store.classes, "SID")), (QStringList{"1420", "1500", "1810"}));
}

void TestAdoQuery::switchingFilteringOnTwiceChangesNothing()
{
    Store store(m_path);
    store.open();
    store.reactions.setFilter("ENAME LIKE 'ABORTION*'");
    store.reactions.setCurrentRow(1);
    QSignalSpy masterRows(&store.reactions, &DataSet::dataChanged);
    QSignalSpy detailRows(&store.classes, &DataSet::dataChanged);
    // Switching filtering on while it is already on keeps the row and emits nothing.
    store.reactions.setFiltered(true);
    QCOMPARE(store.reactions.currentRow(), 1);
    QCOMPARE(masterRows.count(), 0);
    QCOMPARE(detailRows.count(), 0);

    // Off shows all five reactions. On again re-applies the filter and resets the current row to
    // 0.
    store.reactions.setFiltered(false);
    QCOMPARE(store.reactions.recordCount(), 5);
    store.reactions.setFiltered(true);
    QCOMPARE(store.reactions.recordCount(), 3);
    QCOMPARE(store.reactions.currentRow(), 0);
}

void TestAdoQuery::rejectedFilterKeepsTheOldOne_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("expected");
    // Each row fails in its own way. The expected value only has to appear somewhere in the error
    // message.
    QTest::newRow("unknown field") << "PINYIN LIKE 'L*'" << "PINYIN";
    QTest::newRow("unquoted text") << "PY LIKE L*" << "quoted text";
    QTest::newRow("raw quote in the text") << "ENAME LIKE 'ALZHEIMER'S*'" << "unexpected text";
}

void TestAdoQuery::rejectedFilterKeepsTheOldOne()
{
    QFETCH(QString, filter);
    QFETCH(QString, expected);
    Store store(m_path);
    store.open();
    store.reactions.setFilter("ENAME LIKE 'ABORTION*'");
    store.reactions.setCurrentRow(1);

    QSignalSpy masterRows(&store.reactions, &DataSet::dataChanged);
    QSignalSpy detailRows(&store.classes, &DataSet::dataChanged);
    // A rejected filter throws before anything changes: the old text, row count and current row
    // remain, and no query emits a signal.
    const QString message = errorOf([&] { store.reactions.setFilter(filter); });
    QVERIFY2(message.contains(expected), qPrintable(message));
    QCOMPARE(store.reactions.filter(), QStringLiteral("ENAME LIKE 'ABORTION*'"));
    QCOMPARE(store.reactions.recordCount(), 3);
    QCOMPARE(store.reactions.currentRow(), 1);
    QCOMPARE(masterRows.count(), 0);
    QCOMPARE(detailRows.count(), 0);

    // The same text tried again is refused again, not taken as already held.
    QVERIFY(!errorOf([&] { store.reactions.setFilter(filter); }).isEmpty());
}

void TestAdoQuery::emptyFilterPassesEveryRow()
{
    Store store(m_path);
    store.open();
    // An empty filter passes all five rows even though filtering stays on.
    store.reactions.setFilter(QString());
    QCOMPARE(store.reactions.recordCount(), 5);
}

void TestAdoQuery::detailFollowsTheCurrentMasterRow()
{
    Store store(m_path);
    store.open();
    // Each filter leaves one reaction current, and the detail lists the distinct codes from its
    // SID fields. 1810 belongs to both of the first two reactions.
    store.reactions.setFilter("NAME LIKE '流产*'");
    QCOMPARE(sorted(column(store.classes, "SID")), (QStringList{"1420", "1500", "1810"}));
    store.reactions.setFilter("NAME LIKE '腹痛*'");
    QCOMPARE(sorted(column(store.classes, "SID")), (QStringList{"0600", "1810"}));
    // SID2 holds the empty text and SID3 NULL: neither is a class.
    store.reactions.setFilter("NAME LIKE '先兆子痫*'");
    QCOMPARE(column(store.classes, "SID"), (QStringList{"1420"}));
    QCOMPARE(column(store.classes, "NAME"), (QStringList{"女性生殖系统损害"}));

    // The first parameter holds 1420 as a WideString of size 4. The second keeps the empty string
    // rather than becoming null, and the third stays null.
    const QList<Parameter> parameters = store.classes.parameters();
    QCOMPARE(parameters.at(0).value.toString(), QStringLiteral("1420"));
    QCOMPARE(parameters.at(0).dataType, FieldType::WideString);
    QCOMPARE(parameters.at(0).size, 4);
    QCOMPARE(parameters.at(1).value, QVariant(QString("")));
    QVERIFY(parameters.at(2).value.isNull());
}

void TestAdoQuery::detailReRunsOnEveryMoveWithOneNotification()
{
    Store store(m_path);
    store.open();
    store.reactions.setFilter("ENAME LIKE 'ABORTION*'"); // LC, GQLC (same classes), XZZX

    QSignalSpy detailRows(&store.classes, &DataSet::dataChanged);
    QSignalSpy detailMoves(&store.classes, &DataSet::currentRowChanged);
    QList<bool> heldWhenNotified;
    // Records controlsDisabled at every detail notification. The expected falses show the detail
    // emits only once controls are enabled again.
    connect(&store.classes, &DataSet::dataChanged, this,
            [&] { heldWhenNotified.append(store.classes.controlsDisabled()); });

    // The detail re-runs even when the new master row yields the same codes, and it signals
    // exactly once per move.
    store.reactions.setCurrentRow(1); // the same three codes as before
    QCOMPARE(detailRows.count(), 1);
    QCOMPARE(sorted(column(store.classes, "SID")), (QStringList{"1420", "1500", "1810"}));
    store.reactions.setCurrentRow(2);
    QCOMPARE(detailRows.count(), 2);
    QCOMPARE(column(store.classes, "SID"), (QStringList{"1420"}));
    // After each re-run the detail stands on its first row without emitting currentRowChanged.
    QCOMPARE(store.classes.currentRow(), 0);
    QCOMPARE(detailMoves.count(), 0);
    QCOMPARE(heldWhenNotified, (QList<bool>{false, false}));

    // Moving to where it stands is no move.
    store.reactions.setCurrentRow(2);
    QCOMPARE(detailRows.count(), 2);
}

void TestAdoQuery::detailWithoutMasterRowHoldsNoRow()
{
    Store store(m_path);
    store.open();
    store.reactions.setFilter("NAME LIKE '流产*'");
    QCOMPARE(store.classes.recordCount(), 3);

    QSignalSpy detailRows(&store.classes, &DataSet::dataChanged);
    // A filter matching nothing leaves the master with no current row. The detail re-runs once,
    // with every parameter null, and ends up empty with row -1.
    store.reactions.setFilter("NAME LIKE '没有*'");
    QCOMPARE(store.reactions.recordCount(), 0);
    QCOMPARE(detailRows.count(), 1);
    QCOMPARE(store.classes.recordCount(), 0);
    QCOMPARE(store.classes.currentRow(), -1);
    for (const Parameter &parameter : store.classes.parameters())
        QVERIFY(parameter.value.isNull());
}

void TestAdoQuery::detailIgnoresAClosedMaster()
{
    Store store(m_path);
    store.open();
    store.reactions.setFilter("NAME LIKE '流产*'");
    QSignalSpy detailRows(&store.classes, &DataSet::dataChanged);
    // Closing the master triggers no re-run, and the detail keeps the three rows it had.
    store.reactions.close();
    QCOMPARE(detailRows.count(), 0);
    QCOMPARE(store.classes.recordCount(), 3);

    // Opened while its master is closed, a detail runs with the values it holds.
    store.classes.close();
    // Only the second parameter has a value, so the detail finds the single class 0600.
    store.classes.setParameters({{"SID1", true, FieldType::FixedChar, 0, QVariant()},
                                 {"SID2", true, FieldType::FixedChar, 0, QString("0600")},
                                 {"SID3", true, FieldType::FixedChar, 0, QVariant()}});
    store.classes.open();
    QCOMPARE(column(store.classes, "SID"), (QStringList{"0600"}));
}

void TestAdoQuery::failingDetailReRunReachesTheCallerAndClosesIt()
{
    Store store(m_path);
    // json() fails on a Chinese name, and only once a row is current.
    store.classes.setSql({"SELECT * FROM LJXT WHERE json(:NAME) IS NOT NULL"});
    store.open();
    QVERIFY(store.classes.isActive());

    // The error the detail throws on re-run propagates out of the master's setFilter, and the
    // detail is left closed and empty.
    const QString message = errorOf([&] { store.reactions.setFilter("PY LIKE 'LC*'"); });
    QVERIFY2(message.contains("json"), qPrintable(message));
    QVERIFY(!store.classes.isActive());
    QCOMPARE(store.classes.rowCount(), 0);
    // The master's own move stands.
    QCOMPARE(store.reactions.filter(), QStringLiteral("PY LIKE 'LC*'"));
    QCOMPARE(store.reactions.recordCount(), 1);
}

void TestAdoQuery::fieldsCarryDeclaredWidths()
{
    Store store(m_path);
    store.open();
    const AdoQuery &reactions = store.reactions;
    // fieldIndex matches names without regard to case: "tid" finds TID. The widths are the ones
    // declared for each column.
    QCOMPARE(reactions.fieldDisplayWidth(reactions.fieldIndex("tid")), 4);
    QCOMPARE(reactions.fieldDisplayWidth(reactions.fieldIndex("PY")), 50);
    QCOMPARE(reactions.fieldDisplayWidth(reactions.fieldIndex("ENAME")), 100);
    QCOMPARE(reactions.fieldInfo(0).type, FieldType::WideString);
}

QTEST_GUILESS_MAIN(TestAdoQuery)
#include "tst_adoquery.moc"
