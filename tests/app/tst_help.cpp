// The help panel over the result area and the usage text it holds.

#include "app/SearchForm2.h"
#include "platform/ui/FlatButton.h"
#include "platform/ui/FlatEdit.h"
#include "platform/ui/FlatMemo.h"
#include "platform/ui/FlatPanel.h"
#include "support/SearchWindowHarness.h"

#include <QClipboard>
#include <QHash>
#include <QGlyphRun>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QRawFont>
#include <QRegularExpression>
#include <QScrollBar>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QtTest>

#include <memory>

using velistra::testing::SearchWindowHarness;

namespace {

struct MemoState
{
    int scroll;
    int anchor;
    int position;
    bool operator==(const MemoState &) const = default;
};

MemoState memoState(const QPlainTextEdit *memo)
{
    return {memo->verticalScrollBar()->value(), memo->textCursor().anchor(), memo->textCursor().position()};
}

// A line's words, with blanks and tabs of any length between them.
QStringList words(const QString &line)
{
    return line.split(QRegularExpression(QStringLiteral("[ \\t]+")), Qt::SkipEmptyParts);
}

// The lines from one opening up to the next (or the end).
QStringList section(const QStringList &lines, const QString &opening, const QString &nextOpening)
{
    QStringList result;
    bool inside = false;
    for (const QString &line : lines) {
        if (line.startsWith(opening))
            inside = true;
        else if (!nextOpening.isEmpty() && line.startsWith(nextOpening))
            break;
        if (inside)
            result.append(line);
    }
    return result;
}

bool hasLineOfWords(const QStringList &lines, const QStringList &expected)
{
    return std::any_of(lines.cbegin(), lines.cend(), [&](const QString &line) { return words(line) == expected; });
}

// Pixels whose grey levels differ by more than antialiasing noise; a glyph
// of another face, size or hinting differs in dozens of them. The line
// below may reach a pixel into a cell, so a couple are allowed.
int visiblyDifferingPixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x)
            differing += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 24 ? 1 : 0;
    }
    return differing;
}

// The help panel's font, from its stored values alone.
QFont storedPanelFont()
{
    QFont stored(QStringLiteral("宋体"));
    stored.setPixelSize(13);
    return stored;
}

// Shows the help panel in a window wide and tall enough that every line of
// the text is on screen unwrapped.
QPlainTextEdit *showWholeUsageText(SearchWindowHarness &harness)
{
    harness.showAndActivate();
    harness.window()->resize(1280, 990);
    QTest::mouseClick(harness.window()->fbtnHelp, Qt::LeftButton);
    return harness.window()->fmeText;
}

} // namespace

class HelpTest : public QObject
{
    Q_OBJECT

private slots:
    void helpButtonShowsThePanelAndKeepsTheMemoAsLeft();
    void panelStaysOverTheResultAreaWhenResized();
    void typingIntoTheMemoChangesNothing();
    void usageTextShape();
    void usageTextExamples();
    void exampleColumnsLineUp();
    void everyCharacterInTheStoredFace();
    void exampleNamesAreDrawnLikeTheProse();
    void everyLineIsInked();
    void copiedTextPastesVisible_data();
    void copiedTextPastesVisible();
};

