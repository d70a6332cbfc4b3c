/*
 * Exercises DataGrid, a table view bound through a DataSource to a FakeDataSet, inside real shown
 * windows. Each test builds a GridWindow, which lays out a grid above a line edit, sets the key
 * field and column specs, then opens the fake set with four reaction rows in a fixed load order
 * and binds it. Tests drive the grid with mouse clicks and key presses, or change the fake set
 * directly. They then read back shown keys, cells, focus, the set's current row, its move count
 * and the model's reloaded signal. Column specs are pipe-separated: object name, caption, field
 * name, and a width where 0 asks for a computed default.
 */
#include "support/FakeDataSet.h"

#include "platform/db/DataSource.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataGridColumn.h"
#include "platform/ui/DataGridModel.h"
#include "platform/ui/FontSubstitutions.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using velistra::db::DataSource;
using velistra::testing::FakeDataSet;
using velistra::ui::DataGrid;
using velistra::ui::DataGridColumn;
using velistra::ui::DataGridModel;

namespace {

// Reactions in load order; TID is the key.
const QList<FakeDataSet::Field> reactionFields{{"TID", 4}, {"PY", 50}, {"NAME", 100}, {"ENAME", 100}};

// Tests slice these rows with mid(): mid(1) drops 0268, mid(2) leaves 0634 and 0002, and mid(3)
// leaves only 0002.
QList<QVariantList> reactionRows()
{
    return {
        {"0268", "FT", QStringLiteral("腹痛"), "ABDOMINAL PAIN"},
        {"0711", "FBZD", QStringLiteral("腹部胀大"), "ABDOMEN ENLARGED"},
        {"0634", "LC", QStringLiteral("流产"), "ABORTION"},
        {"0002", "TF", QStringLiteral("脱发"), "ALOPECIA"},
    };
}

// Builds the cell font every window uses; tests rebuild it to measure expected widths in the same
// family and pixel size.
QFont songTi(int pixels)
{
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(pixels);
    return font;
}

// Shown column order differs from field order: column 0 is PY, 1 is ENAME and 2 is TID, so header
// clicks on 2 sort by the key.
const QStringList reactionColumns{
    QStringLiteral("colPY|拼音缩写|PY|0"),
    QStringLiteral("colEName|英文|ENAME|0"),
    QStringLiteral("colTID|ADR代码|TID|0"),
};

// A shown window holding one grid over one fake data set.
struct GridWindow
{
    QWidget window;
    DataGrid *grid = nullptr;
    // Focus target placed after the grid in the layout, so a Tab out of the grid has somewhere to
    // land.
    QLineEdit *after = nullptr;
    FakeDataSet dataSet;
    DataSource source;

    // With open false the set stays closed but is still bound, so column widths can be checked
    // from captions alone. The wait for an active window lets the simulated key and mouse events
    // reach the grid.
    explicit GridWindow(const QStringList &columns = reactionColumns, bool open = true)
    {
        auto *layout = new QVBoxLayout(&window);
        grid = new DataGrid(&window);
        grid->setFont(songTi(13));
        grid->setKeyField("TID");
        grid->setColumns(columns);
        after = new QLineEdit(&window);
        layout->addWidget(grid);
        layout->addWidget(after);
        window.resize(600, 300);
        if (open)
            dataSet.open(reactionFields, reactionRows());
        source.setDataSet(&dataSet);
        grid->setDataSource(&source);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }

    // Keys in shown order, read through the model so they reflect sorting rather than the data
    // set's own order.
    QStringList shownKeys() const
    {
        QStringList keys;
        for (int row = 0; row < grid->gridModel()->rowCount(); ++row)
            keys.append(grid->gridModel()->keyValue(row).toString());
        return keys;
    }

    // Grid side and data-set side of the same position; tests compare the two to check they stay
    // in step. Field 0 of the data set is TID.
    QString focusedKey() const { return grid->gridModel()->keyValue(grid->focusedRow()).toString(); }
    QString currentKey() const { return dataSet.value(dataSet.currentRow(), 0).toString(); }

