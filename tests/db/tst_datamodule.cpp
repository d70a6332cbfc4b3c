/*
 * Tests TDataModule1, which creates a connection, four queries and four data sources from stored
 * settings and opens them on ADR.mdb in the working directory. Each test puts a database in a
 * temporary directory and switches to it with WorkingDirectory before constructing the module.
 * Database errors during construction are passed to an ErrorReporter instead of thrown, and
 * Reports collects them. The searches run both ways: from a reaction to its classes through
 * adoqryBLFY and adoqryLJQG, and from a class to its reactions through adoqryLJQG2 and
 * adoqryBLFY2. Other tests cover missing files and tables, unrelated tables, destruction order,
 * the file staying unmodified, and missing settings.
 */
#include "support/DbTestSupport.h"

#include "data/DM.h"
#include "platform/core/Exception.h"
#include "platform/db/AdoConnection.h"
#include "platform/db/AdoQuery.h"
#include "platform/db/DataSource.h"
#include "platform/db/DatabaseRuntime.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace velistra;
using namespace velistra::db;
using testsupport::WorkingDirectory;

namespace {


// Keeps each reported error's message in arrival order. The reporter captures this, so every test
// declares Reports before the module it is given to, and Reports outlives any reports made while
// the module is destroyed.
struct Reports
{
    QStringList messages;
    ErrorReporter reporter()
    {
        return [this](std::exception_ptr error) { messages.append(messageOf(error)); };
    }
};

// Same as reading a column and sorting it, but takes a pointer because the module exposes its
// queries as pointers.
QStringList sortedColumn(const AdoQuery *query, const QString &field)
{
    QStringList values;
    const int index = query->fieldIndex(field);
    for (int row = 0; row < query->rowCount(); ++row)
        values.append(query->value(row, index).toString());
    values.sort();
    return values;
}

// The order adoqryLJQG2, adoqryBLFY, adoqryLJQG, adoqryBLFY2 matches both the creation order of
// the children and the order of the reports in
// accessFileWithoutTheTerminologyReportsEachQueryInOrder.
QList<AdoQuery *> queriesOf(const TDataModule1 &module)
{
    return {module.adoqryLJQG2, module.adoqryBLFY, module.adoqryLJQG, module.adoqryBLFY2};
}

} // namespace

class TestDataModule : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void componentsTakeTheirStoredSettings();
    void startsWithEveryQueryOpenAndEmpty();
    void reactionSearchListsItsClasses_data();
    void reactionSearchListsItsClasses();
    void classSearchListsEveryReactionWithTheCode_data();
    void classSearchListsEveryReactionWithTheCode();
    void foreignTextEncodingInTheEnvironmentChangesNothing();
    void missingFileGivesOneReportPerComponent();
    void missingTableClosesOnlyItsQueries();
    void accessFileWithoutTheTerminologyReportsEachQueryInOrder();
    void otherTablesNeitherBreakNorBlockTheStore();
    void freesComponentsLastCreatedFirst();
    void databaseFileIsNeverChanged();
    void missingSettingsStopCreation();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<DatabaseRuntime> m_runtime;
};

void TestDataModule::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_runtime = std::make_unique<DatabaseRuntime>();
    // The shared fixture is copied once. Tests that need different contents copy or write their
    // own file into a separate directory.
    QVERIFY(QFile::copy(QStringLiteral(FIXTURE_DIR "/usage.mdb"), m_dir.filePath("ADR.mdb")));
}

void TestDataModule::init()
{
    // Clears the default reporter so one that missingFileGivesOneReportPerComponent installs
    // cannot collect reports from modules in later tests.
    setDefaultErrorReporter({});
}

