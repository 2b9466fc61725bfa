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

template <class I> void Require(const ComPtr<I>& p)
{
    if (!p)
        _com_issue_error(E_POINTER);
}

void FillCharHeader(BYTE record[96], LONG mask)
{
    std::memset(record, 0, 96);
    const LONG size = CharFormatSize;
    std::memcpy(record, &size, 4);
    std::memcpy(record + 4, &mask, 4);
}

/// A mapping with every member 0.
CompositeMapping ZeroMapping()
{
    CompositeMapping m;
    m.frame = jvxImage::TJvxFrame{0, 0, 0, 0, 0, 0};
    m.origin = m.deviceOrigin = m.scale = MappingVector{};
    return m;
}

/// dx or dy that brings [low, high) into [from, to).
int Shift(int low, int high, int from, int to)
{
    if (low < from && high <= to)
        return from - low;
    if (low >= from && high > to)
        return to - high;
    if (low < from && high > to)
        return (low + high - to - from) / 2;
    return 0;
}
} // namespace

/// The element's change events, passed to the control while it lives.
class CJvxTextImageCtrl::EventsSink : public ComObject<IImageEvents>
{
public:
    explicit EventsSink(CJvxTextImageCtrl* control) : m_control(control) {}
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

/// While it lives, a frame-relative text size is an absolute one for the given rectangle.
class CJvxTextImageCtrl::TextSizeGuard
{
public:
    TextSizeGuard(const ComPtr<ITextFormat>& format, const RECT& rect) : m_format(format)
    {
        VARIANT_BOOL fit = VARIANT_FALSE;
        if (!m_format || FAILED(m_format->GetFitToFrame(&fit)))
            fit = VARIANT_FALSE;
        if (!m_format || fit != VARIANT_FALSE)
            return;
        if (FAILED(m_format->GetTextSize(m_saved)))
            return;
        LONG unit;
        double fraction;
        std::memcpy(&unit, m_saved, 4);
        std::memcpy(&fraction, m_saved + 8, 8);
        if (unit != TextSizeFrameFraction)
            return;
        m_restore = true;
        BYTE absolute[16] = {};
        const LONG zero = TextSizeAbsolute;
        const double value = RectHeight(rect) * fraction;
        std::memcpy(absolute, &zero, 4);
        std::memcpy(absolute + 8, &value, 8);
        m_format->SetTextSize(absolute);
    }
    ~TextSizeGuard()
    {
        if (m_restore)
            m_format->SetTextSize(m_saved);
    }
    TextSizeGuard(const TextSizeGuard&) = delete;
    TextSizeGuard& operator=(const TextSizeGuard&) = delete;

private:
    ComPtr<ITextFormat> m_format;
    BYTE m_saved[16] = {};
    bool m_restore = false;
};

CJvxTextImageCtrl::CJvxTextImageCtrl() : m_mapping(ZeroMapping()), m_sink(MakeCom<EventsSink>(this)) {}

CJvxTextImageCtrl::~CJvxTextImageCtrl()
{
    if (m_eventSource)
    {
        if (auto source = m_eventSource.As<IImageEventSource>())
            source->Unadvise(m_dwCookie);
    }
    m_sink->Detach();
    m_measure.reset();
    ReleaseElement();
    m_eventSource = nullptr;
}

int CJvxTextImageCtrl::CaretWidth()
{
    return std::max(1, GetSystemMetrics(SM_CXBORDER));
}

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
    if (SUCCEEDED(hr) && (!dispatch || !text || !image))
        hr = E_NOINTERFACE;
    if (FAILED(hr))
    {
        SetEventSource(nullptr);
        _com_issue_error(hr);
    }
    m_dispatch = dispatch;
    m_text = text;
    m_text2 = text2;
    m_format = format;
    SetEventSource(image.Get());

    // The caret stays at one end of the selection.
    const long c = CachedCaret();
    LONG s = 0, e = 0;
    CheckOle(m_text->GetSelStart(&s));
    CheckOle(m_text->GetSelEnd(&e));
    if (c != s && c != e)
    {
        if (s == e)
        {
            CheckOle(m_text->SetSelStart(c));
            CheckOle(m_text->SetSelEnd(c));
        }
        else
            PlaceCaret(e);
    }
}

void CJvxTextImageCtrl::SetEventSource(IImage* source)
{
    if (CompareComIdentity(source, m_eventSource.Get()) == 0)
        return;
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
        m_eventSource = source;
    }
    RecalcLayout(true);
    EmptyCaretCache();
    UpdateCaret();
}

