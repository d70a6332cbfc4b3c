// The program's start-up and shutdown with the real data module and
// windows: the order of the steps, what is on screen when, what a missing
// database or a failing step leads to, and the exit code.

#include "app/SearchForm2.h"
#include "app/SplashForm.h"
#include "app/Startup.h"
#include "data/DM.h"
#include "platform/core/Exception.h"
#include "platform/db/DatabaseRuntime.h"
#include "platform/ui/Application.h"
#include "platform/ui/FlatButton.h"
#include "support/MessageBoxRecorder.h"
#include "support/ModalScript.h"
#include "support/TestApplication.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

#include <memory>

using velistra::EResNotFound;
using velistra::app::Startup;
using velistra::db::DatabaseRuntime;
using velistra::testing::MessageBoxRecorder;
using velistra::testing::ModalScript;
using velistra::ui::Application;

namespace {

// Goes through every top-level widget and matches by Qt class name through inherits(), so
// subclasses count too. The watcher uses it, at the moment one of the two windows is shown, to see
// whether the other one is already visible.
bool anyVisibleWindowOf(const char *className)
{
    const auto windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [className](const QWidget *window) {
        return window->isVisible() && window->inherits(className);
    });
}

// Writes the shows and hides of the splash and main windows to the
// timeline and checks, as each window appears, what must hold then.
class WindowWatcher : public QObject
{
public:
    explicit WindowWatcher(QStringList &timeline)
        : m_timeline(timeline)
    {
        // Installed on the application, the filter sees events for every object in the process,
        // not only the two windows. That is why eventFilter has to sort out which events matter.
        qApp->installEventFilter(this);
    }

    // Set by ObservedStartup::shutDown. From then on nothing is recorded, so the hides during
    // teardown never reach the timeline, which is why the expected timelines have no "hide
    // TfrmMain".
    bool stopped = false;
    bool storeExistedAtSplash = false;
    // Sticky: once any show finds the other window visible, it stays true for the rest of the run.
    bool onScreenTogether = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only Show and Hide events raised by the program pass this check. Spontaneous ones come
        // from the window system and could add a second entry for the same change.
        if (stopped || event->spontaneous() || (event->type() != QEvent::Show && event->type() != QEvent::Hide))
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        // Child widgets also get Show events when their window appears; only top-level windows are
        // logged.
        if (!widget || !widget->isWindow())
            return false;
        const bool splash = widget->inherits("TfrmSplash");
        if (!splash && !widget->inherits("TfrmMain"))
            return false;
        const bool show = event->type() == QEvent::Show;
        // An entry names the most-derived class, for example "show TfrmSplash". This is the same
        // text the expected timelines compare against.
        m_timeline << QStringLiteral("%1 %2").arg(show ? "show" : "hide", widget->metaObject()->className());
        if (show && splash)
            storeExistedAtSplash = DataModule1 != nullptr;
        if (show)
            onScreenTogether |= anyVisibleWindowOf(splash ? "TfrmMain" : "TfrmSplash");
        // Always lets the event through; the watcher only observes.
        return false;
    }

private:
    QStringList &m_timeline;
};

// The real start-up, with each step written to the timeline; one step can
// be made to fail as if its object could not be created at all.
class ObservedStartup : public Startup
{
public:
    ObservedStartup(Application &application, QStringList &timeline, WindowWatcher &watcher, QString failingStep)
        : Startup(application)
        , m_timeline(timeline)
        , m_watcher(watcher)
        , m_failingStep(std::move(failingStep))
    {
    }

    // Written when DataModule1 is destroyed. runsInOrderAndEndsWithExitCodeZero expects it true,
    // which means the data module is freed while the database runtime still runs.
    bool runtimeUpWhileStoreFreed = false;

protected:
    // failIf runs before the base call, so a failing step throws before any of its real work is
    // done, as if its object could not be created.
    void startDatabaseRuntime() override
    {
        failIf(QStringLiteral("runtime"));
        Startup::startDatabaseRuntime();
    }

