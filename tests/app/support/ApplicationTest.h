#pragma once

#include "MessageBoxRecorder.h"
#include "platform/ui/Application.h"

#include <QObject>

#include <memory>

namespace velistra::testing {

// Base of test classes whose every test function runs with a fresh
// application object and with message boxes recorded instead of shown.
class ApplicationTest : public QObject
{
    Q_OBJECT

protected:
    // Call from init(): the application first, then the recorder.
    void startApplication();
    // Call from cleanup(): the recorder first, then the application.
    void stopApplication();

    std::unique_ptr<ui::Application> m_app;
    std::unique_ptr<MessageBoxRecorder> m_boxes;
};

} // namespace velistra::testing
