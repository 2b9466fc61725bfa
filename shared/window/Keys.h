// Keyboard translation: Qt key events to virtual keys, key flags and the characters a key
// gives, with the window system's control characters (Ctrl+A = 1 ... Ctrl+Z = 26, Backspace 8,
// Tab 9, Enter 13, Ctrl+Enter 10, Escape 27).
#pragma once

#include "shared/window/WinDefs.h"

#include <QString>

#include <Qt>

class QKeyEvent;

/// The virtual key of a Qt key (0 when it has none).
UINT VirtualKeyOfQtKey(int key, Qt::KeyboardModifiers modifiers);
/// The Qt key of a virtual key (for tests and replays), Qt::Key_unknown when none.
int QtKeyOfVirtualKey(UINT vk);
/// The key message's lParam: repeat count, scan code, the extended bit, the Alt context bit,
/// the previous key state (set for auto-repeat and releases) and the transition bit.
LPARAM KeyLParam(const QKeyEvent& event, bool release);
/// The characters (UTF-16 units) that the key gives as WM_CHAR, in order; empty for none.
QString CharactersOfKey(const QKeyEvent& event);
/// The modifiers and buttons of the input event being handled (set by the windows as each
/// event arrives).
void SetInputState(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);
/// GetKeyState: negative when the key is down (Shift, Control, Alt and the mouse buttons, as of
/// the input event being handled).
SHORT GetKeyState(int vk);
SHORT GetAsyncKeyState(int vk);
