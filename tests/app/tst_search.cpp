// Searching from the main window against the usage-text terminology: the
// rows a search finds, the two views it arranges, the no-match box, the
// search groups' radio pairs and Enter keys, and errors of a closed store.

#include "app/SearchForm2.h"
#include "data/DM.h"
#include "platform/db/AdoConnection.h"
#include "platform/db/AdoQuery.h"
#include "platform/db/DataSource.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/FlatButton.h"
#include "platform/ui/FlatEdit.h"
#include "platform/ui/FlatPanel.h"
#include "platform/ui/FlatRadioButton.h"
#include "platform/ui/Label.h"
#include "support/SearchWindowHarness.h"

#include <QSignalSpy>
#include <QtTest>

#include <algorithm>

using velistra::testing::columnTexts;
using velistra::testing::currentText;
using velistra::testing::SearchWindowHarness;
using velistra::ui::DataGrid;
using velistra::ui::FlatButton;
using velistra::ui::FlatEdit;
using velistra::ui::FlatRadioButton;

namespace {

// Columns of the two grids as the layout orders them.
constexpr int reactionCodeColumn = 3;  // TID
// The three class code columns are consecutive, 4 to 6, and classCodesOfCurrentReaction and the
// class-search check both read exactly that span.
constexpr int reactionFirstClassColumn = 4; // SID1, then SID2 and SID3
constexpr int classCodeColumn = 0;     // SID

// The five search modes by name: "pinyin", "name", "english", "classCode", "className".
struct Mode
{
    // search() and searchCommandsReadTheCheckedBox test for null before clicking, so the English
    // mode never touches a radio.
    FlatRadioButton *radio; // null: the English group has no choice
    FlatEdit *box;
    FlatButton *button;
    // True for the two class modes; it chooses adoqryLJQG2 rather than adoqryBLFY and puts the
    // class grid on top.
    bool classes;
};

// The pinyin and name modes share fbtnSearchPY and the two class modes share fbtnljqg, so a button
// alone cannot tell which box is read; an unknown name stops the run through qFatal.
Mode mode(TfrmMain *window, const QString &name)
{
    if (name == QLatin1String("pinyin"))
        return {window->frbPY, window->fedPY, window->fbtnSearchPY, false};
    if (name == QLatin1String("name"))
        return {window->frbName, window->fedName, window->fbtnSearchPY, false};
    if (name == QLatin1String("english"))
        return {nullptr, window->fedEnglish, window->fbtnSearchEnglish, false};
    if (name == QLatin1String("classCode"))
        return {window->frbljqgCode, window->fedljqgCode, window->fbtnljqg, true};
    if (name == QLatin1String("className"))
        return {window->frbljqgName, window->fedljqgName, window->fbtnljqg, true};
    qFatal("unknown search mode %s", qPrintable(name));
}

// What a user does: choose the mode, type the text, press Enter.
void search(TfrmMain *window, const QString &modeName, const QString &text)
{
    const Mode m = mode(window, modeName);
    // The radio is clicked only when unchecked, and the text is set afterwards, because switching
    // a pair empties both of its boxes, as radioPairSwitchesItsBoxes shows.
    if (m.radio && !m.radio->isChecked())
        QTest::mouseClick(m.radio, Qt::LeftButton);
    m.box->setText(text);
    // A plain Return with no modifier; the modifier and keypad variants are covered in
    // searchCommandsReadTheCheckedBox.
    QTest::keyClick(m.box, Qt::Key_Return);
}

DataGrid *upperGrid(TfrmMain *window, bool classes)
{
    // In the class view the class grid sits on top, so the upper and lower roles of the two grids
    // swap with the search kind.
    return classes ? window->dxGridLJQG : window->dxGridBLFY;
}

DataGrid *lowerGrid(TfrmMain *window, bool classes)
{
    return classes ? window->dxGridBLFY : window->dxGridLJQG;
}

QStringList sorted(QStringList texts)
{
    texts.sort();
    return texts;
}

QString pointer(const QWidget *grid)
{
    // Without WA_SetCursor the widget has no cursor of its own and reports "default"; the tests
    // expect "hand" only on an upper grid that holds rows.
    if (!grid->testAttribute(Qt::WA_SetCursor))
        return QStringLiteral("default");
    return grid->cursor().shape() == Qt::PointingHandCursor ? QStringLiteral("hand") : QStringLiteral("other");
}

// The class codes of the reaction grid's focused row.
QStringList classCodesOfCurrentReaction(const DataGrid *reactions)
{
    QStringList codes;
    // Empty class cells are skipped and the codes sorted, so a reaction with one class compares
    // equal to a lower grid holding one row.
    for (int column = reactionFirstClassColumn; column < reactionFirstClassColumn + 3; ++column) {
        const QString code = currentText(reactions, column);
        if (!code.isEmpty())
            codes.append(code);
    }
    return sorted(codes);
}

void verifyReactionView(TfrmMain *window, TDataModule1 *module)
{
    // The arranged captions start with a blank, which tells them apart from the start captions
    // checked in verifyStartArrangement.
    QCOMPARE(window->Label2->text(), QStringLiteral(" 不良反应列表"));
    QCOMPARE(window->Label3->text(), QStringLiteral(" 累及系统和器官列表"));
    QCOMPARE(window->dxGridBLFY->parentWidget(), window->FlatPanel4);
    QCOMPARE(window->dxGridLJQG->parentWidget(), window->FlatPanel2);
    // The reaction view binds the first pair of data sources, dsBLFY and dsLJQG.
    QCOMPARE(window->dxGridBLFY->dataSource(), module->dsBLFY);
    QCOMPARE(window->dxGridLJQG->dataSource(), module->dsLJQG);
    QVERIFY(window->dxGridBLFY->isVisible());
    QVERIFY(window->dxGridLJQG->isVisible());
}

void verifyClassView(TfrmMain *window, TDataModule1 *module)
{
    QCOMPARE(window->Label2->text(), QStringLiteral(" 累及系统和器官列表"));
    QCOMPARE(window->Label3->text(), QStringLiteral(" 不良反应列表"));
    QCOMPARE(window->dxGridLJQG->parentWidget(), window->FlatPanel4);
    QCOMPARE(window->dxGridBLFY->parentWidget(), window->FlatPanel2);
    // The class view moves each grid to the other panel and binds the second pair of data sources,
    // dsLJQG2 and dsBLFY2.
    QCOMPARE(window->dxGridLJQG->dataSource(), module->dsLJQG2);
    QCOMPARE(window->dxGridBLFY->dataSource(), module->dsBLFY2);
    QVERIFY(window->dxGridBLFY->isVisible());
    QVERIFY(window->dxGridLJQG->isVisible());
}

void verifyStartArrangement(TfrmMain *window)
{
    // Captions without the leading blank and the start panels mean no view has been arranged yet;
    // data sources are not checked here.
    QCOMPARE(window->Label2->text(), QStringLiteral("不良反应列表"));
    QCOMPARE(window->Label3->text(), QStringLiteral("累及系统和器官列表"));
    QCOMPARE(window->dxGridBLFY->parentWidget(), window->FlatPanel4);
    QCOMPARE(window->dxGridLJQG->parentWidget(), window->FlatPanel2);
}

} // namespace

