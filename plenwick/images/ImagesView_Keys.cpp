// CImagesView: the keyboard routing of the view. Every key message of the view and its cell
// list is seen before it is handled: Esc ends a chroma-key marquee, the numeric keypad's keys
// give colour corrections when the option assigns them one (keypad keys are told apart from
// the main keys by the keypad modifier), and the keys of the digital input module option edit
// the selected images. Keys that the corrections bar offers the view go to the cell list when
// the arrow keys always select images.
#include "plenwick/images/ImagesView.h"

#include "plenwick/document/ImageCorrectEvents.h"
#include "plenwick/settings/Options.h"
#include "shared/foundation/ErrorReporting.h"
#include "shared/window/Keys.h"

#include <QApplication>
#include <QKeyEvent>

namespace
{
enum Command : UINT
{
    EditExternally = 33003,
    ImagesOff = 33008,
    ImagesOn = 33009,
    TagImages = 33022,
    UntagImages = 33023,
    RotateLeft = 35252,
    Rotate180 = 35254,
    RotateRight = 35253,
    ApplyCropToRest = 35272,
    ApplyColorToRest = 35276,
};

bool IsKeyDown(const MSG& msg)
{
    return msg.message == WM_KEYDOWN;
}

/// The place of a numeric-keypad key in the options' list of keypad actions (0-9, then divide,
/// multiply, subtract, add and decimal point), -1 for any other key.
int KeypadIndex(UINT vk)
{
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9)
        return int(vk - VK_NUMPAD0);
    switch (vk)
    {
    case VK_DIVIDE:
        return 10;
    case VK_MULTIPLY:
        return 11;
    case VK_SUBTRACT:
        return 12;
    case VK_ADD:
        return 13;
    case VK_DECIMAL:
        return 14;
    default:
        return -1;
    }
}
} // namespace

bool CImagesView::PreTranslateMessage(const MSG& msg)
{
    if (IsKeyDown(msg) && msg.wParam == VK_ESCAPE && IsMarqueeShown())
        EndMarquee(); // the key goes on
    const Options& options = GetOptions();
    if (options.numericKeyboardCorrects && IsKeyDown(msg))
    {
        const int index = KeypadIndex(UINT(msg.wParam));
        if (index >= 0)
        {
            const int action = options.keypadActions[size_t(index)];
            if (action >= 1 && action <= 12)
            {
                // Odd actions raise a value, even ones lower it: +R, -R, +G, -G, ... -Sat.
                Doc().FireEvent(ImageDoColorCorrectEvent((action + 1) / 2, action % 2 == 1 ? 1 : -1));
                return true;
            }
        }
    }
    return HandleKeypadKey(msg);
}

bool CImagesView::HandleKeypadKey(const MSG& msg)
{
    if (!GetOptions().useDigitalInputModule || !IsKeyDown(msg) || GetKeyState(VK_CONTROL) < 0)
        return false;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    CTheDocument& doc = Doc();
    const auto correct = [&doc](int kind, int value)
    { doc.FireEvent(ImageDoColorCorrectEvent(kind, value)); };
    const auto command = [this](UINT id) { OnCmdMsg(id, nullptr); };
    switch (UINT(msg.wParam))
    {
    case 'A':
        ::PostMessage(window(), WM_COMMAND, WPARAM(shift ? ApplyCropToRest : ApplyColorToRest), 0);
        return true;
    case 'R':
        if (shift)
            ScaleCrop(1);
        else
            correct(1, 1);
        return true;
    case 'I':
        if (shift)
            ScaleCrop(-1);
        else
            correct(1, -1);
        return true;
    case 'G':
        if (shift)
            PanCrop(1, 0);
        else
            correct(2, 1);
        return true;
    case 'J':
        if (shift)
            PanCrop(-1, 0);
        else
            correct(2, -1);
        return true;
    case 'B':
        if (shift)
            PanCrop(0, -1);
        else
            correct(3, 1);
        return true;
    case 'K':
        if (shift)
            PanCrop(0, 1);
        else
            correct(3, -1);
        return true;
    case VK_OEM_PERIOD:
        correct(shift ? 5 : 4, 1);
        return true;
    case VK_OEM_COMMA:
        correct(shift ? 5 : 4, -1);
        return true;
    case 'O':
        if (doc.IsOpen() && !doc.IsReadOnly() && doc.HasExternalEditor() && m_list.GetSelCount() == 1)
            command(EditExternally);
        return true;
    case 'U':
        command(RotateLeft);
        return true;
    case 'V':
        command(Rotate180);
        return true;
    case 'W':
        command(RotateRight);
        return true;
    case VK_OEM_1: // ;
        command(shift ? UntagImages : ImagesOff);
        return true;
    case VK_OEM_3: // `
        command(shift ? TagImages : ImagesOn);
        return true;
    case VK_OEM_2: // /
    {
        if (shift)
        {
            if (m_list.CanPageUp())
                m_list.PageUp();
            return true;
        }
        const int first = m_list.GetFirstSelectedCell().index;
        const int count = m_list.GetCellCount();
        if (first < 0 && count > 0)
            SelectImage(GetCellImageId(count - 1));
        else if (first > 0)
            SelectImage(GetCellImageId(first - 1));
        return true;
    }
    case VK_OEM_5: // backslash
    {
        if (shift)
        {
            if (m_list.CanPageDown())
                m_list.PageDown();
            return true;
        }
        const int first = m_list.GetFirstSelectedCell().index;
        const int count = m_list.GetCellCount();
        if (first < 0 && count > 0)
            SelectImage(GetCellImageId(0));
        else if (first >= 0 && first + 1 < count)
            SelectImage(GetCellImageId(first + 1));
        return true;
    }
    case VK_OEM_6: // ]
        if (m_CurrentTool == 0)
            SetTool(1);
        else if (m_CurrentTool == 1)
            SetTool(0);
        return true;
    case 'C':
    case 'E':
    case 'F':
    case 'L':
    case 'S':
        return true; // keys of the module that do nothing here
    default:
        return false;
    }
}

bool CImagesView::RouteMessageEvent(const MSG& msg)
{
    if (GetOptions().arrowKeysSelectImages && IsKeyDown(msg) && msg.wParam >= VK_PRIOR &&
        msg.wParam <= VK_DOWN)
    {
        m_list.SetFocus();
        ::SendMessage(&m_list, WM_KEYDOWN, msg.wParam, msg.lParam);
        return true;
    }
    return HandleKeypadKey(msg);
}

bool CImagesView::eventFilter(QObject* watched, QEvent* event)
{
    // The chroma-key palette asks for another height when it shows or hides an option page.
    if (event->type() == QEvent::LayoutRequest && watched == m_primattePanel)
    {
        RecalcLayout(width(), height());
        UpdateGrid();
        return false;
    }
    if (event->type() != QEvent::KeyPress || (watched != this && watched != &m_list))
        return Wnd::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    SetInputState(key->modifiers(), QApplication::mouseButtons());
    const UINT vk = VirtualKeyOfQtKey(key->key(), key->modifiers());
    if (vk == 0)
        return false;
    const MSG msg{static_cast<QWidget*>(watched),
                  UINT((key->modifiers() & Qt::AltModifier) ? WM_SYSKEYDOWN : WM_KEYDOWN), WPARAM(vk),
                  KeyLParam(*key, false)};
    try
    {
        return PreTranslateMessage(msg);
    }
    catch (...)
    {
        ReportCurrentException();
        return true;
    }
}