void HelpTest::helpButtonShowsThePanelAndKeepsTheMemoAsLeft()
{
    SearchWindowHarness harness;
    TfrmMain *window = harness.window();
    harness.showAndActivate();
    // Maximized, the window is as large as the screen, and on a large one the
    // memo holds all the text with nothing to scroll.
    window->showNormal();
    window->resize(700, 500);
    QTRY_COMPARE(window->size(), QSize(700, 500));
    QVERIFY(window->fpnlText->isHidden());

    QTest::mouseClick(window->fbtnHelp, Qt::LeftButton);
    QVERIFY(window->fpnlText->isVisible());
    QCOMPARE(window->fpnlText->geometry(), window->FlatPanel3->geometry());
    QCOMPARE(window->fmeText->geometry(), window->fpnlText->rect().adjusted(1, 1, -1, -1));
    // Shown as it is: not focused, not scrolled.
    QVERIFY(!window->fmeText->hasFocus());
    QCOMPARE(window->fmeText->verticalScrollBar()->value(), 0);
    // It lies above the result area.
    const QPoint middle = window->FlatPanel3->geometry().center();
    QVERIFY(window->fpnlText->isAncestorOf(window->childAt(middle)));

    // The user scrolls and selects; a second press changes none of it.
    QScrollBar *scroll = window->fmeText->verticalScrollBar();
    QVERIFY(scroll->maximum() > 0);
    scroll->setValue(scroll->maximum() / 2);
    QTextCursor cursor = window->fmeText->textCursor();
    cursor.setPosition(10);
    cursor.setPosition(25, QTextCursor::KeepAnchor);
    window->fmeText->setTextCursor(cursor);
    scroll->setValue(scroll->maximum() / 2);
    const MemoState before = memoState(window->fmeText);

    QTest::mouseClick(window->fbtnHelp, Qt::LeftButton);
    QVERIFY(window->fpnlText->isVisible());
    QVERIFY(memoState(window->fmeText) == before);

    // Hidden by a search and shown again, it is still as the user left it.
    window->fedPY->setText(QStringLiteral("FT"));
    QTest::keyClick(window->fedPY, Qt::Key_Return);
    QVERIFY(window->fpnlText->isHidden());
    QTest::mouseClick(window->fbtnHelp, Qt::LeftButton);
    QVERIFY(window->fpnlText->isVisible());
    QVERIFY(memoState(window->fmeText) == before);
    QVERIFY(harness.boxes().boxes().isEmpty());
}

void HelpTest::panelStaysOverTheResultAreaWhenResized()
{
    SearchWindowHarness harness;
    TfrmMain *window = harness.window();
    harness.showAndActivate();
    window->showNormal();
    QTest::mouseClick(window->fbtnHelp, Qt::LeftButton);

    window->resize(1100, 800);
    QTRY_COMPARE(window->size(), QSize(1100, 800));
    QCOMPARE(window->fpnlText->geometry(), QRect(281, 0, 819, 800));
    QCOMPARE(window->FlatPanel3->geometry(), QRect(281, 0, 819, 800));
    QCOMPARE(window->fmeText->geometry(), QRect(1, 1, 817, 798));

    // Resized while hidden, it takes the new bounds when shown.
    QTest::mouseClick(window->fbtnSearchEnglish, Qt::LeftButton);
    QVERIFY(window->fpnlText->isHidden());
    window->resize(700, 500);
    QTRY_COMPARE(window->size(), QSize(700, 500));
    QTest::mouseClick(window->fbtnHelp, Qt::LeftButton);
    QCOMPARE(window->fpnlText->geometry(), QRect(281, 0, 419, 500));
    QCOMPARE(window->fmeText->geometry(), QRect(1, 1, 417, 498));
}

void HelpTest::typingIntoTheMemoChangesNothing()
{
    SearchWindowHarness harness;
    TfrmMain *window = harness.window();
    harness.showAndActivate();
    QTest::mouseClick(window->fbtnHelp, Qt::LeftButton);
    const QString text = window->fmeText->toPlainText();

    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    window->fmeText->setFocus();
    QTest::keyClicks(window->fmeText, QStringLiteral("abc"));
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Tab})
        QTest::keyClick(window->fmeText, key);
    window->fmeText->selectAll();
    QTest::keyClick(window->fmeText, Qt::Key_X, Qt::ControlModifier);
    QTest::keyClick(window->fmeText, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(window->fmeText, Qt::Key_Delete);

    QCOMPARE(window->fmeText->toPlainText(), text);
    QVERIFY(window->fpnlText->isVisible());
}