class SearchTest : public QObject
{
    Q_OBJECT

private slots:
    void findsRowsBeginningWithTheText_data();
    void findsRowsBeginningWithTheText();
    void lowerGridFollowsTheUpperRow();
    void noMatchShowsTheBoxOnceAndEmptiesBothGrids_data();
    void noMatchShowsTheBoxOnceAndEmptiesBothGrids();
    void noMatchBoxComesBeforeTheViewChanges();
    void emptyTextKeepsTheFilterAndArrangesTheView();
    void switchingSearchesSwapsTheViewsAndKeepsResults();
    void oddSearchTextNeverBreaksTheWindow_data();
    void oddSearchTextNeverBreaksTheWindow();
    void otherQueriesArrangeNoView();
    void searchCommandsReadTheCheckedBox_data();
    void searchCommandsReadTheCheckedBox();
    void keysOtherThanEnterSearchNothing();
    void radioPairSwitchesItsBoxes_data();
    void radioPairSwitchesItsBoxes();
    void keysNeverChangeTheMode();
    void everySearchHidesTheHelpPanel_data();
    void everySearchHidesTheHelpPanel();
    void closedStoreReportsEachSearch_data();
    void closedStoreReportsEachSearch();
};

void SearchTest::findsRowsBeginningWithTheText_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("found"); // codes of the upper grid's rows

    // The filter is the text exactly as typed with * appended, so case and trailing blanks are
    // kept, while a quote is doubled: ALZHEIMER'S becomes 'ALZHEIMER''S*'.
    QTest::newRow("pinyin prefix") << "pinyin" << "F" << "PY LIKE 'F*'" << QStringList{"0268", "0711"};
    QTest::newRow("pinyin whole") << "pinyin" << "FT" << "PY LIKE 'FT*'" << QStringList{"0268"};
    QTest::newRow("pinyin lower case") << "pinyin" << "ft" << "PY LIKE 'ft*'" << QStringList{"0268"};
    QTest::newRow("chinese name") << "name" << "流产" << "Name LIKE '流产*'" << QStringList{"0634"};
    QTest::newRow("english") << "english" << "ABORTION" << "EName LIKE 'ABORTION*'"
                             << QStringList{"0634", "0635", "1236"};
    QTest::newRow("english with a quote") << "english" << "ALZHEIMER'S" << "EName LIKE 'ALZHEIMER''S*'"
                                          << QStringList{"0950"};
    QTest::newRow("trailing blank kept") << "english" << "RASH " << "EName LIKE 'RASH *'" << QStringList{"0030"};
    // The match is on the leading characters: "1" finds all seventeen codes beginning with 1,
    // while "01" finds only 0100.
    QTest::newRow("class code 1") << "classCode" << "1" << "SID LIKE '1*'"
                                  << QStringList{"1010", "1020", "1030", "1040", "1100", "1210", "1220", "1230",
                                                 "1300", "1410", "1420", "1500", "1600", "1700", "1810", "1820",
                                                 "1830"};
    QTest::newRow("class code 01") << "classCode" << "01" << "SID LIKE '01*'" << QStringList{"0100"};
    QTest::newRow("class name") << "className" << "皮肤" << "Name LIKE '皮肤*'" << QStringList{"0100"};
}

