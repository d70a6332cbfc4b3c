/*
 * Tests JetDatabaseReader, which opens a Jet database file and passes each user table to a
 * JetTableSink: first beginTable, then one addRow per row, then endTable. RecordingSink turns
 * these calls into ReadTable entries of QVariant rows, so tests can compare names, column kinds
 * and values. Most tests read a file written once in initTestCase, or copy it or patch its bytes.
 * Others write small files of their own. Together they check how foreign or damaged files are
 * refused, how a write during a read is reported, that a stale row count does no harm, how memo
 * text is stored, and that decoding does not depend on the environment.
 */
#include "support/DbTestSupport.h"

#include "platform/core/Exception.h"
#include "platform/db/jet/JetDatabaseReader.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace velistra;
using namespace velistra::db;
using testsupport::EnvironmentVariable;

namespace {

// One table as the sink saw it: the JetTable passed to beginTable, and every row added after it.
struct ReadTable
{
    JetTable info;
    QList<QVariantList> rows;
};

// addRow appends to the last table begun, so the reader must call beginTable before a table's
// rows; endTable records nothing here.
class RecordingSink : public JetTableSink
{
public:
    void beginTable(const JetTable &table) override { tables.append({table, {}}); }
    void addRow(const std::vector<JetValue> &values) override
    {
        QVariantList row;
        for (const JetValue &value : values) {
            // Each kind of value becomes a distinct QVariant. NULL stays an invalid QVariant,
            // apart from empty text; integers are widened to qlonglong; text bytes are decoded as
            // UTF-8.
            switch (value.kind) {
            case JetValue::Kind::Null: row.append(QVariant()); break;
            case JetValue::Kind::Integer: row.append(qlonglong(value.integer)); break;
            case JetValue::Kind::Real: row.append(value.real); break;
            case JetValue::Kind::Text:
                row.append(QString::fromUtf8(value.text.data(), qsizetype(value.text.size())));
                break;
            }
        }
        tables.last().rows.append(row);
    }
    void endTable() override {}

    QList<ReadTable> tables;
};

// Returns the message of the EDatabaseError raised while reading the path, or an empty string when
// the read succeeds; an empty string then fails the caller's check that the message names the
// path.
QString readError(const QString &path)
{
    RecordingSink sink;
    try {
        JetDatabaseReader(path).read(sink);
    } catch (const EDatabaseError &e) {
        return e.message();
    }
    return QString();
}

} // namespace

class TestJetDatabaseReader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readsTablesColumnsAndValues();
    void textArrivesAsUtf8WhateverTheEnvironmentSays_data();
    void textArrivesAsUtf8WhateverTheEnvironmentSays();
    void aWriteWhileATableIsReadIsReported();
    void foreignFilesAreRefusedNamingTheFile_data();
    void foreignFilesAreRefusedNamingTheFile();
    void aStaleRowCountIsNoDamage();
    void readingLeavesTheFileUntouched();
    void longTextComesWholeFromEveryStorage_data();
    void longTextComesWholeFromEveryStorage();

private:
    // Files written by the tests live here.
    QTemporaryDir m_dir;
    // Path of the reference file that most tests read or copy.
    QString m_good;
};

void TestJetDatabaseReader::initTestCase()
{
    QVERIFY(m_dir.isValid());
    using jet::Column;
    auto tables = testsupport::terminologyTables();
    // Adds a third table whose LONG column holds both 32-bit limits, a NULL, and a zero next to an
    // empty code.
    tables.push_back({{"COUNTS", {Column::text("CODE", 10), Column::longInteger("N")}},
                      {{"a", "-2147483648"}, {"b", "2147483647"}, {"c", std::nullopt}, {"", "0"}}});
    m_good = testsupport::writeJetFile(m_dir.filePath("good.mdb"), tables);
}