    // Clicks the middle of a section found by logical index, so it hits the same column even after
    // sections have been moved.
    void clickHeader(int logicalIndex, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QHeaderView *header = grid->horizontalHeader();
        const QPoint centre(header->sectionViewportPosition(logicalIndex) + header->sectionSize(logicalIndex) / 2,
                            header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, modifiers, centre);
    }

    // Centre of the row's first cell in viewport coordinates, for mouse clicks sent to the
    // viewport.
    QPoint rowCentre(int row) const
    {
        return grid->visualRect(grid->gridModel()->index(row, 0)).center();
    }

    // Display text of every cell, row by row in shown order; a field that doesn't resolve reads as
    // an empty string.
    QList<QStringList> shownCells() const
    {
        QList<QStringList> cells;
        const DataGridModel *model = grid->gridModel();
        for (int row = 0; row < model->rowCount(); ++row) {
            QStringList line;
            for (int column = 0; column < model->columnCount(); ++column)
                line.append(model->index(row, column).data().toString());
            cells.append(line);
        }
        return cells;
    }
};

// Keys as the data set holds them, which an unsorted grid shows unchanged.
const QStringList loadOrder{"0268", "0711", "0634", "0002"};

} // namespace

class DataGridTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void showsAllRowsInColumnsBoundByFieldName();
    void modelPassesItemModelTester();

    void headerClicksSort_data();
    void headerClicksSort();
    void sortingKeepsFocusedRecordAndCurrentRow();
    void sortingSurvivesReload();
    void reloadKeepsMovedAndResizedColumns();

    void userActionsChangeNoData_data();
    void userActionsChangeNoData();
    void tabLeavesTheGrid();

    void dataSetCurrentRowMovesFocus();
    void gridMovesDataSetCurrentRow_data();
    void gridMovesDataSetCurrentRow();
    void failingMoveDoesNotEscape();

    void heldControlsReloadOnceAtRelease();
    void rebindingWhileHeldWaitsForRelease();
    void rebindingShowsOtherDataSet();

    void defaultColumnWidths();
    void headerFontStandsApartFromTheCells();
    void headerShowsHeaderColor();
};

void DataGridTest::initTestCase()
{
    // Runs once before any window exists; the header font test expects its family to resolve
    // through these substitutions.
    velistra::ui::installFontSubstitutions();
}

void DataGridTest::showsAllRowsInColumnsBoundByFieldName()
{
    // Field names match without regard to case; an unknown field shows empty.
    GridWindow w({"a|PY|py|0", "b|NAME|Name|0", "c|none|NOSUCH|0"});
    QCOMPARE(w.shownCells(), (QList<QStringList>{
                                 {"FT", QStringLiteral("腹痛"), ""},
                                 {"FBZD", QStringLiteral("腹部胀大"), ""},
                                 {"LC", QStringLiteral("流产"), ""},
                                 {"TF", QStringLiteral("脱发"), ""},
                             }));
    // Header text comes from the caption, not from the field name.
    QCOMPARE(w.grid->gridModel()->headerData(1, Qt::Horizontal).toString(), QString("NAME"));
    auto *column = w.grid->findChild<DataGridColumn *>("b");
    QVERIFY(column);
    // The column keeps the field name as written in the spec, case included, even though matching
    // ignores case.
    QCOMPARE(column->fieldName(), QString("Name"));
    // With width 0 the column object and the view report the same computed width.
    QCOMPARE(column->width(), w.grid->columnWidth(1));
}

