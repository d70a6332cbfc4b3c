#include "support/DamagedCopies.h"
#include "support/StoreRuns.h"

#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

using namespace robustness;

// Damage aimed at the structures that libmdb follows without checking,
// each of which once crashed the store or kept it reading for minutes.
namespace {

constexpr int pageSize = 4096;
constexpr int definitionColumns = 45;
constexpr int definitionRealIndexes = 51;
constexpr int definitionUsageMap = 55;
constexpr int dataRowCount = 12;
constexpr int dataRowOffsets = 14;

quint32 get32(const QByteArray &bytes, int at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

void put16(QByteArray &bytes, int at, quint16 value)
{
    qToLittleEndian(value, bytes.data() + at);
}

void put32(QByteArray &bytes, int at, quint32 value)
{
    qToLittleEndian(value, bytes.data() + at);
}

// The definition page of the table with this many columns (WHOART: 7).
int definitionPage(const QByteArray &file, int columns)
{
    for (int page = 3; page * pageSize < file.size(); ++page) {
        const int at = page * pageSize;
        if (file.at(at) == 0x02 && qFromLittleEndian<quint16>(file.constData() + at + definitionColumns) == columns)
            return page;
    }
    return -1;
}

// Gives the row that holds a table's page map a length of zero, by making
// it start where the row before it starts.
bool emptyPageMap(QByteArray &file, int definition)
{
    const quint32 pageRow = get32(file, definition * pageSize + definitionUsageMap);
    const int page = int(pageRow >> 8);
    const int row = int(pageRow & 0xff);
    if (row == 0 || (page + 1) * pageSize > file.size())
        return false;
    const int table = page * pageSize + dataRowOffsets;
    put16(file, table + 2 * row, qFromLittleEndian<quint16>(file.constData() + table + 2 * (row - 1)));
    return row < qFromLittleEndian<quint16>(file.constData() + page * pageSize + dataRowCount);
}

// The first data page of the table whose definition is on that page.
int firstDataPage(const QByteArray &file, int definition)
{
    for (int page = 3; page * pageSize < file.size(); ++page) {
        const int at = page * pageSize;
        if (file.at(at) == 0x01 && int(get32(file, at + 4)) == definition)
            return page;
    }
    return -1;
}

// Marks the first row of a data page as moved elsewhere, its place now
// pointing at row `row` of page `page`.
void moveFirstRow(QByteArray &file, int dataPage, quint32 page, quint8 row)
{
    const int offsets = dataPage * pageSize + dataRowOffsets;
    const quint16 start = qFromLittleEndian<quint16>(file.constData() + offsets) & 0x1fff;
    put16(file, offsets, quint16(start | 0x4000));
    put32(file, dataPage * pageSize + start, (page << 8) | row);
}

} // namespace

class TestDamagedStructures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void damageIsReportedNotFollowed_data();
    void damageIsReportedNotFollowed();

private:
    QTemporaryDir m_dir;
    QByteArray m_good;
};

void TestDamagedStructures::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_good = writeSweepFixture(m_dir.filePath("sound.mdb"));
    QVERIFY(definitionPage(m_good, 7) > 0);
}

void TestDamagedStructures::damageIsReportedNotFollowed_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");

    const int reactions = definitionPage(m_good, 7);
    QByteArray noReactionMap = m_good;
    QVERIFY(emptyPageMap(noReactionMap, reactions));
    QTest::newRow("empty page map of a table") << noReactionMap << "table 'WHOART': the map of its pages cannot be read";

    // The catalog's own map is the first row of its page, which cannot be
    // emptied; point the catalog at the table's map row instead.
    QByteArray noCatalogMap = m_good;
    put32(noCatalogMap, 2 * pageSize + definitionUsageMap, get32(m_good, reactions * pageSize + definitionUsageMap));
    QVERIFY(emptyPageMap(noCatalogMap, 2));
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

    QByteArray definitionOutside = m_good;
    put32(definitionOutside, 2 * pageSize + definitionUsageMap, 0x7fffff00);
    QTest::newRow("catalog page map outside the file")
        << definitionOutside << "table 'MSysObjects': its definition cannot be read";
}

void TestDamagedStructures::damageIsReportedNotFollowed()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);

    DamagedCopy copy;
    copy.name = QString::fromLatin1(QTest::currentDataTag());
    copy.bytes = bytes;
    const QString folder = m_dir.filePath(copy.name);
    QString why;
    QVERIFY2(materialize(copy, folder, &why), qPrintable(why));
    const StoreRun run = runStores(QStringLiteral(OPEN_STORE_EXE), {{copy.name, folder}}, 60000, 1).first();
    QVERIFY2(run.clean(), qPrintable(run.summary()));
    QVERIFY2(!run.messages.isEmpty() && run.messages.first().contains(expected), qPrintable(run.summary()));
    QVERIFY2(run.messages.first().contains(QLatin1String("ADR.mdb")), qPrintable(run.summary()));
}

QTEST_GUILESS_MAIN(TestDamagedStructures)
#include "tst_damagedstructures.moc"