void HelpTest::usageTextShape()
{
    SearchWindowHarness harness;
    const QStringList lines = harness.window()->fmeText->toPlainText().split(QLatin1Char('\n'));

    QCOMPARE(lines.size(), 60);
    QCOMPARE(harness.window()->fmeText->blockCount(), 60);
    for (int i = 56; i < 60; ++i)
        QVERIFY2(lines.at(i).isEmpty(), qPrintable(QString::number(i + 1)));
    QVERIFY(!lines.at(55).isEmpty());
    QCOMPARE(lines.at(0), QString(38, QLatin1Char(' ')) + QStringLiteral("使用说明"));
    QVERIFY(lines.at(1).isEmpty());

    const QStringList openings = {
        QStringLiteral("一、本书可以按照三种方式"),
        QStringLiteral("二、按拼音首字母缩写进行检索时"),
        QStringLiteral("三、按英文字母顺序检索时"),
        QStringLiteral("四、按照累及器官和系统顺序进行检索时"),
        QStringLiteral("五、由于一些不良反应可累及多个器官和系统"),
    };
    int previous = 1;
    for (const QString &opening : openings) {
        int found = -1;
        for (int i = 0; i < lines.size(); ++i) {
            if (lines.at(i).startsWith(opening)) {
                QVERIFY2(found < 0, qPrintable(opening + QStringLiteral(" appears twice")));
                found = i;
            }
        }
        QVERIFY2(found > previous, qPrintable(opening));
        previous = found;
    }
}

void HelpTest::usageTextExamples()
{
    SearchWindowHarness harness;
    const QStringList lines = harness.window()->fmeText->toPlainText().split(QLatin1Char('\n'));
    const QStringList pinyin = section(lines, QStringLiteral("二、"), QStringLiteral("三、"));
    const QStringList english = section(lines, QStringLiteral("三、"), QStringLiteral("四、"));
    const QStringList classes = section(lines, QStringLiteral("四、"), QStringLiteral("五、"));
    const QStringList several = section(lines, QStringLiteral("五、"), QString());

    struct Example
    {
        QString py, name, english, code;
        QStringList classCodes;
    };
    const QList<Example> examples = {
        {"FBZD", "腹部胀大", "ABDOMEN ENLARGED", "0711", {"1810", "0600"}},
        {"FT", "腹痛", "ABDOMINAL PAIN", "0268", {"0600", "1810"}},
        {"LC", "流产", "ABORTION", "0634", {"1500", "1420", "1810"}},
        {"GQLC", "过期流产", "ABORTION MISSED", "0635", {"1500", "1420", "1810"}},
        {"XZZX", "先兆子痫", "ABORTION THREATENED", "1236", {"1420"}},
    };

    QVERIFY(pinyin.join(QString()).contains(QStringLiteral("举例如下：")));
    QVERIFY(english.join(QString()).contains(QStringLiteral("举例如下：")));
    QVERIFY(hasLineOfWords(pinyin, {"拼音缩写", "中文", "英文", "ADR代码", "系统-器官代码"}));
    QVERIFY(hasLineOfWords(english, {"英文", "中文", "ADR代码", "系统-器官代码"}));
    for (const Example &example : examples) {
        const QStringList englishWords = words(example.english);
        QVERIFY2(hasLineOfWords(pinyin, QStringList{example.py, example.name} + englishWords
                                            + QStringList{example.code} + example.classCodes),
                 qPrintable(example.py));
        QVERIFY2(hasLineOfWords(english, englishWords + QStringList{example.name, example.code} + example.classCodes),
                 qPrintable(example.english));
    }

    // The paragraph on codes names both of its examples with their codes.
    const QString pinyinText = pinyin.join(QString());
    for (const char *part : {"先兆子痫", "1236", "女性生殖系统损害", "1420", "流产", "0634", "胎儿异常", "全身性损害",
                                "1500", "1810"})
        QVERIFY2(pinyinText.contains(QString::fromUtf8(part)), part);

    QVERIFY(classes.join(QString()).contains(QStringLiteral("例如皮肤及其附件损害：0100")));
    QVERIFY(hasLineOfWords(classes, {"英文", "中文", "ADR代码"}));
    QVERIFY(hasLineOfWords(classes, {"ACNE", "痤疮", "0001"}));
    QVERIFY(hasLineOfWords(classes, {"ALOPECIA", "脱发", "0002"}));
    QVERIFY(hasLineOfWords(classes, {"ANGIOEDEMA", "血管神经性水肿", "0003"}));

    const QString severalText = several.join(QString());
    for (const char *part : {"脱发", "皮肤及其附件损害", "内分泌紊乱"})
        QVERIFY2(severalText.contains(QString::fromUtf8(part)), part);
}

