/*
 * Exercises the platform's flat controls through QTest: font substitution, radio buttons, flat
 * buttons, edit boxes, the memo, labels, panels and the alignment of children. Most tests build a
 * small widget tree, show and activate it so that focus and key events reach it, then send mouse
 * and key events and check focus, signals, geometry or grabbed pixel colours. RadioGroupWindow
 * supplies the shared search-group layout and records the checked states at each radio clicked().
 * initTestCase installs the font substitutions once, before any test builds a font from a Windows
 * family name.
 */
#include "platform/ui/AlignedChildren.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/FlatButton.h"
#include "platform/ui/FlatEdit.h"
#include "platform/ui/FlatMemo.h"
#include "platform/ui/FlatPanel.h"
#include "platform/ui/FlatRadioButton.h"
#include "platform/ui/FontSubstitutions.h"
#include "platform/ui/Label.h"
#include "platform/ui/Panel.h"
#include "platform/ui/VirtualKeys.h"

#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QtMath>

using namespace velistra::ui;

namespace {

QColor pixel(QWidget *widget, int x, int y)
{
    // Grabs only the widget itself, so the coordinates are the widget's own pixels and the
    // parent's painting does not show.
    return widget->grab().toImage().pixelColor(x, y);
}

// What the parent shows at a child's place, the child included.
QImage shotOf(QWidget *child)
{
    // The grab rectangle is the child's geometry in parent coordinates, so pixel (0, 0) of the
    // result is the child's top-left corner. The child needs a parent widget for this to work.
    return child->parentWidget()->grab(child->geometry()).toImage();
}

void hover(QWidget *widget)
{
    const QPointF inside(2, 2);
    // Sends a synthetic enter event at (2, 2) instead of moving the real pointer, so hover
    // painting is tested without depending on where the cursor is.
    QEnterEvent enter(inside, inside, widget->mapToGlobal(inside));
    QApplication::sendEvent(widget, &enter);
}

void unhover(QWidget *widget)
{
    // A plain Leave event ends the hover begun by hover(); it needs no position.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(widget, &leave);
}

bool showAndActivate(QWidget &window)
{
    window.move(300, 300); // away from the pointer, so that nothing is hovered
    window.show();
    window.activateWindow();
    // Callers wrap this in QVERIFY: without an active window no widget has focus, and pressKey()
    // would send to a null focus widget.
    return QTest::qWaitForWindowActive(&window);
}

void pressKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Sends to whatever has focus now, so the key goes where Qt's focus routing puts it; the
    // window must be active first.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
}

QString focusName()
{
    QWidget *focus = QApplication::focusWidget();
    return focus ? focus->objectName() : QString();
}

QFont songti(int pixels)
{
    // Uses a pixel size rather than a point size, so the metrics checked below do not depend on
    // the screen's resolution.
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(pixels);
    return font;
}

template<class T>
T *named(QWidget *parent, const QString &name, const QRect &geometry)
{
    // The parent owns the new widget. The object name lets findChild(), focusName() and
    // setTabOrder() refer to it, and the geometry is in the parent's coordinates.
    auto *widget = new T(parent);
    widget->setObjectName(name);
    widget->setGeometry(geometry);
    return widget;
}

// A search group as the main window has it: two radio buttons with their
// boxes and a search button on one panel, and a second panel with a radio
// button of its own.
struct RadioGroupWindow
{
    // Owns every widget below, so the raw pointers stay valid as long as the struct lives.
    QWidget window;
    FlatPanel *panel;
    FlatEdit *edit;
    FlatRadioButton *a;
    FlatRadioButton *b;
    FlatEdit *disabledEdit;
    FlatButton *button;
    Label *label;
    FlatPanel *otherPanel;
    FlatRadioButton *c;
    QList<std::pair<bool, bool>> clicks; // (a checked, b checked) at each clicked()

    RadioGroupWindow()
    {
        window.setFont(songti(12));
        window.resize(400, 300);
        panel = named<FlatPanel>(&window, "panel", {8, 8, 265, 113});
        a = named<FlatRadioButton>(panel, "a", {12, 16, 89, 17});
        a->setCaption(QStringLiteral("不良反应拼音"));
        // a starts checked so tests can see whether b takes the check from it; c, checked on the
        // other panel, shows that exclusion stays within one parent.
        a->setChecked(true);
        edit = named<FlatEdit>(panel, "edit", {112, 16, 145, 18});
        b = named<FlatRadioButton>(panel, "b", {11, 48, 97, 17});
        b->setCaption(QStringLiteral("不良反应名称"));
        disabledEdit = named<FlatEdit>(panel, "disabledEdit", {112, 48, 145, 18});
        // Disabled so focus-moving tests can check that it is skipped.
        disabledEdit->setEnabled(false);
        button = named<FlatButton>(panel, "button", {190, 72, 65, 25});
        label = named<Label>(panel, "label", {12, 80, 40, 12});
        label->setText("x");
        otherPanel = named<FlatPanel>(&window, "otherPanel", {8, 141, 265, 113});
        c = named<FlatRadioButton>(otherPanel, "c", {16, 16, 89, 17});
        c->setChecked(true);
        // The default chain; setTabOrder() appends c, so Tab leaves the first panel for the
        // second.
        setTabOrder({"edit", "a", "b", "disabledEdit", "button"});
        // Records both states at each clicked(), so a test can tell whether the handler ran before
        // or after the check moved.
        for (FlatRadioButton *radio : {a, b})
            QObject::connect(radio, &FlatRadioButton::clicked, &window,
                             [this] { clicks.append({a->isChecked(), b->isChecked()}); });
    }

    // Chains the named children in the given order and then c, looking each name up on the window.
    // For example {"edit", "a", "b"} links edit to a, a to b and b to c.
    void setTabOrder(const QStringList &order)
    {
        QList<QWidget *> chain;
        for (const QString &name : order)
            chain.append(window.findChild<QWidget *>(name));
        chain.append(c);
        // Links each widget to the next; stopping one short of the end makes the last pair the
        // next-to-last widget and c.
        for (int i = 0; i + 1 < chain.size(); ++i)
            QWidget::setTabOrder(chain.at(i), chain.at(i + 1));
    }
};

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data supplies the rows for the slot
// of the same name, and initTestCase runs once before all of them.
class ControlsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    // fonts
    void windowsFontNamesResolve_data();
    void windowsFontNamesResolve();
    void kaiCharacterIsTwoBlanksWide();

    // radio buttons
    void clickOnUncheckedRadioMovesCheck();
    void clickOnCheckedRadioRaisesOnce();
    void radioMouseWithoutClick_data();
    void radioMouseWithoutClick();
    void keysNeverCheckRadio_data();
    void keysNeverCheckRadio();
    void arrowsMoveFocusAmongSiblings_data();
    void arrowsMoveFocusAmongSiblings();
    void radioIsTabStopExactlyWhileChecked();
    void checkingExcludesSameParentAndGroupOnly();
    void setCheckedRaisesClickedAfterTheChange();
    void radioDotShowsCheckedState();

    // buttons
    void buttonMouse_data();
    void buttonMouse();
    void spaceReleaseClicksEnterDoesNot();
    void buttonIsNeverReachedByTab();
    void buttonLooks_data();
    void buttonLooks();
    void pressedCaptionMovesOnePixel();
    void glyphStandsLeftOfCaption();

    // edit boxes
    void keyDownComesBeforeTheBoxHandlesTheKey();
    void virtualKeyCodes_data();
    void virtualKeyCodes();
    void bothEnterKeysReport13_data();
    void bothEnterKeysReport13();
    void zeroedKeyIsKeptFromTheBox();
    void focusSelectsWholeText_data();
    void focusSelectsWholeText();
    void editHeightFollowsFont();
    void disabledEditTakesNoFocus();
    void editBackgroundFollowsFocusAndHover();

    // memo, label, panels, alignment
    void memoIsReadOnlyButScrollable();
    void memoBackground();
    void labelSizesItselfToItsText();
    void labelPitchSetsItsSize_data();
    void labelPitchSetsItsSize();
    void labelPaintsLinesAtItsPitch_data();
    void labelPaintsLinesAtItsPitch();
    void flatPanelPaintsColourAndFrame();
    void clientChildOfFlatPanelLiesOnePixelInside();
    void alignedChildrenOrder();
    void alignmentFollowsLateChanges();
    void reparentedGridFillsOtherPanel();
};

