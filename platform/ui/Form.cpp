/*
 * A top-level window whose showModal runs a nested QEventLoop and records it in m_modalLoop. A
 * non-mrNone setModalResult, a close during the display, or the form's destruction exits that
 * loop. A close goes through closeRequested inside Application::guarded: it becomes mrCancel
 * during a modal display, a terminate for the main form, and otherwise a plain hide. On a
 * non-spontaneous show with no focused child, the first tab stop in the focus chain takes the
 * focus.
 */
#include "platform/ui/Form.h"

#include "platform/core/Exception.h"
#include "platform/ui/AlignedChildren.h"
#include "platform/ui/Application.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QPointer>
#include <QScopeGuard>

namespace velistra::ui {

Form::Form(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    AlignedChildren::attach(this, 0);
}

Form::~Form()
{
    // Freed during its own modal display: let the display return.
    if (m_modalLoop)
        m_modalLoop->exit();
}

void Form::setModalResult(int result)
{
    m_modalResult = result;
    // Storing mrNone leaves a running display going; any other value ends it.
    if (result != mrNone && m_modalLoop)
        m_modalLoop->exit();
}

int Form::showModal()
{
    // This also refuses a second, nested showModal on the same form.
    if (isVisible() || m_modalLoop)
        throw Exception(QStringLiteral("Cannot make a visible window modal"));

    const QPointer<QWidget> previouslyActive = QApplication::activeWindow();
    const QPointer<Form> self(this);
    const Qt::WindowModality formerModality = windowModality();
    QEventLoop loop;

    setWindowModality(Qt::ApplicationModal);
    m_modalResult = mrNone;
    m_modalLoop = &loop;
    // Runs on every way out, an exception included. It does nothing if the form was freed in the
    // meantime, since its members are gone.
    const auto restore = qScopeGuard([&] {
        if (!self)
            return;
        m_modalLoop = nullptr;
        hide();
        setWindowModality(formerModality);
        if (previouslyActive && previouslyActive->isVisible())
            previouslyActive->activateWindow();
    });

    show();
    raise();
    activateWindow();

    // The QPointer lets the test notice that the form was freed without touching it.
    const auto finished = [&self] { return !self || self->m_modalResult != mrNone; };
    if (Application *app = Application::instance()) {
        app->processMessagesUntil(loop, finished);
    } else {
        // exec() returns at each exit(); it is run again until a result is set or the form is
        // gone.
        while (!finished())
            loop.exec();
    }

    if (!self)
        return mrCancel;
    // Ended by the application's terminate flag.
    if (m_modalResult == mrNone)
        m_modalResult = mrCancel;
    return m_modalResult;
}

void Form::createWindowHandle()
{
    create();
}

bool Form::closeRequested()
{
    if (m_modalLoop) {
        setModalResult(mrCancel);
        return false;
    }
    Application *app = Application::instance();
    if (app && app->mainForm() == this) {
        app->terminate();
        return false; // the main window stays on screen until it is freed
    }
    return true;
}

void Form::closeEvent(QCloseEvent *event)
{
    bool hideWindow = false;
    // hideWindow stays false unless closeRequested returns true, so in every other case the window
    // is kept.
    Application::guarded([&] { hideWindow = closeRequested(); });
    event->setAccepted(hideWindow);
}

void Form::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A spontaneous show, or a form that already has a focused child, keeps the focus it has.
    if (!event->spontaneous() && !focusWidget())
        focusFirstTabStop();
}

void Form::focusFirstTabStop()
{
    for (QWidget *widget = nextInFocusChain(); widget && widget != this; widget = widget->nextInFocusChain()) {
        // Only widgets of this window that accept Tab focus, are enabled and are visible relative
        // to it qualify; the first in chain order wins.
        if (widget->window() == this && (widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled()
            && widget->isVisibleTo(this)) {
            widget->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

} // namespace velistra::ui
