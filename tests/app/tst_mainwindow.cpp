// The main search window as its layout builds it: what it shows at start,
// where Tab goes, how it keeps its layout when resized, and that every
// handler the layout names is really bound.

#include "app/About.h"
#include "app/SearchForm2.h"
#include "data/DM.h"
#include "platform/core/Exception.h"
#include "platform/db/AdoConnection.h"
#include "platform/db/AdoQuery.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataGridColumn.h"
#include "platform/ui/FlatButton.h"
#include "platform/ui/FlatEdit.h"
#include "platform/ui/FlatMemo.h"
#include "platform/ui/FlatPanel.h"
#include "platform/ui/FlatRadioButton.h"
#include "platform/ui/Label.h"
#include "support/ModalScript.h"
#include "support/SearchWindowHarness.h"

#include <QFile>
#include <QHeaderView>
#include <QMetaMethod>
#include <QXmlStreamReader>
#include <QtTest>

using velistra::testing::headerCaptions;
using velistra::testing::ModalScript;
using velistra::testing::SearchWindowHarness;

namespace {

QString focusName()
{
    QWidget *focus = QApplication::focusWidget();
    return focus ? focus->objectName() : QStringLiteral("<none>");
}

// Presses Tab (or Shift+Tab) count times and names where the focus went.
QStringList tabThrough(int count, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QStringList visited;
    for (int i = 0; i < count; ++i) {
        // Each press goes to whichever widget holds focus at that moment, so the walk follows the
        // live tab chain rather than a stored list.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
        visited.append(focusName());
    }
    return visited;
}

// Collects only messages mentioning QObject::connect while recordConnectWarnings is installed;
// buildingBindsEveryStoredHandler clears it before each use.
QStringList connectWarnings;
// Holds the handler that was active before recording began, so every message can still be passed
// on and the old handler put back afterwards.
QtMessageHandler previousHandler = nullptr;

void recordConnectWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Only connect-related text is kept, but every message, kept or not, still reaches the
    // previous handler, so normal test output is unchanged.
    if (message.contains(QLatin1String("QObject::connect")))
        connectWarnings.append(message);
    if (previousHandler)
        previousHandler(type, context, message);
}

// One signal-to-slot binding as the layout file names it; the defaulted operator== compares all
// three names, which QList::contains relies on.
struct StoredConnection
{
    QString sender;
    QString signal;
    QString slot;
    bool operator==(const StoredConnection &) const = default;
};

// Reads every sender, signal and slot triple from the layout file under SOURCE_DIR; an unreadable
// file stops the whole run through qFatal rather than failing a single case.
QList<StoredConnection> storedConnections()
{
    QFile file(QStringLiteral(SOURCE_DIR "/resources/SearchForm2.ui"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read the window's layout");
    QXmlStreamReader xml(&file);
    QList<StoredConnection> connections;
    // One StoredConnection is reused: each element overwrites its own field and a slot element
    // closes the triple, so within a connection the sender and signal must come before the slot.
    StoredConnection current;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        // Element names are matched wherever they appear in the file, not only inside a connection
        // element.
        if (xml.name() == QLatin1String("sender"))
            current.sender = xml.readElementText();
        else if (xml.name() == QLatin1String("signal"))
            current.signal = xml.readElementText();
        else if (xml.name() == QLatin1String("slot")) {
            current.slot = xml.readElementText();
            connections.append(current);
        }
    }
    return connections;
}

// Both grids' cells and column headers: "宋体", 13 pixels, built here from
// those values alone.
QFont storedGridFont()
{
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(13);
    return font;
}

// A column's default width by the stored rule, in the stored fonts: the
// caption + 6, or the field's characters times a "0" + 4, the larger.
int expectedDefaultWidth(const velistra::ui::DataGridColumn *column, const velistra::db::DataSet *dataSet)
{
    // Worked example: a caption 50 pixels wide gives 56; a field 10 characters wide with a 7-pixel
    // "0" gives 74; the result is 74.
    const QFontMetrics metrics(storedGridFont());
    const int byCaption = metrics.horizontalAdvance(column->caption()) + 6;
    const int field = dataSet->fieldIndex(column->fieldName());
    // A field name the data set does not know gives a negative index, so characters is 0 and only
    // the caption rule counts.
    const int characters = field >= 0 ? dataSet->fieldDisplayWidth(field) : 0;
    return qMax(byCaption, characters > 0 ? characters * metrics.horizontalAdvance(QLatin1Char('0')) + 4 : 0);
}

} // namespace