void ControlsTest::initTestCase()
{
    // Runs once, before the first test, so every QFont built from a Windows family name below goes
    // through the installed substitutions.
    installFontSubstitutions();
}

// ---------------------------------------------------------------- fonts

void ControlsTest::windowsFontNamesResolve_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("face");
    // Each row pairs a requested family with the face QFontInfo must report once substituted; the
    // first two rows expect the same face.
    QTest::newRow("Song") << QStringLiteral("宋体") << "AR PL UMing CN";
    QTest::newRow("MS Sans Serif") << "MS Sans Serif" << "AR PL UMing CN";
    QTest::newRow("Kai") << QStringLiteral("楷体_GB2312") << "AR PL UKai CN";
}

void ControlsTest::windowsFontNamesResolve()
{
    QFETCH(QString, family);
    QFETCH(QString, face);
    QFont font(family);
    font.setPixelSize(13);
    // QFontInfo reports the face actually matched, not the requested name, so this fails when the
    // substitution or the face is missing.
    QCOMPARE(QFontInfo(font).family(), face);
}

void ControlsTest::kaiCharacterIsTwoBlanksWide()
{
    QFont font(QStringLiteral("楷体_GB2312"));
    font.setPixelSize(21);
    const QFontMetrics metrics(font);
    // At 21 pixels one character of this family must advance exactly as far as two blanks, the
    // fixed pitch that blank-padded text relies on to line up.
    QCOMPARE(metrics.horizontalAdvance(QStringLiteral("药")), metrics.horizontalAdvance("  "));
    // Whole lines line up: 12 characters against 24 blanks.
    QCOMPARE(metrics.horizontalAdvance(QStringLiteral("国家药品不良反应监测中心")),
             metrics.horizontalAdvance(QString(24, ' ')));
}

// ---------------------------------------------------------------- radio buttons

void ControlsTest::clickOnUncheckedRadioMovesCheck()
{
    RadioGroupWindow w;
    QVERIFY(showAndActivate(w.window));
    // A full left click on the unchecked b moves the check from a to b, gives b the focus and
    // fires clicked().
    QTest::mouseClick(w.b, Qt::LeftButton, {}, w.b->rect().center());
    QVERIFY(w.b->isChecked());
    QVERIFY(!w.a->isChecked());
    QVERIFY(w.b->hasFocus());
    // The handler must see the new states at least once, and last.
    QVERIFY(!w.clicks.isEmpty());
    QCOMPARE(w.clicks.last(), std::make_pair(false, true));
    QVERIFY(w.c->isChecked()); // another parent: untouched
}

void ControlsTest::clickOnCheckedRadioRaisesOnce()
{
    RadioGroupWindow w;
    QVERIFY(showAndActivate(w.window));
    // Clicking the radio that is already checked still raises clicked() exactly once, with the
    // states unchanged, and a takes the focus.
    QTest::mouseClick(w.a, Qt::LeftButton, {}, w.a->rect().center());
    QCOMPARE(w.clicks, (QList<std::pair<bool, bool>>{{true, false}}));
    QVERIFY(w.a->hasFocus());
}

void ControlsTest::radioMouseWithoutClick_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("releaseInside");
    QTest::addColumn<bool>("takesFocus");
    // A left press takes the focus even when it is released outside, but it neither checks nor
    // clicks; right and middle buttons do nothing at all.
    QTest::newRow("left released outside") << Qt::LeftButton << false << true;
    QTest::newRow("right click") << Qt::RightButton << true << false;
    QTest::newRow("middle click") << Qt::MiddleButton << true << false;
}

void ControlsTest::radioMouseWithoutClick()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, releaseInside);
    QFETCH(bool, takesFocus);

    RadioGroupWindow w;
    QVERIFY(showAndActivate(w.window));
    // Focus starts on the edit box so that any move of focus to b shows.
    w.edit->setFocus();
    QTest::mousePress(w.b, button, {}, w.b->rect().center());
    // (width + 30, -20) lies to the right of b and above it, outside its rectangle, so the release
    // there cannot count as a click.
    const QPoint release = releaseInside ? w.b->rect().center() : QPoint(w.b->width() + 30, -20);
    // Moving before the release lets the control see the pointer leave, as a real drag would.
    QTest::mouseMove(w.b, release);
    QTest::mouseRelease(w.b, button, {}, release);
    QVERIFY(w.clicks.isEmpty());
    QVERIFY(w.a->isChecked());
    QVERIFY(!w.b->isChecked());
    QCOMPARE(w.b->hasFocus(), takesFocus);
}

void ControlsTest::keysNeverCheckRadio_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    // Space and both Enter keys, which check an ordinary radio button, must leave the check alone
    // here, as must a letter. Keypad Enter carries KeypadModifier as a real keypad press does.
    QTest::newRow("Space") << int(Qt::Key_Space) << Qt::KeyboardModifiers();
    QTest::newRow("Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers();
    QTest::newRow("Enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier);
    QTest::newRow("letter") << int(Qt::Key_X) << Qt::KeyboardModifiers();
}

void ControlsTest::keysNeverCheckRadio()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);

    RadioGroupWindow w;
    QVERIFY(showAndActivate(w.window));
    // Focus is set by code on the unchecked b; the check below confirms it arrived before the key
    // is sent.
    w.b->setFocus();
    QVERIFY(w.b->hasFocus());
    pressKey(key, modifiers);
    QVERIFY(w.clicks.isEmpty());
    QVERIFY(!w.b->isChecked());
    QVERIFY(w.a->isChecked());
    // The key must not move the focus either.
    QVERIFY(w.b->hasFocus());
}

void ControlsTest::arrowsMoveFocusAmongSiblings_data()
{
    QTest::addColumn<QStringList>("tabOrder");
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("expected");

    // Arrows follow the tab chain among the first panel's children, not the geometry. From b, Down
    // passes the disabled disabledEdit and wraps to edit, the first in the chain of that panel,
    // rather than going on to c on the other panel; the button, though Tab skips it, is reached by
    // arrows.
    const QStringList order{"edit", "a", "button", "b", "disabledEdit"};
    QTest::newRow("Down: next") << order << "a" << int(Qt::Key_Down) << "button";
    QTest::newRow("Right: next") << order << "a" << int(Qt::Key_Right) << "button";
    QTest::newRow("Up: previous") << order << "a" << int(Qt::Key_Up) << "edit";
    QTest::newRow("Left: previous") << order << "b" << int(Qt::Key_Left) << "button";
    QTest::newRow("skips disabled, wraps forward") << order << "b" << int(Qt::Key_Down) << "edit";
    const QStringList radioFirst{"a", "edit", "b", "button"};
    // With a first in the chain, Up from a wraps to the panel's last child, button; c, next in the
    // chain, belongs to the other panel and is not counted.
    QTest::newRow("wraps backward") << radioFirst << "a" << int(Qt::Key_Up) << "button";
    // From the unchecked b, Up reaches edit, so arrows move from unchecked radios too.
    QTest::newRow("unchecked button moves too") << radioFirst << "b" << int(Qt::Key_Up) << "edit";
}

