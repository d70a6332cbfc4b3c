// The application object and the form base: title, the default and the
// outermost handler, form creation and ownership, modal display, closing
// and the message loop.

#include "platform/core/Exception.h"
#include "platform/ui/Application.h"
#include "platform/ui/Form.h"
#include "support/MessageBoxRecorder.h"
#include "support/ModalScript.h"
#include "support/ApplicationTest.h"
#include "support/TestApplication.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QWindow>
#include <QtTest>

#include <memory>
#include <stdexcept>

using velistra::EAbort;
using velistra::EDatabaseError;
using velistra::EResNotFound;
using velistra::Exception;
using velistra::testing::MessageBoxRecorder;
using velistra::testing::ModalScript;
using velistra::ui::Application;
using velistra::ui::Form;

// Registers std::exception_ptr as a meta type so it can be used as a QTest data column and fetched
// with QFETCH.
Q_DECLARE_METATYPE(std::exception_ptr)

namespace {

// Only events of this custom type throw; every other event goes to the normal QObject handling.
constexpr QEvent::Type failingEventType = QEvent::Type(QEvent::User + 1);

// An object whose event handler fails, as a faulty handler of a window would.
class FailingReceiver : public QObject
{
public:
    // Incremented before the throw, so the count shows how many failing events actually reached
    // the handler.
    int handled = 0;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() != failingEventType)
            return QObject::event(event);
        ++handled;
        // The exception leaves event(). The tests expect the application to catch it, report it in
        // a default box and keep the loop running.
        throw EDatabaseError(QStringLiteral("Handler failed"));
    }
};

// Sees the reference that createForm fills while its constructor runs.
class ProbeForm : public Form
{
public:
    // The reference is read in the member initializer, that is, during construction. It holds the
    // new object only if createForm has already written it by then.
    explicit ProbeForm(ProbeForm *const *reference)
        : referenceDuringConstruction(*reference)
    {
    }
    ProbeForm *referenceDuringConstruction;
};

// Builds part of itself and then fails.
class FailingForm : public Form
{
public:
    // A QPointer turns null when its QObject is destroyed. The static survives the failed
    // constructor, so the test can see whether the half-built children were freed.
    static inline QPointer<QObject> partBuilt;

    FailingForm()
    {
        // Parented to the form under construction, so it is freed only if the partly built form's
        // QObject base is destroyed when the constructor throws.
        partBuilt = new QLabel(QStringLiteral("built before the failure"), this);
        throw EResNotFound(QStringLiteral("Resource TFailingForm not found"));
    }
};

// A window's destruction order, written to a shared list.
class RecordedObject : public QObject
{
public:
    RecordedObject(QString name, QStringList *log)
        : m_log(log)
    {
        // The name lets findGlobalComponent look the object up, and it is what the destructor
        // logs.
        setObjectName(std::move(name));
    }
    // Logs at destruction, so the list shows the order in which objects were freed.
    ~RecordedObject() override { m_log->append(objectName()); }

private:
    QStringList *m_log;
};

} // namespace

class TestStartupApplication : public velistra::testing::ApplicationTest
{
    Q_OBJECT

private slots:
    void init() { startApplication(); }

    void cleanup() { stopApplication(); }