void TestDataModule::componentsTakeTheirStoredSettings()
{
    const WorkingDirectory here(m_dir.path());
    Reports reports;
    const TDataModule1 module(nullptr, reports.reporter());
    QCOMPARE(module.objectName(), QStringLiteral("DataModule1"));

    QStringList created;
    for (const QObject *child : module.children())
        created.append(child->objectName());
    // children() lists the components in creation order. freesComponentsLastCreatedFirst expects
    // the exact reverse of this list.
    QCOMPARE(created, (QStringList{"ADOConnection", "dsBLFY", "dsLJQG", "adoqryLJQG2", "adoqryBLFY", "adoqryLJQG",
                                   "adoqryBLFY2", "dsLJQG2", "dsBLFY2"}));

    const AdoConnection *connection = module.ADOConnection;
    QCOMPARE(connection->connectionString(), testsupport::storedConnectionString());
    QCOMPARE(connection->provider(), QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
    QCOMPARE(connection->loginPrompt(), false);
    QCOMPARE(connection->mode(), AdoConnection::ConnectMode::ShareDenyNone);

    QCOMPARE(module.dsBLFY->dataSet(), module.adoqryBLFY);
    QCOMPARE(module.dsLJQG->dataSet(), module.adoqryLJQG);
    QCOMPARE(module.dsLJQG2->dataSet(), module.adoqryLJQG2);
    QCOMPARE(module.dsBLFY2->dataSet(), module.adoqryBLFY2);

    for (const AdoQuery *query : queriesOf(module)) {
        QCOMPARE(query->connection(), connection);
        QCOMPARE(query->cursorType(), AdoQuery::CursorType::Static);
    }
    QCOMPARE(module.adoqryLJQG2->sql(), (QStringList{"SELECT * FROM LJXT"}));
    QCOMPARE(module.adoqryLJQG2->filter(), QStringLiteral("SID=' '"));
    QVERIFY(module.adoqryLJQG2->filtered());
    QCOMPARE(module.adoqryBLFY->sql(), (QStringList{"SELECT * FROM WHOART"}));
    QCOMPARE(module.adoqryBLFY->filter(), QStringLiteral("TID=' '"));
    QVERIFY(module.adoqryBLFY->filtered());
    QCOMPARE(module.adoqryLJQG->sql(), (QStringList{"SELECT * FROM LJXT", "WHERE SID=:SID1 OR SID=:SID2 OR SID=:SID3"}));
    QCOMPARE(module.adoqryLJQG->dataSource(), module.dsBLFY);
    QVERIFY(!module.adoqryLJQG->filtered());
    QCOMPARE(module.adoqryBLFY2->sql(),
             (QStringList{"SELECT * FROM WHOART", "WHERE SID1=:SID OR SID2=:SID OR SID3=:SID"}));
    QCOMPARE(module.adoqryBLFY2->dataSource(), module.dsLJQG2);

    QStringList names;
    // Every adoqryBLFY2 parameter accepts null and is named SID. adoqryLJQG's parameters keep
    // distinct names, the third being SID3.
    for (const Parameter &parameter : module.adoqryBLFY2->parameters()) {
        names.append(parameter.name);
        QVERIFY(parameter.nullable);
    }
    QCOMPARE(names, (QStringList{"SID", "SID", "SID"}));
    QCOMPARE(module.adoqryLJQG->parameters().at(2).name, QStringLiteral("SID3"));
}

void TestDataModule::startsWithEveryQueryOpenAndEmpty()
{
    const WorkingDirectory here(m_dir.path());
    Reports reports;
    const TDataModule1 module(nullptr, reports.reporter());
    // A clean start reports nothing. Every query is active but empty because both start filters
    // match no row, which also leaves the detail parameters null.
    QCOMPARE(reports.messages, QStringList());
    QVERIFY(module.ADOConnection->connected());
    for (const AdoQuery *query : queriesOf(module)) {
        QVERIFY2(query->isActive(), qPrintable(query->objectName()));
        QCOMPARE(query->recordCount(), 0);
        QCOMPARE(query->currentRow(), -1);
    }
    for (const Parameter &parameter : module.adoqryLJQG->parameters())
        QVERIFY(parameter.value.isNull());
}

void TestDataModule::reactionSearchListsItsClasses_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("classes");
    // Each filter matches a single reaction, and the expected classes are sorted. The lower-case
    // PY row shows matching ignores case. The HEADACHE row expects one class despite the empty
    // codes in that row.
    QTest::newRow("流产") << "Name LIKE '流产*'" << QStringList{"1420", "1500", "1810"};
    QTest::newRow("腹痛") << "Name LIKE '腹痛*'" << QStringList{"0600", "1810"};
    QTest::newRow("先兆子痫") << "Name LIKE '先兆子痫*'" << QStringList{"1420"};
    QTest::newRow("empty codes are no class") << "EName LIKE 'HEADACHE*'" << QStringList{"0410"};
    QTest::newRow("by pinyin, lower case") << "PY LIKE 'xzzx*'" << QStringList{"1420"};
}

