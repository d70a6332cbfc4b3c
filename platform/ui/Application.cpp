/*
 * Holds the process-wide QApplication subclass, reachable through a static pointer that the
 * constructor sets and the destructor clears. It keeps an owned list of components, deleted newest
 * first, and records the first Form it is given as the main window. run and processMessagesUntil
 * drive nested event loops until a Quit event or aboutToQuit marks the program terminated, which
 * exits every loop registered at that moment. Exceptions that escape event handlers are caught in
 * notify and shown in a message box. Fatal start-up errors are formatted with the module and
 * offset of the handler's call site.
 */
#include "platform/ui/Application.h"

#include "platform/core/Exception.h"
#include "platform/db/ErrorReporter.h"
#include "platform/ui/FontSubstitutions.h"
#include "platform/ui/Form.h"
#include "platform/ui/MessageBoxes.h"

#include <QDynamicPropertyChangeEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QIcon>
#include <QScopeGuard>
#include <QWidget>

#include <cxxabi.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <typeinfo>

namespace velistra::ui {

namespace {

// reportException writes to stderr instead of showing a box while this is null.
Application *s_instance = nullptr;

// Layouts give font heights in pixels through this dynamic property, since
// a layout's font holds point sizes only.
constexpr char fontPixelSizeProperty[] = "fontPixelSize";

QString demangledName(const std::type_info &type)
{
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, hence std::free as deleter. On a nonzero status
    // the mangled name is used as it is.
    const std::unique_ptr<char, void (*)(void *)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? QString::fromUtf8(name.get()) : QString::fromUtf8(type.name());
}

struct ExceptionReport
{
    QString className;
    QString message;
    bool silent = false;
};

ExceptionReport describe(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const EAbort &e) {
        return {QString::fromLatin1(e.className()), e.message(), true};
    } catch (const Exception &e) {
        return {QString::fromLatin1(e.className()), e.message()};
    } catch (const std::exception &e) {
        return {demangledName(typeid(e)), QString::fromUtf8(e.what())};
    } catch (...) {
        // For a thrown non-class value this gives the type's name, for instance the demangled name
        // of int.
        const std::type_info *type = abi::__cxa_current_exception_type();
        const QString name = type ? demangledName(*type) : QStringLiteral("Exception");
        return {name, QStringLiteral("Exception %1").arg(name)};
    }
}

// The text must not be empty. A trailing surrogate pair is joined so a character outside the BMP
// compares as one code point.
char32_t lastCodePoint(const QString &text)
{
    const QChar last = text.back();
    if (last.isLowSurrogate() && text.size() > 1 && text.at(text.size() - 2).isHighSurrogate())
        return QChar::surrogateToUcs4(text.at(text.size() - 2), last);
    return last.unicode();
}

QString executableFileName()
{
    if (QCoreApplication::instance())
        return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    std::error_code ignored;
    // This serves before QCoreApplication exists. If the link cannot be read, the error is ignored
    // and the name comes out empty.
    const auto path = std::filesystem::read_symlink("/proc/self/exe", ignored);
    return QString::fromStdString(path.filename().string());
}

struct CodeLocation
{
    QString moduleName;
    quintptr offset = 0;
};

// The module that holds a code address and the address's offset from the
// module's start.
CodeLocation locate(const void *address)
{
    Dl_info info{};
    if (address && dladdr(address, &info) != 0 && info.dli_fbase) {
        QString module = info.dli_fname ? QFileInfo(QString::fromLocal8Bit(info.dli_fname)).fileName()
                                        : QString();
        if (module.isEmpty())
            module = executableFileName();
        // Example: an address 0x7f001234 in a module loaded at base 0x7f000000 gives offset
        // 0x1234.
        return {module, reinterpret_cast<quintptr>(address) - reinterpret_cast<quintptr>(info.dli_fbase)};
    }
    return {executableFileName(), 0};
}

void applyFontPixelSize(QWidget *widget)
{
    bool ok = false;
    const int pixels = widget->property(fontPixelSizeProperty).toInt(&ok);
    // The property must convert to a positive integer; otherwise the font is left unchanged.
    if (!ok || pixels <= 0)
        return;
    QFont font = widget->font();
    font.setPixelSize(pixels);
    widget->setFont(font);
}

} // namespace

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
    , m_title(titleFromFileName(applicationFilePath()))
{
    s_instance = this;
    // Database components that fail while nobody waits for them (opening as
    // the data module is created) report to the default handler.
    db::setDefaultErrorReporter(&Application::reportException);
    // Only the main window's close ends the program; the splash window
    // closing while nothing else is shown must not.
    setQuitOnLastWindowClosed(false);
    installFontSubstitutions();
    setWindowIcon(QIcon(QStringLiteral(":/icon/velistra.png")));
    // Quitting through Qt's own path also exits the nested loops started by processMessagesUntil.
    connect(this, &QCoreApplication::aboutToQuit, this, &Application::markTerminated);
}