    void createDataModule() override
    {
        failIf(QStringLiteral("data module"));
        Startup::createDataModule();
        m_timeline << QStringLiteral("created DataModule1");
        // Connected only after the base call has set the DataModule1 global. The lambda captures
        // this, which works because the startup object lives until exec has returned and shutdown
        // has freed the module.
        QObject::connect(DataModule1, &QObject::destroyed, [this] {
            m_timeline << QStringLiteral("freed DataModule1");
            runtimeUpWhileStoreFreed = DatabaseRuntime::isRunning();
        });
    }

    void createMainForm() override
    {
        failIf(QStringLiteral("main window"));
        Startup::createMainForm();
        m_timeline << QStringLiteral("created TfrmMain");
        QObject::connect(frmMain, &QObject::destroyed, [this] { m_timeline << QStringLiteral("freed TfrmMain"); });
    }

    // The splash step never fails. Only its freeing is logged; its show and hide come from the
    // watcher.
    void createSplash() override
    {
        Startup::createSplash();
        QObject::connect(frmSplash, &QObject::destroyed, [this] { m_timeline << QStringLiteral("freed TfrmSplash"); });
    }

    void shutDown() noexcept override
    {
        // Stops the watcher before teardown starts. Then "shutdown" in the timeline marks where
        // every later entry is a freeing.
        m_watcher.stopped = true;
        m_timeline << QStringLiteral("shutdown");
        Startup::shutDown();
    }

private:
    void failIf(const QString &step)
    {
        // The thrown message is "Resource <step> not found". failingStepEndsTheProgram checks that
        // it closes the box text, followed by "." and CRLF.
        if (step == m_failingStep)
            throw EResNotFound(QStringLiteral("Resource %1 not found").arg(step));
    }

    QStringList &m_timeline;
    WindowWatcher &m_watcher;
    QString m_failingStep;
};

// Runs the program's start-up in the current directory, playing a user
// who presses the splash window's enter button and closes the main window
// with its close box.
struct Run
{
    // One list shared by the watcher, the startup's step hooks and the message-box observer.
    // Together they give a single ordered record of the run.
    QStringList timeline;
    QList<velistra::ui::MessageBoxRequest> boxes;
    QString title;
    // Stays -1 if exec never returns a value; otherwise it holds exec's result.
    int exitCode = -1;
    bool storeExistedAtSplash = false;
    bool onScreenTogether = false;
    bool mainShownMaximized = false;
    bool runtimeUpWhileStoreFreed = false;
    bool watchdogFired = false;
    bool everythingFreed = false;

    static Run start(const QString &failingStep = {})
    {
        Run run;
        // Each run builds its own application object, so every run starts with no components and
        // no globals set.
        auto application = velistra::testing::makeApplication();
        run.title = application->title();
        MessageBoxRecorder recorder;
        // Each box is logged as "box <caption>" at the moment it is shown. This places it among
        // the window and step entries.
        recorder.setObserver([&run](const velistra::ui::MessageBoxRequest &box) {
            run.timeline << QStringLiteral("box %1").arg(box.caption);
        });
        WindowWatcher watcher(run.timeline);
        ModalScript user;
        // whenever acts each time its condition holds. The click happens only while the splash is
        // both visible and shown modally, because only a left click on the enter button closes it.
        user.whenever([] { return frmSplash && frmSplash->isVisible() && frmSplash->isShownModally(); },
                      [] { QTest::mouseClick(frmSplash->fbtnEnter, Qt::LeftButton); });
        // Records the window state before closing. The window-system close on the main window is
        // what ends the message loop.
        user.whenever([] { return frmMain && frmMain->isVisible(); }, [&run] {
            run.mainShownMaximized = frmMain->isMaximized();
            frmMain->windowHandle()->close();
        });

        ObservedStartup startup(*application, run.timeline, watcher, failingStep);
        // exec covers everything: start-up steps, the splash, the message loop and shutdown. The
        // results below are read only after it returns.
        run.exitCode = startup.exec();

        run.boxes = recorder.boxes();
        run.storeExistedAtSplash = watcher.storeExistedAtSplash;
        run.onScreenTogether = watcher.onScreenTogether;
        run.runtimeUpWhileStoreFreed = startup.runtimeUpWhileStoreFreed;
        run.watchdogFired = user.watchdogFired();
        // Checks four things after exec: no owned component left, all three globals cleared, and
        // the database runtime stopped.
        run.everythingFreed = application->components().isEmpty() && !DataModule1 && !frmMain && !frmSplash
                              && !DatabaseRuntime::isRunning();
        return run;
    }
};