void TestDataModule::reactionSearchListsItsClasses()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, classes);
    const WorkingDirectory here(m_dir.path());
    Reports reports;
    const TDataModule1 module(nullptr, reports.reporter());
    module.adoqryBLFY->setFilter(filter);
    QCOMPARE(module.adoqryBLFY->recordCount(), 1);
    QCOMPARE(sortedColumn(module.adoqryLJQG, "SID"), classes);
    QCOMPARE(module.adoqryLJQG->recordCount(), int(classes.size()));
}

void TestDataModule::classSearchListsEveryReactionWithTheCode_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("reactions");
    QTest::newRow("1500 in SID1") << "1500" << QStringList{"流产", "过期流产"};
    QTest::newRow("1420 in SID1 and SID2") << "1420" << QStringList{"先兆子痫", "流产", "过期流产"};
    QTest::newRow("1810 in SID1, SID2, SID3") << "1810" << QStringList{"流产", "腹痛", "腹部胀大", "过期流产"};
    QTest::newRow("0600") << "0600" << QStringList{"腹痛", "腹部胀大"};
    QTest::newRow("a class without reactions") << "0200" << QStringList{};
}

void TestDataModule::classSearchListsEveryReactionWithTheCode()
{
    QFETCH(QString, code);
    QFETCH(QStringList, reactions);
    const WorkingDirectory here(m_dir.path());
    Reports reports;
    const TDataModule1 module(nullptr, reports.reporter());
    // A code like "1500" becomes SID LIKE '1500*'. Exactly one class must match, and adoqryBLFY2
    // lists every reaction with that code in any of its three SID fields. Class 0200 gives an
    // empty list.
    module.adoqryLJQG2->setFilter(QStringLiteral("SID LIKE '%1*'").arg(code));
    QCOMPARE(module.adoqryLJQG2->recordCount(), 1);
    QCOMPARE(sortedColumn(module.adoqryBLFY2, "NAME"), reactions);
}

void TestDataModule::foreignTextEncodingInTheEnvironmentChangesNothing()
{
    // The variable is set only for this scope. The names must still match the Chinese pattern and
    // read back unchanged.
    const testsupport::EnvironmentVariable encoding("MDBICONV", "ISO-8859-1");
    const WorkingDirectory here(m_dir.path());
    Reports reports;
    const TDataModule1 module(nullptr, reports.reporter());
    module.adoqryLJQG2->setFilter("Name LIKE '胎儿*'");
    QCOMPARE(sortedColumn(module.adoqryLJQG2, "NAME"), (QStringList{"胎儿异常"}));
    QCOMPARE(sortedColumn(module.adoqryBLFY2, "NAME"), (QStringList{"流产", "过期流产"}));
}

