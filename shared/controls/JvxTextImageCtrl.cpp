/*
 * Runs an in-place text editor inside a window by passing window messages and the element's change
 * events to a TextImageEditor, which calls back through the Editor... methods to ask for the
 * client area and focus, to invalidate and to move the caret. SetTextImage collects the element's
 * interfaces and SetEventSource then moves the event subscription and attaches the editor.
 * m_eventSource tells painting and identity checks whether something is attached, while m_text
 * guards the editing calls. The caret is a rectangle kept here and inverted at the end of OnPaint.
 */
#include "shared/controls/JvxTextImageCtrl.h"

#include "shared/controls/ControlsLogInternal.h"

#include "platform/com/ComError.h"
#include "shared/window/Keys.h"
#include "shared/window/SystemInfo.h"

#include <QPainter>

#include <algorithm>
#include <cstring>

using namespace jvxImage;

namespace
{
constexpr UINT VK_SELECT_KEY = 0x29;
constexpr unsigned TypingCodePage = 1252; // the program's one 8-bit code page

/// 0 when both pointers are the same object (null counting as 0), else -1 or 1 by address.
int CompareComIdentity(IUnknown* a, IUnknown* b)
{
    // Interface pointers of one COM object may have different addresses; only the pointers
    // returned for IID_IUnknown can be compared for identity. A null argument leaves its pointer
    // null.
    ComPtr<IUnknown> ua, ub;
    if (a)
        a->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(ua.ReleaseAndGetAddressOf()));
    if (b)
        b->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(ub.ReleaseAndGetAddressOf()));
    const auto pa = reinterpret_cast<std::uintptr_t>(ua.Get());
    const auto pb = reinterpret_cast<std::uintptr_t>(ub.Get());
    return pa == pb ? 0 : (pa > pb ? 1 : -1);
}

/// Failures of the caret, selection and length calls.
void CheckOle(HRESULT hr)
{
    if (FAILED(hr))
        _com_issue_error(hr);
}

/// Failures of the other engine calls, with the interface.
template <class I> void CheckCom(HRESULT hr, I* object)
{
    if (FAILED(hr))
        _com_issue_errorex(hr, object, uuidof<I>());
}

} // namespace

/// The element's change events, passed to the control while it lives.
class CJvxTextImageCtrl::EventsSink : public ComObject<IImageEvents>
{
public:
    explicit EventsSink(CJvxTextImageCtrl* control) : m_control(control) {}
    // The sink is reference counted and may outlive the control if the element still holds it;
    // once the pointer is cleared, a late event does nothing.
    void Detach() { m_control = nullptr; }
    void OnChanged() override
    {
        if (m_control)
            m_control->OnElementChanged();
    }
    void OnFrameChanged() override {}
    void OnClosing() override {}

private:
    CJvxTextImageCtrl* m_control;
};

// The step mask 0xFFFFFFBF has all bits set but 0x40, the bit left out for the code page.
CJvxTextImageCtrl::CJvxTextImageCtrl() : m_sink(MakeCom<EventsSink>(this))
{
    // Stepping over a character takes its format for typing, but for the code page, and typed
    // text is in the program's one 8-bit code page.
    m_editor.stepFormatMask = LONG(0xFFFFFFBF);
    m_editor.typingCodePage = WORD(TypingCodePage);
}

CJvxTextImageCtrl::~CJvxTextImageCtrl()
{
    // A source that does not give the event interface is passed over without an error. Detach
    // below then still cuts the sink off from this object.
    if (m_eventSource)
    {
        if (auto source = m_eventSource.As<IImageEventSource>())
            source->Unadvise(m_dwCookie);
    }
    m_sink->Detach();
    ReleaseElement();
    m_eventSource = nullptr;
}

int CJvxTextImageCtrl::CaretWidth()
{
    // At least one pixel, so that the caret rectangle is not empty even if the metric is 0.
    return std::max(1, GetSystemMetrics(SM_CXBORDER));
}

// Drops the editing interfaces but leaves m_eventSource, which must stay until its subscription
// has been ended with m_dwCookie.
void CJvxTextImageCtrl::ReleaseElement()
{
    m_dispatch = nullptr;
    m_format = nullptr;
    m_text2 = nullptr;
    m_text = nullptr;
}

// ---- attaching

