// Files written by Microsoft Access itself (see tests/fixtures/access/README.md),
// read through the store and compared value by value with mdbtools' mdb-export.

#include "support/DbTestSupport.h"

#include "platform/core/Exception.h"
#include "platform/db/jet/JetDatabaseReader.h"
#include "platform/db/MemoryDatabase.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <algorithm>
#include <cmath>

using namespace velistra;
using namespace velistra::db;

namespace {

const QString accessFolder = QStringLiteral(SOURCE_DIR "/tests/fixtures/access");
const QString passwordFile = QStringLiteral("V2000_with-password.mdb");

// Separators no value in the fixtures holds.
const QString fieldSeparator = QStringLiteral("\x1f|\x1f");
const QString rowSeparator = QStringLiteral("\x1e|\x1e\n");
const QString nullMark = QStringLiteral("\x1fNULL\x1f");
const char dateFormat[] = "%Y-%m-%d %H:%M:%S";

QString quotedName(QString name)
{
    return QLatin1Char('"') + name.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

// The rows of a table as mdb-export gives them; the first row is the header.
QList<QStringList> exportedRows(const QString &file, const QString &table)
{
    QProcess exporter;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("MDBICONV"), QStringLiteral("UTF-8"));
    exporter.setProcessEnvironment(environment);
    exporter.start(QStringLiteral("mdb-export"),
                   {QStringLiteral("-Q"), QStringLiteral("-d"), fieldSeparator, QStringLiteral("-R"), rowSeparator,
                    QStringLiteral("-0"), nullMark, QStringLiteral("-D"), QString::fromLatin1(dateFormat),
                    QStringLiteral("-T"), QString::fromLatin1(dateFormat), QStringLiteral("-b"), QStringLiteral("hex"),
                    file, table});
    if (!exporter.waitForFinished(60000) || exporter.exitCode() != 0)
        qFatal("mdb-export failed on %s %s: %s", qPrintable(file), qPrintable(table),
               exporter.readAllStandardError().constData());
    QString output = QString::fromUtf8(exporter.readAllStandardOutput());
    QList<QStringList> rows;
    for (const QString &row : output.split(rowSeparator)) {
        if (!row.isEmpty())
            rows.append(row.split(fieldSeparator));
    }
    return rows;
}

bool isBinary(const ResultSet &rows, int column)
{
    return rows.fields().at(column).type == FieldType::Unknown;
}

// One value as the store gives it, written as mdb-export writes it.
QString exportedForm(const ResultSet &rows, int row, int column)
{
    const QVariant value = rows.value(row, column);
    if (value.isNull())
        return nullMark;
    if (rows.kind(row, column) == RowStore::CellKind::Real) {
        // mdb-export writes a single with 8 digits, a double with 16.
        const double number = value.toDouble();
        const bool single = double(float(number)) == number;
        return QString::asprintf(single ? "%.8g" : "%.16g", number);
    }
    return value.toString();
}

constexpr int pageSize = 4096;
constexpr int passwordOffset = 0x42;
constexpr int passwordBytes = 40;

QByteArray readFixture(const QString &name)
{
    return testsupport::readAll(QDir(accessFolder).filePath(name));
}

// Declares a fixed-size column with another size, on the one definition
// page that names it. Jet 4.0 keeps a table's column entries (25 bytes each,
// the size at 23) after its index entries, then the names in the same order.
bool resizeColumn(QByteArray &file, const QString &column, quint16 size)
{
    const QByteArray wanted(reinterpret_cast<const char *>(column.utf16()), column.size() * 2);
    for (int page = 0; (page + 1) * pageSize <= file.size(); ++page) {
        const char *bytes = file.constData() + page * pageSize;
        if (bytes[0] != 0x02)
            continue;
        const int columns = qFromLittleEndian<quint16>(bytes + 45);
        const int entries = 63 + int(qFromLittleEndian<quint32>(bytes + 51)) * 12;
        int name = entries + columns * 25;
        for (int i = 0; i < columns && name + 2 <= pageSize; ++i) {
            const int length = qFromLittleEndian<quint16>(bytes + name);
            if (QByteArray(bytes + name + 2, std::min(length, pageSize - name - 2)) == wanted) {
                qToLittleEndian(size, file.data() + page * pageSize + entries + i * 25 + 23);
                return true;
            }
            name += 2 + length;
        }
    }
    return false;
}

// Binary columns have no text form in the store: they stand out of the comparison.
const QString skipped = QStringLiteral("(binary)");

} // namespace