namespace {

// Where each tab-separated cell of a line starts on screen.
QList<qreal> cellStarts(QPlainTextEdit *memo, const QTextBlock &block)
{
    memo->document()->documentLayout()->blockBoundingRect(block); // lays the block out
    const QString text = block.text();
    QList<qreal> starts;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('\t') && (i == 0 || text.at(i - 1) == QLatin1Char('\t'))) {
            const QTextLine line = block.layout()->lineForTextPosition(i);
            starts.append(line.isValid() ? line.cursorToX(i) : -1);
        }
    }
    return starts;
}

} // namespace

void HelpTest::exampleColumnsLineUp()
{
    SearchWindowHarness harness;
    TfrmMain *window = harness.window();
    harness.showAndActivate();
    window->showNormal();
    window->resize(1400, 900); // wide enough that no example row wraps
    QTest::mouseClick(window->fbtnHelp, Qt::LeftButton);
    QTRY_COMPARE(window->fmeText->width(), 1400 - 281 - 2);

    // Each run of tabbed lines is a header with its example rows.
    QList<QList<QTextBlock>> tables;
    bool inTable = false;
    for (QTextBlock block = window->fmeText->document()->begin(); block.isValid(); block = block.next()) {
        const bool tabbed = block.text().contains(QLatin1Char('\t'));
        if (tabbed && !inTable)
            tables.append(QList<QTextBlock>());
        if (tabbed)
            tables.last().append(block);
        inTable = tabbed;
    }
    QCOMPARE(tables.size(), 3);
    for (const QList<QTextBlock> &table : std::as_const(tables)) {
        const QList<qreal> header = cellStarts(window->fmeText, table.first());
        for (const QTextBlock &row : table) {
            QCOMPARE(row.layout()->lineCount(), 1);
            QCOMPARE(cellStarts(window->fmeText, row), header);
        }
    }
}

void HelpTest::everyCharacterInTheStoredFace()
{
    SearchWindowHarness harness;
    TfrmMain *window = harness.window();
    harness.showAndActivate();
    QTest::mouseClick(window->fbtnHelp, Qt::LeftButton);

    const QString face = QFontInfo(storedPanelFont()).family();
    QCOMPARE(face, QStringLiteral("AR PL UMing CN"));

    // Lay out every line as the memo does and look at each run of glyphs:
    // one face, one size, every character but blanks and tabs drawn, none
    // missing from the face.
    QPlainTextEdit *memo = window->fmeText;
    int runs = 0;
    for (QTextBlock block = memo->document()->begin(); block.isValid(); block = block.next()) {
        memo->document()->documentLayout()->blockBoundingRect(block);
        const QString where = QStringLiteral("line %1: %2").arg(block.blockNumber() + 1).arg(block.text());
        qsizetype glyphs = 0;
        for (const QGlyphRun &run : block.layout()->glyphRuns(0, block.length())) {
            const QRawFont font = run.rawFont();
            QVERIFY2(font.familyName().compare(face, Qt::CaseInsensitive) == 0,
                     qPrintable(where + QStringLiteral(" in ") + font.familyName()));
            QVERIFY2(qFuzzyCompare(font.pixelSize(), 13.0),
                     qPrintable(where + QStringLiteral(" at %1 pixels").arg(font.pixelSize())));
            QVERIFY2(!run.glyphIndexes().contains(0), qPrintable(where + QStringLiteral(" has a missing glyph")));
            glyphs += run.glyphIndexes().size();
            ++runs;
        }
        const QString text = block.text();
        const auto blanks = std::count_if(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); });
        QVERIFY2(glyphs >= text.size() - blanks, qPrintable(where));
    }
    QVERIFY(runs > 50);
}