Application::~Application()
{
    // Components are freed while s_instance still points here, so code they run as they go can
    // still reach the application.
    freeComponents();
    if (s_instance == this) {
        s_instance = nullptr;
        db::setDefaultErrorReporter({});
    }
}

Application *Application::instance()
{
    return s_instance;
}

QString Application::titleFromFileName(const QString &path)
{
    // Example: "/opt/VELISTRA.EXE" gives "VELISTRA" and then "Velistra". The cut is at the first
    // dot, so "a.b.c" keeps only "a".
    QString name = path.section(QLatin1Char('/'), -1);
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    if (name.size() > 1)
        name = name.left(1) + name.mid(1).toLower();
    return name;
}

Form *Application::mainForm() const
{
    return m_mainForm.data();
}

void Application::adopt(QObject *object)
{
    insertComponent(object);
}

void Application::adoptCreatedForm(QObject *object)
{
    auto *form = dynamic_cast<Form *>(object);
    // Only the first Form becomes the main form; later forms and non-form objects are ignored
    // here.
    if (!form || m_mainForm)
        return;
    m_mainForm = form;
    form->createWindowHandle();
}

void Application::insertComponent(QObject *object)
{
    // A null or already-listed object is ignored, so each one is deleted at most once.
    if (!object || std::find(m_components.begin(), m_components.end(), object) != m_components.end())
        return;
    m_components.push_back(object);
    // When a component is destroyed by other means, it leaves the list, and freeComponents never
    // deletes it twice.
    connect(object, &QObject::destroyed, this, [this](QObject *gone) { removeComponent(gone); });
}

void Application::removeComponent(QObject *object)
{
    m_components.erase(std::remove(m_components.begin(), m_components.end(), object), m_components.end());
}

QList<QObject *> Application::components() const
{
    return QList<QObject *>(m_components.begin(), m_components.end());
}

void Application::freeComponents()
{
    while (!m_components.empty()) {
        // The list is read again on every pass, because deleting one component can destroy others
        // that remove themselves through their destroyed signal.
        QObject *last = m_components.back();
        m_components.pop_back();
        delete last;
    }
}

QObject *Application::findGlobalComponent(const QString &name) const
{
    for (QObject *object : m_components) {
        if (object->objectName() == name)
            return object;
    }
    return nullptr;
}

void Application::run()
{
    Form *form = mainForm();
    if (!form)
        return;
    // show() honours the state the window's layout stored (maximized).
    if (form->windowState() & Qt::WindowMinimized)
        form->showMinimized();
    else
        form->show();
    QEventLoop loop;
    // The condition never becomes true, so this returns only once the program is marked
    // terminated.
    processMessagesUntil(loop, [] { return false; });
}

void Application::terminate()
{
    // The event is posted, so termination takes effect only when an event loop delivers it to
    // event.
    postEvent(this, new QEvent(QEvent::Quit));
}

void Application::markTerminated()
{
    m_terminated = true;
    for (QEventLoop *loop : std::as_const(m_loops))
        loop->exit(0);
}

