#pragma once

#include <QtGlobal>

class QKeyEvent;

namespace velistra::ui {

// The Windows virtual-key code of a key press, as key handlers expect it:
// both Enter keys 13, Escape 27, Tab 9, Backspace 8, Space 32, A..Z 65..90,
// 0..9 48..57 (on the keypad 96..105), arrows 37..40 (left, up, right, down),
// Insert 45, Delete 46, F1..F12 112..123; any other key 0.
quint16 virtualKeyCode(const QKeyEvent *event);

} // namespace velistra::ui
