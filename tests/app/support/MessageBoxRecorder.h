#pragma once

#include "platform/ui/MessageBoxes.h"

#include <QList>

#include <functional>

namespace velistra::testing {

// Stands in for the message box presenter while it lives: every box the
// program asks for is recorded and returns at once, so no test waits for a
// user. The real presenter is back after destruction.
class MessageBoxRecorder
{
public:
    MessageBoxRecorder();
    ~MessageBoxRecorder();
    MessageBoxRecorder(const MessageBoxRecorder &) = delete;
    MessageBoxRecorder &operator=(const MessageBoxRecorder &) = delete;

    const QList<ui::MessageBoxRequest> &boxes() const { return m_boxes; }
    void clear() { m_boxes.clear(); }

    // Called for each box as it is shown (to put boxes on a common timeline).
    void setObserver(std::function<void(const ui::MessageBoxRequest &)> observer);

private:
    QList<ui::MessageBoxRequest> m_boxes;
    std::function<void(const ui::MessageBoxRequest &)> m_observer;
};

} // namespace velistra::testing