// Makes a directory the current one for as long as it lives.
class CurrentDirectory
{
public:
    // Saves the current path before switching. The destructor restores it even when a QVERIFY
    // returns early, so later test functions in the process start from the original directory.
    explicit CurrentDirectory(const QString &path)
        : m_previous(QDir::currentPath())
    {
        QDir::setCurrent(path);
    }
    ~CurrentDirectory() { QDir::setCurrent(m_previous); }

private:
    QString m_previous;
};

// The normal order of events. The data module exists before the splash shows, and the splash is
// hidden before the main window is created. The splash is also freed before the main window shows.
// During shutdown the main window is freed before the data module.
const QStringList windowsThroughShutdown{
    QStringLiteral("created DataModule1"), QStringLiteral("show TfrmSplash"), QStringLiteral("hide TfrmSplash"),
    QStringLiteral("created TfrmMain"),    QStringLiteral("freed TfrmSplash"), QStringLiteral("show TfrmMain"),
    QStringLiteral("shutdown"),            QStringLiteral("freed TfrmMain"),   QStringLiteral("freed DataModule1"),
};

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void runsInOrderAndEndsWithExitCodeZero()
    {
        // Start-up opens ADR.mdb from the current directory, as the copies below show. So this run
        // starts in the folder of the sample database.
        CurrentDirectory directory(QFileInfo(QStringLiteral(SAMPLE_DATABASE)).absolutePath());
        const Run run = Run::start();
        QVERIFY(!run.watchdogFired);
        QCOMPARE(run.timeline, windowsThroughShutdown);
        QVERIFY(run.boxes.isEmpty());
        QVERIFY(run.storeExistedAtSplash);
        // The splash and the main window are never visible at the same moment.
        QVERIFY(!run.onScreenTogether);
        QVERIFY(run.mainShownMaximized);
        QVERIFY(run.runtimeUpWhileStoreFreed);
        QVERIFY(run.everythingFreed);
        QCOMPARE(run.exitCode, 0);
    }

    // A file that cannot be opened, or one without the terminology's
    // tables: each failing component reports in a box of its own, in order,
    // and the program runs on and ends normally.
    void unusableDatabaseIsReportedPerComponentAndTheProgramGoesOn_data()
    {
        QTest::addColumn<QString>("database"); // copied in as ADR.mdb; empty: none
        QTest::addColumn<QStringList>("expected"); // what each box says, in order

        const QString missing = QStringLiteral("Could not find the database file");
        // Five boxes here against four in the last row. When the file cannot be opened, one more
        // component fails than when only the queries do.
        QTest::newRow("missing") << QString() << QStringList{missing, missing, missing, missing, missing};
        const QString password = QStringLiteral("protected by a database password");
        QTest::newRow("database password")
            << QStringLiteral(SOURCE_DIR "/tests/fixtures/access/V2000_with-password.mdb")
            << QStringList{password, password, password, password, password};
        // The connection opens; only the four queries find no table.
        QTest::newRow("Access file without the terminology")
            << QStringLiteral(SOURCE_DIR "/tests/fixtures/access/delTestV2000.mdb")
            << QStringList{QStringLiteral("\"SELECT * FROM LJXT\" cannot be run: the database file"),
                           QStringLiteral("\"SELECT * FROM WHOART\" cannot be run: the database file"),
                           QStringLiteral("WHERE SID=? OR SID=? OR SID=?\" cannot be run: the database file"),
                           QStringLiteral("WHERE SID1=? OR SID2=? OR SID3=?\" cannot be run: the database file")};
    }

    void unusableDatabaseIsReportedPerComponentAndTheProgramGoesOn()
    {
        QFETCH(QString, database);
        QFETCH(QStringList, expected);
        // The temporary folder and any copied file are removed when the test function ends.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        if (!database.isEmpty())
            QVERIFY(QFile::copy(database, folder.filePath(QStringLiteral("ADR.mdb"))));
        CurrentDirectory directory(folder.path());
        const Run run = Run::start();
        QVERIFY(!run.watchdogFired);

        // Boxes come before "created DataModule1", because that entry is logged only after the
        // base createDataModule returns. The caption is the application title, so with five
        // expected texts the timeline starts with five "box tst_startup" entries.
        const QString box = QStringLiteral("box %1").arg(run.title);
        QStringList boxes;
        for (int i = 0; i < expected.size(); ++i)
            boxes.append(box);
        QCOMPARE(run.timeline, boxes + windowsThroughShutdown);
        QCOMPARE(run.boxes.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            const auto &request = run.boxes.at(i);
            QCOMPARE(request.caption, QStringLiteral("tst_startup"));
            QCOMPARE(request.icon, QMessageBox::Critical);
            // Only a substring is required, so the rest of the database error text may vary; every
            // box must still name ADR.mdb.
            QVERIFY2(request.text.contains(expected.at(i)), qPrintable(request.text));
            QVERIFY2(request.text.contains(QLatin1String("ADR.mdb")), qPrintable(request.text));
        }
        QVERIFY(run.everythingFreed);
        QCOMPARE(run.exitCode, 0);
    }

    // A step whose object cannot be created ends start-up: one box
    // captioned "Application Error", no later step, exit code 1.
    void failingStepEndsTheProgram_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QStringList>("timeline");
        // When the runtime or the data module fails, nothing has been created yet. The timeline
        // therefore holds only the box and shutdown, with no windows and no freeing.
        QTest::newRow("database runtime")
            << "runtime" << QStringList{QStringLiteral("box Application Error"), QStringLiteral("shutdown")};
        QTest::newRow("data module")
            << "data module" << QStringList{QStringLiteral("box Application Error"), QStringLiteral("shutdown")};
        // When the main window fails, the data module and the splash already exist, and shutdown
        // frees them with the splash first. No TfrmMain entry appears because that step threw
        // before creating anything.
        QTest::newRow("main window") << "main window"
                                     << QStringList{QStringLiteral("created DataModule1"),
                                                    QStringLiteral("show TfrmSplash"),
                                                    QStringLiteral("hide TfrmSplash"),
                                                    QStringLiteral("box Application Error"),
                                                    QStringLiteral("shutdown"),
                                                    QStringLiteral("freed TfrmSplash"),
                                                    QStringLiteral("freed DataModule1")};
    }

    void failingStepEndsTheProgram()
    {
        QFETCH(QString, step);
        QFETCH(QStringList, timeline);
        CurrentDirectory directory(QFileInfo(QStringLiteral(SAMPLE_DATABASE)).absolutePath());
        const Run run = Run::start(step);
        QVERIFY(!run.watchdogFired);
        QCOMPARE(run.timeline, timeline);
        QCOMPARE(run.boxes.size(), 1);
        // The outermost box has no owner window, unlike the default handler's boxes.
        QVERIFY(!run.boxes.first().hasOwner);
        QVERIFY2(run.boxes.first().text.startsWith(QStringLiteral("Exception EResNotFound in module tst_startup at ")),
                 qPrintable(run.boxes.first().text));
        // The address in the middle of the text varies, so only the start and the end are fixed.
        // For step "runtime" the text ends ".\r\nResource runtime not found.\r\n".
        QVERIFY(run.boxes.first().text.endsWith(QStringLiteral(".\r\nResource %1 not found.\r\n").arg(step)));
        QVERIFY(run.everythingFreed);
        QCOMPARE(run.exitCode, 1);
    }
};

// The macro creates no application object; each Run builds and drops its own.
QTEST_APPLESS_MAIN(TestStartup)
#include "tst_startup.moc"