void DataGridTest::modelPassesItemModelTester()
{
    GridWindow w;
    // Turns any model consistency breach into a test failure while the steps below sort, reverse,
    // drop a row, clear the sort with Ctrl, close and reopen the set, replace the columns and
    // finally unbind.
    QAbstractItemModelTester tester(w.grid->gridModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    w.clickHeader(0);
    w.clickHeader(0);
    w.dataSet.setRows(reactionRows().mid(1));
    w.clickHeader(2, Qt::ControlModifier);
    w.dataSet.close();
    w.dataSet.open(reactionFields, reactionRows());
    w.grid->setColumns({"x|TID|TID|0"});
    w.grid->setDataSource(nullptr);
    // Once unbound, the model holds no rows.
    QCOMPARE(w.grid->gridModel()->rowCount(), 0);
}

void DataGridTest::headerClicksSort_data()
{
    // Clicks: column numbers; a leading "^" holds Ctrl.
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<int>("indicatorSection");

    // Expected keys for each sort, worked from the rows: PY values FBZD, FT, LC, TF give 0711,
    // 0268, 0634, 0002.
    const QStringList byPY{"0711", "0268", "0634", "0002"};
    const QStringList byPYDown{"0002", "0634", "0268", "0711"};
    const QStringList byTID{"0002", "0268", "0634", "0711"};
    const QStringList byTIDDown{"0711", "0634", "0268", "0002"};
    // ABDOMEN ENLARGED sorts before ABDOMINAL PAIN because E precedes I, so 0711 leads.
    const QStringList byEName{"0711", "0268", "0634", "0002"};

    // An indicator section of -1 means no column shows a sort indicator.
    QTest::newRow("unsorted") << QStringList{} << loadOrder << -1;
    QTest::newRow("first click ascends") << QStringList{"0"} << byPY << 0;
    QTest::newRow("second click reverses") << QStringList{"0", "0"} << byPYDown << 0;
    QTest::newRow("third click ascends again") << QStringList{"0", "0", "0"} << byPY << 0;
    // A Ctrl-click clears the sort, whether on the sorted column or on another, and returns to
    // load order.
    QTest::newRow("ctrl click removes") << QStringList{"0", "^0"} << loadOrder << -1;
    QTest::newRow("ctrl click elsewhere removes") << QStringList{"0", "0", "^2"} << loadOrder << -1;
    // Clicking a different column sorts it ascending, whatever direction the previous column had.
    QTest::newRow("another column replaces") << QStringList{"0", "0", "2"} << byTID << 2;
    QTest::newRow("new column starts ascending") << QStringList{"0", "0", "2", "0"} << byPY << 0;
    QTest::newRow("reversing the new column") << QStringList{"0", "2", "2"} << byTIDDown << 2;
    QTest::newRow("text column") << QStringList{"1"} << byEName << 1;
    // After a removal, the next click starts ascending again.
    QTest::newRow("sorting again after removal") << QStringList{"2", "^2", "2"} << byTID << 2;
}

void DataGridTest::headerClicksSort()
{
    QFETCH(QStringList, clicks);
    QFETCH(QStringList, keys);
    QFETCH(int, indicatorSection);

    GridWindow w;
    // Each click is taken by value so the caret can be stripped from a copy.
    for (QString click : clicks) {
        const bool ctrl = click.startsWith('^');
        if (ctrl)
            click.remove(0, 1);
        w.clickHeader(click.toInt(), ctrl ? Qt::ControlModifier : Qt::NoModifier);
    }
    QCOMPARE(w.shownKeys(), keys);
    QCOMPARE(w.grid->horizontalHeader()->sortIndicatorSection(), indicatorSection);
}

void DataGridTest::sortingKeepsFocusedRecordAndCurrentRow()
{
    GridWindow w;
    w.dataSet.setCurrentRow(2); // 0634
    const int moves = w.dataSet.moveCount();
    // Two clicks on TID give descending order 0711, 0634, 0268, 0002, which moves 0634 from data
    // row 2 to shown row 1.
    w.clickHeader(2);
    w.clickHeader(2);
    QCOMPARE(w.focusedKey(), QString("0634"));
    QCOMPARE(w.grid->focusedRow(), 1);
    QCOMPARE(w.currentKey(), QString("0634"));
    // Re-sorting only reorders the view; it must not move the data set's current row.
    QCOMPARE(w.dataSet.moveCount(), moves);
}

void DataGridTest::sortingSurvivesReload()
{
    GridWindow w;
    w.clickHeader(2);
    w.clickHeader(2);
    QList<QVariantList> rows = reactionRows();
    rows.append({"0500", "X", "x", "X"});
    w.dataSet.setRows(rows);
    // The new row 0500 is placed by the kept descending TID sort, between 0634 and 0268.
    QCOMPARE(w.shownKeys(), (QStringList{"0711", "0634", "0500", "0268", "0002"}));
}

void DataGridTest::reloadKeepsMovedAndResizedColumns()
{
    GridWindow w;
    QHeaderView *header = w.grid->horizontalHeader();
    // Logical section 0 (PY) moves to visual position 2.
    header->moveSection(0, 2);
    header->resizeSection(1, 321);
    // Two reloads, one shrinking the rows and one restoring them, must not reset the header's
    // layout.
    w.dataSet.setRows(reactionRows().mid(2));
    w.dataSet.setRows(reactionRows());
    QCOMPARE(header->visualIndex(0), 2);
    QCOMPARE(header->sectionSize(1), 321);

    // A click on a moved header still sorts by the column under it.
    w.clickHeader(0);
    // PY order confirms that logical column 0 was sorted despite its moved position.
    QCOMPARE(w.shownKeys(), (QStringList{"0711", "0268", "0634", "0002"}));
}

void DataGridTest::userActionsChangeNoData_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("typing") << "typing";
    QTest::newRow("F2") << "F2";
    QTest::newRow("Enter") << "Enter";
    QTest::newRow("Return") << "Return";
    QTest::newRow("double click") << "double click";
    QTest::newRow("Insert") << "Insert";
    QTest::newRow("Ctrl+Delete") << "Ctrl+Delete";
    QTest::newRow("Delete") << "Delete";
    QTest::newRow("Down on last row") << "Down";
}

