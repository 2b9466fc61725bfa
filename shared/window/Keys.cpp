// Qt keys to virtual keys, key flags and characters.
#include "shared/window/Keys.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>

// Translates Qt's keyboard and mouse input into virtual key codes, the packed key flags and the
// characters a key types. The translations are independent functions that work from their
// arguments alone. The key state queries instead read two shared variables, which SetInputState
// fills, so they are only as fresh as its last call. Shifted symbols are mapped back to their key
// by the US layout, as Qt reports the symbol and not the key.
UINT VirtualKeyOfQtKey(int key, Qt::KeyboardModifiers modifiers)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return UINT('A' + (key - Qt::Key_A));
    // The keypad modifier tells the two sets of digits apart: Key_5 gives VK_NUMPAD0 + 5 with it
    // and '5' without.
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return (modifiers & Qt::KeypadModifier) ? VK_NUMPAD0 + UINT(key - Qt::Key_0)
                                                : UINT('0' + (key - Qt::Key_0));
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return VK_F1 + UINT(key - Qt::Key_F1);
    switch (key)
    {
    case Qt::Key_Backspace:
        return VK_BACK;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as a key of its own; it is still the Tab key.
    case Qt::Key_Backtab:
        return VK_TAB;
    case Qt::Key_Clear:
        return VK_CLEAR;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Shift:
        return VK_SHIFT;
    case Qt::Key_Control:
        return VK_CONTROL;
    case Qt::Key_Alt:
        return VK_MENU;
    case Qt::Key_Pause:
        return VK_PAUSE;
    case Qt::Key_CapsLock:
        return VK_CAPITAL;
    case Qt::Key_Escape:
        return VK_ESCAPE;
    case Qt::Key_Space:
        return VK_SPACE;
    case Qt::Key_PageUp:
        return VK_PRIOR;
    case Qt::Key_PageDown:
        return VK_NEXT;
    case Qt::Key_End:
        return VK_END;
    case Qt::Key_Home:
        return VK_HOME;
    case Qt::Key_Left:
        return VK_LEFT;
    case Qt::Key_Up:
        return VK_UP;
    case Qt::Key_Right:
        return VK_RIGHT;
    case Qt::Key_Down:
        return VK_DOWN;
    case Qt::Key_Print:
        return VK_SNAPSHOT;
    case Qt::Key_Insert:
        return VK_INSERT;
    case Qt::Key_Delete:
        return VK_DELETE;
    case Qt::Key_Help:
        return VK_HELP;
    case Qt::Key_Meta:
        return VK_LWIN;
    case Qt::Key_Menu:
        return VK_APPS;
    case Qt::Key_NumLock:
        return VK_NUMLOCK;
    case Qt::Key_ScrollLock:
        return VK_SCROLL;
    case Qt::Key_Asterisk:
        // Away from the keypad the asterisk is Shift+8 on the US layout, hence the code of the
        // digit.
        return (modifiers & Qt::KeypadModifier) ? VK_MULTIPLY : UINT('8');
    case Qt::Key_Plus:
        return (modifiers & Qt::KeypadModifier) ? VK_ADD : VK_OEM_PLUS;
    case Qt::Key_Minus:
        return (modifiers & Qt::KeypadModifier) ? VK_SUBTRACT : VK_OEM_MINUS;
    case Qt::Key_Period:
        return (modifiers & Qt::KeypadModifier) ? VK_DECIMAL : VK_OEM_PERIOD;
    case Qt::Key_Slash:
        return (modifiers & Qt::KeypadModifier) ? VK_DIVIDE : VK_OEM_2;
    case Qt::Key_Comma:
        return VK_OEM_COMMA;
    case Qt::Key_Equal:
        return VK_OEM_PLUS;
    case Qt::Key_Semicolon:
    case Qt::Key_Colon:
        return VK_OEM_1;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde:
        return VK_OEM_3;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft:
        return VK_OEM_4;
    case Qt::Key_Backslash:
    case Qt::Key_Bar:
        return VK_OEM_5;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight:
        return VK_OEM_6;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl:
        return VK_OEM_7;
    case Qt::Key_Exclam:
        return '1';
    case Qt::Key_At:
        return '2';
    case Qt::Key_NumberSign:
        return '3';
    case Qt::Key_Dollar:
        return '4';
    case Qt::Key_Percent:
        return '5';
    case Qt::Key_AsciiCircum:
        return '6';
    case Qt::Key_Ampersand:
        return '7';
    case Qt::Key_ParenLeft:
        return '9';
    case Qt::Key_ParenRight:
        return '0';
    case Qt::Key_Underscore:
        return VK_OEM_MINUS;
    case Qt::Key_Less:
        return VK_OEM_COMMA;
    case Qt::Key_Greater:
        return VK_OEM_PERIOD;
    case Qt::Key_Question:
        return VK_OEM_2;
    default:
        // 0 means that the key has no virtual key here; callers have to check for it.
        return 0;
    }
}