void TestJetDatabaseReader::readsTablesColumnsAndValues()
{
    RecordingSink sink;
    JetDatabaseReader(m_good).read(sink);

    // Three tables: the two from terminologyTables plus COUNTS.
    QCOMPARE(sink.tables.size(), 3); // the user tables only, no system tables
    const ReadTable &reactions = sink.tables.at(0);
    QCOMPARE(reactions.info.name, QStringLiteral("WHOART"));
    QStringList names;
    for (const JetColumn &column : reactions.info.columns) {
        names.append(column.name);
        QCOMPARE(column.kind, JetColumnKind::Text);
    }
    QCOMPARE(names, (QStringList{"TID", "PY", "NAME", "ENAME", "SID1", "SID2", "SID3"}));
    QCOMPARE(reactions.info.columns.at(0).size, 4);
    QCOMPARE(reactions.info.columns.at(2).size, 100);

    QCOMPARE(reactions.rows.size(), 5);
    QCOMPARE(reactions.rows.at(1),
             (QVariantList{"0634", "LC", QStringLiteral("流产"), "ABORTION", "1500", "1420", "1810"}));
    // NULL and the empty text stay apart.
    const QVariantList &preEclampsia = reactions.rows.at(3);
    // Row 3's SID2 is empty text and comes back as a QString, while its SID3 is NULL.
    QCOMPARE(preEclampsia.at(5).typeId(), QMetaType::QString);
    QCOMPARE(preEclampsia.at(5).toString(), QString());
    QVERIFY(preEclampsia.at(6).isNull());

    const ReadTable &counts = sink.tables.at(2);
    QCOMPARE(counts.info.columns.at(1).kind, JetColumnKind::Integer);
    // -2147483648 and 2147483647 come back unchanged, so neither end of the 32-bit range is
    // clipped or changes sign.
    QCOMPARE(counts.rows.at(0), (QVariantList{"a", qlonglong(-2147483648LL)}));
    QCOMPARE(counts.rows.at(1), (QVariantList{"b", qlonglong(2147483647)}));
    QVERIFY(counts.rows.at(2).at(1).isNull());
    QCOMPARE(counts.rows.at(3), (QVariantList{"", qlonglong(0)}));
}

void TestJetDatabaseReader::textArrivesAsUtf8WhateverTheEnvironmentSays_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::newRow("unset") << QByteArray();
    QTest::newRow("latin-1") << QByteArray("ISO-8859-1");
    QTest::newRow("gbk") << QByteArray("GBK");
    QTest::newRow("no such encoding") << QByteArray("NO-SUCH-ENCODING");
}

void TestJetDatabaseReader::textArrivesAsUtf8WhateverTheEnvironmentSays()
{
    QFETCH(QByteArray, encoding);
    // MDBICONV takes the row's value, or stays unset for the null row, while this read runs; the
    // names must decode the same each time, even for an encoding that does not exist.
    const EnvironmentVariable variable("MDBICONV", encoding);
    RecordingSink sink;
    JetDatabaseReader(m_good).read(sink);
    QCOMPARE(sink.tables.at(0).info.name, QStringLiteral("WHOART"));
    QCOMPARE(sink.tables.at(0).rows.at(3).at(2).toString(), QStringLiteral("先兆子痫"));
    QCOMPARE(sink.tables.at(1).rows.at(0).at(1).toString(), QStringLiteral("皮肤及其附件损害"));
}