void SearchTest::findsRowsBeginningWithTheText()
{
    QFETCH(QString, mode);
    QFETCH(QString, text);
    QFETCH(QString, filter);
    QFETCH(QStringList, found);

    SearchWindowHarness harness;
    TfrmMain *window = harness.window();
    TDataModule1 *module = harness.dataModule();
    harness.showAndActivate();
    search(window, mode, text);

    // The scope operator is needed because the fetched QString named mode hides the helper.
    const bool classes = ::mode(window, mode).classes;
    velistra::db::AdoQuery *searched = classes ? module->adoqryLJQG2 : module->adoqryBLFY;
    // Only the query behind the upper grid is checked; searchCommandsReadTheCheckedBox checks that
    // the other query is left alone.
    QCOMPARE(searched->filter(), filter);
    if (classes)
        verifyClassView(window, module);
    else
        verifyReactionView(window, module);

    DataGrid *upper = upperGrid(window, classes);
    DataGrid *lower = lowerGrid(window, classes);
    const int codeColumn = classes ? classCodeColumn : reactionCodeColumn;
    QCOMPARE(sorted(columnTexts(upper, codeColumn)), found);
    // A search with hits shows no message box of any kind.
    QVERIFY(harness.boxes().boxes().isEmpty());

    // The first hit is current, with its linked rows below at once.
    QCOMPARE(upper->focusedRow(), 0);
    // The query's current row follows the grid's focused row, which is what the lower grid is
    // linked to.
    QCOMPARE(searched->currentRow(), 0);
    if (!classes) {
        // After a reaction search, the lower class grid holds exactly the classes named in the
        // current reaction's three class columns.
        QCOMPARE(sorted(columnTexts(lower, classCodeColumn)), classCodesOfCurrentReaction(upper));
    } else {
        const QString classCode = currentText(upper, classCodeColumn);
        // After a class search, every reaction below must name the current class in one of its
        // class columns; whether every such reaction is listed is not checked.
        for (int row = 0; row < lower->model()->rowCount(); ++row) {
            QStringList codes;
            for (int column = reactionFirstClassColumn; column < reactionFirstClassColumn + 3; ++column)
                codes.append(lower->model()->index(row, column).data().toString());
            QVERIFY2(codes.contains(classCode), qPrintable(codes.join(QLatin1Char(','))));
        }
    }

    QCOMPARE(pointer(upper), QStringLiteral("hand"));
    QCOMPARE(pointer(lower), QStringLiteral("default"));
}

void SearchTest::lowerGridFollowsTheUpperRow()
{
    SearchWindowHarness harness;
    TfrmMain *window = harness.window();
    harness.showAndActivate();
    // Two reactions with different classes.
    search(window, QStringLiteral("pinyin"), QStringLiteral("X"));
    // The pinyin text X gives exactly two reactions whose class sets differ, so a change in the
    // linked rows can be seen.
    QCOMPARE(window->dxGridBLFY->model()->rowCount(), 2);

    // The grid needs focus for the Down key to move its focused row.
    window->dxGridBLFY->setFocus();
    const QStringList firstLinks = classCodesOfCurrentReaction(window->dxGridBLFY);
    QTest::keyClick(window->dxGridBLFY, Qt::Key_Down);
    QCOMPARE(window->dxGridBLFY->focusedRow(), 1);
    const QString movedTo = currentText(window->dxGridBLFY, reactionCodeColumn);
    const QStringList movedLinks = classCodesOfCurrentReaction(window->dxGridBLFY);
    QVERIFY(movedLinks != firstLinks);
    QCOMPARE(sorted(columnTexts(window->dxGridLJQG, classCodeColumn)), movedLinks);

    // The same search again leaves the rows and the row the user chose.
    search(window, QStringLiteral("pinyin"), QStringLiteral("X"));
    QCOMPARE(window->dxGridBLFY->model()->rowCount(), 2);
    // Repeating the same filter keeps the focused row instead of putting the first hit back in
    // front.
    QCOMPARE(currentText(window->dxGridBLFY, reactionCodeColumn), movedTo);
    QCOMPARE(sorted(columnTexts(window->dxGridLJQG, classCodeColumn)), movedLinks);
    QVERIFY(harness.boxes().boxes().isEmpty());
}