void ControlsTest::arrowsMoveFocusAmongSiblings()
{
    QFETCH(QStringList, tabOrder);
    QFETCH(QString, start);
    QFETCH(int, key);
    QFETCH(QString, expected);

    RadioGroupWindow w;
    w.setTabOrder(tabOrder);
    QVERIFY(showAndActivate(w.window));
    // The row's start name must be a child of the window.
    w.window.findChild<QWidget *>(start)->setFocus();
    pressKey(key);
    QCOMPARE(focusName(), expected);
    // Arrows only move the focus: the check stays on a and clicked() never fires.
    QVERIFY(w.clicks.isEmpty());
    QVERIFY(w.a->isChecked());
    QVERIFY(!w.b->isChecked());
}

void ControlsTest::radioIsTabStopExactlyWhileChecked()
{
    RadioGroupWindow w; // tab order: edit, a, b, disabledEdit, button, then c
    QLineEdit *last = named<QLineEdit>(&w.window, "last", {300, 10, 80, 20});
    // last follows c in the chain, so Tab has a standard widget to go to after the radio buttons.
    QWidget::setTabOrder(w.c, last);
    QVERIFY(showAndActivate(w.window));

    w.edit->setFocus();
    pressKey(Qt::Key_Tab);
    QCOMPARE(focusName(), QString("a"));
    pressKey(Qt::Key_Tab); // b unchecked, disabledEdit disabled, the button never
    QCOMPARE(focusName(), QString("c"));

    // Clicking b checks it, which makes b the tab stop of the group and takes a out of the chain,
    // as the next Tab shows.
    QTest::mouseClick(w.b, Qt::LeftButton, {}, w.b->rect().center());
    w.edit->setFocus();
    pressKey(Qt::Key_Tab);
    QCOMPARE(focusName(), QString("b"));
    // Backtab from b skips a, now unchecked and so no tab stop, and lands on edit.
    pressKey(Qt::Key_Backtab);
    QCOMPARE(focusName(), QString("edit"));
}

void ControlsTest::checkingExcludesSameParentAndGroupOnly()
{
    // No window is shown: exclusion happens inside setChecked(), with no events involved.
    QWidget window;
    FlatPanel first(&window);
    FlatPanel second(&window);
    auto *a = new FlatRadioButton(&first);
    auto *b = new FlatRadioButton(&first);
    auto *c = new FlatRadioButton(&first);
    auto *e = new FlatRadioButton(&first);
    auto *d = new FlatRadioButton(&second);
    // c and e share group index 1 on the first panel while a and b keep the default, so the panel
    // holds two independent groups.
    c->setGroupIndex(1);
    e->setGroupIndex(1);
    a->setChecked(true);
    c->setChecked(true);
    d->setChecked(true);

    // Exclusion is keyed on parent and group index together.
    b->setChecked(true);
    QVERIFY(!a->isChecked());
    QVERIFY(c->isChecked()); // another group
    QVERIFY(d->isChecked()); // another parent

    // Checking e clears c, in the same group, and leaves b, the check of the default group, alone.
    e->setChecked(true);
    QVERIFY(!c->isChecked());
    QVERIFY(b->isChecked());
    QVERIFY(d->isChecked());
}

void ControlsTest::setCheckedRaisesClickedAfterTheChange()
{
    RadioGroupWindow w;
    // a is checked at construction, so b->setChecked(true) is what clears it; the spy shows that
    // the button losing the check emits nothing.
    QSignalSpy aClicks(w.a, &FlatRadioButton::clicked);
    bool tabStopAtSignal = false;
    // Read inside the handler to prove that b is already a tab stop when clicked() fires, not only
    // after it.
    connect(w.b, &FlatRadioButton::clicked, &w.window,
            [&] { tabStopAtSignal = w.b->focusPolicy() & Qt::TabFocus; });

    w.b->setChecked(true);
    // Checking by code also emits clicked(), once, with both new states already in place.
    QCOMPARE(w.clicks, (QList<std::pair<bool, bool>>{{false, true}}));
    QVERIFY(tabStopAtSignal);
    QCOMPARE(aClicks.count(), 0); // the unchecked one stays silent
    // Losing the check takes a out of the tab chain.
    QVERIFY(!(w.a->focusPolicy() & Qt::TabFocus));

    w.b->setChecked(true); // same value: nothing
    w.b->setChecked(false); // unchecking: silent, no tab stop
    QCOMPARE(w.clicks.size(), 1);
    QVERIFY(!(w.b->focusPolicy() & Qt::TabFocus));
}

void ControlsTest::radioDotShowsCheckedState()
{
    FlatPanel panel;
    panel.setColor(QColor(0xD6, 0xDF, 0xF7));
    panel.resize(120, 40);
    auto *radio = new FlatRadioButton(&panel);
    radio->setGeometry(10, 10, 89, 17);
    // The circle sits at the button's left edge and is centred in its 17-pixel height: x = 10 + 6
    // = 16, y = 10 + (17 - 13) / 2 + 6 = 10 + 2 + 6 = 18.
    const QPoint centre(10 + 6, 10 + (17 - 13) / 2 + 6); // middle of the 13-pixel circle
    // Unchecked, the panel colour shows through the circle's middle; checked, the dot paints it
    // black.
    QCOMPARE(panel.grab().toImage().pixelColor(centre), QColor(0xD6, 0xDF, 0xF7));
    radio->setChecked(true);
    QCOMPARE(panel.grab().toImage().pixelColor(centre), QColor(Qt::black));
}

// ---------------------------------------------------------------- buttons

void ControlsTest::buttonMouse_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("releaseInside");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<bool>("takesFocus");
    // Only a left press released inside clicks. A left press takes the focus even when it is
    // released outside; right and middle buttons neither click nor take the focus.
    QTest::newRow("left click") << Qt::LeftButton << true << 1 << true;
    QTest::newRow("left released outside") << Qt::LeftButton << false << 0 << true;
    QTest::newRow("right click") << Qt::RightButton << true << 0 << false;
    QTest::newRow("middle click") << Qt::MiddleButton << true << 0 << false;
}

void ControlsTest::buttonMouse()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, releaseInside);
    QFETCH(int, clicks);
    QFETCH(bool, takesFocus);

    RadioGroupWindow w;
    QVERIFY(showAndActivate(w.window));
    w.edit->setFocus();
    QSignalSpy spy(w.button, &FlatButton::clicked);
    QTest::mousePress(w.button, button, {}, w.button->rect().center());
    // (-15, height + 15) lies to the left of the button and below it, outside.
    const QPoint release = releaseInside ? w.button->rect().center() : QPoint(-15, w.button->height() + 15);
    QTest::mouseMove(w.button, release);
    QTest::mouseRelease(w.button, button, {}, release);
    QCOMPARE(spy.count(), clicks);
    QCOMPARE(w.button->hasFocus(), takesFocus);
}