void HelpTest::exampleNamesAreDrawnLikeTheProse()
{
    SearchWindowHarness harness;
    QPlainTextEdit *memo = showWholeUsageText(harness);
    QTRY_VERIFY(memo->isVisible());
    const QImage shown = memo->viewport()->grab().toImage();

    // Each character of the example names, as the memo draws it wherever it
    // stands: in the prose, the header lines and the example rows alike.
    const QString names = QStringLiteral("腹部胀大腹痛流产过期流产先兆子痫痤疮脱发血管神经性水肿");
    QHash<QChar, QImage> first;
    QHash<QChar, QString> firstWhere;
    int compared = 0;
    for (QTextBlock block = memo->document()->begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        for (int i = 0; i < text.size(); ++i) {
            if (!names.contains(text.at(i)))
                continue;
            // The character's cell: from its place on the line, taken to
            // whole pixels, one character wide, one line high.
            QTextCursor at(block);
            at.setPosition(block.position() + i);
            const QRect line = memo->cursorRect(at);
            const QTextLine laidOut = block.layout()->lineForTextPosition(i);
            const qreal left = memo->document()->documentLayout()->blockBoundingRect(block).left()
                               + block.layout()->position().x();
            const int from = qRound(left + laidOut.cursorToX(i));
            const int to = qRound(left + laidOut.cursorToX(i + 1));
            const QRect place(from, line.top(), to - from, line.height());
            QVERIFY2(shown.rect().contains(place) && to > from,
                     qPrintable(QStringLiteral("line %1 is not on screen in one piece").arg(block.blockNumber() + 1)));
            const QImage cell = shown.copy(place);
            const QString where = QStringLiteral("line %1: %2").arg(block.blockNumber() + 1).arg(text.simplified());
            const auto known = first.constFind(text.at(i));
            if (known == first.cend()) {
                first.insert(text.at(i), cell);
                firstWhere.insert(text.at(i), where);
                continue;
            }
            const int differing = visiblyDifferingPixels(cell, *known);
            QVERIFY2(differing <= 2, qPrintable(QStringLiteral("%1 is drawn otherwise in %2 than in %3 (%4 pixels differ)")
                                                   .arg(text.at(i), where, firstWhere.value(text.at(i)))
                                                   .arg(differing)));
            ++compared;
        }
    }
    // The names stand in the prose, in two example tables and in the list of sections.
    QVERIFY2(compared > 30, qPrintable(QString::number(compared)));
}

namespace {

// How much ink a stretch of an image holds: the darkness of each pixel
// against the background, summed, which stays much the same when a glyph
// moves by part of a pixel and its edges blur; and the columns it spans.
struct Ink
{
    qint64 darkness = 0;
    int left = -1;
    int right = -1;
};

Ink inkIn(const QImage &image, const QRect &area, QRgb background)
{
    Ink ink;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const int darkness = qGray(background) - qGray(image.pixel(x, y));
            if (darkness <= 0)
                continue;
            ink.darkness += darkness;
            if (darkness < 96)
                continue; // a glyph's blurred edge
            ink.left = ink.left < 0 ? x : std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
        }
    }
    return ink;
}

// One line of text laid out on its own in the stored face, with the memo's
// tab stops, drawn black on white from the given left edge.
QImage drawnInStoredFace(const QString &text, qreal tabStop, qreal left, const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QTextLayout layout(text, storedPanelFont());
    QTextOption option;
    option.setTabStopDistance(tabStop);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QPainter painter(&image);
    painter.setPen(Qt::black);
    layout.draw(&painter, QPointF(left, 0));
    return image;
}

} // namespace