void SearchTest::noMatchShowsTheBoxOnceAndEmptiesBothGrids_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("text");

    QTest::newRow("unknown pinyin") << "pinyin" << "QQQ";
    // The blank-only, leading-blank and trailing-blank rows fail although FT matches, because the
    // text is not trimmed before the filter is built; "01 " likewise fails where "01" matches.
    QTest::newRow("blank only") << "pinyin" << " ";
    QTest::newRow("leading blank kept") << "pinyin" << " FT";
    QTest::newRow("trailing blank kept") << "pinyin" << "FT ";
    QTest::newRow("longer than any name") << "name" << "流产流产";
    QTest::newRow("english") << "english" << "ZZZ";
    QTest::newRow("class code") << "classCode" << "2";
    QTest::newRow("class code with blank") << "classCode" << "01 ";
}

void SearchTest::noMatchShowsTheBoxOnceAndEmptiesBothGrids()
{
    QFETCH(QString, mode);
    QFETCH(QString, text);

    SearchWindowHarness harness;
    TfrmMain *window = harness.window();
    harness.showAndActivate();
    // Rows from an earlier search of each kind, so that emptying shows.
    search(window, QStringLiteral("pinyin"), QStringLiteral("F"));
    search(window, QStringLiteral("classCode"), QStringLiteral("01"));
    // Boxes from the two setup searches are cleared so the counts below cover only the failing
    // search.
    harness.boxes().clear();

    search(window, mode, text);
    QCOMPARE(harness.noMatchBoxes(), 1);
    // The no-match box is the only box, so the failure raises no error as well.
    QCOMPARE(harness.boxes().boxes().size(), 1);

    // The view for the failing mode is still arranged, with both grids empty and neither showing
    // the hand pointer.
    const bool classes = ::mode(window, mode).classes;
    if (classes)
        verifyClassView(window, harness.dataModule());
    else
        verifyReactionView(window, harness.dataModule());
    QCOMPARE(window->dxGridBLFY->model()->rowCount(), 0);
    QCOMPARE(window->dxGridLJQG->model()->rowCount(), 0);
    QCOMPARE(pointer(window->dxGridBLFY), QStringLiteral("default"));
    QCOMPARE(pointer(window->dxGridLJQG), QStringLiteral("default"));

    // The failing filter stays; repeating it asks again.
    search(window, mode, text);
    // The count runs on from the clear, so 2 means the repeated search raised one more box.
    QCOMPARE(harness.noMatchBoxes(), 2);
}

void SearchTest::noMatchBoxComesBeforeTheViewChanges()
{
    SearchWindowHarness harness;
    TfrmMain *window = harness.window();
    harness.showAndActivate();
    search(window, QStringLiteral("classCode"), QStringLiteral("01"));
    // The help panel is opened first so that the observer can see whether the search had hidden it
    // by the time the box appeared.
    QTest::mouseClick(window->fbtnHelp, Qt::LeftButton);

    bool helpHiddenAtBox = false;
    QWidget *upperAtBox = nullptr;
    // The observer runs while the box is being requested and records that moment: the help panel
    // is already hidden but the grids are still in the class view, so the reaction view is
    // arranged only after the box.
    harness.boxes().setObserver([&](const velistra::ui::MessageBoxRequest &) {
        helpHiddenAtBox = window->fpnlText->isHidden();
        upperAtBox = window->dxGridLJQG->parentWidget();
    });
    search(window, QStringLiteral("pinyin"), QStringLiteral("QQQ"));
    QCOMPARE(harness.noMatchBoxes(), 1);
    QVERIFY(helpHiddenAtBox);
    QCOMPARE(upperAtBox, window->FlatPanel4); // still the class view
    verifyReactionView(window, harness.dataModule());
}

void SearchTest::emptyTextKeepsTheFilterAndArrangesTheView()
{
    SearchWindowHarness harness;
    TfrmMain *window = harness.window();
    TDataModule1 *module = harness.dataModule();
    harness.showAndActivate();

    // Before any search: nothing found, nothing asked.
    search(window, QStringLiteral("pinyin"), QString());
    // With no earlier search the reaction filter stays at TID=' ' and the class filter at SID=' ';
    // the grids are empty yet no no-match box appears.
    QCOMPARE(module->adoqryBLFY->filter(), QStringLiteral("TID=' '"));
    verifyReactionView(window, module);
    QCOMPARE(window->dxGridBLFY->model()->rowCount(), 0);
    QCOMPARE(pointer(window->dxGridBLFY), QStringLiteral("default"));
    search(window, QStringLiteral("classCode"), QString());
    QCOMPARE(module->adoqryLJQG2->filter(), QStringLiteral("SID=' '"));
    verifyClassView(window, module);
    QVERIFY(harness.boxes().boxes().isEmpty());

    // After a search: the empty text brings its results back unchanged.
    search(window, QStringLiteral("pinyin"), QStringLiteral("FT"));
    // The English and pinyin modes share adoqryBLFY, so an empty English search rearranges the
    // reaction view over the pinyin results and keeps their filter.
    search(window, QStringLiteral("english"), QString());
    QCOMPARE(module->adoqryBLFY->filter(), QStringLiteral("PY LIKE 'FT*'"));
    QCOMPARE(columnTexts(window->dxGridBLFY, reactionCodeColumn), QStringList{"0268"});
    QCOMPARE(pointer(window->dxGridBLFY), QStringLiteral("hand"));
    QVERIFY(harness.boxes().boxes().isEmpty());
}