void TestJetDatabaseReader::aWriteWhileATableIsReadIsReported()
{
    // Another program writes to the file while the table's rows come in.
    class WritingSink : public RecordingSink
    {
    public:
        explicit WritingSink(QString path)
            : m_path(std::move(path))
        {
        }
        // As the reader begins WHOART, this records the table and then writes to the file through
        // a second handle, so the write lands while the table's rows are being read.
        void beginTable(const JetTable &table) override
        {
            RecordingSink::beginTable(table);
            QFile file(m_path);
            // Reads the first byte and writes one byte after it, which changes the file under the
            // open reader.
            if (file.open(QIODevice::ReadWrite))
                file.write(file.read(1), 1);
        }
        void endTable() override { ++ended; }
        int ended = 0;

    private:
        QString m_path;
    };

    const QString path = m_dir.filePath("written.mdb");
    QVERIFY(QFile::copy(m_good, path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // The modification time is set an hour back, so the write made during the read leaves a time
    // clearly different from the one the file had when the reader opened it.
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    file.close();

    JetDatabaseReader reader(path);
    // open() comes first, so the reader has seen the file before beginTable makes its write.
    reader.open();
    WritingSink sink(path);
    try {
        reader.readTable(QStringLiteral("WHOART"), sink);
        QFAIL("rows read while the file was written were taken");
    } catch (const EDatabaseError &e) {
        // The error must name the table in quotes and the file path, and say that the file was
        // written to during the read.
        QVERIFY2(e.message().contains(QLatin1String("'WHOART'")) && e.message().contains(path)
                     && e.message().contains(QLatin1String("written to while")),
                 qPrintable(e.message()));
    }
    // endTable is not called for a table whose read failed.
    QCOMPARE(sink.ended, 0);
}

void TestJetDatabaseReader::foreignFilesAreRefusedNamingTheFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content"); // null: make a directory of that name
    QTest::addColumn<QString>("expected");

    const QByteArray good = testsupport::readAll(m_good);
    // Returns a copy of the good file with one byte changed, so each such row differs from a
    // readable file in only that byte.
    auto withByte = [&good](int offset, char value) {
        QByteArray bytes = good;
        bytes[offset] = value;
        return bytes;
    };
    QByteArray ace = good;
    // Overwrites the 15 bytes from offset 4 with the ACE signature text and keeps the rest of the
    // good file.
    ace.replace(4, 15, "Standard ACE DB");

    // QByteArray("") is empty but not null, so this row writes an empty file rather than making a
    // directory.
    QTest::newRow("empty file") << "empty.mdb" << QByteArray("") << "is empty";
    QTest::newRow("directory") << "folder.mdb" << QByteArray() << "is a directory";
    QTest::newRow("text file") << "text.mdb" << QByteArray("table WHOART\ncolumn TID text 4\n")
                               << "is not a Jet database";
    // Offset 0x14 holds the version byte; the values 0, 2 and 9 must each give their own message.
    QTest::newRow("Jet 3 header") << "jet3.mdb" << withByte(0x14, 0) << "Jet 3";
    QTest::newRow("Access 2007 version byte") << "v2.mdb" << withByte(0x14, 2) << "Access 2007";
    QTest::newRow("unknown version byte") << "v9.mdb" << withByte(0x14, 9) << "unknown version 9";
    QTest::newRow("ACE signature") << "ace.mdb" << ace << "Access 2007 or later";
    QTest::newRow("not page zero") << "page.mdb" << withByte(0, 1) << "is not a Jet database";
    // 3000 bytes end inside the first 4096-byte page, while exactly 4096 bytes give one whole page
    // and nothing more.
    QTest::newRow("cut short") << "short.mdb" << good.left(3000) << "cut short";
    QTest::newRow("one page only") << "onepage.mdb" << good.left(4096) << "cannot be read";
}

void TestJetDatabaseReader::foreignFilesAreRefusedNamingTheFile()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);

    const QString path = m_dir.filePath(name);
    if (content.isNull())
        QVERIFY(QDir(m_dir.path()).mkpath(name));
    else
        testsupport::writeAll(path, content);

    // Every refusal must name the file and say why it was refused.
    const QString message = readError(path);
    QVERIFY2(message.contains(path), qPrintable(message));
    QVERIFY2(message.contains(expected), qPrintable(message));
}

void TestJetDatabaseReader::aStaleRowCountIsNoDamage()
{
    // The row count kept in a table definition is only a note: a file that
    // was not closed properly may keep an old one (or none), and Access
    // opens it all the same. Raise it for LJXT (three columns).
    QByteArray bytes = testsupport::readAll(m_good);
    const QByteArray columnName = QByteArray("E\0N\0A\0M\0E\0", 10);
    int patched = 0;
    // Steps through whole 4096-byte pages; a trailing partial page is not examined.
    for (qsizetype page = 0; page + 4096 <= bytes.size(); page += 4096) {
        const QByteArray content = bytes.mid(page, 4096);
        const bool tableDefinition = content.at(0) == 0x02 && content.at(1) == 0x01;
        // The 16-bit little-endian column count at offset 45 of the page.
        const int columns = quint8(content.at(45)) | (quint8(content.at(46)) << 8);
        if (tableDefinition && columns == 3 && content.contains(columnName)) {
            // Adds one to the byte at offset 16 of that page, raising the row count the definition
            // keeps.
            bytes[page + 16] = char(quint8(bytes.at(page + 16)) + 1);
            ++patched;
        }
    }
    // Exactly one page must match, so only LJXT's definition is changed.
    QCOMPARE(patched, 1);
    const QString path = m_dir.filePath("stale.mdb");
    testsupport::writeAll(path, bytes);

    RecordingSink stale;
    JetDatabaseReader(path).read(stale);
    RecordingSink good;
    JetDatabaseReader(m_good).read(good);
    // The stale file must give the same tables and the same rows as the good one.
    QCOMPARE(stale.tables.size(), good.tables.size());
    for (int i = 0; i < good.tables.size(); ++i)
        QCOMPARE(stale.tables.at(i).rows, good.tables.at(i).rows);
}