// ---- layout

CompositeMapping CJvxTextImageCtrl::MakeFrame(const RECT& rect) const
{
    CompositeMapping m = ZeroMapping();
    m.frame.x = rect.left + RectWidth(rect) * 0.5;
    m.frame.y = rect.top + RectHeight(rect) * 0.5;
    m.frame.width = RectWidth(rect);
    m.frame.height = RectHeight(rect);
    m.origin = CompositeMapping().origin;
    m.scale = CompositeMapping().scale;
    return m;
}

bool CJvxTextImageCtrl::FitToFrame()
{
    VARIANT_BOOL fit = VARIANT_FALSE;
    CheckCom(m_format->GetFitToFrame(&fit), m_format.Get());
    return fit != VARIANT_FALSE;
}

CompositeMapping CJvxTextImageCtrl::ComputeFrame(TextDevice dc, const RECT& client)
{
    const CompositeMapping m = MakeFrame(client);
    if (!m_format || FitToFrame())
        return m;
    const long c = CachedCaret();
    if (FitToFrame())
        return m;
    Require(m_text2);
    RECT cr{};
    CheckCom(m_text->GetCharRect(dc, &m.bounds, &m.frame, m_reserved, c, &cr), m_text.Get());
    const int dx = Shift(cr.left, cr.right, client.left, client.right);
    LONG line = 0;
    RECT lr{};
    CheckCom(m_text2->GetCaretLineRect(dc, &m.bounds, &m.frame, m_reserved, c, &line, &lr), m_text2.Get());
    const int dy = Shift(lr.top, lr.bottom, client.top, client.bottom);
    if (dx == 0 && dy == 0)
        return m;
    RECT lay{};
    if (FAILED(m_format->GetLayoutRect(dc, &m.bounds, &m.frame, m_reserved, &lay)))
        return m;
    OffsetRect(&lay, dx, dy);
    return MakeFrame(lay);
}

void CJvxTextImageCtrl::RecalcLayout(bool invalidate)
{
    if (invalidate && IsWindow())
        Invalidate(TRUE);
    if (!m_eventSource)
    {
        m_mapping = ZeroMapping();
        m_rcClient = RECT{};
        m_measure.reset();
        return;
    }
    if (!m_measure)
    {
        m_measureImage = QImage(1, 1, QImage::Format_RGB32);
        m_measure = std::make_unique<QPainter>(&m_measureImage);
    }
    GetClientRect(&m_rcClient);
    m_mapping = ComputeFrame(m_measure.get(), m_rcClient);
}

// ---- measuring

bool CJvxTextImageCtrl::MeasureLineCount(long* count)
{
    if (!m_measure || IsRectEmpty(&m_rcClient) || !m_text)
        return false;
    TextSizeGuard guard(m_format, m_rcClient);
    LONG value = 0;
    CheckCom(m_text->GetLineCount(m_measure.get(), &m_mapping.bounds, &m_mapping.frame, m_reserved, &value),
             m_text.Get());
    *count = value;
    return true;
}

bool CJvxTextImageCtrl::MeasureCaretLine(long position, long* line, long* advance)
{
    if (!m_measure || IsRectEmpty(&m_rcClient) || !m_text)
        return false;
    TextSizeGuard guard(m_format, m_rcClient);
    LONG l = 0, a = 0;
    CheckCom(m_text->GetCaretLine(m_measure.get(), &m_mapping.bounds, &m_mapping.frame, m_reserved, position,
                                  &l, &a),
             m_text.Get());
    *line = l;
    *advance = a;
    return true;
}

bool CJvxTextImageCtrl::MeasureCaretLineRect(long position, long* line, RECT* rect)
{
    if (!m_measure || IsRectEmpty(&m_rcClient) || !m_text2)
        return false;
    TextSizeGuard guard(m_format, m_rcClient);
    LONG l = 0;
    CheckCom(m_text2->GetCaretLineRect(m_measure.get(), &m_mapping.bounds, &m_mapping.frame, m_reserved,
                                       position, &l, rect),
             m_text2.Get());
    *line = l;
    return true;
}

bool CJvxTextImageCtrl::MeasureCharRect(long position, RECT* rect)
{
    if (!m_measure || IsRectEmpty(&m_rcClient) || !m_text)
        return false;
    TextSizeGuard guard(m_format, m_rcClient);
    CheckCom(
        m_text->GetCharRect(m_measure.get(), &m_mapping.bounds, &m_mapping.frame, m_reserved, position, rect),
        m_text.Get());
    return true;
}

