/*
 * Tests FilterExpression, which parses one "field = 'text'" or "field LIKE 'pattern'" condition
 * and then picks the indexes of matching rows from a ResultSet. Data rows pair a filter with the
 * indexes that select() must return from one fixed six-row sample. A second table pairs filters
 * that cannot be read with a phrase their EDatabaseError must contain. parse() is given only the
 * filter text, so an unknown field name gets through parsing and is refused only by select().
 */
#include "platform/core/Exception.h"
#include "platform/db/FilterExpression.h"

#include <QtTest>

using namespace velistra;
using namespace velistra::db;

namespace {

// TID, PY, NAME, ENAME, N (integer); rows 0..5.
ResultSet sampleRows()
{
    ResultSet rows({{"TID", FieldType::WideString, 4},
                    {"PY", FieldType::WideString, 50},
                    {"NAME", FieldType::WideString, 100},
                    {"ENAME", FieldType::WideString, 100},
                    {"N", FieldType::Integer, 0}});
    // Each call appends one row as five values in column order, so the append calls must keep the
    // order in which the columns were declared; a null py becomes a NULL cell, not empty text.
    auto add = [&rows](const char *tid, const char *py, const QString &name, const char *ename, qint64 n) {
        rows.appendText(QString::fromLatin1(tid));
        if (py)
            rows.appendText(QString::fromLatin1(py));
        else
            rows.appendNull();
        rows.appendText(name);
        rows.appendText(QString::fromLatin1(ename));
        rows.appendInteger(n);
    };
    // The row indexes expected below follow the order of these calls: row 0 is 0268 and row 5 is
    // 0001.
    add("0268", "FT", QStringLiteral("腹痛"), "ABDOMINAL PAIN", 10);
    add("0634", "LC", QStringLiteral("流产"), "ABORTION", 11);
    add("0635", "GQLC", QStringLiteral("过期流产"), "ABORTION MISSED", 110);
    add("0950", "AECHMB", QStringLiteral("阿尔茨海默病"), "ALZHEIMER'S DISEASE", 12);
    // Row 4 carries brackets, an underscore, a percent sign, an asterisk and a question mark, so
    // the pattern rows can show which of them act as wildcards.
    add("9001", "CS", QStringLiteral("测试[甲]"), "TEST_ITEM 100% [A]*?", 13);
    add("0001", nullptr, QString(), "", 14); // NULL pinyin, empty name
    return rows;
}

} // namespace

class TestFilterExpression : public QObject
{
    Q_OBJECT

private slots:
    void selectsRows_data();
    void selectsRows();
    void refusesWhatItCannotRead_data();
    void refusesWhatItCannotRead();
    void unknownFieldIsRefusedWhenSelecting();
};