void HelpTest::everyLineIsInked()
{
    SearchWindowHarness harness;
    QPlainTextEdit *memo = showWholeUsageText(harness);
    QTRY_VERIFY(memo->isVisible());
    const QImage shown = memo->viewport()->grab().toImage();

    // Each line shows about as much ink, over about the same stretch, as the
    // same text drawn in the stored face; the memo's moves to whole pixels
    // shift a glyph by under a pixel.
    for (QTextBlock block = memo->document()->begin(); block.isValid(); block = block.next()) {
        if (block.text().trimmed().isEmpty())
            continue;
        const QString where = QStringLiteral("line %1: %2").arg(block.blockNumber() + 1).arg(block.text().simplified());
        QCOMPARE(block.layout()->lineCount(), 1);
        QTextCursor middle(block);
        middle.setPosition(block.position() + block.length() / 2);
        const QRect line = memo->cursorRect(middle);
        const QRect area(0, line.top(), shown.width(), line.height());
        QVERIFY2(shown.rect().contains(area), qPrintable(where + QStringLiteral(" is not on screen")));
        const qreal left = memo->document()->documentLayout()->blockBoundingRect(block).left()
                           + block.layout()->position().x() + block.layout()->lineAt(0).x();
        const Ink expected = inkIn(drawnInStoredFace(block.text(), memo->tabStopDistance(), left, area.size()),
                                   QRect(QPoint(0, 0), area.size()), qRgb(255, 255, 255));
        const Ink drawn = inkIn(shown, area, memo->palette().color(QPalette::Base).rgb());
        QVERIFY2(expected.darkness > 0, qPrintable(where));
        QVERIFY2(std::abs(drawn.darkness - expected.darkness) <= expected.darkness / 10,
                 qPrintable(QStringLiteral("%1 holds %2 of ink, %3 expected").arg(where).arg(drawn.darkness).arg(expected.darkness)));
        QVERIFY2(std::abs(drawn.left - expected.left) <= 1 && std::abs(drawn.right - expected.right) <= 1,
                 qPrintable(QStringLiteral("%1 is inked from %2 to %3, expected %4 to %5")
                                .arg(where).arg(drawn.left).arg(drawn.right).arg(expected.left).arg(expected.right)));
    }
}

namespace {

enum class CopyRoute { CtrlC, CtrlInsert, ContextMenu, PrimarySelection, Drag };

// A drag takes its data from the memo's createMimeDataFromSelection(); a
// drag itself cannot run headless, so the test asks for that data directly.
struct DragSource : velistra::ui::FlatMemo
{
    using velistra::ui::FlatMemo::createMimeDataFromSelection;
};

// A rich-text editor, pasting as a user's editor would.
struct RichEditor : QTextEdit
{
    using QTextEdit::insertFromMimeData;
};

// Selects the text from one place to another with the mouse, as a user does.
void dragSelect(QPlainTextEdit *memo, int from, int to)
{
    const auto at = [memo](int position) {
        QTextCursor cursor(memo->document());
        cursor.setPosition(position);
        const QRect caret = memo->cursorRect(cursor);
        return QPoint(caret.left() + 1, caret.center().y());
    };
    QTest::mousePress(memo->viewport(), Qt::LeftButton, {}, at(from));
    QTest::mouseMove(memo->viewport(), at(to));
    QTest::mouseRelease(memo->viewport(), Qt::LeftButton, {}, at(to));
}

} // namespace

void HelpTest::copiedTextPastesVisible_data()
{
    QTest::addColumn<CopyRoute>("route");
    QTest::addColumn<bool>("whole");
    const QList<std::pair<const char *, CopyRoute>> routes = {
        {"Ctrl+C", CopyRoute::CtrlC},
        {"Ctrl+Insert", CopyRoute::CtrlInsert},
        {"context menu", CopyRoute::ContextMenu},
        {"primary selection", CopyRoute::PrimarySelection},
        {"drag", CopyRoute::Drag},
    };
    for (const auto &[name, route] : routes) {
        QTest::addRow("%s, all", name) << route << true;
        QTest::addRow("%s, part", name) << route << false;
    }
}