// Reverses VirtualKeyOfQtKey only in part, since several Qt keys share one code: VK_OEM_PLUS comes
// back as Key_Equal and VK_RETURN as Key_Return, even if Key_Plus or Key_Enter went in. Codes
// outside the ranges and the table, such as the keypad digits, give Key_unknown.
int QtKeyOfVirtualKey(UINT vk)
{
    if (vk >= 'A' && vk <= 'Z')
        return Qt::Key_A + int(vk - 'A');
    if (vk >= '0' && vk <= '9')
        return Qt::Key_0 + int(vk - '0');
    if (vk >= VK_F1 && vk <= VK_F24)
        return Qt::Key_F1 + int(vk - VK_F1);
    static const struct
    {
        UINT vk;
        int key;
    } table[] = {
        {VK_BACK, Qt::Key_Backspace},    {VK_TAB, Qt::Key_Tab},         {VK_RETURN, Qt::Key_Return},
        {VK_SHIFT, Qt::Key_Shift},       {VK_CONTROL, Qt::Key_Control}, {VK_MENU, Qt::Key_Alt},
        {VK_ESCAPE, Qt::Key_Escape},     {VK_SPACE, Qt::Key_Space},     {VK_PRIOR, Qt::Key_PageUp},
        {VK_NEXT, Qt::Key_PageDown},     {VK_END, Qt::Key_End},         {VK_HOME, Qt::Key_Home},
        {VK_LEFT, Qt::Key_Left},         {VK_UP, Qt::Key_Up},           {VK_RIGHT, Qt::Key_Right},
        {VK_DOWN, Qt::Key_Down},         {VK_INSERT, Qt::Key_Insert},   {VK_DELETE, Qt::Key_Delete},
        {VK_OEM_PERIOD, Qt::Key_Period}, {VK_OEM_COMMA, Qt::Key_Comma}, {VK_OEM_MINUS, Qt::Key_Minus},
        {VK_OEM_PLUS, Qt::Key_Equal},    {VK_OEM_2, Qt::Key_Slash},     {VK_APPS, Qt::Key_Menu}};
    for (const auto& row : table)
        if (row.vk == vk)
            return row.key;
    return Qt::Key_unknown;
}

namespace
{
bool IsExtendedKey(int key)
{
    switch (key)
    {
    case Qt::Key_Insert:
    case Qt::Key_Delete:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Enter:
        return true;
    default:
        return false;
    }
}
} // namespace

// Packs the event into the layout of a key message: repeat count in bits 0 to 15, scan code from
// bit 16, flags from bit 24 up. Pressing Left with scan code 0x4B gives 0x014B0001, and releasing
// it 0xC14B0001.
LPARAM KeyLParam(const QKeyEvent& event, bool release)
{
    // At least 1 is reported, and the mask keeps a large count from running into the scan code.
    uint32_t repeat = uint32_t(std::max(1, event.count())) & 0xFFFF;
    uint32_t scan = event.nativeScanCode() & 0xFF;
    uint32_t value = repeat | (scan << 16);
    // Key_Enter is extended only when it comes from the keypad, so the modifier is checked besides
    // the key.
    if (IsExtendedKey(event.key()) &&
        !(event.key() == Qt::Key_Enter && !(event.modifiers() & Qt::KeypadModifier)))
        value |= 1u << 24;
    if (event.modifiers() & Qt::AltModifier)
        value |= 1u << 29;
    // Bit 30 says that the key was down before this message, which holds for a release and for
    // each automatic repeat.
    if (release || event.isAutoRepeat())
        value |= 1u << 30;
    if (release)
        value |= 1u << 31;
    return LPARAM(value);
}