// Each private slot is one Qt Test case, run in declared order; nearly every case builds its own
// SearchWindowHarness, so no window state carries from one case to the next.
class MainWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void startState();
    void buildingNeedsTheDataModule();
    void buildingBindsEveryStoredHandler();
    void storedBindingsMatchTheEventTable();
    void tabOrderFromStartState();
    void tabFollowsTheGridsWhenTheySwap();
    void gridsShowTheStoredFonts_data();
    void gridsShowTheStoredFonts();
    void resizingKeepsTheStoredPlaces_data();
    void resizingKeepsTheStoredPlaces();
    void exitButtonClosesTheWindow();
    void aboutButtonShowsTheAboutBox();
};

void MainWindowTest::startState()
{
    SearchWindowHarness harness;
    TfrmMain *window = harness.window();
    harness.showAndActivate();

    QCOMPARE(window->objectName(), QStringLiteral("frmMain"));
    QCOMPARE(window->windowTitle(), QStringLiteral("Velistra"));
    // QTRY_VERIFY waits because maximizing is completed by the window system after show returns.
    QTRY_VERIFY(window->isMaximized());
    QCOMPARE(focusName(), QStringLiteral("frbPY"));

    QVERIFY(window->frbPY->isChecked());
    QVERIFY(!window->frbName->isChecked());
    QVERIFY(window->frbljqgCode->isChecked());
    QVERIFY(!window->frbljqgName->isChecked());
    // QVERIFY2 names the failing box, since the loop would otherwise report the same line for all
    // five.
    for (velistra::ui::FlatEdit *box : {window->fedPY, window->fedName, window->fedEnglish, window->fedljqgCode,
                                        window->fedljqgName})
        QVERIFY2(box->text().isEmpty(), qPrintable(box->objectName()));
    QVERIFY(window->fedPY->isEnabled());
    QVERIFY(!window->fedName->isEnabled());
    QVERIFY(window->fedEnglish->isEnabled());
    QVERIFY(window->fedljqgCode->isEnabled());
    QVERIFY(!window->fedljqgName->isEnabled());

    QCOMPARE(window->Label2->text(), QStringLiteral("不良反应列表"));
    QCOMPARE(window->Label3->text(), QStringLiteral("累及系统和器官列表"));
    QVERIFY(window->fpnlText->isHidden());

    // The reaction view, bound to the data sources the layout names.
    QCOMPARE(window->dxGridBLFY->parentWidget(), window->FlatPanel4);
    QCOMPARE(window->dxGridLJQG->parentWidget(), window->FlatPanel2);
    QCOMPARE(window->dxGridBLFY->dataSource(), harness.dataModule()->dsBLFY);
    QCOMPARE(window->dxGridLJQG->dataSource(), harness.dataModule()->dsLJQG);
    // Neither grid shows any rows before a search has run.
    QCOMPARE(window->dxGridBLFY->model()->rowCount(), 0);
    QCOMPARE(window->dxGridLJQG->model()->rowCount(), 0);
    QVERIFY(!window->dxGridBLFY->testAttribute(Qt::WA_SetCursor));
    QVERIFY(!window->dxGridLJQG->testAttribute(Qt::WA_SetCursor));

    const QString classCode = QStringLiteral("系统-器官代码");
    // The reaction grid's last three columns all carry the same caption, so the list repeats
    // classCode three times.
    QCOMPARE(headerCaptions(window->dxGridBLFY),
             QStringList({QStringLiteral("拼音缩写"), QStringLiteral("中文"), QStringLiteral("英文"),
                          QStringLiteral("ADR代码"), classCode, classCode, classCode}));
    QCOMPARE(headerCaptions(window->dxGridLJQG),
             QStringList({classCode, QStringLiteral("中文"), QStringLiteral("英文")}));
    // The class grid's widths are stored in the layout, unlike the reaction grid's, which
    // gridsShowTheStoredFonts checks against the default rule.
    QCOMPARE(window->dxGridLJQG->columnWidth(0), 96);
    QCOMPARE(window->dxGridLJQG->columnWidth(1), 113);
    QCOMPARE(window->dxGridLJQG->columnWidth(2), 124);
    QCOMPARE(window->dxGridBLFY->keyField(), QStringLiteral("TID"));

    // Character heights as the layout gives them, inherited where not set.
    const auto pixels = [](const QWidget *widget) { return widget->font().pixelSize(); };
    // Pixel sizes: the window's 11 is inherited by FlatPanel4, which sets none; edit boxes, radio
    // buttons and buttons use 12; labels, grids and the memo use 13.
    QCOMPARE(pixels(window), 11);
    QCOMPARE(pixels(window->FlatPanel4), 11);
    QCOMPARE(pixels(window->fedPY), 12);
    QCOMPARE(pixels(window->frbljqgName), 12);
    QCOMPARE(pixels(window->fbtnExit), 12);
    QCOMPARE(pixels(window->Label2), 13);
    QCOMPARE(pixels(window->dxGridLJQG), 13);
    QCOMPARE(pixels(window->fmeText), 13);
    QCOMPARE(window->fedPY->font().family(), QStringLiteral("宋体"));
    QCOMPARE(window->dxGridLJQG->keyField(), QStringLiteral("SID"));

    // Colours taken over from the parent where the layout says so.
    const QColor column(0x84, 0xA3, 0xE4);
    const QColor group(0xD6, 0xDF, 0xF7);
    QCOMPARE(window->FlatPanel3->color(), column);
    QCOMPARE(window->FlatPanel4->color(), column);
    QCOMPARE(window->FlatPanel6->color(), group);
    QCOMPARE(window->frbPY->color(), group);
    QCOMPARE(window->fbtnSearchPY->color(), group);
    QCOMPARE(window->fbtnExit->color(), group); // its own, not the column's
    QCOMPARE(window->fedPY->colorFlat(), group);
    QCOMPARE(window->fmeText->colorFlat(), QColor(0xFF, 0xFB, 0xF0));

    // Two-cell glyphs of the command buttons.
    QCOMPARE(window->fbtnExit->glyph().size(), QSize(36, 18));
    QCOMPARE(window->fbtnHelp->glyph().size(), QSize(32, 16));
    QCOMPARE(window->fbtnAbout->glyph().size(), QSize(32, 16));
    QCOMPARE(window->fbtnAbout->numGlyphs(), 2);
    QVERIFY(window->fbtnSearchPY->glyph().isNull());

    // Typing while a radio button has the focus reaches no box.
    QTest::keyClicks(window->frbPY, QStringLiteral("FT"));
    QVERIFY(window->fedPY->text().isEmpty());
    QCOMPARE(harness.dataModule()->adoqryBLFY->filter(), QStringLiteral("TID=' '"));
    QVERIFY(harness.boxes().boxes().isEmpty());
}

