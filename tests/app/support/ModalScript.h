#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <vector>

namespace velistra::ui {
class Form;
} // namespace velistra::ui

namespace velistra::testing {

// Plays the user while a modal display or the message loop runs: polls
// from whatever loop is running and calls the action each time the
// condition holds. A watchdog ends what is still open after a generous
// while, so that a fault makes the test fail instead of hang: it sets
// every shown Form's modal result to stuckResult and terminates the
// application.
class ModalScript : public QObject
{
    Q_OBJECT

public:
    static constexpr int stuckResult = 99;

    ModalScript();
    ~ModalScript() override;

    // Runs action whenever condition holds (checked every few ms).
    void whenever(std::function<bool()> condition, std::function<void()> action);
    // Runs action once, the first time condition holds.
    void once(std::function<bool()> condition, std::function<void()> action);

    bool watchdogFired() const { return m_watchdogFired; }

private:
    struct Rule
    {
        std::function<bool()> condition;
        std::function<void()> action;
        bool repeat = false;
        bool done = false;
    };

    void poll();
    void giveUp();

    QTimer m_poll;
    QTimer m_watchdog;
    std::vector<Rule> m_rules;
    bool m_watchdogFired = false;
    bool m_polling = false;
};

} // namespace velistra::testing
