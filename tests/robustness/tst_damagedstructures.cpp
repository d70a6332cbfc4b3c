#include "support/DamagedCopies.h"
#include "support/JetPages.h"
#include "support/LongValueDamage.h"
#include "support/StoreRuns.h"

#include "platform/db/jet/JetDatabaseReader.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace robustness;
using namespace robustness::jetpages;

Q_DECLARE_METATYPE(robustness::NoteDamage)

// Damage aimed at the structures that libmdb follows without checking,
// each of which once crashed the store or kept it reading for minutes.
namespace {

// Cuts the row that holds a table's page map to `length` bytes by moving
// its start; what is left begins with the kind of an inline map.
bool shortenPageMap(QByteArray &file, int definition, int length)
{
    const quint32 pageRow = get32(file, definition * pageSize + definitionUsageMap);
    const int page = int(pageRow >> 8);
    const int row = int(pageRow & 0xff);
    if (row == 0 || (page + 1) * pageSize > file.size() || row >= rowCount(file, page))
        return false;
    const int start = rowEnd(file, page, row) - length;
    put16(file, rowSlot(page, row), quint16(start));
    if (length > 0)
        file[page * pageSize + start] = 0;
    return true;
}

// Rewrites a table's inline page map to list exactly these pages.
bool listPages(QByteArray &file, int definition, QList<int> pages)
{
    const quint32 pageRow = get32(file, definition * pageSize + definitionUsageMap);
    const int page = int(pageRow >> 8);
    const int row = int(pageRow & 0xff);
    std::sort(pages.begin(), pages.end());
    const int start = pageMapStart(file, definition);
    const int bitmapBytes = page * pageSize + rowEnd(file, page, row) - start - 5;
    if (pages.isEmpty() || file.at(start) != 0 || (pages.last() - pages.first()) / 8 >= bitmapBytes)
        return false;
    put32(file, start + 1, quint32(pages.first()));
    for (int i = 0; i < bitmapBytes; ++i)
        file[start + 5 + i] = 0;
    for (int listed : pages) {
        const int bit = listed - pages.first();
        file[start + 5 + bit / 8] = char(file.at(start + 5 + bit / 8) | (1 << (bit % 8)));
    }
    return true;
}

int firstDataPage(const QByteArray &file, int definition)
{
    const QList<int> pages = dataPages(file, definition);
    return pages.isEmpty() ? -1 : pages.first();
}

constexpr quint16 movedFlag = 0x4000;
// Access moves a row again by updating its first pointer; a longer chain
// than this is damage.
constexpr int mostMoves = 16;
constexpr quint16 deletedFlag = 0x8000;

// Marks a row as moved elsewhere (and, with deletedFlag, as one that only
// a moved row's pointer reaches), its place now pointing at row `row` of
// page `page`.
void moveRow(QByteArray &file, int dataPage, int at, quint32 page, quint8 row, quint16 flags = movedFlag)
{
    const int start = rowStart(file, dataPage, at);
    put16(file, rowSlot(dataPage, at), quint16(start | flags));
    put32(file, dataPage * pageSize + start, (page << 8) | row);
}

void moveFirstRow(QByteArray &file, int dataPage, quint32 page, quint8 row)
{
    moveRow(file, dataPage, 0, page, row);
}

// Row 0 of a page moved along a chain through rows 1, 2, ... to the row
// after `moves` pointers; the rows on the way are reached only through it.
void chainMoves(QByteArray &file, int dataPage, int moves)
{
    for (int row = 0; row < moves; ++row)
        moveRow(file, dataPage, row, quint32(dataPage), quint8(row + 1), row == 0 ? movedFlag : movedFlag | deletedFlag);
    put16(file, rowSlot(dataPage, moves), quint16(rowStart(file, dataPage, moves) | deletedFlag));
}

// Every row of WHOART as the reader gives it, each value as text or <null>.
QList<QStringList> readReactions(const QString &path)
{
    class Rows : public velistra::db::JetTableSink
    {
    public:
        void beginTable(const velistra::db::JetTable &) override {}
        void addRow(const std::vector<velistra::db::JetValue> &values) override
        {
            QStringList row;
            for (const velistra::db::JetValue &value : values) {
                row.append(value.kind == velistra::db::JetValue::Kind::Null
                               ? QStringLiteral("<null>")
                               : QString::fromUtf8(value.text.data(), qsizetype(value.text.size())));
            }
            rows.append(row);
        }
        void endTable() override {}
        QList<QStringList> rows;
    };
    velistra::db::JetDatabaseReader reader(path);
    reader.open();
    Rows sink;
    reader.readTable(QStringLiteral("WHOART"), sink);
    return sink.rows;
}

QStringList firstColumn(const QList<QStringList> &rows)
{
    QStringList values;
    for (const QStringList &row : rows)
        values.append(row.first());
    return values;
}

// The reactions' codes, each followed by the start of its note.
QStringList codesAndNotes(const QList<QStringList> &rows)
{
    QStringList values;
    for (const QStringList &row : rows)
        values << row.first() << row.last().left(8);
    return values;
}

} // namespace