void TestJetDatabaseReader::readingLeavesTheFileUntouched()
{
    const QByteArray before = testsupport::readAll(m_good);
    const QDateTime modified = QFileInfo(m_good).lastModified();
    const QFile::Permissions permissions = QFileInfo(m_good).permissions();
    RecordingSink sink;
    JetDatabaseReader(m_good).read(sink);
    // The bytes, the modification time and the permissions must all be unchanged after a full
    // read.
    QCOMPARE(testsupport::readAll(m_good), before);
    QCOMPARE(QFileInfo(m_good).lastModified(), modified);
    QCOMPARE(QFileInfo(m_good).permissions(), permissions);
}

void TestJetDatabaseReader::longTextComesWholeFromEveryStorage_data()
{
    // Our writer keeps a memo value in the row up to 64 stored bytes, in one long-value row up
    // to 4076, and in a chain of long-value pages beyond that.
    QTest::addColumn<bool>("null");
    QTest::addColumn<QString>("text");
    QTest::newRow("NULL") << true << QString();
    QTest::newRow("empty") << false << QString("");
    QTest::newRow("in the row, mixed") << false << QStringLiteral("腹痛 ABDOMINAL PAIN\n第二行");
    QTest::newRow("in the row, longest Latin") << false << QString(62, u'a');
    QTest::newRow("one page, shortest Latin") << false << QString(63, u'a');
    // At two stored bytes a character, 32 characters make 64 bytes, the limit for keeping a value
    // in the row; 33 characters make 66.
    QTest::newRow("in the row, longest Chinese") << false << QString(32, QChar(0x4E2D));
    QTest::newRow("one page, shortest Chinese") << false << QString(33, QChar(0x4E2D));
    QTest::newRow("one page, uncompressed Latin") << false << QString(1025, u'b');
    // 2038 characters make 4076 bytes, the most one long-value row holds; 2039 characters make
    // 4078 and need a chain.
    QTest::newRow("one page, longest Chinese") << false << QString(2038, QChar(0x4E2D));
    QTest::newRow("chain, shortest Chinese") << false << QString(2039, QChar(0x4E2D));
    QTest::newRow("chain of two, Chinese") << false << QString(3000, QChar(0x75DB));
    QTest::newRow("chain of three, Latin") << false << QString(5000, u'z');
    QTest::newRow("chain of three, mixed") << false << QStringLiteral("混合 mixed 文本 ").repeated(400);
}

void TestJetDatabaseReader::longTextComesWholeFromEveryStorage()
{
    QFETCH(bool, null);
    QFETCH(QString, text);
    using jet::Column;
    // A default jet::Value is written as NULL; otherwise the text is passed as UTF-8 bytes.
    const jet::Value value = null ? jet::Value() : jet::Value(text.toStdString());
    // Each data row writes its own file, named after its data tag.
    const QString path = testsupport::writeJetFile(
        m_dir.filePath(QStringLiteral("memo-%1.mdb").arg(QTest::currentDataTag())),
        {{{"NOTES", {Column::text("TID", 4), Column::memo("NOTE")}}, {{"0268", value}, {"0269", "after"}}}});

    RecordingSink sink;
    JetDatabaseReader(path).read(sink);
    QCOMPARE(sink.tables.size(), 1);
    const ReadTable &notes = sink.tables.at(0);
    QCOMPARE(notes.info.columns.at(1).kind, JetColumnKind::Memo);
    QCOMPARE(notes.rows.size(), 2);
    const QVariant read = notes.rows.at(0).at(1);
    QCOMPARE(read.isNull(), null);
    if (!null) {
        QCOMPARE(read.typeId(), QMetaType::QString);
        // Comparing the sizes first gives a clearer failure when the text comes back cut short.
        QCOMPARE(read.toString().size(), text.size());
        QCOMPARE(read.toString(), text);
    }
    // The second row must still read correctly after the memo value, whatever storage that value
    // took.
    QCOMPARE(notes.rows.at(1), (QVariantList{"0269", "after"}));
}

QTEST_GUILESS_MAIN(TestJetDatabaseReader)
#include "tst_jetdatabasereader.moc"