// Yields the text for character messages, empty when the key types nothing. Editing keys come
// first because their control codes are fixed here and would be dropped by the filter at the end.
QString CharactersOfKey(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers mods = event.modifiers();
    const bool ctrl = (mods & Qt::ControlModifier) != 0;
    const bool alt = (mods & Qt::AltModifier) != 0;
    const int key = event.key();
    switch (key)
    {
    case Qt::Key_Backspace:
        return QString(QChar(ctrl ? 0x7F : 0x08));
    case Qt::Key_Tab:
        return ctrl ? QString() : QString(QChar(0x09));
    case Qt::Key_Backtab:
        return QString(QChar(0x09));
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QString(QChar(ctrl ? 0x0A : 0x0D));
    case Qt::Key_Escape:
        return QString(QChar(0x1B));
    case Qt::Key_Delete:
        // Delete acts through its key message alone and types no character.
        return QString();
    default:
        break;
    }
    // Ctrl together with Alt is left to the event's text below, because AltGr arrives as that pair
    // on Windows and types ordinary characters.
    if (ctrl && !alt)
    {
        // Ctrl with a letter gives the control codes 1 to 26: Ctrl+C is 1 + 2 = 3.
        if (key >= Qt::Key_A && key <= Qt::Key_Z)
            return QString(QChar(ushort(1 + (key - Qt::Key_A))));
        switch (key)
        {
        case Qt::Key_BracketLeft:
            return QString(QChar(0x1B));
        case Qt::Key_Backslash:
            return QString(QChar(0x1C));
        case Qt::Key_BracketRight:
            return QString(QChar(0x1D));
        case Qt::Key_Space:
            return QString(QChar(0x20));
        default:
            return QString();
        }
    }
    QString text;
    // Control codes and 0x7F are removed, so only printable text gets through.
    for (QChar c : event.text())
        if (c.unicode() >= 0x20 && c.unicode() != 0x7F)
            text.append(c);
    return text;
}

namespace
{
Qt::KeyboardModifiers g_modifiers;
Qt::MouseButtons g_buttons;
} // namespace

// Replaces the whole snapshot, so the caller must pass everything held down at that moment, not
// just what changed.
void SetInputState(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    g_modifiers = modifiers;
    g_buttons = buttons;
}

// Answers from the snapshot for three modifier keys and three mouse buttons; other codes give 0,
// as if up.
SHORT GetKeyState(int vk)
{
    // The top bit makes the SHORT negative, so callers can test for below 0 or mask with 0x8000.
    // The low toggle bit is not set, even for Caps Lock.
    const SHORT down = SHORT(0x8000);
    Qt::KeyboardModifiers mods = g_modifiers;
    Qt::MouseButtons buttons = g_buttons;
    switch (UINT(vk))
    {
    case VK_SHIFT:
        return (mods & Qt::ShiftModifier) ? down : SHORT(0);
    case VK_CONTROL:
        return (mods & Qt::ControlModifier) ? down : SHORT(0);
    case VK_MENU:
        return (mods & Qt::AltModifier) ? down : SHORT(0);
    case VK_LBUTTON:
        return (buttons & Qt::LeftButton) ? down : SHORT(0);
    case VK_RBUTTON:
        return (buttons & Qt::RightButton) ? down : SHORT(0);
    case VK_MBUTTON:
        return (buttons & Qt::MiddleButton) ? down : SHORT(0);
    default:
        return 0;
    }
}

// Uses the same snapshot and does not ask the hardware, so a key pressed since the last
// SetInputState does not show yet.
SHORT GetAsyncKeyState(int vk)
{
    return GetKeyState(vk);
}