void ControlsTest::spaceReleaseClicksEnterDoesNot()
{
    RadioGroupWindow w;
    QVERIFY(showAndActivate(w.window));
    QSignalSpy spy(w.button, &FlatButton::clicked);
    // A left press gives the button the focus; releasing at (-10, -10), outside, avoids a click,
    // so the spy starts from zero.
    QTest::mousePress(w.button, Qt::LeftButton, {}, w.button->rect().center());
    QTest::mouseRelease(w.button, Qt::LeftButton, {}, QPoint(-10, -10));
    QVERIFY(w.button->hasFocus());

    // Neither Enter key clicks a focused button.
    QTest::keyClick(w.button, Qt::Key_Return);
    QTest::keyClick(w.button, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(spy.count(), 0);

    QTest::keyPress(w.button, Qt::Key_Space);
    QCOMPARE(spy.count(), 0); // the release clicks, not the press
    QTest::keyRelease(w.button, Qt::Key_Space);
    QCOMPARE(spy.count(), 1);
}

void ControlsTest::buttonIsNeverReachedByTab()
{
    QWidget window;
    auto *first = named<FlatEdit>(&window, "first", {0, 0, 50, 18});
    named<FlatButton>(&window, "button", {0, 20, 50, 25});
    auto *last = named<FlatEdit>(&window, "last", {0, 50, 50, 18});
    // The button sits between the two boxes in the tab chain, yet Tab and Backtab pass over it in
    // both directions.
    QWidget::setTabOrder(first, window.findChild<QWidget *>("button"));
    QWidget::setTabOrder(window.findChild<QWidget *>("button"), last);
    QVERIFY(showAndActivate(window));
    first->setFocus();
    pressKey(Qt::Key_Tab);
    QCOMPARE(focusName(), QString("last"));
    pressKey(Qt::Key_Backtab);
    QCOMPARE(focusName(), QString("first"));
}

void ControlsTest::buttonLooks_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("transparentAlways");
    QTest::addColumn<QColor>("face");
    QTest::addColumn<QColor>("topLeft");
    QTest::addColumn<QColor>("bottomRight");

    const QColor colour(0xD6, 0xDF, 0xF7), border(0xA0, 0x96, 0x83);
    const QColor focused(0xEB, 0xEA, 0xE1), down(0xD9, 0xD6, 0xC5);
    const QColor behind(0x20, 0x30, 0x40), white(Qt::white), black(Qt::black);
    // Each row gives the state, whether the face is transparent in every state, and the expected
    // colours of the face, the top-left edge and the bottom-right edge. At rest both edges share
    // one colour; hover raises the frame (white above, black below) and a press sinks it (black
    // above, white below).
    QTest::newRow("rest") << "rest" << false << colour << border << border;
    QTest::newRow("hover") << "hover" << false << focused << white << black;
    QTest::newRow("pressed") << "pressed" << false << down << black << white;
    // With transparentAlways the face shows the panel colour behind it in every state, while the
    // frame still follows the state.
    QTest::newRow("always transparent, rest") << "rest" << true << behind << border << border;
    QTest::newRow("always transparent, hover") << "hover" << true << behind << white << black;
    QTest::newRow("always transparent, pressed") << "pressed" << true << behind << black << white;
}

void ControlsTest::buttonLooks()
{
    QFETCH(QString, state);
    QFETCH(bool, transparentAlways);
    QFETCH(QColor, face);
    QFETCH(QColor, topLeft);
    QFETCH(QColor, bottomRight);

    QWidget window;
    auto *panel = new FlatPanel(&window);
    // The panel colour differs from the button's, so a transparent face can be told from a painted
    // one.
    panel->setColor(QColor(0x20, 0x30, 0x40));
    panel->setGeometry(0, 0, 200, 100);
    auto *button = new FlatButton(panel);
    button->setGeometry(20, 20, 81, 25);
    button->setColor(QColor(0xD6, 0xDF, 0xF7));
    button->setTransparentAlways(transparentAlways);
    QVERIFY(showAndActivate(window));

    // hover() sends an enter event; pressed keeps the left button down while the shot is taken.
    if (state == "hover")
        hover(button);
    else if (state == "pressed")
        QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());

    // shotOf() grabs the parent, so a transparent face shows the panel beneath. (3, 3) is inside
    // the frame, (0, 0) and (0, 12) lie on the top-left edges, and (80, 24) and (40, 24) on the
    // bottom-right edges of the 81x25 button.
    const QImage shot = shotOf(button);
    QCOMPARE(shot.pixelColor(3, 3), face);
    QCOMPARE(shot.pixelColor(0, 0), topLeft);
    QCOMPARE(shot.pixelColor(0, 12), topLeft);
    QCOMPARE(shot.pixelColor(80, 24), bottomRight);
    QCOMPARE(shot.pixelColor(40, 24), bottomRight);

    // Ends the press begun above, after the shot; no check here looks at the click this release
    // may give.
    if (state == "pressed")
        QTest::mouseRelease(button, Qt::LeftButton, {}, button->rect().center());
}

void ControlsTest::pressedCaptionMovesOnePixel()
{
    QWidget window;
    auto *button = new FlatButton(&window);
    button->setFont(songti(12));
    button->setGeometry(0, 0, 81, 25);
    button->setCaption(QStringLiteral("查询"));
    QVERIFY(showAndActivate(window));

    // Bounding box of dark pixels (gray below 100) inside a one-pixel margin, so the frame, which
    // turns black on the pressed side, is left out and only the caption counts.
    auto inkBox = [&] {
        const QImage shot = button->grab().toImage();
        QRect box;
        for (int y = 1; y < shot.height() - 1; ++y)
            for (int x = 1; x < shot.width() - 1; ++x)
                if (qGray(shot.pixel(x, y)) < 100)
                    box |= QRect(x, y, 1, 1);
        return box;
    };
    const QRect atRest = inkBox();
    // Makes sure the caption is painted, so the comparisons below measure real ink.
    QVERIFY(!atRest.isEmpty());
    QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());
    // Pressed, the whole caption shifts one pixel right and one down; released, it returns
    // exactly.
    QCOMPARE(inkBox(), atRest.translated(1, 1));
    QTest::mouseRelease(button, Qt::LeftButton, {}, button->rect().center());
    QCOMPARE(inkBox(), atRest);
}

void ControlsTest::glyphStandsLeftOfCaption()
{
    // Two 16x16 cells: blue (enabled) and green (disabled). The bottom-left
    // pixel's olive, also in the blue cell's top-left corner, is transparent.
    const QColor olive(128, 128, 0), blue(Qt::blue), green(Qt::green), face(0xD6, 0xDF, 0xF7);
    // RGB32 has no alpha channel, so transparency can only come from the key colour.
    QImage bitmap(32, 16, QImage::Format_RGB32);
    bitmap.fill(blue);
    for (int y = 0; y < 16; ++y)
        for (int x = 16; x < 32; ++x)
            bitmap.setPixelColor(x, y, green);
    // A 4x4 olive block inside the enabled cell shows that key-coloured pixels within the glyph
    // are left unpainted.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            bitmap.setPixelColor(x, y, olive);
    bitmap.setPixelColor(0, 15, olive);

    QWidget window;
    auto *button = new FlatButton(&window);
    button->setFont(songti(12));
    button->setGeometry(0, 0, 81, 25);
    button->setColor(face);
    button->setCaption(QStringLiteral("帮助"));
    button->setGlyph(QPixmap::fromImage(bitmap));
    // Two glyphs split the 32-pixel-wide bitmap into two 16-pixel cells, the first for enabled and
    // the second for disabled.
    button->setNumGlyphs(2);

    const int textWidth = button->fontMetrics().horizontalAdvance(QStringLiteral("帮助"));
    // Glyph and caption are centred together with a 4-pixel gap: a caption 24 pixels wide, for
    // example, gives (81 - (16 + 4 + 24)) / 2 = 18 for the glyph's left; vertically (25 - 16) / 2
    // = 4.
    const int glyphLeft = (81 - (16 + 4 + textWidth)) / 2;
    const int glyphTop = (25 - 16) / 2;

    QImage shot = button->grab().toImage();
    // The centre and both edge columns are blue and the column just left of the glyph shows the
    // face; the olive block and the olive corner pixel both show the face, so they are
    // transparent.
    QCOMPARE(shot.pixelColor(glyphLeft + 8, glyphTop + 8), blue);
    QCOMPARE(shot.pixelColor(glyphLeft, glyphTop + 8), blue);
    QCOMPARE(shot.pixelColor(glyphLeft - 1, glyphTop + 8), face);
    QCOMPARE(shot.pixelColor(glyphLeft + 15, glyphTop + 8), blue);
    QCOMPARE(shot.pixelColor(glyphLeft + 1, glyphTop + 1), face); // key colour: transparent
    QCOMPARE(shot.pixelColor(glyphLeft, glyphTop + 15), face);
    // Scans the columns right of the glyph for the caption's first dark pixel; the break ends only
    // the inner loop, and firstInk < 0 then stops the outer one.
    int firstInk = -1;
    for (int x = glyphLeft + 16; x < 81 && firstInk < 0; ++x)
        for (int y = 1; y < 24; ++y)
            if (qGray(shot.pixel(x, y)) < 100) {
                firstInk = x;
                break;
            }
    // The first ink must fall after the 16-pixel glyph and the 4-pixel gap, leaving at most 3
    // pixels for blank space at the start of the first character.
    QVERIFY(firstInk >= glyphLeft + 16 + 4);
    QVERIFY(firstInk <= glyphLeft + 16 + 4 + 3);

    // Disabled, the button draws the second cell, so the same point turns green.
    button->setEnabled(false);
    shot = button->grab().toImage();
    QCOMPARE(shot.pixelColor(glyphLeft + 8, glyphTop + 8), green);
}