class TestAccessFiles : public QObject
{
    Q_OBJECT

private slots:
    void everyValueMatchesMdbExport_data();
    void everyValueMatchesMdbExport();
    void theFilesShowWhatTheyAreHereFor();
    void aDatabasePasswordIsRefusedClearly();
    void noPasswordIsSeenInFilesWithoutOne_data();
    void noPasswordIsSeenInFilesWithoutOne();
    void numbersOfTheWrongSizeAreNull();

private:
    // A changed copy of a fixture, in a folder of the test's own.
    QString writeCopy(const QByteArray &bytes, const QString &name);

    QTemporaryDir m_dir;
};

QString TestAccessFiles::writeCopy(const QByteArray &bytes, const QString &name)
{
    const QString path = m_dir.filePath(name);
    testsupport::writeAll(path, bytes);
    return path;
}

void TestAccessFiles::everyValueMatchesMdbExport_data()
{
    QTest::addColumn<QString>("file");
    const QStringList files = QDir(accessFolder).entryList({QStringLiteral("*.mdb")}, QDir::Files, QDir::Name);
    QVERIFY(files.size() >= 5);
    for (const QString &file : files) {
        if (file != passwordFile)
            QTest::newRow(qPrintable(file)) << QDir(accessFolder).filePath(file);
    }
}

void TestAccessFiles::everyValueMatchesMdbExport()
{
    QFETCH(QString, file);
    MemoryDatabase database;
    database.open(JetDatabaseReader(file));
    const QStringList tables = database.tableNames();
    QVERIFY(!tables.isEmpty());

    for (const QString &table : tables) {
        const ResultSet rows = database.run(QStringLiteral("SELECT * FROM %1").arg(quotedName(table)), {});
        QList<QStringList> exported = exportedRows(file, table);
        QVERIFY(!exported.isEmpty());
        const QStringList header = exported.takeFirst();
        QStringList names;
        for (const FieldInfo &field : rows.fields())
            names.append(field.name);
        QCOMPARE(names, header);
        QCOMPARE(rows.rowCount(), exported.size());

        // The same rows, in whatever order each reader walks the pages: a
        // moved row comes at its first place here, on its new page there.
        QStringList ours;
        for (int row = 0; row < rows.rowCount(); ++row) {
            QStringList values;
            for (int column = 0; column < rows.columnCount(); ++column) {
                if (isBinary(rows, column))
                    QVERIFY2(rows.value(row, column).isNull(), "a binary value has no text form");
                values.append(isBinary(rows, column) ? skipped : exportedForm(rows, row, column));
            }
            ours.append(values.join(fieldSeparator));
        }
        QStringList theirs;
        for (QStringList values : std::as_const(exported)) {
            QCOMPARE(values.size(), rows.columnCount());
            for (int column = 0; column < rows.columnCount(); ++column) {
                if (isBinary(rows, column))
                    values[column] = skipped;
            }
            theirs.append(values.join(fieldSeparator));
        }
        std::sort(ours.begin(), ours.end());
        std::sort(theirs.begin(), theirs.end());
        QCOMPARE(ours, theirs);
    }
}

void TestAccessFiles::theFilesShowWhatTheyAreHereFor()
{
    auto firstRowsOf = [](const QString &name, const QString &sql) {
        MemoryDatabase database;
        database.open(JetDatabaseReader(QDir(accessFolder).filePath(name)));
        return database.run(sql, {});
    };
    // A table with deleted columns, and one with rows moved to other pages.
    const ResultSet deletedColumns = firstRowsOf(QStringLiteral("delColTestV2000.mdb"), QStringLiteral("SELECT * FROM Table1"));
    QCOMPARE(deletedColumns.columnCount(), 4);
    QVERIFY(deletedColumns.rowCount() > 0);
    const ResultSet moved = firstRowsOf(QStringLiteral("overflowTestV2000.mdb"), QStringLiteral("SELECT * FROM Table1"));
    QCOMPARE(moved.rowCount(), 7);
    // A decimal column gives its number, with its scale.
    const ResultSet decimals = firstRowsOf(QStringLiteral("functionsV2000.mdb"), QStringLiteral("SELECT * FROM t_funcs"));
    bool found = false;
    for (int row = 0; row < decimals.rowCount(); ++row) {
        for (int column = 0; column < decimals.columnCount(); ++column)
            found = found || decimals.value(row, column).toString() == QLatin1String("-1110.554");
    }
    QVERIFY(found);
    // Names that need quoting, in the table and in the statement.
    const ResultSet oddName = firstRowsOf(QStringLiteral("weirdObjectNames.mdb"),
                                          QStringLiteral("SELECT * FROM \"19 MB 01 BEZAHLT ???\""));
    QVERIFY(oddName.columnCount() > 0);
}

