#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

namespace velistra::ui {

// What the program asks a message box to show.
struct MessageBoxRequest
{
    QString text;
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool hasOwner = true; // false: the box stands on its own (outermost handler)
};

// The one way the program shows a message box. Tests replace the presenter
// so that no modal box ever waits for a user.
class MessageBoxes
{
public:
    using Presenter = std::function<void(const MessageBoxRequest &)>;

    // Shows a modal box with one OK button and waits until it is closed.
    static void show(const MessageBoxRequest &request);

    // Replaces the presenter; an empty one restores the real message box.
    static void setPresenter(Presenter presenter);
};

} // namespace velistra::ui
