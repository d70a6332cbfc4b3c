// The splash preface is laid out by hand for a fixed-pitch Chinese face:
// these tests hold every line to its width, indent and character rules.

#include "app/Preface.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>
#include <QTest>

using velistra::app::splashPreface;

namespace {

const QString kBreak = QStringLiteral("\r\n");

// Columns as the preface counts them: an ASCII character is one column,
// a Chinese character or a full-width mark two.
int columns(QStringView text)
{
    // Each UTF-16 unit below 0x80 counts one column and any other unit two, so "Ab流" gives 1 + 1 +
    // 2 = 4; the blank is ASCII and counts one.
    int width = 0;
    for (const QChar c : text)
        width += c.unicode() < 0x80 ? 1 : 2;
    return width;
}

// Counts only U+0020 at the start of the line, so a tab or full-width blank ends the count; an
// empty line gives 0.
int leadingBlanks(QStringView line)
{
    int n = 0;
    while (n < line.size() && line.at(n) == u' ')
        ++n;
    return n;
}

bool isChineseCharacter(QChar c)
{
    // The range is the CJK Unified Ideographs block; 〇 lies outside it and is added by hand
    // because the date's year needs it as the numeral zero.
    return (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF) || c == u'〇';
}

bool isFullWidthMark(QChar c)
{
    // Exactly the six marks listed here count as full-width punctuation; any other non-ASCII mark
    // fails charactersAreFromTheAllowedSet.
    return QStringView(u"，、。（）—").contains(c);
}

bool isLatinWordCharacter(QChar c)
{
    // The ASCII comma counts as part of a Latin word, so a blank after it inside the title still
    // passes paragraphBlanksOnlySeparateTitleWords.
    return c.unicode() < 0x80 && (c.isLetterOrNumber() || c == u',');
}

QStringList prefaceLines()
{
    // Splitting on CRLF alone means a stray lone CR or LF stays inside a line and shows up as an
    // unexpected width or character rather than as an extra line.
    return splashPreface().split(kBreak);
}

} // namespace

class PrefaceTest : public QObject
{
    Q_OBJECT

private slots:
    void linesAreSeparatedByCrLfOnly()
    {
        const QString text = splashPreface();
        // Nineteen CRLF pairs, with nineteen CRs and nineteen LFs counted apart, leave no room for
        // a lone CR or LF, and give twenty lines.
        QCOMPARE(text.count(kBreak), 19);
        QCOMPARE(text.count(u'\r'), 19);
        QCOMPARE(text.count(u'\n'), 19);
        QVERIFY2(!text.endsWith(u'\n') && !text.endsWith(u'\r'), "no break after the last line");
        // A break after the last line would split into 21 lines with an empty last one, which this
        // count and the endsWith check both reject.
        QCOMPARE(prefaceLines().size(), 20);
    }

