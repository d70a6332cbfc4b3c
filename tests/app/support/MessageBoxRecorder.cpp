/*
 * While the recorder lives, it installs a presenter that appends each request and forwards it to
 * the observer, if any; destruction installs an empty presenter.
 */
#include "MessageBoxRecorder.h"

namespace velistra::testing {

MessageBoxRecorder::MessageBoxRecorder()
{
    // The lambda holds a raw this, so the presenter has to be replaced before the recorder is
    // gone, which the destructor does.
    ui::MessageBoxes::setPresenter([this](const ui::MessageBoxRequest &request) {
        m_boxes.append(request);
        if (m_observer)
            m_observer(request);
    });
}

MessageBoxRecorder::~MessageBoxRecorder()
{
    // An empty function makes MessageBoxes::show go back to the real box.
    ui::MessageBoxes::setPresenter({});
}

void MessageBoxRecorder::setObserver(std::function<void(const ui::MessageBoxRequest &)> observer)
{
    m_observer = std::move(observer);
}

} // namespace velistra::testing