// ---------------------------------------------------------------- edit boxes

void ControlsTest::keyDownComesBeforeTheBoxHandlesTheKey()
{
    FlatEdit edit;
    QStringList textsSeen;
    QList<int> codes;
    // The handler records the box's text at each keyDown; the code arrives by reference, so a
    // handler can change it.
    connect(&edit, &FlatEdit::keyDown, &edit, [&](quint16 &key, Qt::KeyboardModifiers) {
        textsSeen.append(edit.text());
        codes.append(key);
    });
    QTest::keyClicks(&edit, "ab");
    QTest::keyClick(&edit, Qt::Key_Backspace);
    // Each keyDown arrives before the box inserts or deletes, so Backspace still sees "ab" and the
    // box then leaves "a". Letters report their uppercase codes, 65 and 66, and Backspace 8.
    QCOMPARE(textsSeen, (QStringList{"", "a", "ab"}));
    QCOMPARE(codes, (QList<int>{65, 66, 8}));
    QCOMPARE(edit.text(), QString("a"));

    // Auto-repeated presses are reported too.
    QKeyEvent repeated(QEvent::KeyPress, Qt::Key_C, Qt::NoModifier, "c", true);
    QApplication::sendEvent(&edit, &repeated);
    QCOMPARE(codes.last(), 67);
}

void ControlsTest::virtualKeyCodes_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("code");
    const Qt::KeyboardModifiers none, keypad(Qt::KeypadModifier), shift(Qt::ShiftModifier);
    // Each row maps a Qt key and modifiers to the code virtualKeyCode() must return. Letters and
    // digits give their uppercase ASCII codes whatever Shift does, keypad 5 has a code of its own
    // (101, where 0 to 9 give 48 to 57), and keys with no code, such as Home or Shift alone, give
    // 0.
    QTest::newRow("Return") << int(Qt::Key_Return) << none << 13;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << keypad << 13;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << none << 27;
    QTest::newRow("Tab") << int(Qt::Key_Tab) << none << 9;
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << none << 8;
    QTest::newRow("Space") << int(Qt::Key_Space) << none << 32;
    QTest::newRow("A") << int(Qt::Key_A) << none << 65;
    QTest::newRow("shifted Z") << int(Qt::Key_Z) << shift << 90;
    QTest::newRow("0") << int(Qt::Key_0) << none << 48;
    QTest::newRow("9") << int(Qt::Key_9) << none << 57;
    QTest::newRow("keypad 5") << int(Qt::Key_5) << keypad << 101;
    QTest::newRow("Left") << int(Qt::Key_Left) << none << 37;
    QTest::newRow("Up") << int(Qt::Key_Up) << none << 38;
    QTest::newRow("Right") << int(Qt::Key_Right) << none << 39;
    QTest::newRow("Down") << int(Qt::Key_Down) << none << 40;
    QTest::newRow("Insert") << int(Qt::Key_Insert) << none << 45;
    QTest::newRow("Delete") << int(Qt::Key_Delete) << none << 46;
    QTest::newRow("F1") << int(Qt::Key_F1) << none << 112;
    QTest::newRow("F12") << int(Qt::Key_F12) << none << 123;
    QTest::newRow("Home: none") << int(Qt::Key_Home) << none << 0;
    QTest::newRow("Shift alone: none") << int(Qt::Key_Shift) << shift << 0;
}

void ControlsTest::virtualKeyCodes()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, code);
    // The mapping is tested on a bare event, with no widget.
    const QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QCOMPARE(int(virtualKeyCode(&event)), code);
}

void ControlsTest::bothEnterKeysReport13_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers();
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier);
    QTest::newRow("Shift+Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ShiftModifier);
    QTest::newRow("Ctrl+Enter") << int(Qt::Key_Enter) << (Qt::KeypadModifier | Qt::ControlModifier);
}

void ControlsTest::bothEnterKeysReport13()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    FlatEdit edit;
    edit.setText("FT");
    QList<int> codes;
    Qt::KeyboardModifiers reported;
    // The modifiers are recorded with the code, so Shift and Ctrl must reach the handler
    // unchanged.
    connect(&edit, &FlatEdit::keyDown, &edit, [&](quint16 &code, Qt::KeyboardModifiers shift) {
        codes.append(code);
        reported = shift;
    });
    QTest::keyClick(&edit, Qt::Key(key), modifiers);
    QCOMPARE(codes.count(13), 1); // a held modifier key reports a press of its own
    // The Enter press itself comes last, after any modifier key's own press.
    QCOMPARE(codes.last(), 13);
    QCOMPARE(reported, modifiers);
    // Neither Enter key changes the text, whatever modifier is held.
    QCOMPARE(edit.text(), QString("FT"));
}

void ControlsTest::zeroedKeyIsKeptFromTheBox()
{
    FlatEdit edit;
    // Setting the code to 0 in the handler swallows the key: the x press reports 'X' (88), is
    // zeroed, and never reaches the box, so typing "axb" leaves "ab".
    connect(&edit, &FlatEdit::keyDown, &edit, [](quint16 &key, Qt::KeyboardModifiers) {
        if (key == 'X')
            key = 0;
    });
    QTest::keyClicks(&edit, "axb");
    QCOMPARE(edit.text(), QString("ab"));
}

void ControlsTest::focusSelectsWholeText_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("selected");
    // Keyboard focus and focus by code select all of the text; a mouse press places the cursor
    // instead, so nothing is selected.
    QTest::newRow("Tab") << "tab" << true;
    QTest::newRow("Shift+Tab") << "backtab" << true;
    QTest::newRow("by code") << "code" << true;
    QTest::newRow("mouse press on the box") << "mouse" << false;
}