    void titleFollowsTheExecutableName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        // The title is the base name up to the first dot, with the first character kept as it is
        // and the rest lowercased. For example "LOOKUP.EXE" becomes "L" + "ookup", and ".lookup"
        // gives an empty title.
        QTest::newRow("upper case with extension") << "LOOKUP.EXE" << "Lookup";
        QTest::newRow("cut at the first dot") << "Term.Lookup.exe" << "Term";
        QTest::newRow("directory dropped") << "/opt/adr/bin/LOOKUP.EXE" << "Lookup";
        QTest::newRow("first character kept as it is") << "/usr/bin/velistra" << "velistra";
        QTest::newRow("no extension") << "VELISTRA" << "Velistra";
        QTest::newRow("mixed case") << "AdrLookUp" << "Adrlookup";
        QTest::newRow("one character") << "X.exe" << "X";
        QTest::newRow("leading dot") << ".lookup" << "";
        QTest::newRow("Chinese name") << "/home/user/术语检索.exe" << "术语检索";
    }

    void titleFollowsTheExecutableName()
    {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QCOMPARE(Application::titleFromFileName(path), title);
    }

    void runningApplicationTakesItsTitleFromItsExecutable()
    {
        // This test's own executable is tst_startup_application.
        QCOMPARE(m_app->title(), QStringLiteral("tst_startup_application"));
    }

    // The default handler adds "." only after a character whose code is
    // greater than that of "."; the outermost handler after anything but ".".
    void periodRules_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("defaultText");
        QTest::addColumn<QString>("outermostMessage");
        QTest::newRow("letter") << "Disk full" << "Disk full." << "Disk full.";
        // "!" (0x21), ")" (0x29) and a blank (0x20) have codes below "." (0x2E), so the default
        // handler adds nothing after them. Digits, letters and the Chinese full stop have higher
        // codes and get a period.
        QTest::newRow("exclamation mark") << "Stop!" << "Stop!" << "Stop!.";
        QTest::newRow("closing parenthesis") << "Failed (3)" << "Failed (3)" << "Failed (3).";
        QTest::newRow("trailing blank") << "Failed " << "Failed " << "Failed .";
        QTest::newRow("digit") << "Error 3" << "Error 3." << "Error 3.";
        QTest::newRow("Chinese character") << "没有匹配的记录" << "没有匹配的记录." << "没有匹配的记录.";
        QTest::newRow("Chinese full stop") << "记录。" << "记录。." << "记录。.";
        QTest::newRow("period") << "Done." << "Done." << "Done.";
        QTest::newRow("empty") << "" << "" << "";
    }

    void periodRules()
    {
        QFETCH(QString, message);
        QFETCH(QString, defaultText);
        QFETCH(QString, outermostMessage);
        QCOMPARE(Application::defaultHandlerText(message), defaultText);
        // An address of 0 is shown as eight zero digits. The message ends with CRLF after the
        // period rule has been applied.
        QCOMPARE(Application::fatalErrorText(QStringLiteral("Exception"), QStringLiteral("velistra"), 0, message),
                 QStringLiteral("Exception Exception in module velistra at 00000000.\r\n") + outermostMessage
                     + QStringLiteral("\r\n"));
    }

    void outermostTextFormat()
    {
        // The address is written as eight upper-case hex digits, so 0x4a3f0 becomes 0004A3F0.
        QCOMPARE(Application::fatalErrorText(QStringLiteral("EResNotFound"), QStringLiteral("velistra"), 0x4a3f0,
                                             QStringLiteral("Resource TfrmMain not found")),
                 QStringLiteral("Exception EResNotFound in module velistra at 0004A3F0.\r\n"
                                "Resource TfrmMain not found.\r\n"));
    }

    void defaultHandlerShowsAnErrorBoxCaptionedWithTheTitle_data()
    {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("program's exception")
            << std::make_exception_ptr(EDatabaseError(QStringLiteral("adoqryBLFY: Cannot perform this operation on a closed dataset")))
            << QStringList{QStringLiteral("adoqryBLFY: Cannot perform this operation on a closed dataset.")};
        QTest::newRow("library's exception") << std::make_exception_ptr(std::runtime_error("out of range"))
                                             << QStringList{QStringLiteral("out of range.")};
        // An EAbort goes through the default handler without any box, so the expected list is
        // empty.
        QTest::newRow("abort is silent") << std::make_exception_ptr(EAbort(QStringLiteral("Operation aborted")))
                                         << QStringList{};
    }

    void defaultHandlerShowsAnErrorBoxCaptionedWithTheTitle()
    {
        QFETCH(std::exception_ptr, error);
        QFETCH(QStringList, texts);
        m_app->handleException(error);
        QCOMPARE(m_boxes->boxes().size(), texts.size());
        for (qsizetype i = 0; i < texts.size(); ++i) {
            const auto &box = m_boxes->boxes().at(i);
            QCOMPARE(box.text, texts.at(i));
            QCOMPARE(box.caption, m_app->title());
            QCOMPARE(box.icon, QMessageBox::Critical);
            // Boxes from the default handler have an owner; the outermost handler's box has none.
            QVERIFY(box.hasOwner);
        }
    }

    void outermostHandlerShowsApplicationErrorAndGivesExitCodeOne_data()
    {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<QString>("pattern");
        QTest::newRow("program's exception")
            << std::make_exception_ptr(EResNotFound(QStringLiteral("Resource TfrmMain not found")))
            << QStringLiteral("^Exception EResNotFound in module tst_startup_application at [0-9A-F]{8}\\.\r\n"
                              "Resource TfrmMain not found\\.\r\n$");
        // The message already ends in ".", so the outermost text adds no second one.
        QTest::newRow("message ending in a period")
            << std::make_exception_ptr(Exception(QStringLiteral("Cannot start.")))
            << QStringLiteral("^Exception Exception in module tst_startup_application at [0-9A-F]{8}\\.\r\n"
                              "Cannot start\\.\r\n$");
        // For an exception outside the program's own hierarchy the type name is
        // std::runtime_error, and "!" still gets a period.
        QTest::newRow("library's exception") << std::make_exception_ptr(std::runtime_error("no engine!"))
                                             << QStringLiteral("^Exception std::runtime_error in module "
                                                               "tst_startup_application at [0-9A-F]{8}\\.\r\n"
                                                               "no engine!\\.\r\n$");
    }

    void outermostHandlerShowsApplicationErrorAndGivesExitCodeOne()
    {
        QFETCH(std::exception_ptr, error);
        QFETCH(QString, pattern);
        // Static, and usable without a running loop; it shows the box and returns the exit code 1.
        QCOMPARE(Application::handleFatalException(error), 1);
        QCOMPARE(m_boxes->boxes().size(), 1);
        const auto &box = m_boxes->boxes().first();
        QCOMPARE(box.caption, QStringLiteral("Application Error"));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QVERIFY(!box.hasOwner);
        QVERIFY2(QRegularExpression(pattern).match(box.text).hasMatch(), qPrintable(box.text));
    }

    void createFormSetsTheReferenceBeforeTheConstructorRuns()
    {
        ProbeForm *form = nullptr;
        // Passing &form lets ProbeForm read, during construction, the same pointer that createForm
        // fills.
        m_app->createForm(form, &form);
        QVERIFY(form);
        QCOMPARE(form->referenceDuringConstruction, form);
        // The new form is the only owned component.
        QCOMPARE(m_app->components(), QList<QObject *>{form});
    }

    void failedCreationFreesThePartsAndPassesTheExceptionOn()
    {
        // A non-null stale value; after a failed creation createForm must have set the reference
        // to nullptr.
        FailingForm *form = reinterpret_cast<FailingForm *>(0x1); // stale value must be cleared
        QVERIFY_THROWS_EXCEPTION(EResNotFound, m_app->createForm(form));
        QCOMPARE(form, nullptr);
        // Null here means the label made before the throw was destroyed along with the failed
        // form.
        QVERIFY(FailingForm::partBuilt.isNull());
        QVERIFY(m_app->components().isEmpty());
        QCOMPARE(m_app->mainForm(), nullptr);
    }

    void firstFormCreatedThroughCreateFormBecomesTheMainWindow()
    {
        // Made through createOwned, not createForm, so it is owned but never the main window.
        Form *direct = m_app->createOwned<Form>(); // direct construction: never the main window
        QObject *module = nullptr;
        // The first createForm call, but of a plain QObject; since no window is created, the main
        // form stays unset.
        m_app->createForm(module); // no window
        QCOMPARE(m_app->mainForm(), nullptr);

        Form *first = nullptr;
        Form *second = nullptr;
        m_app->createForm(first);
        m_app->createForm(second);
        // Only the first Form created through createForm becomes the main window; the second does
        // not.
        QCOMPARE(m_app->mainForm(), first);
        QVERIFY(!first->isVisible());
        // A window handle exists even though the form was never shown.
        QVERIFY(first->windowHandle()); // its window exists, hidden
        // Components are listed in creation order, whichever way they were made.
        QCOMPARE(m_app->components(), (QList<QObject *>{direct, module, first, second}));
    }

    void ownedObjectsAreFreedLastCreatedFirst()
    {
        QStringList freed;
        auto *first = m_app->createOwned<RecordedObject>(QStringLiteral("first"), &freed);
        auto *early = m_app->createOwned<RecordedObject>(QStringLiteral("freed early"), &freed);
        // Named like the data-module global so it can be found by name; an unknown name gives
        // nullptr.
        auto *third = m_app->createOwned<RecordedObject>(QStringLiteral("DataModule1"), &freed);
        auto *last = m_app->createOwned<RecordedObject>(QStringLiteral("last"), &freed);
        QCOMPARE(m_app->findGlobalComponent(QStringLiteral("DataModule1")), third);
        QCOMPARE(m_app->findGlobalComponent(QStringLiteral("frmMissing")), nullptr);

        // Deleting an owned object removes it from the list right away, and its name is logged
        // first.
        delete early;
        QCOMPARE(m_app->components(), (QList<QObject *>{first, third, last}));

        m_app->freeComponents();
        // freeComponents frees the remaining objects in reverse creation order: last, DataModule1,
        // first.
        QCOMPARE(freed, (QStringList{"freed early", "last", "DataModule1", "first"}));
        QVERIFY(m_app->components().isEmpty());
    }

    void guardedHandsEveryExceptionToTheDefaultHandler()
    {
        bool after = false;
        // guarded catches the exception and passes it to the default handler, so the next line
        // still runs.
        Application::guarded([] { throw Exception(QStringLiteral("Filter rejected")); });
        after = true;
        QVERIFY(after);
        QCOMPARE(m_boxes->boxes().size(), 1);
        QCOMPARE(m_boxes->boxes().first().text, QStringLiteral("Filter rejected."));
        QCOMPARE(m_boxes->boxes().first().caption, m_app->title());
    }

    void exceptionEscapingAnEventHandlerIsReportedAndTheLoopGoesOn()
    {
        FailingReceiver receiver;
        QCoreApplication::postEvent(&receiver, new QEvent(failingEventType));
        QCoreApplication::postEvent(&receiver, new QEvent(failingEventType));
        // Both events are delivered, so the loop goes on after the first exception. Each failure
        // gives its own box.
        QCoreApplication::processEvents();
        QCOMPARE(receiver.handled, 2);
        QCOMPARE(m_boxes->boxes().size(), 2);
        QCOMPARE(m_boxes->boxes().first().text, QStringLiteral("Handler failed."));
    }

    void exceptionDuringAModalDisplayLeavesTheWindowOpen()
    {
        Form form;
        FailingReceiver receiver;
        bool openAfterFailure = false;
        ModalScript script;
        // The first step posts a failing event while the form is shown modally. The second runs
        // once that event has been handled, checks the form is still open, and closes it.
        script.once([&] { return form.isVisible(); },
                    [&] { QCoreApplication::postEvent(&receiver, new QEvent(failingEventType)); });
        script.once([&] { return receiver.handled == 1; },
                    [&] {
                        openAfterFailure = form.isVisible() && form.isShownModally();
                        form.close();
                    });
        QCOMPARE(form.showModal(), int(Form::mrCancel));
        QVERIFY(openAfterFailure);
        QCOMPARE(m_boxes->boxes().size(), 1);
    }

    // Every way a modal display can end gives mrCancel, except a result
    // that the program sets itself; the window is hidden afterwards.
    void modalDisplayEnds_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("result");
        QTest::newRow("close") << "close" << int(Form::mrCancel);
        QTest::newRow("window-system close request") << "window system" << int(Form::mrCancel);
        QTest::newRow("application terminated") << "terminate" << int(Form::mrCancel);
        QTest::newRow("result set by the program") << "result" << int(Form::mrOk);
    }

    void modalDisplayEnds()
    {
        QFETCH(QString, how);
        QFETCH(int, result);
        // A second window shown before the modal display. It must be blocked during the display
        // and still be visible afterwards.
        QWidget other; // another window of the program
        other.show();
        Form form;
        bool otherBlocked = false;
        bool escapeIgnored = false;
        ModalScript script;
        script.once([&] { return form.isVisible(); }, [&] {
            // The form's window being the application's modal window is what blocks input to the
            // other window.
            otherBlocked = QApplication::modalWindow() == form.windowHandle();
            // Escape does not end a modal display; the check on the next line confirms the form
            // stays open.
            QTest::keyClick(&form, Qt::Key_Escape);
            escapeIgnored = form.isVisible() && form.isShownModally();
            if (how == QLatin1String("close"))
                form.close();
            else if (how == QLatin1String("window system"))
                form.windowHandle()->close();
            else if (how == QLatin1String("terminate"))
                m_app->terminate();
            else
                form.setModalResult(Form::mrOk);
        });
        QCOMPARE(form.showModal(), result);
        QVERIFY(otherBlocked);
        QVERIFY(escapeIgnored);
        QVERIFY(!form.isVisible());
        QVERIFY(!form.isShownModally());
        // After the display ends, the form's modality goes back to NonModal.
        QCOMPARE(form.windowModality(), Qt::NonModal);
        QVERIFY(other.isVisible());
    }

    void modalDisplayAfterTerminationEndsAtOnce()
    {
        m_app->terminate();
        // terminate only posts a quit message; isTerminated turns true once the loop has processed
        // it.
        QCoreApplication::processEvents(); // the quit message sets the flag
        QVERIFY(m_app->isTerminated());
        Form form;
        // With the application already terminated, showModal returns mrCancel without waiting for
        // input.
        QCOMPARE(form.showModal(), int(Form::mrCancel));
        QVERIFY(!form.isVisible());
    }

    void closingTheMainWindowEndsTheMessageLoop()
    {
        Form *main = nullptr;
        m_app->createForm(main);
        // Set before run, so the main window must appear maximized when it is shown.
        main->setWindowState(Qt::WindowMaximized); // as its layout stores it
        bool shownMaximized = false;
        ModalScript script;
        script.once([&] { return main->isVisible(); }, [&] {
            shownMaximized = main->isMaximized();
            main->close();
        });
        // run shows the main form and runs the message loop until that form is closed.
        m_app->run();
        QVERIFY(!script.watchdogFired());
        QVERIFY(m_app->isTerminated());
        QVERIFY(shownMaximized);
        QVERIFY(main->isVisible()); // not hidden on the way; freed at shutdown
    }

    void closingAnotherWindowOnlyHidesIt()
    {
        Form *main = nullptr;
        Form *other = nullptr;
        m_app->createForm(main);
        m_app->createForm(other);
        other->show();
        // Closing a form that is not the main window hides it and leaves the application running.
        other->close();
        QCoreApplication::processEvents();
        QVERIFY(!other->isVisible());
        QVERIFY(!m_app->isTerminated());
    }

    void everyWindowCarriesTheProgramIcon()
    {
        Form form;
        QVERIFY(!form.windowIcon().isNull());
        // An equal cache key means the form carries the application's own icon, not just some
        // icon.
        QCOMPARE(form.windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
    }

    void layoutFontHeightsArePixelSizes()
    {
        QWidget parent;
        auto *child = new QLabel(&parent);
        parent.setFont(QFont(QStringLiteral("宋体")));
        // The property sets the widget's font pixel size. The label has no font of its own, so it
        // inherits both size and family from its parent.
        parent.setProperty("fontPixelSize", 21);
        QCOMPARE(parent.font().pixelSize(), 21);
        QCOMPARE(child->font().pixelSize(), 21);
        QCOMPARE(child->font().family(), parent.font().family());
    }
};

// The macro creates no application object; init and cleanup start and stop one for each test
// function.
QTEST_APPLESS_MAIN(TestStartupApplication)
#include "tst_startup_application.moc"