void SearchTest::switchingSearchesSwapsTheViewsAndKeepsResults()
{
    SearchWindowHarness harness;
    TfrmMain *window = harness.window();
    TDataModule1 *module = harness.dataModule();
    harness.showAndActivate();

    search(window, QStringLiteral("pinyin"), QStringLiteral("FT"));
    verifyReactionView(window, module);
    // The reaction found by FT belongs to classes 0600 and 1810.
    QCOMPARE(sorted(columnTexts(window->dxGridLJQG, classCodeColumn)), QStringList({"0600", "1810"}));

    search(window, QStringLiteral("classCode"), QStringLiteral("01"));
    verifyClassView(window, module);
    QCOMPARE(columnTexts(window->dxGridLJQG, classCodeColumn), QStringList{"0100"});
    // The class search for 01 finds class 0100, whose five reactions fill the lower grid.
    QCOMPARE(sorted(columnTexts(window->dxGridBLFY, reactionCodeColumn)),
             QStringList({"0001", "0002", "0003", "0027", "0030"}));
    QCOMPARE(pointer(window->dxGridLJQG), QStringLiteral("hand"));
    QCOMPARE(pointer(window->dxGridBLFY), QStringLiteral("default"));
    // Columns stay with their grid.
    QCOMPARE(window->dxGridLJQG->model()->columnCount(), 3);
    QCOMPARE(window->dxGridBLFY->model()->columnCount(), 7);

    // Each side comes back with what it found, without searching again.
    search(window, QStringLiteral("pinyin"), QString());
    verifyReactionView(window, module);
    QCOMPARE(columnTexts(window->dxGridBLFY, reactionCodeColumn), QStringList{"0268"});
    QCOMPARE(sorted(columnTexts(window->dxGridLJQG, classCodeColumn)), QStringList({"0600", "1810"}));
    QCOMPARE(pointer(window->dxGridBLFY), QStringLiteral("hand"));
    QCOMPARE(pointer(window->dxGridLJQG), QStringLiteral("default"));

    search(window, QStringLiteral("classCode"), QString());
    verifyClassView(window, module);
    QCOMPARE(columnTexts(window->dxGridLJQG, classCodeColumn), QStringList{"0100"});
    QCOMPARE(module->adoqryLJQG2->filter(), QStringLiteral("SID LIKE '01*'"));
    QVERIFY(harness.boxes().boxes().isEmpty());
}

void SearchTest::oddSearchTextNeverBreaksTheWindow_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("asterisk") << "*";
    QTest::newRow("percent") << "%";
    QTest::newRow("underscore") << "_";
    QTest::newRow("question mark") << "?";
    QTest::newRow("hash") << "#";
    QTest::newRow("open bracket") << "[";
    QTest::newRow("close bracket") << "]";
    // Combines the blank, percent, bracket, asterisk, question mark and hash characters of the
    // rows above in one text.
    QTest::newRow("pattern name") << "TEST_ITEM 100% [A]*?#";
    QTest::newRow("quotes only") << "''''";
    QTest::newRow("blanks only") << "   ";
    QTest::newRow("10,000 characters") << QString(10000, QLatin1Char('A'));
    QTest::newRow("control characters") << QStringLiteral("A\tB\x01\x1b\r\n");
    QTest::newRow("emoji") << QStringLiteral("ABORTION \U0001F600");
    QTest::newRow("full-width letters") << QStringLiteral("ＡＢＯＲＴＩＯＮ");
    QTest::newRow("lone surrogate") << QString(QChar(0xD800));
}

// Pattern characters, quotes, control characters, very long or non-BMP text:
// what the evaluator makes of them is its own rule; either
// they widen the match or the search ends in a clear error, and the window
// keeps working.
void SearchTest::oddSearchTextNeverBreaksTheWindow()
{
    QFETCH(QString, text);

    SearchWindowHarness harness;
    TfrmMain *window = harness.window();
    harness.showAndActivate();
    // The search starts from the class view, so a failed search can be seen to have left the
    // arrangement as it was.
    search(window, QStringLiteral("classCode"), QStringLiteral("01"));
    harness.boxes().clear();

    search(window, QStringLiteral("english"), text);
    const QStringList errors = harness.errorTexts();
    // Either no error, in which case the reaction view is arranged and a no-match box shows
    // exactly when the grid is empty, or exactly one non-blank error text with no box and the
    // class view untouched.
    if (errors.isEmpty()) {
        verifyReactionView(window, harness.dataModule());
        QCOMPARE(window->dxGridBLFY->model()->rowCount() == 0, harness.noMatchBoxes() == 1);
    } else {
        QCOMPARE(errors.size(), 1);
        QVERIFY(!errors.first().trimmed().isEmpty());
        QCOMPARE(harness.noMatchBoxes(), 0);
        verifyClassView(window, harness.dataModule()); // the failed search arranged nothing
    }

    harness.boxes().clear();
    // A normal search afterwards must find ABORTION's three rows with no boxes, showing the window
    // still works after the odd text.
    search(window, QStringLiteral("english"), QStringLiteral("ABORTION"));
    QCOMPARE(window->dxGridBLFY->model()->rowCount(), 3);
    QVERIFY(harness.boxes().boxes().isEmpty());
}

