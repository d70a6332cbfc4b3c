// The about box: its layout, where it opens, the keys and the life of one
// box per opening.

#include "app/About.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/Panel.h"
#include "support/MessageBoxRecorder.h"
#include "support/ModalScript.h"
#include "support/ApplicationTest.h"
#include "support/TestApplication.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QWindow>
#include <QtTest>

#include <memory>

using velistra::testing::MessageBoxRecorder;
using velistra::testing::ModalScript;
using velistra::ui::Application;

namespace {

// Returns the first visible about box among the top-level widgets, or nullptr; a hidden or closed
// box no longer counts, which is what makes each script rule's condition false again.
TfrmAbout *openBox()
{
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (auto *box = qobject_cast<TfrmAbout *>(window); box && box->isVisible())
            return box;
    }
    return nullptr;
}

} // namespace

class TestAbout : public velistra::testing::ApplicationTest
{
    Q_OBJECT

private slots:
    void init() { startApplication(); }

    // Every test must leave m_boxes empty; the check runs before the application is stopped.
    void cleanup()
    {
        QVERIFY(m_boxes->boxes().isEmpty());
        stopApplication();
    }

    // The box is shown before its panels' geometries are read, so the layout has placed them.
    void fixedDialogWithPictureTitleAndCloseButton()
    {
        TfrmAbout box;
        QCOMPARE(box.windowTitle(), QStringLiteral("关于"));
        QCOMPARE(box.windowType(), Qt::Dialog);
        QVERIFY(box.windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(!(box.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QCOMPARE(box.minimumSize(), QSize(405, 226));
        QCOMPARE(box.maximumSize(), QSize(405, 226));

        // Bottom strip first, then the left column, the rest to the texts.
        box.show();
        // Panel3 is the bottom 46 pixels (226 − 46 = 180), Panel1 the left 121 and Panel2 the
        // rest: 405 − 121 = 284 wide.
        QCOMPARE(box.Panel3->geometry(), QRect(0, 180, 405, 46));
        QCOMPARE(box.Panel1->geometry(), QRect(0, 0, 121, 180));
        QCOMPARE(box.Panel2->geometry(), QRect(121, 0, 284, 180));
        QCOMPARE(box.Image1->geometry(), QRect(0, 0, 121, 180));
        QVERIFY(box.Image1->hasScaledContents());
        QCOMPARE(box.Image1->pixmap().size(), QSize(93, 196));

        QCOMPARE(box.Label1->text(), QStringLiteral("Velistra"));
        QVERIFY(box.Label1->font().bold());
        QCOMPARE(box.Label1->font().pixelSize(), 21);
        QCOMPARE(box.Label4->text(), QStringLiteral("Version 1.0"));
        QCOMPARE(box.Label4->font().pixelSize(), 13);
        QVERIFY(!box.Label3->text().isEmpty());
        QCOMPARE(box.Copyright->geometry(), QRect(7, 133, 167, 18));

        QCOMPARE(box.bbtnClose->text(), QStringLiteral("退出"));
        QVERIFY(!box.bbtnClose->icon().isNull());
        QCOMPARE(box.bbtnClose->geometry(), QRect(319, 9, 75, 25));
    }

    void opensAtItsScreenPositionWithTheFocusOnTheCloseButton()
    {
        // The box's expected position below does not follow this window: it stays at 249, 130.
        QWidget mainWindow; // wherever the main window is
        mainWindow.setGeometry(400, 300, 500, 400);
        mainWindow.show();
        QPoint position;
        QString focused;
        QStringList focusable;
        ModalScript user;
        // Runs inside the box's modal loop: it records what it needs, then closes the box so that
        // showAboutBox returns.
        user.once([] { return openBox() != nullptr; }, [&] {
            TfrmAbout *box = openBox();
            position = box->pos();
            if (box->focusWidget())
                focused = box->focusWidget()->objectName();
            const auto children = box->findChildren<QWidget *>();
            for (QWidget *child : children) {
                if (child->focusPolicy() != Qt::NoFocus)
                    focusable << child->objectName();
            }
            box->close();
        });
        // Blocks until the box closes; the watchdog check tells a box closed by the script from
        // one ended by giveUp.
        showAboutBox();
        QVERIFY(!user.watchdogFired());
        QCOMPARE(position, QPoint(249, 130));
        QCOMPARE(focused, QStringLiteral("bbtnClose"));
        QCOMPARE(focusable, QStringList{QStringLiteral("bbtnClose")});
    }

    // Escape never closes the box; each of these does, and the box is
    // freed when it has closed.
    void closesByItsButtonTheKeysThatPressItAndTheCloseBox_data()
    {
        // Each row names the one action that should close the box after Escape has been tried.
        QTest::addColumn<QString>("how");
        QTest::newRow("Enter") << "Return";
        QTest::newRow("keypad Enter") << "Enter";
        QTest::newRow("Space") << "Space";
        QTest::newRow("click") << "click";
        QTest::newRow("close box") << "close box";
    }

    void closesByItsButtonTheKeysThatPressItAndTheCloseBox()
    {
        QFETCH(QString, how);
        QPointer<TfrmAbout> shown;
        bool ownedWhileShown = false;
        bool openAfterEscape = false;
        ModalScript user;
        user.once([] { return openBox() != nullptr; }, [&] {
            shown = openBox();
            // While shown, the box is listed among the application's components; after it closes
            // the list must be empty again.
            ownedWhileShown = m_app->components().contains(shown.data());
            QWidget *focus = shown->focusWidget();
            QTest::keyClick(focus, Qt::Key_Escape);
            // The QPointer check keeps this from touching a box that Escape had already freed.
            openAfterEscape = shown && shown->isVisible() && shown->isShownModally();
            if (how == QLatin1String("Return"))
                QTest::keyClick(focus, Qt::Key_Return);
            else if (how == QLatin1String("Enter"))
                QTest::keyClick(focus, Qt::Key_Enter, Qt::KeypadModifier);
            else if (how == QLatin1String("Space"))
                QTest::keyClick(focus, Qt::Key_Space);
            else if (how == QLatin1String("click"))
                QTest::mouseClick(shown->bbtnClose, Qt::LeftButton);
            else
                shown->windowHandle()->close();
        });
        showAboutBox();
        QVERIFY(!user.watchdogFired());
        QVERIFY(ownedWhileShown);
        QVERIFY(openAfterEscape);
        // A null QPointer proves the box was deleted, not just hidden.
        QVERIFY(shown.isNull());
        QVERIFY(m_app->components().isEmpty());
    }

    void eachOpeningBuildsAFreshBox()
    {
        QList<QPointer<TfrmAbout>> boxes;
        QList<QPoint> positions;
        QStringList publishers;
        ModalScript user;
        // whenever fires once per opening: after close the box is no longer visible, so the
        // condition stays false until showAboutBox builds the next one.
        user.whenever([] { return openBox() != nullptr; }, [&] {
            TfrmAbout *box = openBox();
            boxes << box;
            positions << box->pos();
            publishers << box->Label3->text();
            // Nothing of this may carry over to the next box.
            box->Label3->setText(QStringLiteral("changed in an earlier box"));
            box->move(10, 10);
            box->close();
        });
        showAboutBox();
        // Between the two openings exactly one box was seen, and it is already freed.
        QCOMPARE(boxes.size(), 1);
        QVERIFY(boxes.first().isNull());
        showAboutBox();
        QVERIFY(!user.watchdogFired());
        QCOMPARE(boxes.size(), 2);
        QVERIFY(boxes.at(1).isNull());
        // Both boxes open at 249, 130 although the first was moved to 10, 10, and the second shows
        // the original publisher text, not the one set in the first.
        QCOMPARE(positions, (QList<QPoint>{QPoint(249, 130), QPoint(249, 130)}));
        QCOMPARE(publishers.at(1), publishers.at(0));
        QVERIFY(m_app->components().isEmpty());
    }
};

// Creates no application object; each test's init starts its own and cleanup stops it.
QTEST_APPLESS_MAIN(TestAbout)
#include "tst_about.moc"
