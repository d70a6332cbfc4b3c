// The splash window: its look, the preface label, and the only ways it
// closes.

#include "app/Preface.h"
#include "app/SplashForm.h"
#include "platform/ui/Application.h"
#include "platform/ui/FlatButton.h"
#include "platform/ui/Label.h"
#include "support/MessageBoxRecorder.h"
#include "support/ModalScript.h"
#include "support/ApplicationTest.h"
#include "support/TestApplication.h"

#include <QLabel>
#include <QWindow>
#include <QtMath>
#include <QtTest>

#include <memory>

using velistra::testing::MessageBoxRecorder;
using velistra::testing::ModalScript;
using velistra::ui::Application;
using velistra::ui::Form;

namespace {

// Where the keyboard sends a key: the focused control, or the window.
QWidget *keyTarget(QWidget *window)
{
    return window->focusWidget() ? window->focusWidget() : window;
}

} // namespace

class TestSplash : public velistra::testing::ApplicationTest
{
    Q_OBJECT

private slots:
    void init() { startApplication(); }

    void cleanup()
    {
        QVERIFY(m_boxes->boxes().isEmpty());
        stopApplication();
    }

    void borderlessPictureOverTheWholeWindowAtTheScreenCorner()
    {
        TfrmSplash splash;
        QVERIFY(splash.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(splash.windowType(), Qt::Window);
        QCOMPARE(splash.size(), QSize(792, 573));
        QCOMPARE(splash.pos(), QPoint(0, 0));

        // The picture, decoded from its JPEG, stretched over the whole area.
        QCOMPARE(splash.Image1->geometry(), splash.rect());
        QVERIFY(splash.Image1->hasScaledContents());
        QCOMPARE(splash.Image1->pixmap().size(), QSize(768, 512));

        QCOMPARE(splash.fbtnEnter->geometry(), QRect(360, 504, 89, 25));
        QCOMPARE(splash.fbtnEnter->caption(), QStringLiteral("进入"));
        QVERIFY(splash.fbtnEnter->transparentAlways());
        QCOMPARE(splash.fbtnEnter->font().pixelSize(), 21);
        QCOMPARE(splash.fbtnEnter->palette().color(QPalette::WindowText), QColor(Qt::white));
        // The button lies above the label, the label above the picture.
        QVERIFY(splash.children().indexOf(splash.Image1) < splash.children().indexOf(splash.Label1));
        QVERIFY(splash.children().indexOf(splash.Label1) < splash.children().indexOf(splash.fbtnEnter));
    }

    void prefaceLabelTakesTheSizeOfItsText()
    {
        TfrmSplash splash;
        const QString preface = velistra::app::splashPreface();
        QCOMPARE(splash.Label1->text(), preface);
        QVERIFY(splash.Label1->transparent());
        QCOMPARE(splash.Label1->font().family(), QStringLiteral("楷体_GB2312"));
        QCOMPARE(splash.Label1->font().pixelSize(), 21);
        QCOMPARE(splash.Label1->pos(), QPoint(56, 56));

        // As wide as the widest line, 20 lines high at the Kai face's own
        // character height, 21 pixels.
        QCOMPARE(splash.Label1->lineHeight(), 21);
        const QFontMetricsF metrics(splash.Label1->font());
        const QStringList lines = preface.split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 20);
        qreal widest = 0;
        for (const QString &line : lines)
            widest = std::max(widest, metrics.horizontalAdvance(line));
        QCOMPARE(splash.Label1->width(), qCeil(widest));
        QCOMPARE(splash.Label1->height(), 20 * 21);

        // The whole preface stands on the picture's light panel, which ends
        // at about y = 495, above the enter button on the dark band.
        QVERIFY(splash.Label1->geometry().bottom() < 495);
        QVERIFY(splash.Label1->geometry().right() < 740);
        QVERIFY(splash.Label1->geometry().bottom() < splash.fbtnEnter->y());

        // The closing lines end at the same x.
        const qreal closingEnd = metrics.horizontalAdvance(lines.at(17));
        QCOMPARE(metrics.horizontalAdvance(lines.at(18)), closingEnd);
        QCOMPARE(metrics.horizontalAdvance(lines.at(19)), closingEnd);
    }

    void keysDoNothingUntilAPressHasFocusedTheButton()
    {
        TfrmSplash splash;
        bool openAfterKeys = false;
        bool focusOnNothing = false;
        bool openAfterOtherClicks = false;
        bool buttonFocusedAfterPress = false;
        ModalScript user;
        user.once([&] { return splash.isVisible(); }, [&] {
            focusOnNothing = splash.focusWidget() == nullptr;
            for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape, Qt::Key_Tab, Qt::Key_Space})
                QTest::keyClick(keyTarget(&splash), key);
            openAfterKeys = splash.isVisible() && splash.isShownModally();

            // A right click, and a left press released outside the button.
            QTest::mouseClick(splash.fbtnEnter, Qt::RightButton);
            QTest::mousePress(splash.fbtnEnter, Qt::LeftButton);
            QTest::mouseRelease(splash.fbtnEnter, Qt::LeftButton, {}, QPoint(-30, -30));
            openAfterOtherClicks = splash.isVisible() && splash.isShownModally();
            buttonFocusedAfterPress = splash.focusWidget() == splash.fbtnEnter;

            QTest::keyClick(keyTarget(&splash), Qt::Key_Space);
        });
        QCOMPARE(splash.showModal(), int(Form::mrCancel));
        QVERIFY(focusOnNothing);
        QVERIFY(openAfterKeys);
        QVERIFY(openAfterOtherClicks);
        QVERIFY(buttonFocusedAfterPress);
        QVERIFY(!splash.isVisible());
    }

    void everyWayOfClosingEndsTheDisplayWithCancel_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("click on the enter button") << "click";
        QTest::newRow("window-system close request") << "window system";
    }

    void everyWayOfClosingEndsTheDisplayWithCancel()
    {
        QFETCH(QString, how);
        auto *splash = m_app->createOwned<TfrmSplash>();
        ModalScript user;
        user.once([&] { return splash->isVisible(); }, [&] {
            if (how == QLatin1String("click"))
                QTest::mouseClick(splash->fbtnEnter, Qt::LeftButton);
            else
                splash->windowHandle()->close();
        });
        QCOMPARE(splash->showModal(), int(Form::mrCancel));
        // Hidden, but there until start-up frees it.
        QVERIFY(!splash->isVisible());
        QVERIFY(m_app->components().contains(splash));
    }
};

QTEST_APPLESS_MAIN(TestSplash)
#include "tst_splash.moc"