bool CJvxTextImageCtrl::MeasureHitTest(POINT point, long* position, RECT* rect)
{
    if (!m_measure || IsRectEmpty(&m_rcClient) || !m_text)
        return false;
    TextSizeGuard guard(m_format, m_rcClient);
    LONG p = 0;
    CheckCom(
        m_text->HitTest(m_measure.get(), &m_mapping.bounds, &m_mapping.frame, m_reserved, point, &p, rect),
        m_text.Get());
    *position = p;
    return true;
}

// ---- caret

long CJvxTextImageCtrl::CachedCaret()
{
    if (m_nCaretState < 1)
    {
        Require(m_text);
        LONG c = 0;
        CheckOle(m_text->GetCaret(&c));
        m_nCaretPos = c;
        m_nCaretState = 1;
    }
    return m_nCaretPos;
}

void CJvxTextImageCtrl::InvalidateCaret()
{
    if (m_caretVisible && IsWindow())
        InvalidateRect(&m_shownCaret, FALSE);
}

void CJvxTextImageCtrl::DropCaret()
{
    if (m_nCaretState > 1)
    {
        InvalidateCaret();
        m_caretVisible = false;
    }
    m_nCaretHeight = m_nCaretX = m_nCaretY = 0;
    m_nCaretState = 0;
}

void CJvxTextImageCtrl::EmptyCaretCache()
{
    // The caret on the screen stays until it is shown again.
    m_nCaretHeight = m_nCaretX = m_nCaretY = 0;
    m_nCaretState = 0;
}

void CJvxTextImageCtrl::UpdateCaret()
{
    if (!m_eventSource || !hasFocus() || m_nCaretState >= 2)
        return;
    RECT r{};
    if (!MeasureCharRect(CachedCaret(), &r))
        return;
    if (r.left >= m_rcClient.right)
        OffsetRect(&r, -2, 0);
    InvalidateCaret();
    m_nCaretHeight = r.bottom - r.top;
    m_nCaretX = r.left;
    m_nCaretY = r.top;
    m_shownCaret = CaretRect();
    m_caretVisible = true;
    InvalidateCaret();
    m_nCaretState = 2;
}

long CJvxTextImageCtrl::GetCaret()
{
    if (!m_text)
        return 0;
    return CachedCaret();
}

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
        PlaceCaret(position);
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

void CJvxTextImageCtrl::PlaceCaret(long position)
{
    const int state = m_nCaretState;
    const long c = CachedCaret();
    m_nCaretState = 0;
    if (position == c)
        return;
    if (position == c + 1)
    {
        // Stepping over one character makes its format the typing format, but for the code page.
        BYTE record[96];
        FillCharHeader(record, LONG(0xFFFFFFBF));
        CheckCom(m_text->GetRangeFormat(LONG(c), 1, record), m_text.Get());
        CheckOle(m_text->SetCaret(LONG(position)));
        m_nCaretPos = position;
        m_nCaretState = 1;
        CheckCom(m_text->SetCaretFormat(record), m_text.Get());
    }
    else
    {
        CheckOle(m_text->SetCaret(LONG(position)));
        m_nCaretPos = position;
        m_nCaretState = 1;
    }
    if (m_format && !FitToFrame())
        RecalcLayout(true);
    if (state == 2)
        UpdateCaret();
}

void CJvxTextImageCtrl::EmitSelChanged(long caret, long selStart, long selEnd)
{
    emit selChanged(caret, selStart, selEnd);
}