void TestDataModule::missingFileGivesOneReportPerComponent()
{
    QTemporaryDir empty;
    const WorkingDirectory there(empty.path());
    const QString expectedPath = QDir(empty.path()).filePath("ADR.mdb");

    // Reports is declared outside the block so it keeps the messages made before and while the
    // module is destroyed.
    Reports reports;
    {
        const TDataModule1 module(nullptr, reports.reporter());
        QVERIFY(!module.ADOConnection->connected());
        for (const AdoQuery *query : queriesOf(module)) {
            QVERIFY(!query->isActive());
            QCOMPARE(query->rowCount(), 0);
        }
        // Every search then ends in the closed-query error.
        module.adoqryBLFY->setFilter("PY LIKE 'LC*'");
        try {
            module.adoqryBLFY->recordCount();
            QFAIL("a closed query counted its rows");
        } catch (const EDatabaseError &e) {
            QCOMPARE(e.message(), QStringLiteral("adoqryBLFY: Cannot perform this operation on a closed dataset"));
        }
    }
    // The connection, then each query as it tries to connect again.
    QCOMPARE(reports.messages.size(), 5);
    for (const QString &message : std::as_const(reports.messages))
        QVERIFY2(message.contains(expectedPath), qPrintable(message));

    // Without a reporter of its own the module reports to the default one.
    Reports defaults;
    // A module built with default arguments must report the same five messages, in the same order,
    // to the default reporter.
    setDefaultErrorReporter(defaults.reporter());
    { const TDataModule1 module; }
    QCOMPARE(defaults.messages, reports.messages);
}

void TestDataModule::missingTableClosesOnlyItsQueries()
{
    QTemporaryDir dir;
    QVERIFY(QFile::copy(QStringLiteral(FIXTURE_DIR "/reactions_only.mdb"), dir.filePath("ADR.mdb")));
    const WorkingDirectory here(dir.path());
    Reports reports;
    const TDataModule1 module(nullptr, reports.reporter());

    QCOMPARE(reports.messages.size(), 2);
    // The first report quotes the class query's text as stored. The second shows the detail query
    // with its placeholders written as '?'.
    QVERIFY2(reports.messages.at(0).contains("\"SELECT * FROM LJXT\""), qPrintable(reports.messages.at(0)));
    QVERIFY2(reports.messages.at(1).contains("WHERE SID=?"), qPrintable(reports.messages.at(1)));
    for (const QString &message : std::as_const(reports.messages))
        QVERIFY2(message.contains("LJXT"), qPrintable(message));

    QVERIFY(module.ADOConnection->connected());
    QVERIFY(!module.adoqryLJQG2->isActive());
    QVERIFY(!module.adoqryLJQG->isActive());
    // The WHOART queries stay open, because each query fails only on its own table.
    QVERIFY(module.adoqryBLFY->isActive());
    QVERIFY(module.adoqryBLFY2->isActive());

    // Reaction searches still work; the closed class list stays closed.
    module.adoqryBLFY->setFilter("Name LIKE '流产*'");
    QCOMPARE(module.adoqryBLFY->recordCount(), 1);
    QVERIFY(!module.adoqryLJQG->isActive());
}

void TestDataModule::accessFileWithoutTheTerminologyReportsEachQueryInOrder()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ADR.mdb");
    QVERIFY(QFile::copy(QStringLiteral(SOURCE_DIR "/tests/fixtures/access/delTestV2000.mdb"), path));
    const WorkingDirectory here(dir.path());
    Reports reports;
    const TDataModule1 module(nullptr, reports.reporter());

    // The file itself is sound: the connection opens and stays open.
    QVERIFY(module.ADOConnection->connected());
    // The messages arrive in queriesOf order, with placeholders written as '?' and %1 filled with
    // the absolute path of the copied file.
    const QStringList expected{
        QStringLiteral("The query \"SELECT * FROM LJXT\" cannot be run: the database file '%1' has no table 'LJXT'."),
        QStringLiteral("The query \"SELECT * FROM WHOART\" cannot be run: the database file '%1' has no table 'WHOART'."),
        QStringLiteral("The query \"SELECT * FROM LJXT\nWHERE SID=? OR SID=? OR SID=?\" cannot be run: the database file "
                       "'%1' has no table 'LJXT'."),
        QStringLiteral("The query \"SELECT * FROM WHOART\nWHERE SID1=? OR SID2=? OR SID3=?\" cannot be run: the "
                       "database file '%1' has no table 'WHOART'.")};
    QStringList expectedTexts;
    for (const QString &text : expected)
        expectedTexts.append(text.arg(path));
    QCOMPARE(reports.messages, expectedTexts);
    for (const AdoQuery *query : queriesOf(module))
        QVERIFY(!query->isActive());
}