void HelpTest::copiedTextPastesVisible()
{
    QFETCH(CopyRoute, route);
    QFETCH(bool, whole);
    QClipboard *clipboard = QApplication::clipboard();
    if (route == CopyRoute::PrimarySelection && !clipboard->supportsSelection())
        QSKIP("this platform has no primary selection");

    SearchWindowHarness harness;
    TfrmMain *window = harness.window();
    harness.showAndActivate();
    QTest::mouseClick(window->fbtnHelp, Qt::LeftButton);
    velistra::ui::FlatMemo *memo = window->fmeText;
    QTRY_VERIFY(memo->isVisible());
    memo->setFocus();
    clipboard->clear(QClipboard::Clipboard);
    if (clipboard->supportsSelection())
        clipboard->clear(QClipboard::Selection);

    // All of it by keyboard, or an example row and a half with the mouse:
    // tabs, Chinese and Latin letters and a line break.
    const QString text = memo->toPlainText();
    QString expected = text;
    if (whole) {
        QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
    } else {
        const int from = int(text.indexOf(QStringLiteral("腹痛\t\tABDOMINAL PAIN")));
        const int to = int(text.indexOf(QStringLiteral("\t\t0634"), from));
        QVERIFY(from > 0 && to > from);
        expected = text.mid(from, to - from);
        QVERIFY(expected.contains(QLatin1Char('\n')));
        dragSelect(memo, from, to);
    }

    std::unique_ptr<QMimeData> dragged;
    const QMimeData *copied = nullptr;
    switch (route) {
    case CopyRoute::CtrlC:
        QTest::keyClick(memo, Qt::Key_C, Qt::ControlModifier);
        copied = clipboard->mimeData(QClipboard::Clipboard);
        break;
    case CopyRoute::CtrlInsert:
        QTest::keyClick(memo, Qt::Key_Insert, Qt::ControlModifier);
        copied = clipboard->mimeData(QClipboard::Clipboard);
        break;
    case CopyRoute::ContextMenu: {
        const std::unique_ptr<QMenu> menu(memo->createStandardContextMenu());
        QAction *copy = menu->findChild<QAction *>(QStringLiteral("edit-copy"));
        QVERIFY(copy && copy->isEnabled());
        copy->trigger();
        copied = clipboard->mimeData(QClipboard::Clipboard);
        break;
    }
    case CopyRoute::PrimarySelection:
        copied = clipboard->mimeData(QClipboard::Selection);
        break;
    case CopyRoute::Drag:
        dragged.reset((memo->*&DragSource::createMimeDataFromSelection)());
        copied = dragged.get();
        break;
    }
    QVERIFY(copied);
    QCOMPARE(copied->text(), expected);
    // Plain text only: no rich format that could carry along the colour the
    // memo hides its laid-out glyphs with.
    for (const QString &format : copied->formats())
        QVERIFY2(format.startsWith(QLatin1String("text/plain")), qPrintable(format));

    // Pasted into a rich-text editor, every character is there and visible.
    RichEditor editor;
    editor.insertFromMimeData(copied);
    QCOMPARE(editor.toPlainText(), expected);
    for (QTextBlock block = editor.document()->begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QBrush ink = fragment.fragment().charFormat().foreground();
            QVERIFY2(ink.style() == Qt::NoBrush || ink.color().alpha() == 255,
                     qPrintable(fragment.fragment().text() + QStringLiteral(" is pasted in ") + ink.color().name(QColor::HexArgb)));
        }
    }
    QVERIFY(harness.boxes().boxes().isEmpty());
}

VELISTRA_WINDOW_TEST_MAIN(HelpTest)
#include "tst_help.moc"
