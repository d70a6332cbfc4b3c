#pragma once

#include <QApplication>
#include <QList>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

class QEventLoop;

namespace velistra::ui {

class Form;

// The program's application object: its title, the objects it owns, its
// main window, its message loop and the two places where failures end up.
//
// Default handler: every exception raised in an event handler, whichever
// loop dispatched it, ends in handleException(), which shows it in an error
// box and lets the program go on. Outermost handler: an exception that
// escapes a start-up step ends in handleFatalException(), which shows an
// "Application Error" box; the program then ends with exit code 1.
class Application : public QApplication
{
    Q_OBJECT

public:
    Application(int &argc, char **argv);
    ~Application() override;

    static Application *instance();

    // Derived from the executable's file name; the caption of the default
    // handler's boxes.
    QString title() const { return m_title; }

    // The title rule: the file name without directory, cut at the first
    // ".", every character after the first in lower case.
    static QString titleFromFileName(const QString &path);

    // Constructs a T owned by the application (arguments go to T's
    // constructor). The reference is set before the constructor runs and
    // cleared again if it throws; a failed construction frees what was built
    // and passes the exception on. The first Form created this way becomes
    // the main window, still hidden, and stays it.
    template<class T, class... Args>
    void createForm(T *&reference, Args &&...args);

    // Direct construction of an object owned by the application; it never
    // becomes the main window.
    template<class T, class... Args>
    T *createOwned(Args &&...args);

    Form *mainForm() const;

    // Ownership list, in order of creation. An object deleted elsewhere
    // leaves the list by itself.
    void insertComponent(QObject *object);
    void removeComponent(QObject *object);
    QList<QObject *> components() const;
    // Frees what is still owned, last-created first.
    void freeComponents();
    // An owned object by its objectName ("DataModule1"), or null.
    QObject *findGlobalComponent(const QString &name) const;

    // The message loop: shows the main window in its stored state and
    // dispatches messages until the application is terminated.
    void run();

    // Asks the application to end: posts the quit message, which sets the
    // terminate flag once it is dispatched.
    void terminate();
    bool isTerminated() const { return m_terminated; }

    // Dispatches messages in a nested loop until finished() holds after the
    // loop was woken with QEventLoop::exit(), or until the application is
    // terminated. Modal displays use it.
    void processMessagesUntil(QEventLoop &loop, const std::function<bool()> &finished);

    // The default handler.
    void handleException(std::exception_ptr error);
    // Text of the default handler's box for a message: a "." is added after
    // a last character whose code is greater than that of ".".
    static QString defaultHandlerText(const QString &message);

    // Runs f; every exception it throws goes to the default handler. Each
    // handler of our windows runs inside it, so that nothing unwinds
    // through the toolkit's frames.
    template<class F>
    static void guarded(F &&f) noexcept;
    // Hands an exception to the default handler of the running application.
    static void reportException(std::exception_ptr error) noexcept;

    // The outermost handler: shows the "Application Error" box for an
    // exception that escaped a start-up step and returns the exit code, 1.
    static int handleFatalException(std::exception_ptr error) noexcept;
    // "Exception <class> in module <module> at <address>." CR LF, the message
    // with "." added unless it is empty or ends in ".", CR LF.
    static QString fatalErrorText(const QString &className, const QString &moduleName,
                                  quintptr offset, const QString &message);

    // Catches what escapes an event handler, so that it never unwinds
    // through the toolkit, and hands it to the default handler.
    bool notify(QObject *receiver, QEvent *event) override;

protected:
    bool event(QEvent *event) override;

private:
    void adopt(QObject *object);
    void adoptCreatedForm(QObject *object);
    void markTerminated();

    QString m_title;
    std::vector<QObject *> m_components;
    QPointer<Form> m_mainForm;
    bool m_terminated = false;
    QList<QEventLoop *> m_loops;
};

template<class T, class... Args>
void Application::createForm(T *&reference, Args &&...args)
{
    static_assert(std::is_base_of_v<QObject, T>, "the application owns QObjects only");
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "over-aligned class");
    // Storage first, so that the reference is valid while the constructor
    // runs (code reached from the constructor may look at it).
    void *storage = ::operator new(sizeof(T));
    reference = static_cast<T *>(storage);
    T *created = nullptr;
    try {
        created = ::new (storage) T(std::forward<Args>(args)...);
    } catch (...) {
        reference = nullptr;
        ::operator delete(storage);
        throw;
    }
    adopt(created);
    adoptCreatedForm(created);
}

template<class T, class... Args>
T *Application::createOwned(Args &&...args)
{
    static_assert(std::is_base_of_v<QObject, T>, "the application owns QObjects only");
    T *created = new T(std::forward<Args>(args)...);
    adopt(created);
    return created;
}

template<class F>
void Application::guarded(F &&f) noexcept
{
    try {
        std::forward<F>(f)();
    } catch (...) {
        reportException(std::current_exception());
    }
}

} // namespace velistra::ui