void CJvxTextImageCtrl::MoveCaret(long position, bool extend)
{
    LONG n = 0;
    CheckOle(m_text->GetLength(&n));
    if (static_cast<unsigned long>(position) > static_cast<unsigned long>(n - 1))
        position = n - 1;
    const long c = CachedCaret();
    LONG s = 0, e = 0;
    CheckOle(m_text->GetSelStart(&s));
    CheckOle(m_text->GetSelEnd(&e));
    const bool wasEmpty = s == e;
    bool pending = false;
    auto finish = [&]
    {
        LONG s2 = s, e2 = e;
        if (FAILED(m_text->GetSelStart(&s2)) || FAILED(m_text->GetSelEnd(&e2)))
        {
            s2 = s;
            e2 = e;
        }
        EmitSelChanged(position, s2, e2);
        if ((s2 != s || e2 != e) && (!wasEmpty || s2 != e2))
            Invalidate(TRUE);
    };
    auto collapse = [&]
    {
        bool changed = false;
        if (s != position)
        {
            CheckOle(m_text->SetSelStart(LONG(position)));
            changed = true;
        }
        if (e != position)
        {
            CheckOle(m_text->SetSelEnd(LONG(position)));
            changed = true;
        }
        return changed;
    };
    try
    {
        if (position == c)
        {
            if (extend)
                return;
            pending = true;
            if (!collapse())
                return;
        }
        else
        {
            pending = true;
            if (!extend)
                collapse();
            else if (c == e)
                CheckOle(m_text->SetSelEnd(LONG(position)));
            else if (c == s)
                CheckOle(m_text->SetSelStart(LONG(position)));
            else
            {
                CheckOle(m_text->SetSelStart(LONG(c)));
                if (e != position)
                    CheckOle(m_text->SetSelEnd(LONG(position)));
            }
            PlaceCaret(position);
        }
    }
    catch (...)
    {
        if (pending)
            finish();
        throw;
    }
    finish();
}

void CJvxTextImageCtrl::MoveCaretToPoint(POINT point, bool extend)
{
    long position = 0;
    RECT r{};
    if (!MeasureHitTest(point, &position, &r))
        return;
    const int width = r.right - r.left;
    if (width > 0 && point.x > r.left + width / 2)
        ++position;
    MoveCaret(position, extend);
}

void CJvxTextImageCtrl::MoveCaretBy(long count, bool extend)
{
    const long c = CachedCaret();
    LONG n = 0;
    CheckOle(m_text->GetLength(&n));
    long target;
    if (count < 0)
        target = c - std::min(-count, c);
    else
        target = c + long(std::min(static_cast<unsigned long>(count), static_cast<unsigned long>(n - c - 1)));
    MoveCaret(target, extend);
}

// ---- editing

void CJvxTextImageCtrl::TypeChar(unsigned codePage, char16_t ch)
{
    LONG s = 0, e = 0;
    CheckOle(m_text->GetSelStart(&s));
    CheckOle(m_text->GetSelEnd(&e));
    if (s != e)
        CheckCom(m_text->DeleteRange(std::min(s, e), std::abs(e - s)), m_text.Get());
    BYTE record[96];
    FillCharHeader(record, CFM_CODEPAGE);
    const WORD page = WORD(codePage);
    std::memcpy(record + 24, &page, 2);
    CheckCom(m_text->SetCaretFormat(record), m_text.Get());
    DropCaret();
    CheckCom(m_text->InsertText(&ch, 1), m_text.Get());
    LONG c = 0;
    CheckOle(m_text->GetCaret(&c));
    CheckOle(m_text->SetSelStart(c));
    CheckOle(m_text->SetSelEnd(c));
    EmitSelChanged(c, c, c);
}

void CJvxTextImageCtrl::DeleteBack()
{
    LONG s = 0, e = 0;
    CheckOle(m_text->GetSelStart(&s));
    CheckOle(m_text->GetSelEnd(&e));
    DropCaret();
    if (s == e)
    {
        if (e > 0)
            CheckCom(m_text->DeleteRange(e - 1, 1), m_text.Get());
        else
            CheckCom(m_text->DeleteRange(0, 0), m_text.Get());
    }
    else
        CheckCom(m_text->DeleteRange(std::min(s, e), std::abs(e - s)), m_text.Get());
    LONG start = 0;
    CheckOle(m_text->GetSelStart(&start));
    if (CachedCaret() != start)
        PlaceCaret(start);
    EmitSelChanged(start, start, start);
}

void CJvxTextImageCtrl::DeleteForward()
{
    if (!m_text)
    {
        EmitSelChanged(0, 0, 0);
        return;
    }
    LONG s = 0, e = 0;
    CheckOle(m_text->GetSelStart(&s));
    CheckOle(m_text->GetSelEnd(&e));
    DropCaret();
    if (s == e)
        CheckCom(m_text->DeleteRange(s, 1), m_text.Get());
    else
        CheckCom(m_text->DeleteRange(std::min(s, e), std::abs(e - s)), m_text.Get());
    LONG c = 0;
    CheckOle(m_text->GetCaret(&c));
    EmitSelChanged(c, c, c);
}

void CJvxTextImageCtrl::SelectAll()
{
    LONG n = 0;
    CheckOle(m_text->GetLength(&n));
    MoveCaret(0, false);
    MoveCaret(n, true);
}