void MainWindowTest::buildingNeedsTheDataModule()
{
    // Holds only if the previous case's harness cleared the global module on destruction; building
    // the window without it must throw EResNotFound.
    QVERIFY(!DataModule1);
    QVERIFY_THROWS_EXCEPTION(velistra::EResNotFound, TfrmMain window);
}

void MainWindowTest::buildingBindsEveryStoredHandler()
{
    // Clearing comes before the install, so warnings left by an earlier case cannot fail this one.
    connectWarnings.clear();
    previousHandler = qInstallMessageHandler(recordConnectWarnings);
    {
        // The harness is built and destroyed inside this inner scope, so warnings from both
        // construction and teardown reach the recorder while it is installed.
        SearchWindowHarness harness;
    }
    // The old handler is restored before the check, so a failed check does not leave the recorder
    // in place for later cases.
    qInstallMessageHandler(previousHandler);
    QVERIFY2(connectWarnings.isEmpty(), qPrintable(connectWarnings.join(QLatin1Char('\n'))));
}

void MainWindowTest::storedBindingsMatchTheEventTable()
{
    const QString click = QStringLiteral("clicked()");
    // The key signal passes its key code as a non-const quint16 reference, and every key slot
    // below must take the same arguments for the bindings to fit.
    const QString keyDown = QStringLiteral("keyDown(quint16&,Qt::KeyboardModifiers)");
    const auto keySlot = [](const char *name) {
        return QString::fromLatin1(name) + QStringLiteral("(quint16&,Qt::KeyboardModifiers)");
    };
    // Paired controls share one handler: both top radio buttons call frbPYClick, both lower ones
    // frbljqgCodeClick, and fedPY and fedName share fedPYKeyDown.
    const QList<StoredConnection> expected = {
        {QStringLiteral("frbPY"), click, QStringLiteral("frbPYClick()")},
        {QStringLiteral("frbName"), click, QStringLiteral("frbPYClick()")},
        {QStringLiteral("frbljqgCode"), click, QStringLiteral("frbljqgCodeClick()")},
        {QStringLiteral("frbljqgName"), click, QStringLiteral("frbljqgCodeClick()")},
        {QStringLiteral("fedPY"), keyDown, keySlot("fedPYKeyDown")},
        {QStringLiteral("fedName"), keyDown, keySlot("fedPYKeyDown")},
        {QStringLiteral("fedEnglish"), keyDown, keySlot("fedEnglishKeyDown")},
        {QStringLiteral("fedljqgCode"), keyDown, keySlot("fedljqgCodeKeyDown")},
        {QStringLiteral("fedljqgName"), keyDown, keySlot("fedljqgCodeKeyDown")},
        {QStringLiteral("fbtnSearchPY"), click, QStringLiteral("fbtnSearchPYClick()")},
        {QStringLiteral("fbtnSearchEnglish"), click, QStringLiteral("fbtnSearchEnglishClick()")},
        {QStringLiteral("fbtnljqg"), click, QStringLiteral("fbtnljqgClick()")},
        {QStringLiteral("fbtnHelp"), click, QStringLiteral("fbtnHelpClick()")},
        {QStringLiteral("fbtnAbout"), click, QStringLiteral("fbtnAboutClick()")},
        {QStringLiteral("fbtnExit"), click, QStringLiteral("fbtnExitClick()")},
    };
    const QList<StoredConnection> stored = storedConnections();
    // The expected entries are all distinct, so once all 15 are found, equal sizes prove the file
    // holds no other binding and no duplicate.
    for (const StoredConnection &connection : expected)
        QVERIFY2(stored.contains(connection), qPrintable(connection.sender + QLatin1Char(' ') + connection.slot));
    QCOMPARE(stored.size(), expected.size());

    // Each of them names a real signal and a published slot that fit.
    SearchWindowHarness harness;
    const QMetaObject *windowMeta = harness.window()->metaObject();
    for (const StoredConnection &connection : stored) {
        // findChild searches the whole widget tree by object name, so a sender nested in panels is
        // still found.
        QObject *sender = harness.window()->findChild<QObject *>(connection.sender);
        QVERIFY2(sender, qPrintable(connection.sender));
        // Normalizing both signatures means spacing or const placement in the file does not affect
        // the lookups.
        const QByteArray signal = QMetaObject::normalizedSignature(connection.signal.toLatin1());
        const QByteArray slot = QMetaObject::normalizedSignature(connection.slot.toLatin1());
        QVERIFY2(sender->metaObject()->indexOfSignal(signal) >= 0, signal.constData());
        const int slotIndex = windowMeta->indexOfSlot(slot);
        QVERIFY2(slotIndex >= 0, slot.constData());
        // Only public slots are accepted, so a handler moved to another access level fails here.
        QCOMPARE(windowMeta->method(slotIndex).access(), QMetaMethod::Public);
        // checkConnectArgs passes when the slot's arguments match the start of the signal's, which
        // here means all of them.
        QVERIFY(QMetaObject::checkConnectArgs(signal, slot));
    }
}