void SearchTest::otherQueriesArrangeNoView()
{
    SearchWindowHarness harness;
    TfrmMain *window = harness.window();
    harness.showAndActivate();
    QTest::mouseClick(window->fbtnHelp, Qt::LeftButton);

    // ApplySearch is handed adoqryLJQG, which neither search uses; it still hides the help panel
    // but leaves the captions, panels and bindings as they were at start.
    window->ApplySearch(harness.dataModule()->adoqryLJQG, QStringLiteral("SID"), QString());
    QVERIFY(window->fpnlText->isHidden());
    verifyStartArrangement(window);
    QCOMPARE(window->dxGridBLFY->dataSource(), harness.dataModule()->dsBLFY);
    QVERIFY(harness.boxes().boxes().isEmpty());
}

void SearchTest::searchCommandsReadTheCheckedBox_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("key"); // 0: press the group's button
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("filter");

    // A key of 0 in the rows means the group's button is clicked instead of a key being pressed.
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    QTest::newRow("pinyin return") << "pinyin" << "FT" << int(Qt::Key_Return) << none << "PY LIKE 'FT*'";
    QTest::newRow("pinyin keypad enter") << "pinyin" << "FT" << int(Qt::Key_Enter)
                                         << Qt::KeyboardModifiers(Qt::KeypadModifier) << "PY LIKE 'FT*'";
    // Shift or Ctrl with Return still searches with the same filter.
    QTest::newRow("pinyin shift+return") << "pinyin" << "FT" << int(Qt::Key_Return)
                                         << Qt::KeyboardModifiers(Qt::ShiftModifier) << "PY LIKE 'FT*'";
    QTest::newRow("pinyin ctrl+return") << "pinyin" << "FT" << int(Qt::Key_Return)
                                        << Qt::KeyboardModifiers(Qt::ControlModifier) << "PY LIKE 'FT*'";
    QTest::newRow("pinyin button") << "pinyin" << "FT" << 0 << none << "PY LIKE 'FT*'";
    QTest::newRow("name return") << "name" << "流产" << int(Qt::Key_Return) << none << "Name LIKE '流产*'";
    QTest::newRow("name keypad enter") << "name" << "流产" << int(Qt::Key_Enter)
                                       << Qt::KeyboardModifiers(Qt::KeypadModifier) << "Name LIKE '流产*'";
    QTest::newRow("name button") << "name" << "流产" << 0 << none << "Name LIKE '流产*'";
    QTest::newRow("english enter") << "english" << "ABORTION" << int(Qt::Key_Enter)
                                   << Qt::KeyboardModifiers(Qt::KeypadModifier) << "EName LIKE 'ABORTION*'";
    QTest::newRow("english return") << "english" << "ABORTION" << int(Qt::Key_Return) << none
                                    << "EName LIKE 'ABORTION*'";
    QTest::newRow("english button") << "english" << "ABORTION" << 0 << none << "EName LIKE 'ABORTION*'";
    QTest::newRow("class code return") << "classCode" << "01" << int(Qt::Key_Return) << none << "SID LIKE '01*'";
    QTest::newRow("class code keypad enter") << "classCode" << "01" << int(Qt::Key_Enter)
                                             << Qt::KeyboardModifiers(Qt::KeypadModifier) << "SID LIKE '01*'";
    QTest::newRow("class code button") << "classCode" << "01" << 0 << none << "SID LIKE '01*'";
    QTest::newRow("class name enter") << "className" << "皮肤" << int(Qt::Key_Enter)
                                      << Qt::KeyboardModifiers(Qt::KeypadModifier) << "Name LIKE '皮肤*'";
    QTest::newRow("class name return") << "className" << "皮肤" << int(Qt::Key_Return) << none
                                       << "Name LIKE '皮肤*'";
    QTest::newRow("class name button") << "className" << "皮肤" << 0 << none << "Name LIKE '皮肤*'";
}