void ControlsTest::focusSelectsWholeText()
{
    QFETCH(QString, how);
    QFETCH(bool, selected);

    QWidget window;
    auto *before = named<FlatEdit>(&window, "before", {0, 0, 100, 18});
    auto *box = named<FlatEdit>(&window, "box", {0, 30, 100, 18});
    auto *after = named<FlatEdit>(&window, "after", {0, 60, 100, 18});
    QWidget::setTabOrder(before, box);
    QWidget::setTabOrder(box, after);
    box->setText("FBZD");
    QVERIFY(showAndActivate(window));

    if (how == "tab") {
        before->setFocus();
        pressKey(Qt::Key_Tab);
    } else if (how == "backtab") {
        after->setFocus();
        pressKey(Qt::Key_Backtab);
    } else if (how == "code") {
        // Focus goes elsewhere first, so setFocus() on box is a real change of focus.
        before->setFocus();
        box->setFocus();
    } else {
        before->setFocus();
        // (5, 9) lies inside the 100x18 box, near its left edge.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, 9));
    }
    QVERIFY(box->hasFocus());
    QCOMPARE(box->selectedText(), selected ? QString("FBZD") : QString());
}

void ControlsTest::editHeightFollowsFont()
{
    QWidget panel;
    panel.setFont(songti(12));
    // The box has no font of its own; it inherits the panel's, which is how the later font change
    // reaches it.
    auto *edit = new FlatEdit(&panel);
    // The height is the font's line height plus 6, set as soon as the box is built and before any
    // show; at 12 pixels it comes to 18.
    QCOMPARE(edit->height(), QFontMetrics(songti(12)).height() + 6);
    QCOMPARE(edit->height(), 18);
    edit->setGeometry(112, 16, 145, 40); // a stored size does not override it
    QCOMPARE(edit->height(), 18);

    panel.setFont(songti(21)); // inherited font change
    QCOMPARE(edit->height(), QFontMetrics(songti(21)).height() + 6);
}

void ControlsTest::disabledEditTakesNoFocus()
{
    QWidget window;
    auto *first = named<FlatEdit>(&window, "first", {0, 0, 100, 18});
    auto *box = named<FlatEdit>(&window, "box", {0, 30, 100, 18});
    auto *last = named<FlatEdit>(&window, "last", {0, 60, 100, 18});
    QWidget::setTabOrder(first, box);
    QWidget::setTabOrder(box, last);
    QVERIFY(showAndActivate(window));

    box->setEnabled(false);
    first->setFocus();
    pressKey(Qt::Key_Tab);
    QCOMPARE(focusName(), QString("last"));
    // A click on the disabled box leaves focus on last, and so does setFocus() by code.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, 9));
    QCOMPARE(focusName(), QString("last"));
    box->setFocus();
    QCOMPARE(focusName(), QString("last"));

    // Disabling the focused box takes the focus away from it.
    box->setEnabled(true);
    box->setFocus();
    QVERIFY(box->hasFocus());
    box->setEnabled(false);
    QVERIFY(!box->hasFocus());
}

void ControlsTest::editBackgroundFollowsFocusAndHover()
{
    // flat is the fill of a box that is neither focused nor lit, border its frame, and white the
    // fill of a focused or lit box.
    const QColor flat(0xD6, 0xDF, 0xF7), border(0x3A, 0x6E, 0xA5), white(Qt::white);
    QWidget window;
    auto *first = new FlatEdit(&window);
    auto *second = new FlatEdit(&window);
    auto *radio = new FlatRadioButton(&window);
    first->setGeometry(0, 0, 100, 18);
    second->setGeometry(0, 30, 100, 18);
    radio->setGeometry(0, 60, 100, 17);
    for (FlatEdit *edit : {first, second}) {
        edit->setColorFlat(flat);
        edit->setColorBorder(border);
    }
    QVERIFY(showAndActivate(window));

    // Focus starts on the radio, a control of another kind, so both boxes start flat.
    radio->setFocus();
    QCOMPARE(pixel(first, 4, 4), flat);
    QCOMPARE(pixel(first, 0, 0), border);
    // (99, 17) is the bottom-right pixel of the 100x18 box, on the frame.
    QCOMPARE(pixel(first, 99, 17), border);

    first->setFocus();
    QCOMPARE(pixel(first, 4, 4), white);
    QCOMPARE(pixel(first, 0, 0), border);

    hover(second); // the focus is on a flat edit box: no change
    QCOMPARE(pixel(second, 4, 4), flat);
    radio->setFocus(); // now on another kind of control: the hovered box lights up
    QCOMPARE(pixel(second, 4, 4), white);
    // first lost the focus to the radio, so it is flat again.
    QCOMPARE(pixel(first, 4, 4), flat);
    unhover(second);
    QCOMPARE(pixel(second, 4, 4), flat);
}

// ---------------------------------------------------------------- memo, label, panels

void ControlsTest::memoIsReadOnlyButScrollable()
{
    QWidget window;
    auto *memo = new FlatMemo(&window);
    memo->setGeometry(0, 0, 200, 120);
    // A 300-character line with no spaces and then 60 short lines: the long line forces wrapping
    // inside a word, and the line count forces a vertical scroll bar.
    QString text = QString(300, 'w') + '\n';
    for (int i = 0; i < 60; ++i)
        text += QStringLiteral("第%1行\n").arg(i);
    memo->setPlainText(text);
    memo->setReadOnly(true); // as a layout sets it
    QVERIFY(showAndActivate(window));
    memo->setFocus();

    // Puts text on the clipboard so that Ctrl+V below has something to paste.
    QApplication::clipboard()->setText("pasted");
    QTest::keyClicks(memo, "typed");
    for (int key : {Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Return})
        QTest::keyClick(memo, Qt::Key(key));
    QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
    // Typing, deleting, Return and pasting all leave the text exactly as it was set.
    QCOMPARE(memo->toPlainText(), text);

    // Long lines wrap instead of scrolling sideways; the keys still scroll.
    QVERIFY(!memo->horizontalScrollBar()->isVisible());
    QVERIFY(memo->verticalScrollBar()->isVisible());
    // Ctrl+End still scrolls: the bar ends at its maximum, and a positive maximum shows the memo
    // really moved.
    QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(memo->verticalScrollBar()->value(), memo->verticalScrollBar()->maximum());
    QVERIFY(memo->verticalScrollBar()->maximum() > 0);
}

void ControlsTest::memoBackground()
{
    QWidget window;
    auto *memo = new FlatMemo(&window);
    auto *other = new FlatEdit(&window);
    memo->setGeometry(0, 0, 200, 120);
    other->setGeometry(0, 130, 100, 18);
    QVERIFY(showAndActivate(window));
    other->setFocus();
    // Neither focused nor hovered, the memo fills with cream inside a frame of the same colour as
    // a flat button's resting border; focus or hover turns the inside white.
    const QColor cream(0xFF, 0xFB, 0xF0);
    QCOMPARE(shotOf(memo).pixelColor(5, 5), cream);
    QCOMPARE(shotOf(memo).pixelColor(0, 0), QColor(0xA0, 0x96, 0x83));
    memo->setFocus();
    QCOMPARE(shotOf(memo).pixelColor(5, 5), QColor(Qt::white));
    other->setFocus();
    hover(memo);
    // Hover alone lights the memo even while an edit box has the focus, unlike a hovered edit box.
    QCOMPARE(shotOf(memo).pixelColor(5, 5), QColor(Qt::white));
    unhover(memo);
    QCOMPARE(shotOf(memo).pixelColor(5, 5), cream);
}

void ControlsTest::labelSizesItselfToItsText()
{
    QWidget parent;
    auto *label = new Label(&parent);
    label->setFont(songti(13));
    label->move(56, 56);
    // Three lines: the width is the widest line's advance, the height three line heights of the
    // font, and the position stays where it was moved.
    label->setText(QStringLiteral("短\n一行较长的文字\n中"));
    const QFontMetrics metrics(songti(13));
    QCOMPARE(label->width(), metrics.horizontalAdvance(QStringLiteral("一行较长的文字")));
    QCOMPARE(label->height(), 3 * metrics.height());
    QCOMPARE(label->pos(), QPoint(56, 56));

    QFont larger = songti(21);
    // A font change sizes the label again.
    label->setFont(larger);
    QCOMPARE(label->width(), QFontMetrics(larger).horizontalAdvance(QStringLiteral("一行较长的文字")));

    // With autoSize off, new text keeps the old width.
    label->setAutoSize(false);
    label->setText("x");
    QCOMPARE(label->width(), QFontMetrics(larger).horizontalAdvance(QStringLiteral("一行较长的文字")));
}