void DataGridTest::userActionsChangeNoData()
{
    QFETCH(QString, action);

    GridWindow w;
    w.grid->setFocus();
    w.dataSet.setCurrentRow(3); // the last row, 0002
    QCOMPARE(w.grid->focusedRow(), 3);
    // Snapshot taken after focus has settled on the last row, so any change made by the action
    // shows up in the comparison.
    const auto cellsBefore = w.shownCells();

    if (action == "typing")
        QTest::keyClicks(w.grid, "fl"); // would jump to "FT"/"LC" with a type-ahead search
    else if (action == "F2")
        QTest::keyClick(w.grid, Qt::Key_F2);
    else if (action == "Enter")
        QTest::keyClick(w.grid, Qt::Key_Enter, Qt::KeypadModifier);
    else if (action == "Return")
        QTest::keyClick(w.grid, Qt::Key_Return);
    else if (action == "double click")
        QTest::mouseDClick(w.grid->viewport(), Qt::LeftButton, {}, w.rowCentre(3));
    else if (action == "Insert")
        QTest::keyClick(w.grid, Qt::Key_Insert);
    else if (action == "Ctrl+Delete")
        QTest::keyClick(w.grid, Qt::Key_Delete, Qt::ControlModifier);
    else if (action == "Delete")
        QTest::keyClick(w.grid, Qt::Key_Delete);
    else if (action == "Down")
        QTest::keyClick(w.grid, Qt::Key_Down);

    // Any child widget on the viewport would be an open cell editor.
    QVERIFY(w.grid->viewport()->findChildren<QWidget *>().isEmpty()); // no cell editor
    QCOMPARE(w.shownCells(), cellsBefore);
    // Down on the last row must not append a row, and Insert or Delete must not add or remove one.
    QCOMPARE(w.dataSet.rowCount(), 4);
    QCOMPARE(w.grid->focusedRow(), 3);
    QCOMPARE(w.currentKey(), QString("0002"));
    // No confirmation dialog may be left open.
    QVERIFY(!QApplication::activeModalWidget());
}

void DataGridTest::tabLeavesTheGrid()
{
    GridWindow w;
    w.grid->setFocus();
    QVERIFY(w.grid->hasFocus());
    const int focused = w.grid->focusedRow();
    // Tab moves focus on to the next widget rather than to the next cell, and leaves the focused
    // row unchanged.
    QTest::keyClick(w.grid, Qt::Key_Tab);
    QVERIFY(w.after->hasFocus());
    QCOMPARE(w.grid->focusedRow(), focused);
}