void SearchTest::searchCommandsReadTheCheckedBox()
{
    QFETCH(QString, mode);
    QFETCH(QString, text);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, filter);

    SearchWindowHarness harness;
    TfrmMain *window = harness.window();
    TDataModule1 *module = harness.dataModule();
    harness.showAndActivate();
    const Mode m = ::mode(window, mode);
    if (m.radio && !m.radio->isChecked())
        QTest::mouseClick(m.radio, Qt::LeftButton);
    m.box->setText(text);
    // The English box keeps its text whatever the pairs do: it must not be read by the others.
    if (m.box != window->fedEnglish)
        window->fedEnglish->setText(QStringLiteral("ACNE"));

    // The spy is made before the press so it counts only this press's returnPressed.
    QSignalSpy boxHandledEnter(m.box, &QLineEdit::returnPressed);
    if (key == 0)
        QTest::mouseClick(m.button, Qt::LeftButton);
    else
        QTest::keyClick(m.box, Qt::Key(key), modifiers);

    velistra::db::AdoQuery *searched = m.classes ? module->adoqryLJQG2 : module->adoqryBLFY;
    velistra::db::AdoQuery *other = m.classes ? module->adoqryBLFY : module->adoqryLJQG2;
    QCOMPARE(searched->filter(), filter);
    // The other query keeps its start filter, so a search changes only its own query.
    QCOMPARE(other->filter(), m.classes ? QStringLiteral("TID=' '") : QStringLiteral("SID=' '"));
    QVERIFY(upperGrid(window, m.classes)->model()->rowCount() > 0);
    QVERIFY(harness.boxes().boxes().isEmpty());
    // Enter is left to the box once the search is done.
    if (key != 0 && modifiers == Qt::NoModifier)
        QCOMPARE(boxHandledEnter.count(), 1);
}

void SearchTest::keysOtherThanEnterSearchNothing()
{
    SearchWindowHarness harness;
    TfrmMain *window = harness.window();
    harness.showAndActivate();
    window->fedPY->setFocus();
    // Space adds a blank and Backspace then removes it, so the text ends as FT while no key among
    // them starts a search.
    QTest::keyClicks(window->fedPY, QStringLiteral("FT"));
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_F2, Qt::Key_Space, Qt::Key_Backspace, Qt::Key_Left, Qt::Key_Down})
        QTest::keyClick(window->fedPY, key);
    QCOMPARE(window->fedPY->text(), QStringLiteral("FT")); // the blank typed, then taken back
    QCOMPARE(harness.dataModule()->adoqryBLFY->filter(), QStringLiteral("TID=' '"));
    verifyStartArrangement(window);
    QVERIFY(harness.boxes().boxes().isEmpty());
}

void SearchTest::radioPairSwitchesItsBoxes_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("other"); // the first mode of the other pair
    QTest::newRow("reactions") << "pinyin" << "name" << "classCode";
    QTest::newRow("classes") << "classCode" << "className" << "pinyin";
}

void SearchTest::radioPairSwitchesItsBoxes()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, other);

    SearchWindowHarness harness;
    TfrmMain *window = harness.window();
    harness.showAndActivate();
    const Mode a = mode(window, first);
    const Mode b = mode(window, second);
    const Mode c = mode(window, other);
    // The other pair's box and the English box are given text to show that switching within one
    // pair leaves them alone.
    c.box->setText(QStringLiteral("KEEP"));
    window->fedEnglish->setText(QStringLiteral("KEEP TOO"));

    a.box->setText(QStringLiteral("FT"));
    // Checking the second radio enables and focuses its empty box, then disables the first box and
    // clears its text.
    QTest::mouseClick(b.radio, Qt::LeftButton);
    QVERIFY(b.radio->isChecked());
    QVERIFY(!a.radio->isChecked());
    QVERIFY(b.box->isEnabled());
    QVERIFY(b.box->text().isEmpty());
    QVERIFY(b.box->hasFocus());
    QVERIFY(!a.box->isEnabled());
    QVERIFY(a.box->text().isEmpty());

    QTest::mouseClick(a.radio, Qt::LeftButton);
    QVERIFY(a.radio->isChecked());
    QVERIFY(a.box->isEnabled());
    // Clicking the first radio again does not bring FT back.
    QVERIFY(a.box->text().isEmpty()); // switching away lost it
    QVERIFY(a.box->hasFocus());
    QVERIFY(!b.box->isEnabled());

    // A click on the checked button only brings the focus back, text selected.
    a.box->setText(QStringLiteral("AB"));
    // Focus is moved away first so that regaining it can only come from the click.
    window->fedEnglish->setFocus();
    QTest::mouseClick(a.radio, Qt::LeftButton);
    QVERIFY(a.radio->isChecked());
    QVERIFY(!b.radio->isChecked());
    QVERIFY(a.box->hasFocus());
    QCOMPARE(a.box->text(), QStringLiteral("AB"));
    QCOMPARE(a.box->selectedText(), QStringLiteral("AB"));
    QVERIFY(!b.box->isEnabled());
    QVERIFY(b.box->text().isEmpty());

    // The other pair and the English box are left alone; nothing was searched.
    QVERIFY(c.radio->isChecked());
    QVERIFY(c.box->isEnabled());
    QCOMPARE(c.box->text(), QStringLiteral("KEEP"));
    QCOMPARE(window->fedEnglish->text(), QStringLiteral("KEEP TOO"));
    verifyStartArrangement(window);
    QVERIFY(harness.boxes().boxes().isEmpty());
}

