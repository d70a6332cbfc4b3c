// The Jet 4.0 writer: everything it writes must read back exactly through mdbtools (mdb-export, mdb-count
// and libmdb itself), and every description it cannot accept must stop it with the offending line.

#include "support/JetReadBack.h"
#include "tools/jetwriter/JetWriter.h"
#include "tools/jetwriter/TextEncoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <set>

using jet::Column;
using jet::Row;
using jet::Table;
using jet::TableSpec;
using WriterAction = std::function<void(jet::Jet4Writer&)>;

// Registered so that QTest data columns and QFETCH can carry whole tables and writer actions.
Q_DECLARE_METATYPE(jet::Table)
Q_DECLARE_METATYPE(WriterAction)

namespace {

// QString::fromUtf8 drops a leading U+FEFF; values may start with one.
QString fromUtf8KeepingBom(QByteArrayView utf8)
{
    // With ConvertInitialBom a leading U+FEFF stays in the result, so "\xEF\xBB\xBFabc" decodes to
    // four characters.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder(utf8);
}

// mdb-export cannot tell NULL from '' (both come out as its null text); this marker stands for either.
const QString kNullOrEmpty = QStringLiteral("@NULL@");

// started is false when the program could not be launched; exitCode stays -1 then, and is -1 too
// when the program did not exit normally.
struct ToolRun {
    bool started = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

ToolRun runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    ToolRun run;
    // Waits up to 10 seconds to start and 120 seconds to finish; output is read once the wait is
    // over.
    run.started = process.waitForStarted(10000);
    if (!run.started)
        return run;
    process.waitForFinished(120000);
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// Turns \t, \n and \r back into control characters and keeps any other escaped character as it is,
// so "a\\\\b" becomes "a\b"; a backslash at the very end stays as it is.
QString unescapeExport(const QString& field)
{
    QString value;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] != u'\\' || i + 1 == field.size()) {
            value += field[i];
            continue;
        }
        const QChar next = field[++i];
        value += next == u't' ? QChar(u'\t') : next == u'n' ? QChar(u'\n') : next == u'r' ? QChar(u'\r') : next;
    }
    return value;
}

// One row a line, TAB between values, control characters and backslashes escaped by mdb-export itself.
QList<QStringList> exportTable(const QString& path, const QString& table, bool* ok)
{
    // Asks for rows without a header or quotes, escaped, TAB-separated, and with kNullOrEmpty
    // printed for NULL.
    const ToolRun run = runTool(QStringLiteral("mdb-export"),
                                {QStringLiteral("-H"), QStringLiteral("-Q"), QStringLiteral("-e"),
                                 QStringLiteral("-d"), QStringLiteral("\\t"), QStringLiteral("-0"), kNullOrEmpty,
                                 path, table});
    *ok = run.started && run.exitCode == 0;
    QList<QStringList> rows;
    const QString text = fromUtf8KeepingBom(run.out);
    // Dropping empty lines loses no row: a one-column row with NULL or '' prints the marker, and
    // escaping keeps line breaks out of values.
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts)) {
        QStringList fields;
        for (const QString& field : line.split(u'\t'))
            fields << unescapeExport(field);
        rows << fields;
    }
    return rows;
}

long countRows(const QString& path, const QString& table)
{
    const ToolRun run = runTool(QStringLiteral("mdb-count"), {path, table});
    bool ok = false;
    // Returns -1 when mdb-count failed or printed something that is not a whole number.
    const long count = QString::fromUtf8(run.out).trimmed().toLong(&ok);
    return run.exitCode == 0 && ok ? count : -1;
}

QStringList userTables(const QString& path, bool withSystemTables = false)
{
    // -1 lists one table a line; -S adds the system tables.
    QStringList arguments{QStringLiteral("-1")};
    if (withSystemTables)
        arguments << QStringLiteral("-S");
    const ToolRun run = runTool(QStringLiteral("mdb-tables"), arguments << path);
    return QString::fromUtf8(run.out).split(u'\n', Qt::SkipEmptyParts);
}

// What a reader should see for a written value: Long values in canonical decimal.
std::optional<std::string> expectedValue(const Column& column, const jet::Value& value)
{
    // NULL and non-Long values read back as written. A Long is reparsed into canonical decimal, so
    // "+5" becomes "5", "007" becomes "7" and "-0" becomes "0". Only values the writer accepted
    // reach this, so parseLong is dereferenced directly.
    if (!value || column.type != jet::ColumnType::Long)
        return value;
    return std::to_string(*jet::parseLong(*value));
}

// The Jet type code and stored size libmdb should report for a column.
std::pair<int, int> storedTypeAndSize(const Column& column)
{
    switch (column.type) {
    // Text is stored as UTF-16, so a Text 40 column reports size 80.
    case jet::ColumnType::Text: return {10, column.size * 2};
    case jet::ColumnType::Long: return {4, 4};
    case jet::ColumnType::Memo: return {12, 0};
    }
    return {};
}

std::string repeated(std::string_view unit, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += unit;
    return text;
}

// An empty value prints like NULL in mdb-export, so both expect the marker; only the libmdb check
// tells them apart.
QString expectedExport(const Column& column, const jet::Value& value)
{
    const auto expected = expectedValue(column, value);
    if (!expected || expected->empty())
        return kNullOrEmpty;
    return fromUtf8KeepingBom(*expected);
}

QString describe(const std::optional<std::string>& value)
{
    return value ? QStringLiteral("'%1'").arg(QString::fromStdString(*value)) : QStringLiteral("NULL");
}

} // namespace