void DataGridTest::dataSetCurrentRowMovesFocus()
{
    GridWindow w;
    w.clickHeader(2, Qt::NoModifier); // TID ascending: shown order differs from the data set's
    w.clickHeader(2, Qt::NoModifier); // ... and descending
    // Shown order is 0711, 0634, 0268, 0002, so data rows 2, 0, 3, 1 (keys 0634, 0268, 0002, 0711)
    // land at shown rows 1, 2, 3 and 0.
    for (int row : {2, 0, 3, 1}) {
        w.dataSet.setCurrentRow(row);
        const QString key = w.dataSet.value(row, 0).toString();
        QCOMPARE(w.focusedKey(), key);
        // Exactly one row stays selected, and it holds the set's current record.
        const QModelIndexList selected = w.grid->selectionModel()->selectedRows();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(w.grid->gridModel()->keyValue(selected.first().row()).toString(), key);
    }
}

void DataGridTest::gridMovesDataSetCurrentRow_data()
{
    QTest::addColumn<QString>("move");
    QTest::addColumn<QString>("key");
    // Shown by TID descending: 0711, 0634, 0268, 0002; focus starts on 0268
    // (the data set's first row).
    QTest::newRow("click") << "click 3" << "0002";
    QTest::newRow("Down") << "Down" << "0002";
    QTest::newRow("Up") << "Up" << "0634";
    QTest::newRow("Home") << "Home" << "0711";
}

void DataGridTest::gridMovesDataSetCurrentRow()
{
    QFETCH(QString, move);
    QFETCH(QString, key);

    GridWindow w;
    w.clickHeader(2);
    w.clickHeader(2);
    // Sorting keeps focus on the set's first row, 0268, now shown at row 2. From there Down
    // reaches row 3 (0002), Up row 1 (0634) and Ctrl+Home row 0 (0711).
    QCOMPARE(w.focusedKey(), QString("0268"));
    w.grid->setFocus();

    if (move.startsWith("click"))
        QTest::mouseClick(w.grid->viewport(), Qt::LeftButton, {}, w.rowCentre(move.mid(6).toInt()));
    else if (move == "Down")
        QTest::keyClick(w.grid, Qt::Key_Down);
    else if (move == "Up")
        QTest::keyClick(w.grid, Qt::Key_Up);
    else if (move == "Home")
        QTest::keyClick(w.grid, Qt::Key_Home, Qt::ControlModifier);

    QCOMPARE(w.focusedKey(), key);
    QCOMPARE(w.currentKey(), key);
    // Exactly one move reaches the data set: the sort clicks add none and the user's move adds
    // one.
    QCOMPARE(w.dataSet.moveCount(), 1);
}

void DataGridTest::failingMoveDoesNotEscape()
{
    GridWindow w;
    w.grid->setFocus();
    // Down from 0268 in load order reaches 0711. With the fake told to fail on moves, grid focus
    // and the set's current row must still agree afterwards.
    w.dataSet.setFailOnMove(true);
    QTest::keyClick(w.grid, Qt::Key_Down);
    QCOMPARE(w.currentKey(), QString("0711"));
    QCOMPARE(w.focusedKey(), QString("0711"));
}

void DataGridTest::heldControlsReloadOnceAtRelease()
{
    GridWindow w;
    // Counts full reloads of the model.
    QSignalSpy reloads(w.grid->gridModel(), &DataGridModel::reloaded);

    w.dataSet.disableControls();
    w.dataSet.disableControls(); // nested holds release at the last
    // While the controls are held, none of these changes reach the grid.
    w.dataSet.setRows(reactionRows().mid(1));
    w.dataSet.setRows(reactionRows().mid(2));
    w.dataSet.setCurrentRow(1);
    w.dataSet.enableControls();
    // Releasing one of two holds keeps the grid on the rows it showed before.
    QCOMPARE(reloads.count(), 0);
    QCOMPARE(w.shownKeys(), loadOrder);

    w.dataSet.enableControls();
    // The final release reloads once and shows only the last state: rows 0634 and 0002, with
    // current row 1, key 0002, focused.
    QCOMPARE(reloads.count(), 1);
    QCOMPARE(w.shownKeys(), (QStringList{"0634", "0002"}));
    QCOMPARE(w.focusedKey(), QString("0002"));
}