void CJvxTextImageCtrl::SetTextImage(IUnknown* element)
{
    // Setting the attached element again, through whichever of its interfaces, changes nothing,
    // and neither does null while nothing is attached.
    if (CompareComIdentity(element, m_eventSource.Get()) == 0)
        return;
    ReleaseElement();
    if (!element)
    {
        SetEventSource(nullptr);
        return;
    }
    ComPtr<IDispatch> dispatch;
    ComPtr<ITextImage> text;
    ComPtr<ITextImage2> text2;
    ComPtr<ITextFormat> format;
    ComPtr<IImage> image;
    HRESULT hr =
        element->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(dispatch.ReleaseAndGetAddressOf()));
    if (SUCCEEDED(hr))
        hr = element->QueryInterface(uuidof<ITextImage>(),
                                     reinterpret_cast<void**>(text.ReleaseAndGetAddressOf()));
    auto optional = [&](REFIID iid, void** out)
    {
        // Once hr holds a failure, later queries are skipped and the first error is the one
        // thrown. A missing optional interface leaves its pointer null, but another failure ends
        // the attach.
        if (SUCCEEDED(hr))
        {
            const HRESULT got = element->QueryInterface(iid, out);
            if (FAILED(got) && got != E_NOINTERFACE)
                hr = got;
        }
    };
    optional(uuidof<ITextImage2>(), reinterpret_cast<void**>(text2.ReleaseAndGetAddressOf()));
    optional(uuidof<ITextFormat>(), reinterpret_cast<void**>(format.ReleaseAndGetAddressOf()));
    if (SUCCEEDED(hr))
        hr = element->QueryInterface(uuidof<IImage>(),
                                     reinterpret_cast<void**>(image.ReleaseAndGetAddressOf()));
    // A query may report success and still hand out null; that counts as a missing interface.
    if (SUCCEEDED(hr) && (!dispatch || !text || !image))
        hr = E_NOINTERFACE;
    if (FAILED(hr))
    {
        // ReleaseElement has already dropped the previous element's interfaces, so its
        // subscription ends too: a failed attach does not bring the previous element back.
        SetEventSource(nullptr);
        _com_issue_error(hr);
    }
    // The members must be filled before SetEventSource, which hands them to the editor.
    m_dispatch = dispatch;
    m_text = text;
    m_text2 = text2;
    m_format = format;
    SetEventSource(image.Get());
}

void CJvxTextImageCtrl::SetEventSource(IImage* source)
{
    if (CompareComIdentity(source, m_eventSource.Get()) == 0)
        return;
    // There is one cookie, so the old subscription has to end before the new one overwrites it.
    if (m_eventSource)
    {
        if (auto old = m_eventSource.As<IImageEventSource>())
            old->Unadvise(m_dwCookie);
        m_dwCookie = 0;
        m_eventSource = nullptr;
    }
    if (source)
    {
        ComPtr<IImageEventSource> events;
        CheckOle(ComPtr<IImage>(source).As(events));
        DWORD cookie = 0;
        CheckOle(events->Advise(m_sink.Get(), &cookie));
        m_dwCookie = cookie;
        // Stored only after Advise has succeeded, so that a source held here has a valid cookie to
        // unsubscribe with.
        m_eventSource = source;
    }
    // OnDestroy clears the source without ReleaseElement, so m_text may still be set here; the
    // editor gets null for it in that case.
    m_editor.Attach(m_eventSource ? m_text.Get() : nullptr, m_text2.Get(), m_format.Get());
}

// ---- the editor's host

RECT CJvxTextImageCtrl::EditorClientRect()
{
    RECT client{};
    GetClientRect(&client);
    return client;
}

bool CJvxTextImageCtrl::EditorHasFocus()
{
    return hasFocus();
}

void CJvxTextImageCtrl::EditorInvalidate()
{
    // An element can be attached while there is no window, and then there is nothing to redraw.
    if (IsWindow())
        Invalidate(TRUE);
}

void CJvxTextImageCtrl::EditorSelChanged(long caret, long selStart, long selEnd)
{
    EmitSelChanged(caret, selStart, selEnd);
}

void CJvxTextImageCtrl::InvalidateCaret()
{
    if (m_caretVisible && IsWindow())
        InvalidateRect(&m_shownCaret, FALSE);
}

void CJvxTextImageCtrl::EditorShowCaret(LONG x, LONG y, LONG height)
{
    // The first call erases the caret at its old place and the second draws it at the new one.
    // Moving from x 10 to 25 with width 1 invalidates columns 10 and 25 only.
    InvalidateCaret();
    m_shownCaret = RECT{x, y, x + CaretWidth(), y + height};
    m_caretVisible = true;
    InvalidateCaret();
}