class TestDamagedStructures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void damageIsReportedNotFollowed_data();
    void damageIsReportedNotFollowed();
    void aRowMovedAsOftenAsJetDoesIsRead();
    void longTextDamageIsReported_data();
    void longTextDamageIsReported();
    void aNoteTooShortForItsHeaderIsNull();

private:
    // Opens the copy in a process of its own; its first report must name
    // the file and hold `expected`.
    void expectReport(const DamagedCopy &copy, const QString &expected);
    QString writeCopy(const QString &name, const QByteArray &bytes);

    QTemporaryDir m_dir;
    QByteArray m_good;
    QByteArray m_notes;
    QByteArray m_sample;
};

void TestDamagedStructures::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_good = writeSweepFixture(m_dir.filePath("sound.mdb"));
    QVERIFY(definitionPage(m_good, 7) > 0);
    m_notes = writeNotesFile(m_dir.filePath("notes.mdb"));
    QVERIFY(m_notes.size() <= 40 * 1024);
    QFile sample(QStringLiteral(SAMPLE_DATABASE));
    QVERIFY(sample.open(QIODevice::ReadOnly));
    m_sample = sample.readAll();
}

void TestDamagedStructures::damageIsReportedNotFollowed_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");

    const int reactions = definitionPage(m_good, 7);
    QByteArray noReactionMap = m_good;
    QVERIFY(shortenPageMap(noReactionMap, reactions, 0));
    QTest::newRow("empty page map of a table") << noReactionMap << "table 'WHOART': the map of its pages cannot be read";

    // The catalog's own map is the first row of its page, which cannot be
    // emptied; point the catalog at the table's map row instead.
    QByteArray noCatalogMap = m_good;
    put32(noCatalogMap, 2 * pageSize + definitionUsageMap, get32(m_good, reactions * pageSize + definitionUsageMap));
    QVERIFY(shortenPageMap(noCatalogMap, 2, 0));
    QTest::newRow("empty page map of the catalog")
        << noCatalogMap << "table 'MSysObjects': the map of its pages cannot be read";

    QByteArray manyIndexes = m_good;
    put32(manyIndexes, reactions * pageSize + definitionRealIndexes, 0x7fffffff);
    QTest::newRow("index count past all reason") << manyIndexes << "table 'WHOART': its definition declares";

    QByteArray negativeIndexes = m_good;
    put32(negativeIndexes, reactions * pageSize + definitionRealIndexes, 0xfffffff0);
    QTest::newRow("negative index count") << negativeIndexes << "table 'WHOART': its definition declares";

    QByteArray manyColumns = m_good;
    put16(manyColumns, reactions * pageSize + definitionColumns, 4000);
    QTest::newRow("more columns than Jet allows") << manyColumns << "table 'WHOART': its definition declares";

    const int reactionRows = firstDataPage(m_good, reactions);
    QVERIFY(reactionRows > 0);
    QByteArray movedOutside = m_good;
    moveFirstRow(movedOutside, reactionRows, 0x7fffff, 0);
    QTest::newRow("row moved outside the file") << movedOutside << "table 'WHOART': a moved row lies outside the file";
    QByteArray movedInCircles = m_good;
    moveFirstRow(movedInCircles, reactionRows, quint32(reactionRows), 0);
    QTest::newRow("row moved onto itself") << movedInCircles << "table 'WHOART': a moved row runs in circles";
    QByteArray movedToCatalog = m_good;
    moveFirstRow(movedToCatalog, reactionRows, 2, 0);
    QTest::newRow("row moved into another table")
        << movedToCatalog << "table 'WHOART': a moved row cannot be found";

    for (const auto &[length, tag] : {std::pair{1, "page map of one byte"}, std::pair{4, "page map of four bytes"}}) {
        QByteArray shortMap = m_good;
        QVERIFY(shortenPageMap(shortMap, reactions, length));
        QTest::newRow(tag) << shortMap << "table 'WHOART': the map of its pages cannot be read";
    }
    QByteArray strangeMap = m_good;
    strangeMap[pageMapStart(m_good, reactions)] = char(2);
    QTest::newRow("page map of a kind Jet does not write")
        << strangeMap << "table 'WHOART': the map of its pages cannot be read";

    // Pages and rows of another table, each a sound data page.
    const int classes = definitionPage(m_good, 3);
    const int classRows = firstDataPage(m_good, classes);
    QVERIFY(classRows > 0);
    QByteArray mapIntoClasses = m_good;
    QVERIFY(listPages(mapIntoClasses, reactions, dataPages(m_good, reactions) << classRows));
    QTest::newRow("page map lists a page of another table")
        << mapIntoClasses
        << QStringLiteral("table 'WHOART': the map of its pages lists page %1, which holds something else").arg(classRows);
    QByteArray movedIntoClasses = m_good;
    moveFirstRow(movedIntoClasses, reactionRows, quint32(classRows), 0);
    QTest::newRow("row moved onto a page of another table")
        << movedIntoClasses << "table 'WHOART': a moved row cannot be found";

    const int lastReactionRows = dataPages(m_good, reactions).last();
    QByteArray movedPastTheCount = m_good;
    QVERIFY(rowPastTheCount(movedPastTheCount, lastReactionRows));
    moveFirstRow(movedPastTheCount, reactionRows, quint32(lastReactionRows),
                 quint8(rowCount(m_good, lastReactionRows)));
    QTest::newRow("row moved to the row after the last")
        << movedPastTheCount << "table 'WHOART': a moved row cannot be found";

    QVERIFY(rowCount(m_good, reactionRows) > mostMoves + 1);
    QByteArray tooManyMoves = m_good;
    chainMoves(tooManyMoves, reactionRows, mostMoves + 1);
    QTest::newRow("row moved once more than Jet does")
        << tooManyMoves << "table 'WHOART': a moved row cannot be found";

    QByteArray definitionOutside = m_good;
    put32(definitionOutside, 2 * pageSize + definitionUsageMap, 0x7fffff00);
    QTest::newRow("catalog page map outside the file")
        << definitionOutside << "table 'MSysObjects': its definition cannot be read";

    // Single changes to the sample, whose eight reactions lie on one page:
    // each once read as fewer reactions or blank cells, without a word.
    const int sampleReactions = definitionPage(m_sample, 7);
    QVERIFY(sampleReactions > 0);
    const QList<int> sampleRows = dataPages(m_sample, sampleReactions);
    QCOMPARE(sampleRows.size(), 1);
    QCOMPARE(rowCount(m_sample, sampleRows.first()), 8);
    const int sampleMap = pageMapStart(m_sample, sampleReactions);
    QCOMPARE(m_sample.at(sampleMap), char(0)); // a bitmap in the row

    QByteArray mapBitCleared = m_sample;
    const int bit = sampleRows.first() - int(get32(m_sample, sampleMap + 1));
    mapBitCleared[sampleMap + 5 + bit / 8] = char(m_sample.at(sampleMap + 5 + bit / 8) & ~(1 << (bit % 8)));
    QVERIFY(mapBitCleared != m_sample);
    QTest::newRow("sample: page map bit cleared")
        << mapBitCleared << "table 'WHOART': it declares 8 rows, but the map of its pages lists no page";

    const auto pageCount = quint32(m_sample.size() / pageSize);
    QByteArray mapAtTheEnd = m_sample;
    put32(mapAtTheEnd, sampleReactions * pageSize + definitionUsageMap, pageCount << 8);
    QTest::newRow("sample: page map pointer at the end of the file")
        << mapAtTheEnd << "table 'WHOART': its definition points past the end of the file";

    // Column entries that run off the definition page, continued on the
    // page after the last.
    QByteArray continuedAtTheEnd = m_sample;
    put16(continuedAtTheEnd, sampleReactions * pageSize + definitionColumns, 200);
    put32(continuedAtTheEnd, sampleReactions * pageSize + definitionNextPage, pageCount);
    QTest::newRow("sample: definition continued at the end of the file")
        << continuedAtTheEnd << "table 'WHOART': its definition points past the end of the file";

    // A map of bitmap pages whose one bitmap page would be the page after the last.
    QByteArray bitmapPageAtTheEnd = m_sample;
    bitmapPageAtTheEnd[sampleMap] = char(1);
    put32(bitmapPageAtTheEnd, sampleMap + 1, pageCount);
    QTest::newRow("sample: bitmap page of the page map at the end of the file")
        << bitmapPageAtTheEnd << "table 'WHOART': the map of its pages lies partly past the end of the file";

    // Row 1's place moved past the page's end by one bit.
    QByteArray rowOffsetFlipped = m_sample;
    const int slot = rowSlot(sampleRows.first(), 1);
    put16(rowOffsetFlipped, slot, quint16(get16(m_sample, slot) ^ 0x1000));
    QTest::newRow("sample: a row's offset flipped")
        << rowOffsetFlipped
        << QStringLiteral("table 'WHOART': row 1 of page %1 has no place on its page").arg(sampleRows.first());

    QByteArray noVariableColumns = m_sample;
    put16(noVariableColumns, sampleReactions * pageSize + definitionVariableColumns, 0);
    QTest::newRow("sample: count of variable-length columns zeroed")
        << noVariableColumns << "table 'WHOART': its definition declares 0 variable-length columns, but has 7";
}