void DataGridTest::rebindingWhileHeldWaitsForRelease()
{
    GridWindow w;
    FakeDataSet other;
    // The other set starts with only 0002.
    other.open(reactionFields, reactionRows().mid(3));
    DataSource otherSource;
    otherSource.setDataSet(&other);
    QSignalSpy reloads(w.grid->gridModel(), &DataGridModel::reloaded);

    other.disableControls();
    // Binding a set whose controls are held defers the load.
    w.grid->setDataSource(&otherSource);
    QCOMPARE(reloads.count(), 0);
    other.setRows(reactionRows().mid(1, 2));
    other.enableControls();
    // On release, one reload shows the rows set while held, 0711 and 0634, not the lone 0002
    // present at binding.
    QCOMPARE(reloads.count(), 1);
    QCOMPARE(w.shownKeys(), (QStringList{"0711", "0634"}));
}

void DataGridTest::rebindingShowsOtherDataSet()
{
    GridWindow w;
    FakeDataSet other;
    other.open(reactionFields, reactionRows().mid(2));
    other.setCurrentRow(1);
    DataSource otherSource;
    otherSource.setDataSet(&other);

    w.grid->setDataSource(&otherSource);
    // Rows mid(2) are 0634 and 0002, and the other set's current row 1 becomes the grid's focus.
    QCOMPARE(w.shownKeys(), (QStringList{"0634", "0002"}));
    QCOMPARE(w.focusedKey(), QString("0002"));

    // The old data set no longer reaches the grid.
    w.dataSet.setRows({});
    w.dataSet.setCurrentRow(0);
    QCOMPARE(w.shownKeys(), (QStringList{"0634", "0002"}));

    // Moves now go to the new data set only.
    w.grid->setFocus();
    // From 0002 at shown row 1, Up moves the other set to row 0, key 0634.
    QTest::keyClick(w.grid, Qt::Key_Up);
    QCOMPARE(other.currentRow(), 0);
}

void DataGridTest::defaultColumnWidths()
{
    // Column 2 stores a width of 113; the others use 0 and get the default. The data set stays
    // closed.
    GridWindow w({QStringLiteral("c0|ADR代码|TID|0"), QStringLiteral("c1|英文|ENAME|0"),
                  QStringLiteral("c2|中文|NAME|113"), QStringLiteral("c3|拼音缩写|PY|0")},
                 false);
    // No header font of its own: captions are measured in the grid's font.
    const QFontMetrics metrics(songTi(13));
    // A caption needs its advance plus 6 pixels; a field needs its size times the width of '0'
    // plus 4.
    const int zero = metrics.horizontalAdvance('0');
    auto byCaption = [&](const QString &caption) { return metrics.horizontalAdvance(caption) + 6; };

    // Bound to a closed data set: the captions decide.
    QCOMPARE(w.grid->columnWidth(0), byCaption(QStringLiteral("ADR代码")));
    QCOMPARE(w.grid->columnWidth(1), byCaption(QStringLiteral("英文")));
    QCOMPARE(w.grid->columnWidth(2), 113);

    // Open: the wider of caption and field; a stored width stays.
    w.dataSet.open({{"TID", 4}, {"PY", 3}, {"NAME", 100}, {"ENAME", 60}}, reactionRows());
    // Confirms the caption is truly wider for TID, so the next comparison tests the maximum rather
    // than one side alone.
    QVERIFY(byCaption(QStringLiteral("ADR代码")) > 4 * zero + 4);
    QCOMPARE(w.grid->columnWidth(0), byCaption(QStringLiteral("ADR代码")));
    QCOMPARE(w.grid->columnWidth(1), 60 * zero + 4);
    QCOMPARE(w.grid->columnWidth(2), 113);
    QCOMPARE(w.grid->columnWidth(3), byCaption(QStringLiteral("拼音缩写")));

    // What the user sized stays through reloads.
    w.grid->horizontalHeader()->resizeSection(1, 77);
    w.dataSet.setRows(reactionRows().mid(1));
    QCOMPARE(w.grid->columnWidth(1), 77);

    // A later font follows the rule for columns the user left alone, and
    // the header takes it too.
    w.grid->setFont(songTi(21));
    const QFontMetrics larger(songTi(21));
    QVERIFY(larger.horizontalAdvance('0') > zero);
    QCOMPARE(w.grid->horizontalHeader()->font().pixelSize(), 21);
    QCOMPARE(w.grid->columnWidth(0), qMax(larger.horizontalAdvance(QStringLiteral("ADR代码")) + 6,
                                          4 * larger.horizontalAdvance('0') + 4));
    QCOMPARE(w.grid->columnWidth(1), 77);
}