void CJvxTextImageCtrl::EditorHideCaret()
{
    // This must come before the flag is cleared, since InvalidateCaret does nothing for a hidden
    // caret.
    InvalidateCaret();
    m_caretVisible = false;
}

// ---- caret and selection

long CJvxTextImageCtrl::GetCaret()
{
    if (!m_text)
        return 0;
    return m_editor.QueryCaret();
}

// The ends come from the engine as the user made them: after a leftward selection the start is
// greater than the end, so callers that need a range take the smaller one and the absolute
// difference.
long CJvxTextImageCtrl::GetSelStart()
{
    if (!m_text)
        return 0;
    LONG s = 0;
    CheckOle(m_text->GetSelStart(&s));
    return s;
}

long CJvxTextImageCtrl::GetSelEnd()
{
    if (!m_text)
        return 0;
    LONG e = 0;
    CheckOle(m_text->GetSelEnd(&e));
    return e;
}

void CJvxTextImageCtrl::SetCaret(long position)
{
    if (m_text)
        m_editor.PlaceCaret(position);
}

void CJvxTextImageCtrl::SetSelStart(long position)
{
    if (m_text)
        CheckOle(m_text->SetSelStart(LONG(position)));
}

void CJvxTextImageCtrl::SetSelEnd(long position)
{
    if (m_text)
        CheckOle(m_text->SetSelEnd(LONG(position)));
}

void CJvxTextImageCtrl::EmitSelChanged(long caret, long selStart, long selEnd)
{
    emit selChanged(caret, selStart, selEnd);
}

void CJvxTextImageCtrl::DeleteForward()
{
    if (!m_text)
    {
        // Listeners get a signal even without an element, with all positions 0.
        EmitSelChanged(0, 0, 0);
        return;
    }
    m_editor.DeleteForward();
}

// Needs an attached element, as m_text is used unchecked; OnChar returns early without one. The
// first move drops the old selection and anchors at 0, the second extends to the end, so a text of
// length 5 gives 0 to 5 with the caret at 5.
void CJvxTextImageCtrl::SelectAll()
{
    LONG n = 0;
    CheckOle(m_text->GetLength(&n));
    m_editor.MoveCaret(0, false);
    m_editor.MoveCaret(n, true);
}

// ---- messages

void CJvxTextImageCtrl::OnElementChanged()
{
    m_editor.OnChanged();
}

void CJvxTextImageCtrl::OnSize(UINT type, int cx, int cy)
{
    Wnd::OnSize(type, cx, cy);
    // A new client size is handled like a changed element, since the layout belongs to one client
    // rectangle.
    m_editor.OnChanged();
}

void CJvxTextImageCtrl::OnSetFocus(HWND oldWindow)
{
    Wnd::OnSetFocus(oldWindow);
    m_editor.OnFocus(true);
}

void CJvxTextImageCtrl::OnKillFocus(HWND newWindow)
{
    Wnd::OnKillFocus(newWindow);
    m_editor.OnFocus(false);
}

void CJvxTextImageCtrl::OnKeyDown(UINT vk, UINT repeat, UINT flags)
{
    if (vk == 0)
        return;
    if (!m_text)
    {
        Wnd::OnKeyDown(vk, repeat, flags);
        return;
    }
    // GetKeyState is negative while a key is down. The Select key extends the selection just as
    // Shift does.
    const bool extend = GetKeyState(VK_SHIFT) < 0 || GetKeyState(int(VK_SELECT_KEY)) < 0;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    if (m_editor.KeyDown(vk, extend, ctrl) != TextImageEditor::KeyResult::Handled)
        Wnd::OnKeyDown(vk, repeat, flags);
}

void CJvxTextImageCtrl::OnChar(UINT ch, UINT repeat, UINT flags)
{
    if (!m_text || ch == 0 || ch == 8)
        return;
    // Ctrl with a letter arrives as the letter's place in the alphabet: A is 1, C 3, V 22 and X
    // 24. Other control characters, such as Tab (9) and Escape (27), are dropped, while Enter (13)
    // goes on to be inserted.
    if (ch < 32 && ch != 13)
    {
        switch (ch)
        {
        case 1:
            SelectAll();
            break;
        case 3:
            Copy();
            break;
        case 22:
            Paste();
            break;
        case 24:
            // Copy reads the selection that DeleteForward removes, so it comes first; if it
            // throws, the text stays.
            Copy();
            DeleteForward();
            break;
        default:
            break;
        }
        return;
    }
    (void)repeat;
    (void)flags;
    m_editor.InsertChar(char16_t(ch));
}