class TestJetWriter : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Shared by newPath and writeDescription so that every file in m_dir gets a different number.
    int m_fileNumber = 0;

    QString newPath(const QString& stem)
    {
        // For example the first call with "case" gives "case-1.mdb".
        return m_dir.filePath(QStringLiteral("%1-%2.mdb").arg(stem).arg(++m_fileNumber));
    }

    // Compares a written table with libmdb's, mdb-export's and mdb-count's view of the file.
    void verifyReadsBack(const QString& path, const Table& table)
    {
        const QString name = QString::fromStdString(table.spec.name);
        readback::TableContent content;
        // readTable throws on failure; QFAIL returns only from this helper, so callers check
        // currentTestFailed afterwards.
        try {
            content = readback::readTable(path.toStdString(), table.spec.name);
        } catch (const std::exception& error) {
            QFAIL(error.what());
        }
        // The definition's row count and mdb-count's count must both equal the rows written.
        QCOMPARE(content.storedRowCount, static_cast<long>(table.rows.size()));
        QCOMPARE(countRows(path, name), static_cast<long>(table.rows.size()));

        QCOMPARE(content.columns.size(), table.spec.columns.size());
        for (std::size_t c = 0; c < content.columns.size(); ++c) {
            const Column& column = table.spec.columns[c];
            QCOMPARE(QString::fromStdString(content.columns[c].name), QString::fromStdString(column.name));
            const auto [type, size] = storedTypeAndSize(column);
            QCOMPARE(content.columns[c].type, type);
            QCOMPARE(content.columns[c].size, size);
        }

        QCOMPARE(content.rows.size(), table.rows.size());
        for (std::size_t r = 0; r < table.rows.size(); ++r) {
            for (std::size_t c = 0; c < table.spec.columns.size(); ++c) {
                const auto expected = expectedValue(table.spec.columns[c], table.rows[r][c]);
                // Checks each cell through libmdb, which keeps NULL apart from ''; the message
                // numbers rows from 1.
                if (content.rows[r][c] != expected)
                    QFAIL(qPrintable(QStringLiteral("row %1, column %2: read %3, wrote %4")
                                         .arg(r + 1)
                                         .arg(QString::fromStdString(table.spec.columns[c].name),
                                              describe(content.rows[r][c]), describe(expected))));
            }
        }

        bool exported = false;
        const QList<QStringList> lines = exportTable(path, name, &exported);
        QVERIFY(exported);
        // mdb-export checks each row's text, escaping included, line by line.
        QCOMPARE(lines.size(), static_cast<qsizetype>(table.rows.size()));
        for (std::size_t r = 0; r < table.rows.size(); ++r) {
            QStringList expected;
            for (std::size_t c = 0; c < table.spec.columns.size(); ++c)
                expected << expectedExport(table.spec.columns[c], table.rows[r][c]);
            QCOMPARE(lines[static_cast<qsizetype>(r)], expected);
        }
    }

    // Writes the tables and compares each with what the readers see; callers stop when this failed.
    void writeAndVerify(const QString& path, const std::vector<Table>& tables)
    {
        // A refusal by the writer fails the test with the writer's own message.
        try {
            jet::Jet4Writer::write(path.toStdString(), tables);
        } catch (const jet::Error& error) {
            QFAIL(error.what());
        }
        for (const Table& table : tables) {
            verifyReadsBack(path, table);
            // Stops after the first table that fails, so later tables add no follow-on failures.
            if (QTest::currentTestFailed())
                return;
        }
    }

    QString writeDescription(const QByteArray& text)
    {
        const QString path = m_dir.filePath(QStringLiteral("description-%1.txt").arg(++m_fileNumber));
        QFile file(path);
        // Returns an empty path when the file cannot be written whole; callers pass that path on.
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            return {};
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Only starting the tool is checked here; this fails the whole test case when mdbtools is
        // missing.
        QVERIFY2(runTool(QStringLiteral("mdb-export"), {QStringLiteral("--version")}).started,
                 "mdbtools' command-line tools are needed");
    }

    void readsBack_data()
    {
        QTest::addColumn<Table>("table");
        std::string chinese255;
        for (int i = 0; i < 255; ++i)
            chinese255 += "中";
        std::string latinExtended255;
        for (int i = 0; i < 255; ++i)
            latinExtended255 += "Ā"; // U+0100: low byte zero, never compressed

        // Mixes text needing two bytes per character with plain Latin, and ends with values that
        // start with U+FEFF or consist of it alone.
        QTest::newRow("Chinese, mixed and Latin text")
            << Table{{"TEXTS", {Column::text("A", 40), Column::text("B", 40)}},
                     {{"腹痛", "ABDOMINAL PAIN"},
                      {"血管（心脏外）损害", "VASCULAR (EXTRACARDIAC) DISORDERS"},
                      {"一丁七", "中a中"}, // U+4E00 has a zero low byte
                      {"ABCDEFG中文HIJKLMN", "中ab"},
                      {"x中文 y 中文 zzz", "ÄÖÜßé àç"},
                      {"日本語テキスト", "Ā ā Ł"},
                      {"\xEF\xBB\xBF" "abc", "\xEF\xBB\xBF" "中文"}, // text starting with U+FEFF
                      {"\xEF\xBB\xBF", "ÿ"}}};

        // Keeps NULL and '' apart in text, and NULL apart from "0" in Long columns, in every
        // combination across two of each.
        QTest::newRow("NULL and empty text, NULL Long")
            << Table{{"NULLS", {Column::text("A", 10), Column::longInteger("N"), Column::text("B", 10), Column::longInteger("M")}},
                     {{std::nullopt, std::nullopt, std::nullopt, std::nullopt},
                      {"", "0", "", std::nullopt},
                      {"x", std::nullopt, std::nullopt, "5"},
                      {std::nullopt, "1", "", "-1"},
                      {"", std::nullopt, "y", std::nullopt}}};

        // Includes both ends of the Long range and the inputs that expectedValue rewrites: "+5",
        // "007" and "-0".
        QTest::newRow("Long values only (no variable columns)")
            << Table{{"LONGS", {Column::longInteger("N"), Column::longInteger("M")}},
                     {{"0", "1"},
                      {"-1", "2147483647"},
                      {"-2147483648", std::nullopt},
                      {"+5", "007"},
                      {std::nullopt, "-0"}}};

        // Each column gets values exactly at its limit in characters: 255 Chinese, 255 U+0100, 255
        // 'A' and 255 backslashes for A, and one character of each kind for B.
        QTest::newRow("text at full column length")
            << Table{{"FULL", {Column::text("A", 255), Column::text("B", 1), Column::text("C", 4)}},
                     {{chinese255, "x", "0268"},
                      {std::string(255, 'A'), "中", "1810"},
                      {latinExtended255, "\\", "a\tb\n"},
                      {std::string(255, '\\'), "", "中文中文"}}};

        // Characters that mdb-export must escape or could take as separators, and "\N" as literal
        // text rather than NULL.
        QTest::newRow("control characters, quotes and separators")
            << Table{{"SPECIAL", {Column::text("A", 50)}},
                     {{"tab\there"}, {"line\nbreak"}, {"cr\rhere"}, {"back\\slash"}, {"quote\"d"},
                      {"ALZHEIMER'S DISEASE"}, {"comma, semi; [x]*?#%_"}, {"  padded  "}, {"\\N"}}};

        std::vector<Column> mixed;
        for (int i = 0; i < 40; ++i)
            mixed.push_back(i % 2 ? Column::longInteger("n" + std::to_string(i)) : Column::text("Text" + std::to_string(i), 10));
        std::vector<Row> mixedRows;
        for (int r = 0; r < 4; ++r) {
            Row row;
            for (int i = 0; i < 40; ++i) {
                // NULL where (i + r) % 3 == 0, e.g. columns 0, 3, 6 in row 0 and columns 2, 5, 8
                // in row 1, so each row's nulls fall at different places.
                if ((i + r) % 3 == 0)
                    row.emplace_back(std::nullopt);
                else
                    row.emplace_back(i % 2 ? std::to_string(i * 1000 - r) : "v" + std::to_string(i) + "值");
            }
            mixedRows.push_back(std::move(row));
        }
        QTest::newRow("40 mixed columns, null mask over several bytes") << Table{{"MIXED", mixed}, mixedRows};

        // 255 columns with 64-character names make a definition of ten pages.
        std::vector<Column> many;
        for (int i = 0; i < jet::kMaxColumns; ++i) {
            std::string name = "列" + std::to_string(i);
            // The digits plus the padding fill the name to kMaxNameLength characters: for i = 12
            // it is "列", two digits and kMaxNameLength - 3 'x's.
            name += std::string(static_cast<std::size_t>(jet::kMaxNameLength) - 1 - std::to_string(i).size(), 'x');
            // Every fifth column is a Long and the rest are Text 3.
            many.push_back(i % 5 == 4 ? Column::longInteger(name) : Column::text(name, 3));
        }
        std::vector<Row> manyRows;
        for (int r = 0; r < 3; ++r) {
            Row row;
            for (int i = 0; i < jet::kMaxColumns; ++i)
                row.emplace_back(i % 5 == 4 ? std::to_string(i + r) : std::string(r == 1 ? "表" : "ab"));
            manyRows.push_back(std::move(row));
        }
        QTest::newRow("255 columns, definition over several pages") << Table{{"WIDEDEF", many}, manyRows};

        // A table with a definition and no data rows.
        QTest::newRow("no rows") << Table{{"EMPTY", {Column::text("A", 4)}}, {}};

        // Two memo columns with NULL, '', control characters, a value starting with U+FEFF and
        // values long enough to leave the row, mixed with text and Long columns.
        QTest::newRow("memo values of every storage among other columns")
            << Table{{"NOTES", {Column::text("TID", 4), Column::memo("NOTE"), Column::longInteger("N"), Column::memo("EXTRA")}},
                     {{"0001", std::nullopt, "1", ""},
                      {"0002", "", "2", std::nullopt},
                      {"0003", "腹痛\n第二行\t制表", std::nullopt, repeated("中", 3000)},
                      {"0004", repeated("z", 5000), "4", "short"},
                      {"0005", "\xEF\xBB\xBF" "abc", "5", repeated("混合 mixed 文本 ", 400)},
                      {"0006", repeated("Ā", 40), "6", repeated("y", 1025)},
                      {"0007", "\xEF\xBB\xBF" + repeated("a", 1023), "7", repeated("line\r\n", 700)}}};

        // Values of many lengths, so long-value pages are shared, filled and chained over two data pages.
        Table shared{{"SHARED", {Column::longInteger("N"), Column::memo("NOTE")}}, {}};
        for (int i = 0; i < 300; ++i)
            shared.rows.push_back({std::to_string(i), std::to_string(i) + repeated(i % 2 ? "中" : "x", (i * 37) % 2500)});
        QTest::newRow("memo values of 300 rows sharing long-value pages") << shared;
    }

    void readsBack()
    {
        QFETCH(Table, table);
        const QString path = newPath(QStringLiteral("case"));
        // A second table after the one under test shows its pages stay apart.
        const Table after{{"AFTER", {Column::text("Z", 4), Column::longInteger("N")}}, {{"last", "-7"}}};
        writeAndVerify(path, {table, after});
    }

    // Where a memo value goes by its stored size (text of up to 1024 characters is compressed when that is
    // shorter): up to 64 bytes in the row, up to 4076 in one long-value row, beyond that in a chain.
    void memoStorage_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("storage");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("longValueRows");
        const auto text = [](std::string_view unit, int times) { return QByteArray::fromStdString(repeated(unit, times)); };
        constexpr int inRow = 0x80;
        constexpr int onePage = 0x40;
        constexpr int chain = 0x00;

        // An empty memo stays in the row with length 0 and no long-value rows.
        QTest::newRow("empty") << QByteArray("") << inRow << 0 << 0;
        // FF FE, a switch to two bytes, two characters, a switch back, 15 characters
        QTest::newRow("mixed, in the row") << QByteArray("腹痛 ABDOMINAL PAIN") << inRow << 2 + 1 + 4 + 1 + 15 << 0;
        // Compressed Latin costs a two-byte marker plus a byte per character: 62 'a' make 64 and
        // stay in the row, while 63 make 65 and go to a page.
        QTest::newRow("Latin, longest in the row") << text("a", 62) << inRow << 64 << 0;
        QTest::newRow("Latin, shortest on a page") << text("a", 63) << onePage << 65 << 1;
        // Chinese is not compressed and takes two bytes each: 32 make 64, while 33 make 66.
        QTest::newRow("Chinese, longest in the row") << text("中", 32) << inRow << 64 << 0;
        QTest::newRow("Chinese, shortest on a page") << text("中", 33) << onePage << 66 << 1;
        // 1024 'b' compress to 1026 bytes; one more character stops compression, so 1025 take 2050
        // bytes.
        QTest::newRow("Latin, longest compressed") << text("b", 1024) << onePage << 1026 << 1;
        QTest::newRow("Latin, shortest never compressed") << text("b", 1025) << onePage << 2050 << 1;
        // 2038 characters at two bytes make 4076, the most one long-value row holds; the Latin
        // case is past 1024 characters and so uncompressed as well.
        QTest::newRow("Chinese, longest on one page") << text("中", 2038) << onePage << 4076 << 1;
        QTest::newRow("Latin, longest on one page") << text("c", 2038) << onePage << 4076 << 1;
        // 2039 characters need 4078 bytes, two more than one row holds, so the value becomes a
        // chain.
        QTest::newRow("Chinese, shortest chain") << text("中", 2039) << chain << 4078 << 2;
        QTest::newRow("Chinese, two links") << text("中", 3000) << chain << 6000 << 2;
        // Each chain segment carries 4072 data bytes after its four-byte link: 8144 fit in two
        // segments, while 8146 need three.
        QTest::newRow("Chinese, longest of two links") << text("中", 4072) << chain << 8144 << 2;
        QTest::newRow("Chinese, shortest of three links") << text("中", 4073) << chain << 8146 << 3;
        // 5000 uncompressed characters make 10000 bytes, past the 8144 two segments hold.
        QTest::newRow("Latin, three links") << text("z", 5000) << chain << 10000 << 3;
        // "混合 mixed 文本 " is 12 characters, so 400 repeats make 4800 characters, uncompressed past
        // 1024, which gives 9600 bytes.
        QTest::newRow("mixed, three links") << text("混合 mixed 文本 ", 400) << chain << 9600 << 3;
    }

    void memoStorage()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, storage);
        QFETCH(int, length);
        QFETCH(int, longValueRows);
        // One row whose memo is column 1, the column storedLongValue reads below.
        const Table table{{"NOTES", {Column::text("TID", 4), Column::memo("NOTE")}}, {{"0268", value.toStdString()}}};
        const QString path = newPath(QStringLiteral("memo"));
        writeAndVerify(path, {table});
        if (QTest::currentTestFailed())
            return;

        const auto stored = readback::storedLongValue(path.toStdString(), "NOTES", 0, 1);
        QCOMPARE(int(stored.storage), storage);
        QCOMPARE(int(stored.length), length);
        // The row holds the 12-byte header, plus the data itself only when the value is stored in
        // the row.
        QCOMPARE(stored.sizeInRow, std::size_t(12 + (storage == 0x80 ? length : 0)));
        QCOMPARE(int(stored.rows.size()), longValueRows);
        std::set<std::uint32_t> pages;
        std::size_t data = stored.sizeInRow - 12;
        for (const readback::LongValueRow& row : stored.rows) {
            pages.insert(row.page);
            // Adding the inline bytes and each row's data must give the stored length, e.g. 4072 +
            // 4072 for 8144.
            data += row.size - (storage == 0x00 ? 4 : 0); // a chain segment starts with its link
        }
        // A set of page numbers as large as the row list means no two long-value rows of this
        // value share a page.
        QCOMPARE(pages.size(), stored.rows.size()); // each link of a chain on a page of its own
        QCOMPARE(data, std::size_t(length));
    }

    // Short memo values stay in the row only while the row has room; the rest move to long-value pages.
    void memoValuesLeaveAFullRow()
    {
        // One row of 70 memo columns. Each name padded to 62 characters, e.g. "M0" plus 60 dots,
        // compresses to 64 bytes, so all of them together, 4480 bytes, cannot fit in a row of at
        // most 4080.
        Table table{{"WIDE", {}}, {{}}};
        for (int i = 0; i < 70; ++i) {
            const std::string name = "M" + std::to_string(i);
            table.spec.columns.push_back(Column::memo(name));
            table.rows[0].emplace_back(name + std::string(62 - name.size(), '.')); // 64 bytes compressed
        }
        const QString path = newPath(QStringLiteral("wide"));
        writeAndVerify(path, {table});
        if (QTest::currentTestFailed())
            return;
        // The first memo column still fits in the row, while the last has moved to a long-value
        // page.
        QCOMPARE(int(readback::storedLongValue(path.toStdString(), "WIDE", 0, 0).storage), 0x80);
        QCOMPARE(int(readback::storedLongValue(path.toStdString(), "WIDE", 0, 69).storage), 0x40);
    }

    void manyRowsOverManyPages_data()
    {
        QTest::addColumn<int>("rowCount");
        QTest::addColumn<int>("nameLength");
        QTest::newRow("5,000 rows") << 5000 << 12;
        QTest::newRow("6,000 wide rows: more pages than an inline usage map covers") << 6000 << 250;
        // A name length of 0 leaves only the Long column, so rows are so short that the 256-row
        // limit on a page binds before the page fills.
        QTest::newRow("60,000 short rows: pages capped at 256 rows") << 60000 << 0;
    }

    void manyRowsOverManyPages()
    {
        QFETCH(int, rowCount);
        QFETCH(int, nameLength);
        std::vector<Column> columns{Column::longInteger("ID")};
        if (nameLength > 0)
            columns.push_back(Column::text("NAME", nameLength));
        Table big{{"BIG", columns}, {}};
        for (int i = 0; i < rowCount; ++i) {
            // Odd rows get negative values, e.g. row 3 holds -3.
            Row row{std::to_string(i % 2 ? -i : i)};
            if (nameLength > 0) {
                std::string name = std::to_string(i) + "号";
                // name.size() - 2 counts characters, because "号" is three UTF-8 bytes: "5号" is 4
                // bytes and 2 characters. Each pass adds one character until nameLength is
                // reached.
                for (auto characters = name.size() - 2; characters < static_cast<std::size_t>(nameLength); ++characters)
                    name += i % 7 ? "名" : "N";
                // Every 97th row has a NULL name, rows 0, 97, 194 and so on.
                row.emplace_back(i % 97 == 0 ? std::nullopt : std::optional<std::string>(name));
            }
            big.rows.push_back(std::move(row));
        }
        // A second table written after the big one; it also has to read back.
        const Table small{{"SMALL", {Column::text("CODE", 4)}}, {{"0100"}, {std::nullopt}, {""}}};
        const QString path = newPath(QStringLiteral("big"));
        writeAndVerify(path, {big, small});
        if (QTest::currentTestFailed())
            return;

        // Rows are addressed by a one-byte row number, so no data page may hold more than 256.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The file must be a whole number of 4096-byte pages.
        QCOMPARE(bytes.size() % 4096, 0);
        int dataPages = 0;
        for (qsizetype page = 0; page < bytes.size(); page += 4096) {
            if (bytes[page] != 0x01)
                continue;
            ++dataPages;
            // The row count is read little-endian from offset 12 of the page.
            const int rows = static_cast<unsigned char>(bytes[page + 12]) | static_cast<unsigned char>(bytes[page + 13]) << 8;
            QVERIFY2(rows <= 256, qPrintable(QStringLiteral("page %1 holds %2 rows").arg(page / 4096).arg(rows)));
        }
        // With at most 256 rows a page, 60000 rows need more than 234 data pages.
        QVERIFY(dataPages > rowCount / 256);
    }

    void catalogListsTheUserTables()
    {
        const QString path = newPath(QStringLiteral("catalog"));
        const Table first{{"WHOART", {Column::text("TID", 4)}}, {{"0268"}}};
        const Table second{{"表格", {Column::longInteger("编号")}}, {{"1"}}};
        const Table third{{"LJXT", {Column::text("SID", 4)}}, {}};
        // Written without a try block, unlike writeAndVerify.
        jet::Jet4Writer::write(path.toStdString(), {first, second, third});

        // mdb-tables must list only the user tables, in the order they were written.
        QCOMPARE(userTables(path), (QStringList{"WHOART", "表格", "LJXT"}));
        QVERIFY(userTables(path, true).contains(QStringLiteral("MSysObjects")));
        const ToolRun version = runTool(QStringLiteral("mdb-ver"), {path});
        // The file must identify itself to mdb-ver as Jet 4.
        QCOMPARE(QString::fromUtf8(version.out).trimmed(), QStringLiteral("JET4"));
        verifyReadsBack(path, second);
    }

    void writerRefuses_data()
    {
        QTest::addColumn<WriterAction>("action");
        QTest::addColumn<QString>("message");
        const TableSpec codes{"CODES", {Column::text("TID", 4), Column::longInteger("N")}};
        // Each action adds the two-column CODES table and then the given row, so the refusal comes
        // from checking the row.
        const auto withRow = [codes](Row row) {
            return WriterAction([codes, row](jet::Jet4Writer& w) { w.addTable(codes); w.addRow(row); });
        };
        const auto withTable = [](TableSpec spec) {
            return WriterAction([spec](jet::Jet4Writer& w) { w.addTable(spec); });
        };

        // Rows are numbered from 1 in the message.
        QTest::newRow("text longer than its column") << withRow({"02681", "1"})
            << "table CODES, row 1: value '02681' for column TID has 5 characters; the column holds 4";
        QTest::newRow("Chinese text counted in characters") << withRow({"流产流产流", "1"}) << "has 5 characters";
        QTest::newRow("not a number") << withRow({"0268", "12a"}) << "value '12a' for column N is not a whole number";
        // One past the largest Long, 2147483647.
        QTest::newRow("beyond the Long range") << withRow({"0268", "2147483648"}) << "column N is not a whole number";
        QTest::newRow("empty Long") << withRow({"0268", ""}) << "column N is not a whole number";
        QTest::newRow("too few values") << withRow({"0268"}) << "table CODES, row 1: 1 values for 2 columns";
        QTest::newRow("invalid UTF-8") << withRow({"\xC0\x80", "1"}) << "column TID is not valid UTF-8";
        QTest::newRow("NUL character") << withRow({std::string("a\0b", 3), "1"}) << "contains a NUL character";
        QTest::newRow("U+FEFF then U+4E00") << withRow({"\xEF\xBB\xBF一", "1"}) << "starts with U+FEFF";
        QTest::newRow("row before any table") << WriterAction([](jet::Jet4Writer& w) { w.addRow({"x"}); })
                                              << "add a table first";
        // A second table whose name differs from the first only in letter case is refused.
        QTest::newRow("table name taken, any letter case")
            << WriterAction([codes](jet::Jet4Writer& w) { w.addTable(codes); w.addTable({"codes", {Column::text("A", 1)}}); })
            << "there is a table named codes already";
        QTest::newRow("catalog name") << withTable({"MSysObjects", {Column::text("A", 1)}}) << "named MSysObjects already";
        QTest::newRow("no columns") << withTable({"T", {}}) << "table T has no columns";
        QTest::newRow("text size 0") << withTable({"T", {Column::text("A", 0)}}) << "text size 0 is outside 1..255";
        QTest::newRow("text size 256") << withTable({"T", {Column::text("A", 256)}}) << "text size 256 is outside 1..255";
        QTest::newRow("two columns of one name") << withTable({"T", {Column::text("A", 1), Column::longInteger("a")}})
                                                 << "two columns named a";
        QTest::newRow("name with a dot") << withTable({"T.X", {Column::text("A", 1)}}) << "must not contain any of";
        QTest::newRow("name of 65 characters") << withTable({std::string(65, 'n'), {Column::text("A", 1)}})
                                               << "longer than 64 characters";
        QTest::newRow("256 columns")
            << WriterAction([](jet::Jet4Writer& w) {
                   TableSpec spec{"T", {}};
                   for (int i = 0; i < 256; ++i)
                       spec.columns.push_back(Column::longInteger("c" + std::to_string(i)));
                   w.addTable(spec);
               })
            << "has 256 columns; at most 255";
        // Nine columns of 255 Chinese characters are 9 x 510 = 4590 bytes, past the 4080 a page
        // row holds.
        QTest::newRow("row larger than a page")
            << WriterAction([](jet::Jet4Writer& w) {
                   std::string wide;
                   for (int i = 0; i < 255; ++i)
                       wide += "中";
                   TableSpec spec{"T", {}};
                   Row row;
                   for (int i = 0; i < 9; ++i) {
                       spec.columns.push_back(Column::text("c" + std::to_string(i), 255));
                       row.emplace_back(wide);
                   }
                   w.addTable(spec);
                   w.addRow(row);
               })
            << "a Jet page holds rows of at most 4080";
        const TableSpec notes{"NOTES", {Column::text("TID", 4), Column::memo("NOTE")}};
        const auto withNote = [notes](std::string note) {
            return WriterAction([notes, note](jet::Jet4Writer& w) { w.addTable(notes); w.addRow({"0268", note}); });
        };
        QTest::newRow("memo longer than a memo holds") << withNote(std::string(jet::kMaxMemoLength + 1, 'a'))
                                                       << "has 8388608 characters; a memo holds at most 8388607";
        // Over 1024 characters memo text is stored uncompressed, where U+FEFF would read as the marker.
        QTest::newRow("memo starting with U+FEFF, over 1024 characters")
            << withNote("\xEF\xBB\xBF" + std::string(1024, 'a')) << "starts with U+FEFF and has more than 1024 characters";
        // Eight full Chinese columns are already 8 x 510 = 4080 bytes, so the memo's header in the
        // row pushes it over even with its data moved out.
        QTest::newRow("row larger than a page, memo out of the row")
            << WriterAction([](jet::Jet4Writer& w) {
                   TableSpec spec{"T", {}};
                   Row row;
                   for (int i = 0; i < 8; ++i) {
                       spec.columns.push_back(Column::text("c" + std::to_string(i), 255));
                       row.emplace_back(repeated("中", 255));
                   }
                   spec.columns.push_back(Column::memo("NOTE"));
                   row.emplace_back(repeated("中", 3000));
                   w.addTable(spec);
                   w.addRow(row);
               })
            << "a Jet page holds rows of at most 4080";
        // The first save succeeds and the second one must throw.
        QTest::newRow("saved twice") << WriterAction([this](jet::Jet4Writer& w) {
            const QString path = newPath(QStringLiteral("twice"));
            w.save(path.toStdString());
            w.save(path.toStdString());
        }) << "saved already";
    }

    void writerRefuses()
    {
        QFETCH(WriterAction, action);
        QFETCH(QString, message);
        // A fresh writer for each row, so no state carries over between cases.
        jet::Jet4Writer writer;
        try {
            action(writer);
        } catch (const jet::Error& error) {
            // The expected message only has to appear somewhere in the error text.
            QVERIFY2(QString::fromUtf8(error.what()).contains(message), error.what());
            return;
        }
        // Reached only when the action did not throw.
        QFAIL("the writer accepted it");
    }

    void parsesDescription()
    {
        // The sample shows the format's rules: a leading BOM, CRLF or LF line ends, comments after
        // #, type names in any case, indentation and blank lines. In rows, \N alone is NULL, an
        // empty field is '', and escapes turn into control characters, while a # inside a value is
        // kept, as in "e #x".
        const QByteArray text = "\xEF\xBB\xBF# sample\r\n"
                                "table WHOART   # reactions\r\n"
                                "column TID text 4\r\n"
                                "  column N LONG   # comment\r\n"
                                "column NAME Text 20\r\n"
                                "column NOTES memo\r\n"
                                "\r\n"
                                "row\t0268\t-12\t腹痛\t腹痛\\n第二行\r\n"
                                "row\t\\N\t\\N\t\t\\N\r\n"
                                "row\t\t0\ta\\tb\\\\c\\nd\\re #x\t\r\n"
                                "table LJXT\n"
                                "column SID text 4\n";
        // Row 2 reads NULL, NULL, '', NULL; the trailing TAB of row 3 leaves an empty NOTES value,
        // not NULL.
        const std::vector<Table> expected{
            {{"WHOART", {Column::text("TID", 4), Column::longInteger("N"), Column::text("NAME", 20), Column::memo("NOTES")}},
             {{"0268", "-12", "腹痛", "腹痛\n第二行"}, {std::nullopt, std::nullopt, "", std::nullopt}, {"", "0", "a\tb\\c\nd\re #x", ""}}},
            {{"LJXT", {Column::text("SID", 4)}}, {}}};
        std::vector<Table> parsed;
        try {
            parsed = jet::DescriptionParser::parse(text.toStdString(), "t.txt");
        } catch (const jet::Error& error) {
            QFAIL(error.what());
        }
        QVERIFY(parsed == expected);

        // The same description through the command: every value comes back, NULL and '' kept apart.
        const QString description = writeDescription(text);
        const QString path = newPath(QStringLiteral("cli"));
        // Runs the same bytes through the command-line tool, which has to produce a file that
        // reads back as the parsed tables.
        const ToolRun run = runTool(QStringLiteral(JETWRITE_EXE), {description, path});
        QVERIFY2(run.exitCode == 0, run.err.constData());
        verifyReadsBack(path, expected[0]);
        verifyReadsBack(path, expected[1]);
        QCOMPARE(userTables(path), (QStringList{"WHOART", "LJXT"}));
    }

    void commandRejectsDescription_data()
    {
        QTest::addColumn<QByteArray>("description");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("message");
        const QByteArray head = "# codes\ntable T\ncolumn TID text 4\ncolumn N long\n"; // rows start on line 5

        QTest::newRow("value longer than its column") << head + "row\t0268\t1\nrow\t02681\t2\n" << 6
                                                      << "value '02681' for column TID has 5 characters; the column holds 4";
        QTest::newRow("unknown type") << QByteArray("table T\ncolumn A date\n") << 2 << "unknown column type 'date' (use text, long or memo)";
        QTest::newRow("memo with a size") << QByteArray("table T\ncolumn A memo 100\n") << 2 << "a memo column takes no size: column A memo";
        QTest::newRow("memo starting with U+FEFF, over 1024 characters")
            << QByteArray("table T\ncolumn A memo\nrow\t\xEF\xBB\xBF") + QByteArray(1024, 'a') + "\n" << 3
            << "starts with U+FEFF and has more than 1024 characters";
        QTest::newRow("too few values") << head + "row\t0268\n" << 5 << "row has 1 values but table T has 2 columns";
        QTest::newRow("too many values") << head + "row\t0268\t1\t2\n" << 5 << "row has 3 values but table T has 2 columns";
        QTest::newRow("bad long") << head + "row\t0268\tabc\n" << 5 << "value 'abc' for column N is not a whole number";
        QTest::newRow("long with a fraction") << head + "row\t0268\t1.5\n" << 5 << "is not a whole number";
        QTest::newRow("long out of range") << head + "row\t0268\t-2147483649\n" << 5 << "is not a whole number";
        QTest::newRow("empty long") << head + "row\t0268\t\n" << 5 << "value '' for column N is not a whole number";
        QTest::newRow("unknown escape") << head + "row\ta\\xb\t1\n" << 5 << "unknown escape '\\x' in column TID";
        QTest::newRow("lone backslash") << head + "row\tab\\\t1\n" << 5 << "ends in a lone backslash";
        QTest::newRow("\\N inside a value") << head + "row\ta\\N\t1\n" << 5 << "\\N means NULL only as a whole value";
        QTest::newRow("values separated by spaces") << head + "row 0268 1\n" << 5 << "separated by TAB characters";
        QTest::newRow("row before a table") << QByteArray("row\t1\n") << 1 << "row outside a table";
        QTest::newRow("column after rows") << head + "row\t0268\t1\ncolumn X long\n" << 6 << "columns must come before the rows";
        QTest::newRow("table without columns") << QByteArray("\ntable A\n\ntable B\ncolumn X long\n") << 2 << "table A has no columns";
        QTest::newRow("duplicate table") << QByteArray("table A\ncolumn X long\ntable a\n") << 3 << "there is a table named a already";
        QTest::newRow("duplicate column") << QByteArray("table A\ncolumn X long\ncolumn x text 2\n") << 3 << "has a column named x already";
        QTest::newRow("text without size") << QByteArray("table A\ncolumn X text\n") << 2 << "needs its size";
        QTest::newRow("text size 256") << QByteArray("table A\ncolumn X text 256\n") << 2 << "text size 256 is outside 1..255";
        QTest::newRow("text size not a number") << QByteArray("table A\ncolumn X text four\n") << 2 << "text size 'four' is not a number";
        QTest::newRow("unknown directive") << QByteArray("tabel A\n") << 1 << "unknown directive 'tabel'";
        QTest::newRow("invalid UTF-8") << head + "row\t\xE4\xB8\t1\n" << 5 << "not valid UTF-8";
        QTest::newRow("row too large for a page")
            << QByteArray("table W\ncolumn A text 255\ncolumn B text 255\ncolumn C text 255\ncolumn D text 255\n"
                          "column E text 255\ncolumn F text 255\ncolumn G text 255\ncolumn H text 255\ncolumn I text 255\n")
                   + "row" + ("\t" + QString(255, QChar(0x4E2D)).toUtf8()).repeated(9) + "\n"
            << 11 << "a Jet page holds rows of at most 4080";
    }

    void commandRejectsDescription()
    {
        QFETCH(QByteArray, description);
        QFETCH(int, line);
        QFETCH(QString, message);
        const QString input = writeDescription(description);
        const QString output = newPath(QStringLiteral("rejected"));
        const ToolRun run = runTool(QStringLiteral(JETWRITE_EXE), {input, output});
        QVERIFY(run.started);
        // Exit code 1 stands for a rejected description here; commandLineMistakes expects 2 for a
        // usage error.
        QCOMPARE(run.exitCode, 1);
        const QString error = QString::fromUtf8(run.err);
        // Every error starts with "file:line: ", e.g. ".../description-3.txt:6: ".
        QVERIFY2(error.contains(QStringLiteral("%1:%2: ").arg(input).arg(line)), qPrintable(error));
        QVERIFY2(error.contains(message), qPrintable(error));
        // A rejected description leaves neither the output nor its ".part" file behind.
        QVERIFY(!QFileInfo::exists(output));
        QVERIFY(!QFileInfo::exists(output + QStringLiteral(".part")));
    }

    void commandLineMistakes()
    {
        const ToolRun noArguments = runTool(QStringLiteral(JETWRITE_EXE), {});
        QCOMPARE(noArguments.exitCode, 2);
        QVERIFY(noArguments.err.contains("usage: jetwrite <description.txt> <out.mdb>"));

        const QString missing = m_dir.filePath(QStringLiteral("missing.txt"));
        const ToolRun noInput = runTool(QStringLiteral(JETWRITE_EXE), {missing, newPath(QStringLiteral("none"))});
        QCOMPARE(noInput.exitCode, 1);
        QVERIFY2(noInput.err.contains(missing.toUtf8() + ": cannot read the file"), noInput.err.constData());
    }

    void charactersOutsideTheBmp()
    {
        // Stored as surrogate pairs, as Access does, and counted as two characters each. libmdb converts
        // with UCS-2 and shows each half as '?'.
        QVERIFY(jet::utf8ToUtf16("a😀") == std::optional<std::u16string>(u"a\xD83D\xDE00"));
        // "😀" is one surrogate pair, two characters, which fits Text 2; "a😀" is three and does
        // not.
        QVERIFY(jet::valueProblem(Column::text("A", 2), std::string("😀")).empty());
        QVERIFY(!jet::valueProblem(Column::text("A", 2), std::string("a😀")).empty());

        const QString path = newPath(QStringLiteral("emoji"));
        jet::Jet4Writer::write(path.toStdString(), {{{"T", {Column::text("A", 10)}}, {{"x😀y"}}}});
        const auto content = readback::readTable(path.toStdString(), "T");
        QCOMPARE(content.rows.size(), std::size_t{1});
        QVERIFY(content.rows[0][0] == std::optional<std::string>("x??y"));
    }

    void malformedUtf8IsRefused_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("overlong slash") << QByteArray("\xC0\xAF");
        QTest::newRow("overlong three-byte") << QByteArray("\xE0\x80\xAF");
        QTest::newRow("encoded surrogate") << QByteArray("\xED\xA0\x80");
        QTest::newRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80");
        QTest::newRow("cut short") << QByteArray("a\xE4\xB8");
        QTest::newRow("stray continuation byte") << QByteArray("\x80");
        QTest::newRow("five-byte lead") << QByteArray("\xF8\x88\x80\x80\x80");
    }

    void malformedUtf8IsRefused()
    {
        QFETCH(QByteArray, text);
        // Each malformed input must make both functions return an empty optional.
        QVERIFY(!jet::utf8ToUtf16(text.toStdString()));
        QVERIFY(!jet::utf16Length(text.toStdString()));
    }

    // The build writes the sample database and every fixture from their descriptions; each must hold
    // exactly what its description says.
    void builtDatabasesMatchTheirDescriptions_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("database");
        QTest::newRow("sample") << QStringLiteral(SOURCE_DIR "/resources/sample/ADR.txt") << QStringLiteral(SAMPLE_DATABASE);
        const QDir fixtures(QStringLiteral(SOURCE_DIR "/tests/fixtures"));
        // Every .txt under the fixtures folder, sorted by name, pairs with the .mdb of the same
        // base name in FIXTURE_DIR.
        for (const QFileInfo& source : fixtures.entryInfoList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name))
            QTest::newRow(qPrintable(source.fileName()))
                << source.filePath() << QDir(QStringLiteral(FIXTURE_DIR)).filePath(source.completeBaseName() + ".mdb");
    }

    void builtDatabasesMatchTheirDescriptions()
    {
        QFETCH(QString, description);
        QFETCH(QString, database);
        std::vector<Table> tables;
        try {
            tables = jet::DescriptionParser::parseFile(description.toStdString());
        } catch (const jet::Error& error) {
            QFAIL(error.what());
        }
        QStringList names;
        for (const Table& table : tables)
            names << QString::fromStdString(table.spec.name);
        // The built file must hold exactly the described tables, in the described order.
        QCOMPARE(userTables(database), names);
        for (const Table& table : tables) {
            verifyReadsBack(database, table);
            if (QTest::currentTestFailed())
                return;
        }
    }

    void sampleHoldsTheDocumentedLinks()
    {
        const auto reactions = readback::readTable(SAMPLE_DATABASE, "WHOART");
        const auto classes = readback::readTable(SAMPLE_DATABASE, "LJXT");
        // Returns columns 4 to 6 of the first reaction whose column 2 equals name, or an empty
        // list when none does.
        const auto classesOf = [&](const std::string& name) {
            for (const auto& row : reactions.rows)
                if (row[2] == name)
                    return std::vector<std::optional<std::string>>{row[4], row[5], row[6]};
            return std::vector<std::optional<std::string>>{};
        };
        using Codes = std::vector<std::optional<std::string>>;
        QVERIFY(classesOf("流产") == (Codes{"1500", "1420", "1810"}));
        QVERIFY(classesOf("先兆子痫") == (Codes{"1420", std::nullopt, std::nullopt}));
        std::vector<std::string> codes;
        for (const auto& row : classes.rows)
            codes.push_back(row[0].value_or(""));
        // LJXT must hold 30 rows.
        QCOMPARE(codes.size(), std::size_t{30});
        for (const auto& row : reactions.rows) {
            // Every reaction must have a four-character value in column 0.
            QVERIFY(row[0] && row[0]->size() == 4 && row[0] != " ");
            for (int c = 4; c < 7; ++c)
                QVERIFY(!row[c] || std::find(codes.begin(), codes.end(), *row[c]) != codes.end());
        }
    }
};

QTEST_GUILESS_MAIN(TestJetWriter)
#include "tst_jetwriter.moc"