void MainWindowTest::tabOrderFromStartState()
{
    SearchWindowHarness harness;
    harness.showAndActivate();
    QCOMPARE(focusName(), QStringLiteral("frbPY"));

    // Buttons and the disabled boxes are never reached; the order wraps.
    QCOMPARE(tabThrough(7), QStringList({"fedEnglish", "frbljqgCode", "fedljqgCode", "dxGridBLFY", "dxGridLJQG",
                                         "fedPY", "frbPY"}));
    // Shift+Tab from frbPY steps back to fedPY, and two more steps back reach the grids in reverse
    // order, so the chain runs both ways.
    QCOMPARE(tabThrough(1, Qt::ShiftModifier), QStringList({"fedPY"}));
    QCOMPARE(tabThrough(2, Qt::ShiftModifier), QStringList({"dxGridLJQG", "dxGridBLFY"}));
}

void MainWindowTest::tabFollowsTheGridsWhenTheySwap()
{
    SearchWindowHarness harness;
    TfrmMain *window = harness.window();
    harness.showAndActivate();

    // An empty class search only swaps the grids.
    QTest::mouseClick(window->fbtnljqg, Qt::LeftButton);
    // After the swap the class grid sits in FlatPanel4, and Tab from fedljqgCode now reaches
    // dxGridLJQG first, so the tab order follows where each grid is placed, not the grid itself.
    QCOMPARE(window->dxGridLJQG->parentWidget(), window->FlatPanel4);
    window->fedljqgCode->setFocus();
    QCOMPARE(tabThrough(3), QStringList({"dxGridLJQG", "dxGridBLFY", "fedPY"}));

    // An empty reaction search swaps the grids back, and the order returns to the start state's.
    QTest::mouseClick(window->fbtnSearchPY, Qt::LeftButton);
    QCOMPARE(window->dxGridBLFY->parentWidget(), window->FlatPanel4);
    window->fedljqgCode->setFocus();
    QCOMPARE(tabThrough(3), QStringList({"dxGridBLFY", "dxGridLJQG", "fedPY"}));
}