void Application::processMessagesUntil(QEventLoop &loop, const std::function<bool()> &finished)
{
    m_loops.append(&loop);
    // The guard removes the loop from the list even when exec or finished throws.
    const auto unregister = qScopeGuard([&] { m_loops.removeOne(&loop); });
    // finished is checked only between runs of exec, so whoever makes it true must also exit the
    // loop.
    while (!m_terminated && !finished()) {
        // -1: the thread was told to quit outside our own terminate path.
        if (loop.exec() == -1)
            markTerminated();
    }
}

bool Application::event(QEvent *event)
{
    if (event->type() == QEvent::Quit) {
        markTerminated();
        // Consumed here, so QApplication never sees the Quit event; markTerminated is its only
        // effect.
        return true;
    }
    return QApplication::event(event);
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        if (event->type() == QEvent::DynamicPropertyChange && receiver->isWidgetType()
            && static_cast<QDynamicPropertyChangeEvent *>(event)->propertyName() == fontPixelSizeProperty) {
            // The font is set before the event goes on, so handlers of the property change already
            // see it.
            applyFontPixelSize(static_cast<QWidget *>(receiver));
        }
        return QApplication::notify(receiver, event);
    } catch (...) {
        handleException(std::current_exception());
        // The exception is handled, not rethrown, so the event loop keeps running.
        return false;
    }
}

QString Application::defaultHandlerText(const QString &message)
{
    // Examples: "File not found" ends in 'd', above '.', and gains a dot. "Done!" and "Done." end
    // in code points not above '.', so they stay as they are.
    if (!message.isEmpty() && lastCodePoint(message) > U'.')
        return message + QLatin1Char('.');
    return message;
}

void Application::handleException(std::exception_ptr error)
{
    if (!error)
        return;
    const ExceptionReport report = describe(error);
    if (report.silent)
        return;
    MessageBoxes::show({defaultHandlerText(report.message), m_title, QMessageBox::Critical, true});
}

// The handler is noexcept, so any failure while reporting is swallowed.
void Application::reportException(std::exception_ptr error) noexcept
{
    try {
        if (s_instance) {
            s_instance->handleException(error);
            return;
        }
        const ExceptionReport report = describe(error);
        if (!report.silent)
            std::fprintf(stderr, "%s\n", qPrintable(defaultHandlerText(report.message)));
    } catch (...) {
        // The handler has nowhere left to report to.
    }
}

QString Application::fatalErrorText(const QString &className, const QString &moduleName,
                                    quintptr offset, const QString &message)
{
    QString text = message;
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    // Example: offset 0x1a2b gives "00001A2B", and message "Out of memory" gives "Out of memory.",
    // unlike defaultHandlerText's code-point rule.
    const QString address = QStringLiteral("%1").arg(offset, 8, 16, QLatin1Char('0')).toUpper();
    return QStringLiteral("Exception %1 in module %2 at %3.\r\n%4\r\n")
        .arg(className, moduleName, address, text);
}

Q_NEVER_INLINE int Application::handleFatalException(std::exception_ptr error) noexcept
{
    // There is no raising address to hand; the call site of this handler,
    // inside the catch that stopped start-up, stands in for it.
    const void *site = __builtin_extract_return_addr(__builtin_return_address(0));
    try {
        const ExceptionReport report = describe(error);
        const CodeLocation location = locate(site);
        const QString text = fatalErrorText(report.className, location.moduleName, location.offset,
                                            report.message);
        // The box is only shown when a widget application exists; otherwise the text goes to
        // stderr.
        if (qobject_cast<QApplication *>(QCoreApplication::instance()))
            MessageBoxes::show({text, QStringLiteral("Application Error"), QMessageBox::Critical, false});
        else
            std::fprintf(stderr, "%s", qPrintable(text));
    } catch (...) {
        // Nothing more can be shown; the exit code still tells.
    }
    // The result becomes the process exit code, and it is 1 whether or not reporting succeeded.
    return 1;
}

} // namespace velistra::ui