void TestAccessFiles::aDatabasePasswordIsRefusedClearly()
{
    const QString path = QDir(accessFolder).filePath(passwordFile);
    QString message;
    try {
        MemoryDatabase database;
        database.open(JetDatabaseReader(path));
    } catch (const EDatabaseError &error) {
        message = error.message();
    }
    QVERIFY2(message.contains(QLatin1String("protected by a database password")), qPrintable(message));
    QVERIFY2(message.contains(path), qPrintable(message));
    // The stored password is never shown.
    QVERIFY2(!message.contains(QLatin1String("password'")) && !message.contains(QLatin1String("\"password\"")),
             qPrintable(message));
}

void TestAccessFiles::noPasswordIsSeenInFilesWithoutOne_data()
{
    QTest::addColumn<QString>("file");
    // Access masks an empty password field like any other: it decodes to nothing.
    QTest::newRow("Access file") << QDir(accessFolder).filePath(QStringLiteral("delTestV2000.mdb"));
    // Our writer leaves the field zero.
    QTest::newRow("our own file") << QStringLiteral(SAMPLE_DATABASE);
    // A field never written holds zero bytes on disk, which the masks
    // would turn into a password of noise.
    QByteArray unwritten = readFixture(QStringLiteral("delTestV2000.mdb"));
    unwritten.replace(passwordOffset, passwordBytes, QByteArray(passwordBytes, '\0'));
    QTest::newRow("field never written") << writeCopy(unwritten, QStringLiteral("unwritten-password.mdb"));
}

void TestAccessFiles::noPasswordIsSeenInFilesWithoutOne()
{
    QFETCH(QString, file);
    MemoryDatabase database;
    database.open(JetDatabaseReader(file));
    QVERIFY(!database.tableNames().isEmpty());
}

void TestAccessFiles::numbersOfTheWrongSizeAreNull()
{
    // t_pivot holds text, currency and a date; its definition is declared
    // again with four-byte currency and date columns, which no value fits.
    const QString sound = QDir(accessFolder).filePath(QStringLiteral("pivot.mdb"));
    QByteArray bytes = readFixture(QStringLiteral("pivot.mdb"));
    QVERIFY(resizeColumn(bytes, QStringLiteral("c_val"), 4));
    QVERIFY(resizeColumn(bytes, QStringLiteral("c_dt"), 4));
    const QString damaged = writeCopy(bytes, QStringLiteral("pivot-resized.mdb"));

    const auto rowsOf = [](const QString &path) {
        MemoryDatabase database;
        database.open(JetDatabaseReader(path));
        return database.run(QStringLiteral("SELECT c_cod, c_val, c_dt FROM t_pivot"), {});
    };
    const ResultSet before = rowsOf(sound);
    const ResultSet after = rowsOf(damaged);
    QVERIFY(before.rowCount() > 0);
    QCOMPARE(after.rowCount(), before.rowCount());
    for (int row = 0; row < after.rowCount(); ++row) {
        QCOMPARE(after.value(row, 0), before.value(row, 0));
        QVERIFY(!before.value(row, 1).isNull() && !before.value(row, 2).isNull());
        QVERIFY2(after.value(row, 1).isNull(), qPrintable(after.value(row, 1).toString()));
        QVERIFY2(after.value(row, 2).isNull(), qPrintable(after.value(row, 2).toString()));
    }
}

QTEST_GUILESS_MAIN(TestAccessFiles)
#include "tst_accessfiles.moc"