void TestDamagedStructures::damageIsReportedNotFollowed()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);

    DamagedCopy copy;
    copy.name = QString::fromLatin1(QTest::currentDataTag());
    copy.bytes = bytes;
    expectReport(copy, expected);
}

void TestDamagedStructures::expectReport(const DamagedCopy &copy, const QString &expected)
{
    const QString folder = m_dir.filePath(copy.name);
    QString why;
    QVERIFY2(materialize(copy, folder, &why), qPrintable(why));
    const StoreRun run = runStores(QStringLiteral(OPEN_STORE_EXE), {{copy.name, folder}}, 60000, 1).first();
    QVERIFY2(run.clean(), qPrintable(run.summary()));
    QVERIFY2(!run.messages.isEmpty() && run.messages.first().contains(expected), qPrintable(run.summary()));
    QVERIFY2(run.messages.first().contains(QLatin1String("ADR.mdb")), qPrintable(run.summary()));
}

QString TestDamagedStructures::writeCopy(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void TestDamagedStructures::aRowMovedAsOftenAsJetDoesIsRead()
{
    const int reactions = definitionPage(m_good, 7);
    const int reactionRows = firstDataPage(m_good, reactions);
    QByteArray moved = m_good;
    chainMoves(moved, reactionRows, mostMoves);
    const QString path = writeCopy(QStringLiteral("moved.mdb"), moved);

    const QStringList sound = firstColumn(readReactions(m_dir.filePath("sound.mdb")));
    QCOMPARE(sound.size(), 400);
    // The first row's place now shows the row at the chain's end; the rows
    // on the way are not rows of their own.
    QCOMPARE(firstColumn(readReactions(path)), sound.mid(mostMoves));
}

void TestDamagedStructures::longTextDamageIsReported_data()
{
    QTest::addColumn<NoteDamage>("damage");
    QTest::addColumn<qint64>("paddedTo"); // 0: the file as written, about 40 KB
    QTest::addColumn<QString>("expected");

    const qint64 fiftyMegabytes = qint64(50) << 20;
    QTest::newRow("chain back to its start") << NoteDamage::ChainBackToItsStart << qint64(0)
                                             << "table 'WHOART': a long text value runs in circles";
    // Each lap adds one byte of sixteen million: only the repeated link
    // stops it, in a small file as in a large one.
    QTest::newRow("one-byte link in circles") << NoteDamage::OneByteLinkInCircles << qint64(0)
                                              << "table 'WHOART': a long text value runs in circles";
    QTest::newRow("one-byte link in circles, 50 MB file")
        << NoteDamage::OneByteLinkInCircles << fiftyMegabytes << "table 'WHOART': a long text value runs in circles";
    QTest::newRow("chain ends before its length") << NoteDamage::EndsBeforeItsLength << qint64(0)
                                                  << "table 'WHOART': a long text value ends before its length";
    QTest::newRow("long text on a row of the table") << NoteDamage::OnARowOfTheTable << qint64(0)
                                                     << "table 'WHOART': a long text value lies on a page that holds something else";
    QTest::newRow("chain longer than its length") << NoteDamage::LongerThanItsLength << qint64(0)
                                                  << "table 'WHOART': a long text value does not match its length";
    // Jet gives each long-value row to one value; a row read again would
    // let a small file cost a read of the same text for every row.
    const QString shared = QStringLiteral("table 'WHOART': a long text value shares its storage with another");
    QTest::newRow("chain of two notes") << NoteDamage::ChainOfTwoNotes << qint64(0) << shared;
    QTest::newRow("one-page row of two notes") << NoteDamage::OnePageRowOfTwoNotes << qint64(0) << shared;
    QTest::newRow("one-page note inside a chain") << NoteDamage::OnePageInAChain << qint64(0) << shared;
    QTest::newRow("row past its page's row count") << NoteDamage::PastItsPageRowCount << qint64(0)
                                                   << "table 'WHOART': a long text value cannot be found";
}

void TestDamagedStructures::longTextDamageIsReported()
{
    QFETCH(NoteDamage, damage);
    QFETCH(qint64, paddedTo);
    QFETCH(QString, expected);

    DamagedCopy copy;
    copy.name = QString::fromLatin1(QTest::currentDataTag());
    copy.bytes = damageNotes(m_notes, damage);
    copy.sparseSize = paddedTo;
    expectReport(copy, expected);
}

void TestDamagedStructures::aNoteTooShortForItsHeaderIsNull()
{
    const QString sound = m_dir.filePath("notes.mdb");
    QCOMPARE(codesAndNotes(readReactions(sound)),
             (QStringList{"0268", "痛痛痛痛痛痛痛痛", "0634", "流流流流流流流流", "1236", "兆兆兆兆兆兆兆兆"}));

    const QString path =
        writeCopy(QStringLiteral("short-note.mdb"), damageNotes(m_notes, NoteDamage::ShorterThanItsHeader));
    QCOMPARE(codesAndNotes(readReactions(path)),
             (QStringList{"0268", "<null>", "0634", "流流流流流流流流", "1236", "兆兆兆兆兆兆兆兆"}));
}

QTEST_GUILESS_MAIN(TestDamagedStructures)
#include "tst_damagedstructures.moc"
