/*
 * For each test it creates the application and then a recorder that takes over message boxes;
 * teardown frees them in reverse order.
 */
#include "ApplicationTest.h"

#include "TestApplication.h"

namespace velistra::testing {

void ApplicationTest::startApplication()
{
    m_app = makeApplication();
    m_boxes = std::make_unique<MessageBoxRecorder>();
}

void ApplicationTest::stopApplication()
{
    m_boxes.reset();
    m_app.reset();
}

} // namespace velistra::testing