void DataGridTest::headerFontStandsApartFromTheCells()
{
    GridWindow w({QStringLiteral("c0|ADR代码|TID|0"), QStringLiteral("c1|拼音缩写|PY|0")});
    QFont kai(QStringLiteral("楷体_GB2312"));
    kai.setItalic(true);
    // Family and italic come from setHeaderFont, the pixel size from a separate setter, and the
    // expected font combines both.
    w.grid->setHeaderFont(kai);
    w.grid->setHeaderFontPixelSize(17);
    QFont expected = kai;
    expected.setPixelSize(17);
    const QFontMetrics headerMetrics(expected);
    // Field widths are still measured in the cells' 13-pixel font.
    const int zero = QFontMetrics(songTi(13)).horizontalAdvance('0');

    // The header shows the header font, substituted like any other; the
    // captions are measured in it, the fields in the cells' font.
    auto check = [&](const char *when) {
        const QFont shown = w.grid->horizontalHeader()->font();
        QVERIFY2(shown.families() == expected.families() && shown.pixelSize() == 17 && shown.italic(), when);
        // QFontInfo reports the family actually resolved, which depends on the installed
        // substitutions.
        QVERIFY2(QFontInfo(shown).family() == QStringLiteral("AR PL UKai CN"), when);
        QVERIFY2(w.grid->columnWidth(0) == headerMetrics.horizontalAdvance(QStringLiteral("ADR代码")) + 6, when);
        // PY has field size 50 in reactionFields, so its width is 50 times the width of '0' plus
        // 4.
        QVERIFY2(w.grid->columnWidth(1) == 50 * zero + 4, when);
    };
    check("set");

    // Neither the cells' font nor the header's colour takes it away.
    QFont cells = w.grid->font();
    cells.setBold(true);
    w.grid->setFont(cells);
    QVERIFY(w.grid->horizontalHeader()->font().bold()); // what the header font leaves open
    // The 13-pixel cell font is restored so the field width in check still matches.
    w.grid->setFont(songTi(13));
    w.grid->setHeaderColor(Qt::yellow);
    check("after the cells' font and the header colour changed");

    // Nor does another parent.
    QWidget other;
    // A new parent brings different inherited fonts; the header font must survive them.
    w.grid->setParent(&other);
    check("in another parent");
}

void DataGridTest::headerShowsHeaderColor()
{
    GridWindow w;
    w.grid->setHeaderColor(QColor(0xEF, 0xE9, 0xE0));
    QHeaderView *header = w.grid->horizontalHeader();
    // Samples one pixel just inside section 0's top-left corner, clear of its border.
    const QImage shot = header->grab().toImage();
    const int x = header->sectionViewportPosition(0) + 1;
    QCOMPARE(shot.pixelColor(x, 1), QColor(0xEF, 0xE9, 0xE0));
    // The cells keep the window colour.
    const QImage cells = w.grid->viewport()->grab().toImage();
    const QRect cell = w.grid->visualRect(w.grid->gridModel()->index(1, 0));
    // Samples a pixel just inside the right and top edges of the cell at row 1, column 0, away
    // from the grid lines.
    QCOMPARE(cells.pixelColor(cell.right() - 1, cell.top() + 1), w.grid->palette().color(QPalette::Base));
}

// Creates the application object these widget tests need and runs every private slot.
QTEST_MAIN(DataGridTest)
#include "tst_datagrid.moc"