void SearchTest::keysNeverChangeTheMode()
{
    SearchWindowHarness harness;
    TfrmMain *window = harness.window();
    harness.showAndActivate();
    // At show the pinyin radio holds the focus.
    QVERIFY(window->frbPY->hasFocus());

    // Down moves the focus to the name radio without checking it; the keys that follow go to
    // whichever widget then has focus, and none of them changes the mode or searches.
    QTest::keyClick(window->frbPY, Qt::Key_Down);
    QVERIFY(window->frbName->hasFocus());
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Up, Qt::Key_Down})
        QTest::keyClick(QApplication::focusWidget(), key);
    QVERIFY(window->frbPY->isChecked());
    QVERIFY(!window->frbName->isChecked());
    QVERIFY(window->fedPY->isEnabled());
    QVERIFY(!window->fedName->isEnabled());
    QCOMPARE(harness.dataModule()->adoqryBLFY->filter(), QStringLiteral("TID=' '"));
    QVERIFY(harness.boxes().boxes().isEmpty());
}

void SearchTest::everySearchHidesTheHelpPanel_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("text");
    QTest::newRow("with hits") << "pinyin" << "F";
    QTest::newRow("without hit") << "english" << "ZZZ";
    QTest::newRow("empty text") << "pinyin" << "";
    QTest::newRow("class search") << "classCode" << "01";
    QTest::newRow("empty class search") << "className" << "";
}

void SearchTest::everySearchHidesTheHelpPanel()
{
    QFETCH(QString, mode);
    QFETCH(QString, text);

    SearchWindowHarness harness;
    TfrmMain *window = harness.window();
    harness.showAndActivate();
    QTest::mouseClick(window->fbtnHelp, Qt::LeftButton);
    // The help button shows fpnlText; every kind of search, with or without hits, with empty text
    // or on classes, must hide it and leave FlatPanel3 visible.
    QVERIFY(window->fpnlText->isVisible());

    search(window, mode, text);
    QVERIFY(window->fpnlText->isHidden());
    QVERIFY(window->FlatPanel3->isVisible());
    QVERIFY(harness.errorTexts().isEmpty());
}

void SearchTest::closedStoreReportsEachSearch_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("upperCaption"); // Label2 when the error came
    QTest::addColumn<bool>("classesOnTop");

    // Each expected error is the object name of the query that failed followed by this
    // closed-dataset message.
    const QString closed = QStringLiteral(": Cannot perform this operation on a closed dataset.");
    const QString stored = QStringLiteral("不良反应列表");
    // With a text the row count fails before the view is touched.
    QTest::newRow("pinyin") << "pinyin" << "F" << "adoqryBLFY" + closed << stored << false;
    QTest::newRow("english") << "english" << "A" << "adoqryBLFY" + closed << stored << false;
    QTest::newRow("class code") << "classCode" << "01" << "adoqryLJQG2" + closed << stored << false;
    QTest::newRow("class name") << "className" << "皮肤" << "adoqryLJQG2" + closed << stored << false;
    // Without one it fails while the view is arranged: after the captions
    // and places, before the pointers and bindings.
    QTest::newRow("empty pinyin") << "pinyin" << "" << "adoqryBLFY" + closed << " 不良反应列表" << false;
    QTest::newRow("empty class code") << "classCode" << "" << "adoqryLJQG2" + closed << " 累及系统和器官列表"
                                      << true;
}

void SearchTest::closedStoreReportsEachSearch()
{
    QFETCH(QString, mode);
    QFETCH(QString, text);
    QFETCH(QString, error);
    QFETCH(QString, upperCaption);
    QFETCH(bool, classesOnTop);

    // With an empty string the harness opens no store, so every query stays closed.
    SearchWindowHarness harness{QString()}; // no ADR.mdb where the program looks
    TfrmMain *window = harness.window();
    TDataModule1 *module = harness.dataModule();
    // Creating the store already reported errors; the boxes are cleared after show so that only
    // the search's error is compared.
    QVERIFY(!harness.errorTexts().isEmpty()); // the store said so while it was created
    harness.showAndActivate();
    harness.boxes().clear();

    search(window, mode, text);
    // Exactly one error per search, and no no-match box, since the failure comes before any row
    // count can be read.
    QCOMPARE(harness.errorTexts(), QStringList{error});
    QCOMPARE(harness.noMatchBoxes(), 0);
    QVERIFY(window->isVisible());
    QCOMPARE(window->Label2->text(), upperCaption);
    QCOMPARE(window->dxGridLJQG->parentWidget(), classesOnTop ? window->FlatPanel4 : window->FlatPanel2);
    // The bindings stay at the start data sources in every row because the failure comes before
    // the view is bound.
    QCOMPARE(window->dxGridBLFY->dataSource(), module->dsBLFY);
    QCOMPARE(window->dxGridLJQG->dataSource(), module->dsLJQG);

    // The next search fails the same way, without harm.
    harness.boxes().clear();
    search(window, mode, text);
    // After another clear the same single error comes back and the window stays open.
    QCOMPARE(harness.errorTexts(), QStringList{error});
}

VELISTRA_WINDOW_TEST_MAIN(SearchTest)
#include "tst_search.moc"