void CJvxTextImageCtrl::OnLButtonDown(UINT flags, POINT point)
{
    SetFocus();
    // The focus is checked after asking for it, because the request may not succeed; without focus
    // the caret stays where it was.
    if (hasFocus() && m_text)
        m_editor.MoveCaretToPoint(point, (flags & MK_SHIFT) != 0);
}

void CJvxTextImageCtrl::OnMouseMove(UINT flags, POINT point)
{
    // A drag extends from the position where the button went down.
    if ((flags & MK_LBUTTON) && hasFocus() && m_text)
        m_editor.MoveCaretToPoint(point, true);
}

void CJvxTextImageCtrl::OnRButtonDown(UINT, POINT) {}

BOOL CJvxTextImageCtrl::OnSetCursor(HWND, UINT, UINT)
{
    ::SetCursor(LoadCursor(nullptr, IDC_IBEAM));
    return TRUE;
}

void CJvxTextImageCtrl::OnDestroy()
{
    SetEventSource(nullptr);
    Wnd::OnDestroy();
}

LRESULT CJvxTextImageCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_GETDLGCODE:
    {
        // lParam points to the message being asked about, or is null for a general question. Enter
        // is claimed only here, which keeps the dialog from using it for its default button; Tab
        // and Escape stay with the dialog.
        const auto* asked = reinterpret_cast<const MSG*>(lParam);
        if (asked && asked->message == WM_KEYDOWN && asked->wParam == VK_RETURN && !m_bPassEnter)
            return DLGC_WANTALLKEYS;
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    }
    case WM_SHOWWINDOW:
        return 0;
    default:
        return CJvxTextImageCtrlSignals::WindowProc(message, wParam, lParam);
    }
}

// ---- painting

BOOL CJvxTextImageCtrl::OnEraseBkgnd(CDC*)
{
    // Nothing is erased because the buffer drawn by OnPaint brings its own background, which
    // avoids flicker.
    return TRUE;
}

void CJvxTextImageCtrl::OnPaint()
{
    // Constructed before the early return: it validates the update region, and without that
    // WM_PAINT would keep coming.
    CPaintDC dc(this);
    if (!m_eventSource)
        return;
    RECT client;
    GetClientRect(&client);
    const RECT update = dc.m_rcPaint;
    TextImageEditor::TextSizeGuard guard(m_format.Get(), client);
    auto draw = m_eventSource.As<IImageDraw>();
    try
    {
        // A QImage with a zero side is null and cannot be painted on, so an empty client area
        // still gets one pixel.
        QImage buffer(std::max(1, RectWidth(client)), std::max(1, RectHeight(client)), QImage::Format_RGB32);
        buffer.fill(QColor(GetRValue(m_crBackground), GetGValue(m_crBackground), GetBValue(m_crBackground)));
        // Both paths draw into the buffer. The editor's stored mapping is used only if it was made
        // for exactly this client rectangle; otherwise a mapping is computed for this one paint.
        const bool buffered = m_editor.HasLayout() && EqualRect(&client, &m_editor.LayoutRect());
        {
            // The painter's scope ends before the buffer is copied to the window.
            QPainter painter(&buffer);
            CompositeMapping mapping =
                buffered ? m_editor.Mapping() : m_editor.ComputeTextMapping(&painter, client);
            if (draw)
            {
                const ClippedMapping clipped(mapping, update);
                const OptionalFrame parent(mapping.frame);
                CheckCom(draw->Draw(&painter, &clipped, &mapping.frame, &parent, m_reserved), draw.Get());
            }
        }
        ++(buffered ? m_bufferedPaints : m_directPaints);
        // The buffer was filled with the background colour before the element drew into it.
        dc.DrawImage(0, 0, buffer);
    }
    catch (...)
    {
        LogSwallowedException(ControlsLog(), "the text image was not drawn");
        // Drawing errors are not reported: the next paint tries again.
    }
    // Inverted on the window after the text has been copied there, so the caret is not part of the
    // buffer and the text beneath stays readable.
    if (m_caretVisible && hasFocus())
        dc.InvertRect(&m_shownCaret);
}