void TestFilterExpression::selectsRows_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QList<int>>("rows");

    // Empty and blank filters select every row, including row 5 with its NULL.
    QTest::newRow("empty text passes all") << "" << QList<int>{0, 1, 2, 3, 4, 5};
    QTest::newRow("blank text passes all") << "   " << QList<int>{0, 1, 2, 3, 4, 5};
    // Equality compares whole values, so a blank literal matches no TID.
    QTest::newRow("start filter passes none") << "TID=' '" << QList<int>{};
    QTest::newRow("equals") << "TID='0634'" << QList<int>{1};
    QTest::newRow("blanks around =") << "  TID  =  '0634'  " << QList<int>{1};
    QTest::newRow("equals is not a prefix") << "TID='063'" << QList<int>{};
    QTest::newRow("prefix") << "PY LIKE 'LC*'" << QList<int>{1};
    QTest::newRow("prefix with %") << "PY LIKE 'LC%'" << QList<int>{1};
    QTest::newRow("lower-case text finds capitals") << "PY LIKE 'ft*'" << QList<int>{0};
    QTest::newRow("lower-case keyword and field") << "py like 'F*'" << QList<int>{0};
    QTest::newRow("mixed-case field name") << "EName LIKE 'abortion*'" << QList<int>{1, 2};
    QTest::newRow("no blank after LIKE") << "PY LIKE'LC*'" << QList<int>{1};
    QTest::newRow("Chinese prefix") << "NAME LIKE '流产*'" << QList<int>{1};
    QTest::newRow("wildcard in front") << "NAME LIKE '*流产'" << QList<int>{1, 2};
    QTest::newRow("wildcard inside") << "ENAME LIKE 'A*DISEASE'" << QList<int>{3};
    QTest::newRow("wildcards on both sides") << "ENAME LIKE '%MISS%'" << QList<int>{2};
    // Pieces are matched left to right: in "ABORTION MISSED" the piece ION is found, but no ABO
    // follows it, so no row passes.
    QTest::newRow("pattern pieces in order") << "ENAME LIKE '*ION*ABO*'" << QList<int>{};
    // Only row 1 has PY "LC", and the two pieces would both need its only two letters; "GQLC"
    // fails because it does not start with LC.
    QTest::newRow("pieces must not overlap") << "PY LIKE 'LC*LC'" << QList<int>{};
    // Row 5 is left out because its PY is NULL, which matches no pattern.
    QTest::newRow("lone wildcard passes every non-null") << "PY LIKE '*'" << QList<int>{0, 1, 2, 3, 4};
    QTest::newRow("LIKE without wildcard is equality") << "PY LIKE 'LC'" << QList<int>{1};
    QTest::newRow("doubled quote is one quote") << "ENAME LIKE 'ALZHEIMER''S*'" << QList<int>{3};
    // Three quotes give a literal of one quote followed by the wildcard, and no ENAME starts with
    // a quote.
    QTest::newRow("lone quote text") << "ENAME LIKE '''*'" << QList<int>{};
    QTest::newRow("brackets, question mark and _ are plain") << "ENAME LIKE 'TEST_ITEM 100*[A]*?'"
                                                            << QList<int>{4};
    QTest::newRow("bracket in Chinese name") << "NAME LIKE '测试[*'" << QList<int>{4};
    QTest::newRow("question mark is not a wildcard") << "PY LIKE 'L?'" << QList<int>{};
    QTest::newRow("NULL is not the empty text") << "PY=''" << QList<int>{};
    QTest::newRow("empty literal finds empty text") << "NAME=''" << QList<int>{5};
    // N holds 10 to 14 and 110; read as text, only 11 and 110 start with "11", which are rows 1
    // and 2.
    QTest::newRow("number compared as text") << "N LIKE '11*'" << QList<int>{1, 2};
}

void TestFilterExpression::selectsRows()
{
    QFETCH(QString, filter);
    QFETCH(QList<int>, rows);
    // sampleRows() builds a fresh set on each run, and the passing indexes are compared in order
    // with the expected list.
    const std::vector<int> passing = FilterExpression::parse(filter).select(sampleRows());
    QCOMPARE(QList<int>(passing.begin(), passing.end()), rows);
}

void TestFilterExpression::refusesWhatItCannotRead_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("expected");

    QTest::newRow("no operator") << "PY 'LC*'" << "'=' or LIKE";
    QTest::newRow("no literal") << "PY LIKE" << "quoted text";
    QTest::newRow("unquoted literal") << "PY = LC" << "quoted text";
    QTest::newRow("unterminated literal") << "PY LIKE 'LC*" << "no closing quote";
    // The quote after ALZHEIMER closes the literal, which leaves S*' as unexpected trailing text.
    QTest::newRow("odd quotes from raw input") << "ENAME LIKE 'ALZHEIMER'S*'" << "unexpected text";
    // Only one condition is read, so AND and everything after it are refused as trailing text.
    QTest::newRow("trailing text") << "PY='LC' AND TID='0634'" << "unexpected text";
    QTest::newRow("no field") << "='LC'" << "field name";
    QTest::newRow("field glued to LIKE") << "PYLIKE 'LC*'" << "'=' or LIKE";
    QTest::newRow("other operator") << "PY <> 'LC'" << "'=' or LIKE";
}

void TestFilterExpression::refusesWhatItCannotRead()
{
    QFETCH(QString, filter);
    QFETCH(QString, expected);
    try {
        FilterExpression::parse(filter);
        QFAIL("the filter was accepted");
    } catch (const EDatabaseError &e) {
        // Each message must name what was expected and also quote the whole filter text.
        QVERIFY2(e.message().contains(expected), qPrintable(e.message()));
        QVERIFY2(e.message().contains(filter), qPrintable(e.message()));
    }
}

void TestFilterExpression::unknownFieldIsRefusedWhenSelecting()
{
    // Parsing succeeds even though PINYIN is not a column, because parse sees no rows.
    const FilterExpression filter = FilterExpression::parse("PINYIN LIKE 'LC*'");
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, filter.select(sampleRows()));
    // The failing select is repeated so that its message can be inspected; the message must name
    // the unknown field.
    try {
        filter.select(sampleRows());
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.message().contains("PINYIN"), qPrintable(e.message()));
    }
}

QTEST_GUILESS_MAIN(TestFilterExpression)
#include "tst_filterexpression.moc"