namespace {

QFont kaiti(int pixels)
{
    // Same as songti() but for the Kai family checked by the font tests.
    QFont font(QStringLiteral("楷体_GB2312"));
    font.setPixelSize(pixels);
    return font;
}

} // namespace

void ControlsTest::labelPitchSetsItsSize_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    // Each row gives the text and the lines it must split into: CR LF, a lone LF and a lone CR
    // each end a line, an empty line between counts as a line, and leading blanks stay part of
    // their line.
    QTest::newRow("CR LF") << QStringLiteral("短\r\n一行较长的文字\r\n中")
                           << QStringList{QStringLiteral("短"), QStringLiteral("一行较长的文字"), QStringLiteral("中")};
    QTest::newRow("lone LF and CR")
        << QStringLiteral("一行\n两行文字\r三")
        << QStringList{QStringLiteral("一行"), QStringLiteral("两行文字"), QStringLiteral("三")};
    QTest::newRow("empty line between") << QStringLiteral("    中心\r\n\r\nWHO, 2003")
                                        << QStringList{QStringLiteral("    中心"), QString(), "WHO, 2003"};
    QTest::newRow("one line") << QStringLiteral("药品评价中心") << QStringList{QStringLiteral("药品评价中心")};
}

void ControlsTest::labelPitchSetsItsSize()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QWidget parent;
    auto *label = new Label(&parent);
    label->setFont(kaiti(21));
    label->move(56, 56);
    label->setText(text);

    // Expected size: the widest line measured with fractional metrics and rounded up, by the line
    // count times the 21-pixel pitch; three lines give 3 * 21 = 63.
    const QFontMetricsF exact(label->font());
    qreal widest = 0;
    for (const QString &line : lines)
        widest = std::max(widest, exact.horizontalAdvance(line));
    const QSize pitched(qCeil(widest), int(lines.size()) * 21);
    label->setLineHeight(21);
    QCOMPARE(label->size(), pitched);
    // sizeHint() matches the size, so a layout asking for it gets the pitched size.
    QCOMPARE(label->sizeHint(), pitched);
    QCOMPARE(label->pos(), QPoint(56, 56));

    // Text and font changes keep the pitch.
    label->setText(text + QStringLiteral("\n末"));
    QCOMPARE(label->height(), int(lines.size() + 1) * 21);
    label->setFont(kaiti(13));
    QCOMPARE(label->height(), int(lines.size() + 1) * 21);

    // Without autoSize the label keeps its size; back at 0 the font spacing returns.
    label->setAutoSize(false);
    // With autoSize off a new pitch leaves the height as it was; turning autoSize back on applies
    // the stored pitch of 40.
    label->setLineHeight(40);
    QCOMPARE(label->height(), int(lines.size() + 1) * 21);
    label->setAutoSize(true);
    QCOMPARE(label->height(), int(lines.size() + 1) * 40);
    label->setLineHeight(0);
    // At pitch 0 the font's spacing returns: the label then matches a plain label with the same
    // font and text, and its height is no longer lines times 40.
    Label plain;
    plain.setFont(kaiti(13));
    plain.setText(label->text());
    QCOMPARE(label->size(), plain.size());
    QVERIFY(label->height() != int(lines.size() + 1) * 40);
}

namespace {

// Rows and columns of a label's painted text, drawn black on white.
struct Ink
{
    QImage image;

    explicit Ink(Label *label)
        : image(label->size(), QImage::Format_RGB32)
    {
        // Renders the label onto white, so a transparent label's glyphs show as dark pixels.
        image.fill(Qt::white);
        label->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    }

    // Gray below 224 counts as ink, so anti-aliased glyph edges count too.
    bool dark(int x, int y) const { return qGray(image.pixel(x, y)) < 224; }