void MainWindowTest::gridsShowTheStoredFonts_data()
{
    QTest::addColumn<QString>("searchButton"); // empty: none, the start state
    QTest::addColumn<QString>("text");
    QTest::newRow("start") << QString() << QString();
    QTest::newRow("reaction view") << QStringLiteral("fbtnSearchPY") << QStringLiteral("F");
    QTest::newRow("class view") << QStringLiteral("fbtnljqg") << QStringLiteral("0");
}

void MainWindowTest::gridsShowTheStoredFonts()
{
    QFETCH(QString, searchButton);
    QFETCH(QString, text);
    SearchWindowHarness harness;
    TfrmMain *window = harness.window();
    harness.showAndActivate();
    // The start row skips the search; the other rows fill the box that belongs to their button,
    // click it, and first check which panel the class grid ended up in.
    if (!searchButton.isEmpty()) {
        const bool classSearch = searchButton == QLatin1String("fbtnljqg");
        (classSearch ? window->fedljqgCode : window->fedPY)->setText(text);
        QTest::mouseClick(window->findChild<QWidget *>(searchButton), Qt::LeftButton);
        QCOMPARE(window->dxGridLJQG->parentWidget(), classSearch ? window->FlatPanel4 : window->FlatPanel2);
        // The fonts are checked on a populated grid, so rows drawn after a search are covered as
        // well as the empty start view.
        QVERIFY(window->dxGridBLFY->model()->rowCount() > 0);
    }

    const QFont stored = storedGridFont();
    const QFontInfo storedFace(stored);
    QCOMPARE(storedFace.family(), QStringLiteral("AR PL UMing CN")); // the substitution for "宋体"
    for (velistra::ui::DataGrid *grid : {window->dxGridBLFY, window->dxGridLJQG}) {
        const QString name = grid->objectName();
        QHeaderView *header = grid->horizontalHeader();
        // The grid body and its horizontal header are checked separately, since the header can
        // carry a font of its own.
        for (const QWidget *part : {static_cast<QWidget *>(grid), static_cast<QWidget *>(header)}) {
            const QFontInfo face(part->font());
            // Both the requested font (families and pixel size) and the face the system resolves
            // must match, and the message prints both for diagnosis.
            QVERIFY2(face.family() == storedFace.family() && face.pixelSize() == 13
                         && part->font().families() == stored.families() && part->font().pixelSize() == 13,
                     qPrintable(name + QLatin1Char(' ') + part->metaObject()->className() + QLatin1String(": ")
                                + part->font().toString() + QLatin1String(" shown as ") + face.family()));
        }
        // The header keeps its own colour.
        const QImage shot = header->grab().toImage();
        // The sample is taken 2 pixels into the first section and 2 pixels down, inside the
        // section rather than on its border.
        QCOMPARE(shot.pixelColor(header->sectionViewportPosition(0) + 2, 2), QColor(0xEF, 0xE9, 0xE0));
    }

    // The reaction grid stores no widths: every column takes the default.
    const velistra::db::DataSet *reactions = window->dxGridBLFY->dataSource()->dataSet();
    for (const velistra::ui::DataGridColumn *column : window->dxGridBLFY->gridColumns())
        QCOMPARE(column->width(), expectedDefaultWidth(column, reactions));
    // The class grid keeps its stored first-column width of 96 after a search, unlike the reaction
    // grid's default widths.
    QCOMPARE(window->dxGridLJQG->columnWidth(0), 96);
}

