/*
 * Maps a Qt key event to a Windows virtual-key number through range checks and a switch; keys
 * outside the table give 0.
 */
#include "platform/ui/VirtualKeys.h"

#include <QKeyEvent>

namespace velistra::ui {

quint16 virtualKeyCode(const QKeyEvent *event)
{
    const int key = event->key();
    // Qt::Key_A..Key_Z equal 'A'..'Z' (65..90), so letters pass through unchanged.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return static_cast<quint16>(key); // same codes: 'A'..'Z'
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        const int digit = key - Qt::Key_0;
        // Keypad 7 gives 96+7 = 103, while the top-row 7 gives 48+7 = 55.
        return static_cast<quint16>(event->modifiers() & Qt::KeypadModifier ? 96 + digit : 48 + digit);
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return static_cast<quint16>(112 + (key - Qt::Key_F1));
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Shift+Tab arrives as Key_Backtab and also gives 9.
        return 9;
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Space:
        return 32;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Insert:
        return 45;
    case Qt::Key_Delete:
        return 46;
    default:
        return 0;
    }
}

} // namespace velistra::ui