// ---- messages

void CJvxTextImageCtrl::OnElementChanged()
{
    RecalcLayout(true);
    EmptyCaretCache();
    UpdateCaret();
}

void CJvxTextImageCtrl::OnSize(UINT type, int cx, int cy)
{
    Wnd::OnSize(type, cx, cy);
    RecalcLayout(true);
    EmptyCaretCache();
    UpdateCaret();
}

void CJvxTextImageCtrl::OnSetFocus(HWND oldWindow)
{
    Wnd::OnSetFocus(oldWindow);
    UpdateCaret();
}

void CJvxTextImageCtrl::OnKillFocus(HWND newWindow)
{
    Wnd::OnKillFocus(newWindow);
    DropCaret();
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
    const bool extend = GetKeyState(VK_SHIFT) < 0 || GetKeyState(int(VK_SELECT_KEY)) < 0;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    switch (vk)
    {
    case VK_BACK:
        DeleteBack();
        Wnd::OnKeyDown(vk, repeat, flags);
        return;
    case VK_END:
        if (ctrl)
            MoveCaret(0x7FFFFFFF, extend);
        else
            MoveCaretToPoint(POINT{m_rcClient.right - 1, m_nCaretY}, extend);
        return;
    case VK_HOME:
        if (ctrl)
            MoveCaret(0, extend);
        else
            MoveCaretToPoint(POINT{0, m_nCaretY}, extend);
        return;
    case VK_LEFT:
        MoveCaretBy(-1, extend);
        return;
    case VK_RIGHT:
        MoveCaretBy(1, extend);
        return;
    case VK_UP:
    case VK_DOWN:
    {
        const bool down = vk == VK_DOWN;
        long count = 0;
        if (down && !MeasureLineCount(&count))
            return;
        const long c = CachedCaret();
        long line = 0;
        if (m_text2)
        {
            RECT lr{};
            if (!MeasureCaretLineRect(c, &line, &lr))
                return;
            if (!down && line > 1)
                MoveCaretToPoint(POINT{m_nCaretX, lr.top - 1}, extend);
            else if (down && line < count)
                MoveCaretToPoint(POINT{m_nCaretX, lr.bottom + 1}, extend);
        }
        else
        {
            long advance = 0;
            if (!MeasureCaretLine(c, &line, &advance))
                return;
            if (!down && line > 1)
                MoveCaretToPoint(POINT{m_nCaretX, int(m_nCaretY + m_nCaretHeight - advance - 1)}, extend);
            else if (down && line < count)
                MoveCaretToPoint(POINT{m_nCaretX, int(m_nCaretY + advance)}, extend);
        }
        return;
    }
    case VK_DELETE:
        DeleteForward();
        return;
    default:
        Wnd::OnKeyDown(vk, repeat, flags);
    }
}

void CJvxTextImageCtrl::OnChar(UINT ch, UINT repeat, UINT flags)
{
    if (!m_text || ch == 0 || ch == 8)
        return;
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
    TypeChar(TypingCodePage, char16_t(ch));
}

void CJvxTextImageCtrl::OnLButtonDown(UINT flags, POINT point)
{
    SetFocus();
    if (hasFocus() && m_text)
        MoveCaretToPoint(point, (flags & MK_SHIFT) != 0);
}

void CJvxTextImageCtrl::OnMouseMove(UINT flags, POINT point)
{
    if ((flags & MK_LBUTTON) && hasFocus() && m_text)
        MoveCaretToPoint(point, true);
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
    return TRUE;
}

void CJvxTextImageCtrl::OnPaint()
{
    CPaintDC dc(this);
    if (!m_eventSource)
        return;
    RECT client;
    GetClientRect(&client);
    const RECT update = dc.m_rcPaint;
    TextSizeGuard guard(m_format, client);
    auto draw = m_eventSource.As<IImageDraw>();
    try
    {
        QImage buffer(std::max(1, RectWidth(client)), std::max(1, RectHeight(client)), QImage::Format_RGB32);
        buffer.fill(QColor(GetRValue(m_crBackground), GetGValue(m_crBackground), GetBValue(m_crBackground)));
        const bool buffered = m_measure && !IsRectEmpty(&m_rcClient) && EqualRect(&client, &m_rcClient);
        {
            QPainter painter(&buffer);
            CompositeMapping mapping = buffered ? m_mapping : ComputeFrame(&painter, client);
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
    if (m_caretVisible && hasFocus())
        dc.InvertRect(&m_shownCaret);
}