void MainWindowTest::resizingKeepsTheStoredPlaces_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("larger") << QSize(1200, 900);
    QTest::newRow("layout size") << QSize(800, 553);
    QTest::newRow("smaller") << QSize(500, 300);
}

void MainWindowTest::resizingKeepsTheStoredPlaces()
{
    QFETCH(QSize, size);
    SearchWindowHarness harness;
    TfrmMain *window = harness.window();
    harness.showAndActivate();
    // The harness leaves the window maximized, where a resize would not take effect, so it is
    // returned to normal size first.
    window->showNormal();
    window->resize(size);
    // QTRY_COMPARE waits until the window system has applied the new size before the geometry
    // checks run.
    QTRY_COMPARE(window->size(), size);

    // FlatPanel1 keeps a fixed width of 281 and the full height, and FlatPanel3 takes the rest: at
    // 1200 by 900 it is (281, 0, 919, 900), at 500 by 300 only 219 wide.
    QCOMPARE(window->FlatPanel1->geometry(), QRect(0, 0, 281, size.height()));
    QCOMPARE(window->FlatPanel3->geometry(), QRect(281, 0, size.width() - 281, size.height()));
    // The inner panels, grids, labels and buttons keep fixed places at every size, including the
    // smaller window, where part of them lies outside the visible area.
    QCOMPARE(window->FlatPanel4->geometry(), QRect(2, 24, 500, 281));
    QCOMPARE(window->FlatPanel2->geometry(), QRect(0, 328, 505, 233));
    QCOMPARE(window->dxGridBLFY->geometry(), QRect(1, 1, 498, 279));
    QCOMPARE(window->dxGridLJQG->geometry(), QRect(1, 1, 503, 231));
    QCOMPARE(window->Label2->pos(), QPoint(11, 5));
    QCOMPARE(window->Label3->pos(), QPoint(11, 312));
    QCOMPARE(window->FlatPanel6->geometry(), QRect(8, 8, 265, 113));
    QCOMPARE(window->fbtnExit->geometry(), QRect(8, 464, 81, 25));

    // A grid moved into the other panel takes that panel's size.
    QTest::mouseClick(window->fbtnljqg, Qt::LeftButton);
    // After an empty class search the grids swap panels and each takes the other's inner size: the
    // class grid becomes 498 by 279 and the reaction grid 503 by 231.
    QCOMPARE(window->dxGridLJQG->geometry(), QRect(1, 1, 498, 279));
    QCOMPARE(window->dxGridBLFY->geometry(), QRect(1, 1, 503, 231));
}

void MainWindowTest::exitButtonClosesTheWindow()
{
    SearchWindowHarness harness;
    harness.showAndActivate();
    QTest::mouseClick(harness.window()->fbtnExit, Qt::LeftButton);
    // QTRY_VERIFY waits in case the window is hidden only after the event loop runs.
    QTRY_VERIFY(!harness.window()->isVisible());
    QVERIFY(harness.boxes().boxes().isEmpty());
}

void MainWindowTest::aboutButtonShowsTheAboutBox()
{
    SearchWindowHarness harness;
    harness.showAndActivate();
    int aboutBoxesSeen = 0;
    ModalScript script;
    // The about box is modal, so the click below returns only once the script's action has closed
    // the box it found.
    script.once(
        [] { return qobject_cast<TfrmAbout *>(QApplication::activeModalWidget()) != nullptr; },
        [&aboutBoxesSeen] {
            ++aboutBoxesSeen;
            QApplication::activeModalWidget()->close();
        });
    QTest::mouseClick(harness.window()->fbtnAbout, Qt::LeftButton);
    // The box must have been closed by the script's action, not by its watchdog.
    QVERIFY(!script.watchdogFired());
    QCOMPARE(aboutBoxesSeen, 1);
    QVERIFY(harness.window()->isVisible());
    // The harness records no error texts while the about box is shown and closed.
    QVERIFY(harness.errorTexts().isEmpty());
}

VELISTRA_WINDOW_TEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