    // First and last inked row within [top, bottom), or (-1, -1).
    std::pair<int, int> rows(int top, int bottom) const
    {
        // Each row is scanned left to right until its first dark pixel; the first inked row sets
        // first once and every inked row moves last on.
        int first = -1, last = -1;
        // The bounds are clamped to the image, so a slot reaching past the bottom edge is cut
        // short rather than read outside.
        for (int y = std::max(top, 0); y < std::min(bottom, image.height()); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (dark(x, y)) {
                    if (first < 0)
                        first = y;
                    last = y;
                    break;
                }
        return {first, last};
    }

    int rightmost(int top, int bottom) const
    {
        // Scans columns from the right and returns the first with ink between top and bottom, or
        // -1 if there is none.
        for (int x = image.width() - 1; x >= 0; --x)
            for (int y = std::max(top, 0); y < std::min(bottom, image.height()); ++y)
                if (dark(x, y))
                    return x;
        return -1;
    }
};

} // namespace

void ControlsTest::labelPaintsLinesAtItsPitch_data()
{
    QTest::addColumn<int>("pitch");
    QTest::newRow("tighter than the font's spacing") << 21;
    QTest::newRow("looser than the font's spacing") << 34;
}

void ControlsTest::labelPaintsLinesAtItsPitch()
{
    QFETCH(int, pitch);
    QWidget parent;
    auto *label = new Label(&parent);
    // Transparent and drawn in black, so Ink sees only the glyphs on white.
    label->setTransparent(true);
    label->setFont(kaiti(21));
    QPalette black = label->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(black);
    label->setLineHeight(pitch);
    // Four blanks are as wide as two characters: the third line ends where
    // the first does.
    label->setText(QStringLiteral("中国中国\r\n\r\n    中国\r\n中国中国"));
    // Four lines, one of them empty, give 4 * pitch: 84 at pitch 21 and 136 at pitch 34.
    QCOMPARE(label->height(), 4 * pitch);

    const Ink ink(label);
    const auto slot = [&](int line) { return ink.rows(line * pitch, (line + 1) * pitch); };
    // The first line, measured into the empty line below it, against the
    // last line: the same glyphs, so the same rows unless the label's
    // bottom edge cuts the last one off.
    const auto [top, bottom] = ink.rows(0, 2 * pitch);
    QVERIFY(top >= 0);
    // The last line's ink rows are the first line's shifted down by three pitches.
    QCOMPARE(slot(3), std::make_pair(top + 3 * pitch, bottom + 3 * pitch));
    // Each line keeps to its own slot.
    QCOMPARE(slot(1), std::make_pair(-1, -1));
    // The third line's leading blanks do not move its top: it starts within its slot where the
    // first line starts within its own.
    QCOMPARE(slot(2).first, top + 2 * pitch);
    // and it ends in the same column, since four blanks are as wide as two characters.
    QCOMPARE(ink.rightmost(2 * pitch, 3 * pitch), ink.rightmost(0, pitch));
}

void ControlsTest::flatPanelPaintsColourAndFrame()
{
    // Distinct colours for the face, highlight, shadow, window background and a second face, so
    // each pixel shows which part painted it.
    const QColor colour(0x84, 0xA3, 0xE4), light(0x11, 0x22, 0x33), dark(0x44, 0x55, 0x66);
    const QColor behind(0xCC, 0x00, 0x00), other(0x00, 0x99, 0x00);
    QWidget window;
    QPalette background = window.palette();
    background.setColor(QPalette::Window, behind);
    window.setPalette(background);
    window.setAutoFillBackground(true);
    window.resize(300, 200);
    auto *panel = new FlatPanel(&window);
    panel->setGeometry(10, 10, 100, 80);
    panel->setColor(colour);
    panel->setColorHighLight(light);
    panel->setColorShadow(dark);
    auto *inner = new FlatPanel(panel);
    inner->setGeometry(20, 20, 30, 30);
    // The inner panel takes its parent's colour, as the change to other below shows.
    inner->setParentColor(true);

    QImage shot = shotOf(panel);
    // On the 100x80 panel the top and left edges are the highlight and the right and bottom edges
    // the shadow.
    QCOMPARE(shot.pixelColor(50, 5), colour);
    QCOMPARE(shot.pixelColor(0, 0), light);
    QCOMPARE(shot.pixelColor(0, 40), light);
    QCOMPARE(shot.pixelColor(50, 0), light);
    QCOMPARE(shot.pixelColor(99, 40), dark);
    QCOMPARE(shot.pixelColor(50, 79), dark);
    QCOMPARE(shot.pixelColor(35, 35), colour); // the inner panel takes over the colour

    panel->setColor(other);
    QCOMPARE(shotOf(panel).pixelColor(35, 35), other);

    // Transparent, the face shows the window's background, but the frame is still drawn.
    panel->setTransparent(true);
    shot = shotOf(panel);
    QCOMPARE(shot.pixelColor(50, 5), behind);
    QCOMPARE(shot.pixelColor(0, 0), light);
    QCOMPARE(shot.pixelColor(99, 79), dark);
}

void ControlsTest::clientChildOfFlatPanelLiesOnePixelInside()
{
    FlatPanel panel;
    panel.resize(500, 281);
    auto *child = new QWidget(&panel);
    child->setProperty("align", "alClient");
    QVERIFY(showAndActivate(panel));
    // An alClient child fills the flat panel inside its one-pixel frame: 500x281 gives (1, 1, 498,
    // 279), each size less 2; a resize is followed.
    QCOMPARE(child->geometry(), QRect(1, 1, 498, 279));
    panel.resize(505, 233);
    QCOMPARE(child->geometry(), QRect(1, 1, 503, 231));
}

void ControlsTest::alignedChildrenOrder()
{
    Panel container;
    container.resize(300, 200);
    auto add = [&](const char *name, const char *align, const QRect &geometry) {
        auto *child = named<QWidget>(&container, name, geometry);
        child->setProperty("align", align);
        return child;
    };
    // Created in a mixed order: the kind decides, then the child order.
    add("top1", "alTop", {0, 0, 10, 20});
    add("client1", "alClient", {0, 0, 10, 10});
    add("left", "alLeft", {0, 0, 30, 10});
    add("bottom", "alBottom", {0, 0, 10, 10});
    add("right", "alRight", {0, 0, 40, 10});
    add("top2", "alTop", {0, 0, 10, 5});
    add("client2", "alClient", {0, 0, 10, 10});
    add("fixed", "alNone", {7, 8, 9, 10});
    QVERIFY(showAndActivate(container));

    auto rectOf = [&](const char *name) { return container.findChild<QWidget *>(name)->geometry(); };
    // Tops stack first in child order (20 and then 5, so top2 starts at 20), the bottom takes the
    // last 10 rows, and left and right share the height between: 200 - 25 - 10 = 165. Right starts
    // at 300 - 40 = 260, and each client fills the 230-wide gap from 30.
    QCOMPARE(rectOf("top1"), QRect(0, 0, 300, 20));
    QCOMPARE(rectOf("top2"), QRect(0, 20, 300, 5));
    QCOMPARE(rectOf("bottom"), QRect(0, 190, 300, 10));
    QCOMPARE(rectOf("left"), QRect(0, 25, 30, 165));
    QCOMPARE(rectOf("right"), QRect(260, 25, 40, 165));
    QCOMPARE(rectOf("client1"), QRect(30, 25, 230, 165));
    QCOMPARE(rectOf("client2"), QRect(30, 25, 230, 165));
    // alNone keeps its own geometry.
    QCOMPARE(rectOf("fixed"), QRect(7, 8, 9, 10));

    // A hidden child takes no room until it is shown again.
    container.findChild<QWidget *>("top1")->hide();
    // With top1 hidden, top2 moves up to 0 and the client grows to 200 - 5 - 10 = 185.
    QCOMPARE(rectOf("top2"), QRect(0, 0, 300, 5));
    QCOMPARE(rectOf("client1"), QRect(30, 5, 230, 185));
    container.findChild<QWidget *>("top1")->show();
    QCOMPARE(rectOf("client1"), QRect(30, 25, 230, 165));

    container.resize(400, 300);
    // At 400x300 the client spans 400 - 30 - 40 = 330 by 300 - 25 - 10 = 265.
    QCOMPARE(rectOf("client2"), QRect(30, 25, 330, 265));
    QCOMPARE(rectOf("fixed"), QRect(7, 8, 9, 10));
}

void ControlsTest::alignmentFollowsLateChanges()
{
    Panel container;
    container.resize(200, 100);
    // top has no align property yet, so at first it takes no room and the client fills the
    // container.
    auto *top = new QWidget(&container);
    top->resize(10, 30);
    auto *client = new QWidget(&container);
    client->setProperty("align", "alClient");
    QVERIFY(showAndActivate(container));
    QCOMPARE(client->geometry(), QRect(0, 0, 200, 100));

    top->setProperty("align", "alTop"); // set after creation, as a layout does
    // Setting the property later aligns at once: full width, its own height of 30 kept, and the
    // client moves below it.
    QCOMPARE(top->geometry(), QRect(0, 0, 200, 30));
    QCOMPARE(client->geometry(), QRect(0, 30, 200, 70));

    top->resize(200, 50); // an aligned child's own height counts
    QCOMPARE(client->geometry(), QRect(0, 50, 200, 50));

    // Deleting an aligned child gives its room back.
    delete top;
    QCOMPARE(client->geometry(), QRect(0, 0, 200, 100));
}

void ControlsTest::reparentedGridFillsOtherPanel()
{
    QWidget window;
    window.resize(800, 600);
    auto *upper = new FlatPanel(&window);
    upper->setGeometry(2, 24, 500, 281);
    auto *lower = new FlatPanel(&window);
    lower->setGeometry(0, 328, 505, 233);
    auto *grid = new DataGrid(upper);
    grid->setProperty("align", "alClient");
    auto *other = new DataGrid(lower);
    other->setProperty("align", "alClient");
    QVERIFY(showAndActivate(window));
    // The grid fills upper inside its frame: 500x281 less 2 each way.
    QCOMPARE(grid->geometry(), QRect(1, 1, 498, 279));

    // Each grid swaps panels and takes the client area of its new one; setParent() hides a widget,
    // so the visibility checks below matter.
    grid->setParent(lower);
    other->setParent(upper);
    QCOMPARE(grid->geometry(), QRect(1, 1, 503, 231));
    QCOMPARE(other->geometry(), QRect(1, 1, 498, 279));
    QVERIFY(grid->isVisible());
    QVERIFY(other->isVisible());

    // The old panel no longer lays the grid out.
    upper->resize(300, 100);
    // Resizing upper lays out only the grid it now holds: 300x100 gives (1, 1, 298, 98).
    QCOMPARE(grid->geometry(), QRect(1, 1, 503, 231));
    QCOMPARE(other->geometry(), QRect(1, 1, 298, 98));

    // A grid hidden on purpose stays hidden in its new panel.
    grid->hide();
    grid->setParent(upper);
    QVERIFY(grid->isHidden());
}

// Creates the QApplication the widget tests need and runs every test slot.
QTEST_MAIN(ControlsTest)
#include "tst_controls.moc"