    void lineWidths_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("minColumns");
        QTest::addColumn<int>("maxColumns");
        for (int line = 1; line <= 15; ++line)
            QTest::addRow("paragraph line %d", line) << line << 57 << 62;
        QTest::newRow("end of paragraph") << 16 << 18 << 18;
        QTest::newRow("empty line") << 17 << 0 << 0;
        QTest::newRow("first issuing body") << 18 << 60 << 60;
        QTest::newRow("second issuing body") << 19 << 60 << 60;
        QTest::newRow("date") << 20 << 60 << 60;
    }

    void lineWidths()
    {
        QFETCH(int, line);
        QFETCH(int, minColumns);
        QFETCH(int, maxColumns);
        // value() gives an empty string past the end, so a preface with too few lines fails here
        // with its width reported instead of asserting in at().
        const QString text = prefaceLines().value(line - 1);
        const int width = columns(text);
        QVERIFY2(width >= minColumns && width <= maxColumns,
                 qPrintable(QStringLiteral("%1 columns: \"%2\"").arg(width).arg(text)));
    }

    void indents()
    {
        const QStringList lines = prefaceLines();
        QCOMPARE(leadingBlanks(lines.at(0)), 4);
        for (int i = 1; i < 16; ++i)
            QVERIFY2(leadingBlanks(lines.at(i)) == 0, qPrintable(lines.at(i)));
        QVERIFY(lines.at(16).isEmpty());
        for (int i = 17; i < 20; ++i) {
            // Right-aligned: blanks, then one name or the date with no blank inside.
            const QString body = lines.at(i).mid(leadingBlanks(lines.at(i)));
            QVERIFY2(leadingBlanks(lines.at(i)) > 0, qPrintable(lines.at(i)));
            QVERIFY2(!body.isEmpty() && !body.contains(u' '), qPrintable(lines.at(i)));
        }
    }

    void paragraphEndsWithFullStop()
    {
        QVERIFY(prefaceLines().at(15).endsWith(u'。'));
    }

    void closingLinesAreChinese()
    {
        const QStringList lines = prefaceLines();
        // trimmed() drops the right-aligning blanks, so every remaining character, marks included,
        // must be a Chinese character.
        for (int i = 17; i < 20; ++i)
            for (const QChar c : lines.at(i).trimmed())
                QVERIFY2(isChineseCharacter(c), qPrintable(lines.at(i)));
        // The date is written in Chinese numerals, year then month.
        const QString date = lines.at(19).trimmed();
        QVERIFY2(date.endsWith(u'月') && date.contains(u'年'), qPrintable(date));
        // Only the year part, before 年, is held to the numeral set; the month is checked just by
        // its final 月.
        for (const QChar c : date.left(date.indexOf(u'年')))
            QVERIFY2(QStringView(u"〇一二三四五六七八九").contains(c), qPrintable(date));
    }

    void charactersAreFromTheAllowedSet()
    {
        const QString text = splashPreface();
        for (const QChar c : text) {
            // CR and LF are allowed only because the whole text is scanned, breaks included.
            const bool allowed = isChineseCharacter(c) || isFullWidthMark(c) || c == u' ' || c == u'\r'
                                 || c == u'\n' || isLatinWordCharacter(c);
            QVERIFY2(allowed, qPrintable(QStringLiteral("unexpected character U+%1")
                                             .arg(c.unicode(), 4, 16, QLatin1Char('0'))));
        }
        // One ASCII comma and one ordered pair of full-width parentheses, which
        // paragraphBlanksOnlySeparateTitleWords relies on to find the title.
        QCOMPARE(text.count(u','), 1);
        QCOMPARE(text.count(u'（'), 1);
        QCOMPARE(text.count(u'）'), 1);
        QVERIFY(text.indexOf(u'（') < text.indexOf(u'）'));
        QCOMPARE(text.count(QStringLiteral("——")), 1);
        // Two single dashes in all, both inside the one double dash, so no lone dash appears
        // elsewhere.
        QCOMPARE(text.count(u'—'), 2);
        QVERIFY(!text.contains(u'\t'));
        QVERIFY(!text.contains(u'&'));
    }

    // A blank passes only when it is both inside the parentheses and between two Latin word
    // characters; a blank among Chinese text or next to a parenthesis fails.
    void paragraphBlanksOnlySeparateTitleWords()
    {
        const QStringList lines = prefaceLines();
        for (int i = 0; i < 16; ++i) {
            const QString &line = lines.at(i);
            const int open = line.indexOf(u'（');
            const int close = line.indexOf(u'）');
            // The first line starts at index 4 to step over its indent, which indents() already
            // checks.
            for (int at = i == 0 ? 4 : 0; at < line.size(); ++at) {
                if (line.at(at) != u' ')
                    continue;
                // The parentheses are looked up per line, so on a line without a closing one close
                // is -1 and every blank there counts as outside the title.
                const bool insideTitle = open >= 0 && open < at && at < close;
                const bool betweenWords = at > 0 && at + 1 < line.size()
                                          && isLatinWordCharacter(line.at(at - 1))
                                          && isLatinWordCharacter(line.at(at + 1));
                QVERIFY2(insideTitle && betweenWords,
                         qPrintable(QStringLiteral("stray blank at %1 in \"%2\"").arg(at).arg(line)));
            }
        }
    }

    void namesTheTerminologyByTheProductTitle()
    {
        const QString text = splashPreface();
        QVERIFY(text.contains(QStringLiteral("Velistra（")));
        // The English title and its edition sit in the parentheses, on one line.
        const QString title = text.section(u'（', 1).section(u'）', 0, 0);
        QVERIFY2(!title.contains(u'\r') && !title.contains(u'\n'), qPrintable(title));
        QVERIFY2(title.contains(QStringLiteral("WHO")) && title.contains(u' '), qPrintable(title));
    }

    void fitsCodePage936()
    {
        QStringEncoder encoder("GBK");
        if (!encoder.isValid())
            QSKIP("this Qt has no GBK converter");
        const QString text = splashPreface();
        // hasError() after encoding flags any character GBK cannot hold; decoding the bytes back
        // and comparing shows the round trip loses nothing.
        const QByteArray bytes = encoder.encode(text);
        QVERIFY(!encoder.hasError());
        QStringDecoder decoder("GBK");
        QCOMPARE(decoder.decode(bytes), text);
    }
};

// The preface is plain text, so a GUI-less main is enough.
QTEST_GUILESS_MAIN(PrefaceTest)
#include "tst_preface.moc"