void TestDataModule::otherTablesNeitherBreakNorBlockTheStore()
{
    using jet::Column;
    // The extra tables are a nine-column table that gets corrupted below, and tables with odd
    // names. Each odd table has a column of the same name and a rowid column holding "7".
    auto tables = testsupport::terminologyTables();
    // A table that will be broken, and names SQLite keeps for itself or
    // that need quoting.
    tables.push_back({{"BROKEN", {Column::text("A", 10), Column::text("B", 10), Column::text("C", 10),
                                  Column::text("D", 10), Column::text("E", 10), Column::text("F", 10),
                                  Column::text("G", 10), Column::text("H", 10), Column::text("I", 10)}},
                      {{"x", "x", "x", "x", "x", "x", "x", "x", "x"}}});
    const std::vector<std::string> oddNames{"sqlite_notes", "my notes", "it's (x)", "a\"b", "备注", "select"};
    for (const std::string &name : oddNames)
        tables.push_back({{name, {Column::text(name, 20), Column::longInteger("rowid")}}, {{name, "7"}}});
    QTemporaryDir dir;
    const QString path = testsupport::writeJetFile(dir.filePath("ADR.mdb"), tables);

    // Declare four thousand columns in the broken table's definition.
    QByteArray bytes = testsupport::readAll(path);
    int patched = 0;
    // Walks the file in 4096-byte pages and rewrites two bytes in every page that meets the test.
    for (qsizetype page = 0; page + 4096 <= bytes.size(); page += 4096) {
        if (bytes.at(page) == 0x02 && quint8(bytes.at(page + 45)) == 9 && bytes.at(page + 46) == 0) {
            bytes[page + 45] = char(0xa0);
            bytes[page + 46] = char(0x0f);
            ++patched;
        }
    }
    // Exactly one page must match, so the change lands on a single definition and the test cannot
    // pass with the file untouched.
    QCOMPARE(patched, 1);
    testsupport::writeAll(path, bytes);

    const WorkingDirectory here(dir.path());
    Reports reports;
    const TDataModule1 module(nullptr, reports.reporter());
    // The damaged table causes no report at construction, and the class search still works.
    QCOMPARE(reports.messages, QStringList());
    module.adoqryBLFY->setFilter("PY LIKE 'LC*'");
    QCOMPARE(module.adoqryBLFY->recordCount(), 1);
    QCOMPARE(sortedColumn(module.adoqryLJQG, "SID"), (QStringList{"1420", "1500", "1810"}));

    // The broken table fails on its own, naming the file and the table, every time.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            module.ADOConnection->execute("SELECT * FROM BROKEN", {});
            QFAIL("a broken table was read");
        } catch (const EDatabaseError &e) {
            QVERIFY2(e.message().contains(path) && e.message().contains("'BROKEN'") && e.message().contains("damaged"),
                     qPrintable(e.message()));
        }
    }
    // Every odd name reads as itself, quoted as SQL quotes names.
    for (const std::string &name : oddNames) {
        const QString table = QString::fromStdString(name);
        // Embedded double quotes are doubled so that a name such as a"b can be quoted as an
        // identifier.
        QString quoted = table;
        quoted.replace('"', "\"\"");
        const ResultSet rows =
            module.ADOConnection->execute(QStringLiteral("SELECT \"%1\", rowid FROM \"%1\"").arg(quoted), {});
        QCOMPARE(rows.rowCount(), 1);
        QCOMPARE(rows.value(0, 0).toString(), table);
        QCOMPARE(rows.value(0, 1).toInt(), 7);
    }
    // Square brackets are also accepted for quoting names.
    const ResultSet bracketed = module.ADOConnection->execute("SELECT * FROM [my notes]", {});
    QCOMPARE(bracketed.rowCount(), 1);
    // The query over the reactions still runs after all that.
    module.adoqryBLFY->setFilter("PY LIKE 'FT*'");
    QCOMPARE(module.adoqryBLFY->recordCount(), 1);
}

