/*
 * Drives a test's simulated user from timers. A repeating 5 ms poll checks each rule in order and
 * runs its action when the rule's condition holds. A single-shot 60 s watchdog stops polling, sets
 * stuckResult on every modally shown Form and terminates the application. Rules come from
 * whenever, which repeats, or once, which is marked done on its first match.
 */
#include "ModalScript.h"

#include "platform/ui/Application.h"
#include "platform/ui/Form.h"

#include <QApplication>

namespace velistra::testing {

ModalScript::ModalScript()
{
    connect(&m_poll, &QTimer::timeout, this, &ModalScript::poll);
    m_poll.start(5);
    m_watchdog.setSingleShot(true);
    connect(&m_watchdog, &QTimer::timeout, this, &ModalScript::giveUp);
    m_watchdog.start(60000);
}

ModalScript::~ModalScript() = default;

void ModalScript::whenever(std::function<bool()> condition, std::function<void()> action)
{
    m_rules.push_back({std::move(condition), std::move(action), true, false});
}

void ModalScript::once(std::function<bool()> condition, std::function<void()> action)
{
    m_rules.push_back({std::move(condition), std::move(action), false, false});
}

void ModalScript::poll()
{
    // An action may open a nested loop (a modal box) that polls again.
    if (m_polling)
        return;
    m_polling = true;
    for (std::size_t i = 0; i < m_rules.size(); ++i) {
        if (m_rules[i].done || !m_rules[i].condition())
            continue;
        if (!m_rules[i].repeat)
            m_rules[i].done = true;
        // Indexing and a copied action keep the loop valid if the action adds rules and the vector
        // reallocates; rules added this way are checked in the same pass.
        const auto action = m_rules[i].action;
        action();
    }
    m_polling = false;
}

void ModalScript::giveUp()
{
    m_watchdogFired = true;
    m_poll.stop();
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *widget : windows) {
        if (auto *form = qobject_cast<ui::Form *>(widget); form && form->isShownModally())
            form->setModalResult(stuckResult);
    }
    if (ui::Application *application = ui::Application::instance())
        application->terminate();
}

} // namespace velistra::testing