void TestDataModule::freesComponentsLastCreatedFirst()
{
    const WorkingDirectory here(m_dir.path());
    Reports reports;
    auto module = std::make_unique<TDataModule1>(nullptr, reports.reporter());
    module->adoqryBLFY->setFilter("Name LIKE '流产*'");

    QStringList events;
    // Every child records its destruction. A query counts as closing when it emits dataChanged
    // while already inactive.
    for (QObject *child : module->children()) {
        const QString name = child->objectName();
        connect(child, &QObject::destroyed, this, [&events, name] { events.append("free " + name); });
        if (auto *query = qobject_cast<AdoQuery *>(child)) {
            connect(query, &DataSet::dataChanged, this, [&events, query, name] {
                if (!query->isActive())
                    events.append("close " + name);
            });
        }
    }
    connect(module->ADOConnection, &AdoConnection::connectedChanged, this, [&events](bool connected) {
        if (!connected)
            events.append("close ADOConnection");
    });
    // Destroying the module frees its children in reverse creation order. Each query closes just
    // before it is freed, and the connection closes last.
    module.reset();

    QCOMPARE(events, (QStringList{"free dsBLFY2", "free dsLJQG2", "close adoqryBLFY2", "free adoqryBLFY2",
                                  "close adoqryLJQG", "free adoqryLJQG", "close adoqryBLFY", "free adoqryBLFY",
                                  "close adoqryLJQG2", "free adoqryLJQG2", "free dsLJQG", "free dsBLFY",
                                  "close ADOConnection", "free ADOConnection"}));
}

void TestDataModule::databaseFileIsNeverChanged()
{
    const QString path = m_dir.filePath("ADR.mdb");
    // The bytes and modification time are captured before any use. After the module has opened,
    // filtered and moved rows, and been destroyed, both must match exactly.
    const QByteArray before = testsupport::readAll(path);
    const QDateTime modified = QFileInfo(path).lastModified();
    {
        const WorkingDirectory here(m_dir.path());
        Reports reports;
        const TDataModule1 module(nullptr, reports.reporter());
        module.adoqryBLFY->setFilter("PY LIKE 'L*'");
        module.adoqryBLFY->setFilter("EName LIKE 'RASH*'");
        module.adoqryBLFY->setCurrentRow(1);
        module.adoqryLJQG2->setFilter("SID LIKE '1*'");
        module.adoqryLJQG2->setCurrentRow(3);
        QVERIFY(reports.messages.isEmpty());
    }
    QCOMPARE(testsupport::readAll(path), before);
    QCOMPARE(QFileInfo(path).lastModified(), modified);
}

void TestDataModule::missingSettingsStopCreation()
{
    const WorkingDirectory here(m_dir.path());
    // Unregistering the velistra resource removes the stored settings, so constructing the module
    // must throw EResNotFound naming DataModule1.
    Q_CLEANUP_RESOURCE(velistra);
    bool refused = false;
    try {
        const TDataModule1 module;
    } catch (const EResNotFound &e) {
        refused = true;
        QVERIFY2(e.message().contains("DataModule1"), qPrintable(e.message()));
    }
    // The resource is registered again before QVERIFY, which can return early; otherwise a failure
    // here would leave the settings missing for anything run afterwards.
    Q_INIT_RESOURCE(velistra);
    QVERIFY(refused);
}

QTEST_GUILESS_MAIN(TestDataModule)
#include "tst_datamodule.moc"
