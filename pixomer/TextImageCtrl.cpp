/*
 * Implements an ActiveX text-editing control whose text and selection live in an outside text
 * object. Automation calls and the dual interface's property calls meet in InvokeMember, so both
 * get the same conversions and errors. SetTextImage swaps the object: it fills the interface
 * pointers, hands the image to the base class and attaches the editor last. Key and mouse messages
 * are fired to the host as events first and then reach the editor, which answers through the
 * Editor callbacks for caret, selection and repainting. m_text is null while no object is set, and
 * the key, mouse and drawing paths test it before going on.
 */
#include "pixomer/TextImageCtrl.h"

#include "platform/com/ComError.h"
#include "platform/engine/IComposite.h"

#include <QPainter>

namespace pixomer
{
namespace
{
constexpr DWORD kVersion = 0x00010000;
// The cursor, key and mouse-button values here are the Win32 numbers.
constexpr LONG IDC_IBEAM = 32513;
constexpr LONG VK_MENU = 0x12;
constexpr LONG VK_SELECT = 0x29;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_MBUTTON = 0x0010;

// Stock dispatch ids.
constexpr DISPID DISPID_ABOUTBOX = -552;
// Stock ids are fixed negative numbers of the ActiveX standard, by which a container finds these
// properties, so they cannot be renumbered.
constexpr DISPID DISPID_APPEARANCE = -520;
constexpr DISPID DISPID_ENABLED = -514;
constexpr DISPID DISPID_BORDERSTYLE = -504;
constexpr DISPID DISPID_BACKCOLOR = -501;

// A put by reference counts as a put, so assigning an object to TextImage works with either form.
bool IsPut(WORD flags)
{
    return (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
}

// Turns a failed HRESULT into a thrown COM error, which lets InvokeMember stay free of error
// paths. Member runs it inside Guarded, which hands the failure back as an HRESULT.
void Check(HRESULT hr)
{
    if (FAILED(hr))
        _com_issue_error(hr);
}
} // namespace

ComPtr<IUnknown> CJvxTextImageCtrl::Create()
{
    // The typed pointer keeps the new control alive until the returned pointer holds its own
    // reference.
    ComPtr<CJvxTextImageCtrl> control(new CJvxTextImageCtrl);
    return ComPtr<IUnknown>(control->ControllingUnknown());
}

CJvxTextImageCtrl::CJvxTextImageCtrl() : CJvxImageCtrl(ITextImageCtrl::iid, DIID_ITextImageCtrlEvents) {}

CJvxTextImageCtrl::~CJvxTextImageCtrl()
{
    m_textDispatch = nullptr;
    m_format = nullptr;
    m_text2 = nullptr;
    m_text = nullptr;
}

void* CJvxTextImageCtrl::FindInterface(REFIID riid)
{
    // The cast matters: with several base classes, the ITextImageCtrl2 part lies at its own
    // address, and a plain this would give the caller the wrong vtable. Both ids share that one
    // pointer.
    if (riid == ITextImageCtrl::iid || riid == ITextImageCtrl2::iid)
        return static_cast<ITextImageCtrl2*>(this);
    return CJvxImageCtrl::FindInterface(riid);
}

// Packs a vtable call as an automation call and sends it to InvokeMember. put_Caret(5) arrives as
// one argument holding 5, named DISPID_PROPERTYPUT as the convention for puts demands; a get
// arrives with no arguments and with result set.
HRESULT CJvxTextImageCtrl::Member(DISPID id, WORD flags, VARIANT* value, VARIANT* result)
{
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{value, value ? &named : nullptr, value ? 1u : 0u, value ? 1u : 0u};
    return Guarded([&] { return InvokeMember(id, flags, DispArgs(&params), result); });
}

// --- the dual part

HRESULT CTextImageDual::QueryInterface(REFIID riid, void** object)
{
    // The IUnknown and IDispatch methods are forwarded to the COleControl side, so a reference
    // taken through the dual pointer counts on the same object and a query finds the same
    // interfaces.
    return OwnDispatch()->QueryInterface(riid, object);
}

ULONG CTextImageDual::AddRef()
{
    return OwnDispatch()->AddRef();
}

ULONG CTextImageDual::Release()
{
    return OwnDispatch()->Release();
}

HRESULT CTextImageDual::GetTypeInfoCount(UINT* count)
{
    return OwnDispatch()->GetTypeInfoCount(count);
}

HRESULT CTextImageDual::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids)
{
    return OwnDispatch()->GetIDsOfNames(riid, names, count, lcid, ids);
}

HRESULT CTextImageDual::Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                               VARIANT* result, EXCEPINFO* exception, UINT* argError)
{
    return OwnDispatch()->Invoke(id, riid, lcid, flags, params, result, exception, argError);
}

HRESULT CTextImageDual::Put(DISPID id, Variant value)
{
    return Member(id, DISPATCH_PROPERTYPUT, &value, nullptr);
}

HRESULT CTextImageDual::Get(DISPID id, VARIANT* result)
{
    // Leaves VT_EMPTY in place if the member fails. It overwrites without freeing, so the caller
    // must pass a variant that holds nothing.
    VariantInit(result);
    return Member(id, DISPATCH_PROPERTYGET, nullptr, result);
}

HRESULT CTextImageDual::GetLong(DISPID id, LONG* value)
{
    if (!value)
        return E_POINTER;
    Variant v;
    HRESULT hr = Get(id, &v);
    // Members answer in their own types, VT_I2 for Appearance or VT_BOOL for Enabled, so the value
    // is converted in place. A failure of the call or of the conversion yields 0.
    if (SUCCEEDED(hr))
        hr = VariantChangeType(&v, &v, 0, VT_I4);
    *value = SUCCEEDED(hr) ? v.lVal : 0;
    return hr;
}

HRESULT CTextImageDual::GetShort(DISPID id, SHORT* value)
{
    LONG v = 0;
    const HRESULT hr = GetLong(id, &v);
    if (value)
        *value = SHORT(v);
    return value ? hr : E_POINTER;
}

// GetLong turns VARIANT_TRUE into -1, so the value is brought back to the TRUE or FALSE that a
// BOOL caller compares with.
HRESULT CTextImageDual::get_Enabled(BOOL* value)
{
    LONG v = 0;
    const HRESULT hr = GetLong(text::Enabled, &v);
    if (value)
        *value = v ? TRUE : FALSE;
    return value ? hr : E_POINTER;
}

HRESULT CTextImageDual::get_DisableNoScroll(BOOL* value)
{
    LONG v = 0;
    const HRESULT hr = GetLong(text::DisableNoScroll, &v);
    if (value)
        *value = v ? TRUE : FALSE;
    return value ? hr : E_POINTER;
}

HRESULT CTextImageDual::get_TextImage(IDispatch** value)
{
    if (!value)
        return E_POINTER;
    // The variant releases its own reference on return, so the temporary ComPtr carries a separate
    // one out to the caller. With no text set the call succeeds and gives null.
    Variant v;
    const HRESULT hr = Get(text::TextImage, &v);
    *value = SUCCEEDED(hr) && v.vt == VT_DISPATCH ? ComPtr<IDispatch>(v.pdispVal).Detach() : nullptr;
    return hr;
}

std::vector<CLSID> CJvxTextImageCtrl::PropertyPages() const
{
    return {CLSID_TextImagePropPage, CLSID_StockColorPage};
}

// These defaults must agree with those in DoPropExchange and with the member initialisers. The
// text object is not part of this state and stays.
void CJvxTextImageCtrl::OnResetState()
{
    m_appearance = 0;
    m_enabled = TRUE;
    m_borderStyle = 0;
    m_backColor = LONG(0x80000005);
}

// The same calls serve loading and saving. They pass no names, so a value is known by its position
// alone: reordering them or inserting one would misread controls that are already stored.
void CJvxTextImageCtrl::DoPropExchange(PropExchange& px)
{
    DWORD version = kVersion;
    px.ExchangeVersion(version, kVersion);
    // The exchange works on LONG, the members are SHORT, hence the locals that are copied back
    // afterwards.
    LONG appearance = m_appearance, borderStyle = m_borderStyle;
    px.ExchangeLong(appearance, 0);
    px.ExchangeBool(m_enabled, TRUE);
    px.ExchangeLong(borderStyle, 0);
    px.ExchangeLong(m_backColor, LONG(0x80000005));
    m_appearance = SHORT(appearance);
    m_borderStyle = SHORT(borderStyle);
    if (px.IsLoading())
        InvalidateControl();
}

// A high byte of 0x80 marks a system colour whose index is in the low byte; otherwise the low 24
// bits are the colour itself. So 0x000000FF is red, 0x8000000F gives the grey 240, and the default
// 0x80000005 falls through to white.
COLORREF CJvxTextImageCtrl::BackgroundColour() const
{
    const auto value = DWORD(m_backColor);
    if ((value & 0xFF000000u) != 0x80000000u)
        return COLORREF(value & 0x00FFFFFFu);
    // System colours: the window's background, the face of buttons, else the window's.
    switch (value & 0xFF)
    {
    case 15:
        return RGB(240, 240, 240);
    case 8:
        return RGB(0, 0, 0);
    default:
        return RGB(255, 255, 255);
    }
}

// Serves each property for both directions: flags choose put or get, value and toLong read the
// argument, giveLong writes the answer. Failures leave as thrown COM errors, except an unknown id,
// which is returned.
HRESULT CJvxTextImageCtrl::InvokeMember(DISPID id, WORD flags, const DispArgs& args, VARIANT* result)
{
    const bool put = IsPut(flags);
    const auto value = [&]() -> const VARIANT&
    {
        if (args.Count() < 1)
            _com_issue_error(DISP_E_BADPARAMCOUNT);
        return args[args.Count() - 1];
    };
    // Accepts whatever VariantChangeType can turn into a VT_I4; the rest ends in the thrown error.
    const auto toLong = [&]
    {
        Variant v;
        Check(VariantChangeType(&v, &value(), 0, VT_I4));
        return v.lVal;
    };
    // A caller that passes no result simply gets no value. The variant is filled without being
    // cleared first, so it must come in empty.
    const auto giveLong = [&](LONG v, VARTYPE vt = VT_I4)
    {
        if (!result)
            return;
        result->vt = vt;
        if (vt == VT_I2)
            result->iVal = SHORT(v);
        else if (vt == VT_BOOL)
            result->boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
        else
            result->lVal = v;
    };
    switch (id)
    {
    case DISPID_ABOUTBOX:
        return S_OK;
    case DISPID_APPEARANCE:
        if (put)
            m_appearance = SHORT(toLong());
        else
            giveLong(m_appearance, VT_I2);
        return S_OK;
    case DISPID_ENABLED:
        if (put)
            m_enabled = toLong() != 0;
        else
            giveLong(m_enabled, VT_BOOL);
        return S_OK;
    case DISPID_BORDERSTYLE:
        if (put)
            m_borderStyle = SHORT(toLong());
        else
            giveLong(m_borderStyle, VT_I2);
        return S_OK;
    case DISPID_BACKCOLOR:
        if (put)
        {
            m_backColor = toLong();
            // OnDraw fills with this colour, so a new one shows only after a repaint.
            InvalidateControl();
        }
        else
            giveLong(m_backColor);
        return S_OK;
    case 1: // TextImage
        if (put)
        {
            const VARIANT& v = value();
            // The two pointers share one slot of the variant and IDispatch derives from IUnknown,
            // so punkVal can be read for both types.
            if (v.vt == VT_DISPATCH || v.vt == VT_UNKNOWN)
                SetTextImage(v.punkVal);
            else if (v.vt == VT_EMPTY || v.vt == VT_NULL)
                SetTextImage(nullptr);
            else
                _com_issue_error(DISP_E_TYPEMISMATCH);
        }
        else if (result)
        {
            // The copy adds a reference that Detach passes to the caller; with no text the answer
            // is a null VT_DISPATCH.
            result->vt = VT_DISPATCH;
            result->pdispVal = ComPtr<IDispatch>(m_textDispatch).Detach();
        }
        return S_OK;
    case 2: // Caret
        if (put)
        {
            // Without a text, the caret and selection properties accept a put and ignore it, and a
            // get answers 0.
            if (m_text)
                m_editor.PlaceCaret(toLong());
        }
        else
            giveLong(m_text ? LONG(m_editor.QueryCaret()) : 0);
        return S_OK;
    case 3: // SelStart
    case 4: // SelEnd
        if (put)
        {
            // The selection bounds go straight to the text object, whereas the caret above goes
            // through the editor.
            if (m_text)
                Check(id == 3 ? m_text->SetSelStart(toLong()) : m_text->SetSelEnd(toLong()));
        }
        else
        {
            LONG v = 0;
            if (m_text)
                Check(id == 3 ? m_text->GetSelStart(&v) : m_text->GetSelEnd(&v));
            giveLong(v);
        }
        return S_OK;
    case 5: // SelStyle: the text object's, which draws the selection in it
        if (put)
        {
            if (m_text)
                Check(m_text->SetSelStyle(toLong()));
        }
        else
        {
            LONG v = 0;
            if (m_text)
                Check(m_text->GetSelStyle(&v));
            giveLong(v);
        }
        return S_OK;
    case 6: // ScrollBars: always none
        // A put is accepted and ignored, so a host that sets the property does not fail.
        if (!put)
            giveLong(0);
        return S_OK;
    case 7: // DisableNoScroll: always FALSE
        if (!put)
            giveLong(FALSE, VT_BOOL);
        return S_OK;
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

// Clears only the control's own pointers; the editor has its own attachment, which SetTextImage
// renews or ends separately.
void CJvxTextImageCtrl::DropText()
{
    m_textDispatch = nullptr;
    m_text2 = nullptr;
    m_format = nullptr;
    m_text = nullptr;
}

// Replaces the text object, or clears it for null. The object must offer IDispatch, ITextImage and
// IImage; ITextImage2 and ITextFormat may be missing. On failure the old text is already gone, so
// the control ends up without one and the error is thrown.
void CJvxTextImageCtrl::SetTextImage(IUnknown* object)
{
    // Setting the object that is already there changes nothing. The second test keeps null from
    // being taken for a set object.
    if (CompareComIdentity(object, m_text.Get()) == 0 && (object == nullptr) == (m_text == nullptr))
        return;
    DropText();
    if (!object)
    {
        SetImage(nullptr);
        m_editor.Attach(nullptr, nullptr, nullptr);
        return;
    }
    ComPtr<IDispatch> dispatch;
    ComPtr<jvxImage::ITextImage> text;
    ComPtr<jvxImage::ITextImage2> text2;
    ComPtr<jvxImage::ITextFormat> format;
    ComPtr<jvxImage::IImage> image;
    HRESULT hr = object->QueryInterface(IDispatch::iid, dispatch.ReleaseAndGetVoidAddress());
    if (SUCCEEDED(hr))
        hr = object->QueryInterface(jvxImage::ITextImage::iid, text.ReleaseAndGetVoidAddress());
    // E_NOINTERFACE leaves the pointer null and goes on; another error stops the remaining
    // queries, since each of them first tests hr.
    const auto optional = [&](REFIID iid, void** out)
    {
        if (SUCCEEDED(hr))
        {
            const HRESULT got = object->QueryInterface(iid, out);
            if (FAILED(got) && got != E_NOINTERFACE)
                hr = got;
        }
    };
    optional(jvxImage::ITextImage2::iid, text2.ReleaseAndGetVoidAddress());
    optional(jvxImage::ITextFormat::iid, format.ReleaseAndGetVoidAddress());
    if (SUCCEEDED(hr))
        hr = object->QueryInterface(jvxImage::IImage::iid, image.ReleaseAndGetVoidAddress());
    if (FAILED(hr))
    {
        SetImage(nullptr);
        m_editor.Attach(nullptr, nullptr, nullptr);
        ThrowOleException(hr);
    }
    // The members are set only once the required queries have succeeded, so they belong to one
    // object.
    m_textDispatch = dispatch;
    m_text = text;
    m_text2 = text2;
    m_format = format;
    // If the base class fails to take the image, the text is dropped again so that the control
    // does not keep a text without its image.
    try
    {
        SetImage(image.Get());
    }
    catch (...)
    {
        DropText();
        m_editor.Attach(nullptr, nullptr, nullptr);
        throw;
    }
    m_editor.Attach(m_text.Get(), m_text2.Get(), m_format.Get());
}

void CJvxTextImageCtrl::OnSize()
{
    m_editor.ResetCaret(2);
    m_editor.UpdateLayout(true);
}

void CJvxTextImageCtrl::OnImageChanged()
{
    m_editor.UpdateLayout(true);
    m_editor.ResetCaret(2);
}

void CJvxTextImageCtrl::OnDraw(RasterDC& dc, const RECT& bounds, const RECT& invalid)
{
    if (!Image() || !m_text)
        return;
    TextImageEditor::TextSizeGuard guard(m_format.Get(), bounds);
    ComPtr<jvxImage::IImageDraw> draw = m_text.As<jvxImage::IImageDraw>();
    // Drawing goes into a buffer the size of bounds, and the screen changes in one copy at the
    // end, so the filled background does not flash before the text.
    RasterDC buffer(bounds);
    buffer.FillRect(invalid, BackgroundColour());
    {
        QPainter painter(&buffer.Image());
        // The mapping is in client coordinates while the buffer starts at its origin. With bounds
        // at (10, 20), client point (15, 25) lands on pixel (5, 5).
        painter.translate(-buffer.Origin().x, -buffer.Origin().y);
        // The stored mapping serves a paint of the layout rectangle; anything else is mapped anew.
        const CompositeMapping mapping = m_editor.HasLayout() && bounds == m_editor.LayoutRect()
                                             ? m_editor.Mapping()
                                             : m_editor.ComputeTextMapping(&painter, bounds);
        // An object without IImageDraw still gets its background painted.
        if (draw)
        {
            const ClippedMapping clipped(mapping, invalid);
            const OptionalFrame parent(mapping.frame);
            Check(draw->Draw(&painter, &clipped, &mapping.frame, &parent, 0));
        }
    }
    // The painter's block has closed by now, so no QPainter is active on the image while its
    // pixels are read.
    buffer.CopyTo(dc);
}

// Builds the Shift argument of the key and mouse events: Shift 1, Ctrl 2, Alt 4, so Shift with Alt
// gives 5.
SHORT CJvxTextImageCtrl::ShiftMask()
{
    return SHORT((KeyDown(VK_SHIFT) ? 1 : 0) | (KeyDown(VK_CONTROL) ? 2 : 0) | (KeyDown(VK_MENU) ? 4 : 0));
}

void CJvxTextImageCtrl::EditorSelChanged(long caret, long selStart, long selEnd)
{
    FireEvent(1, {Variant(LONG(caret)), Variant(LONG(selStart)), Variant(LONG(selEnd))});
}

void CJvxTextImageCtrl::EditorShowCaret(LONG x, LONG y, LONG height)
{
    IPixomerSite* site = ClientSite();
    if (!site)
        return;
    site->CreateCaret(0, height);
    site->SetCaretPos(x, y);
    site->ShowCaret(TRUE);
    // Remembered so that EditorHideCaret destroys only a caret that was created here.
    m_caretCreated = true;
}

void CJvxTextImageCtrl::EditorHideCaret()
{
    if (IPixomerSite* site = ClientSite(); site && m_caretCreated)
        site->DestroyCaret();
    // Cleared even when there is no site left to ask.
    m_caretCreated = false;
}

// The key goes to the host by reference, pointing at the local variable, so a handler can replace
// it, or set it to 0 to keep it from the editor. The pointer is good only during the event.
void CJvxTextImageCtrl::OnKeyDown(WPARAM wParam)
{
    SHORT key = SHORT(wParam);
    VARIANT code;
    VariantInit(&code);
    code.vt = VT_BYREF | VT_I2;
    code.piVal = &key;
    FireEvent(-602, {code, Variant(ShiftMask())});
    // m_text is tested after the event because the handler may have removed the text.
    if (key == 0 || !m_text)
        return;
    const bool extend = KeyDown(VK_SHIFT) || KeyDown(VK_SELECT);
    m_editor.KeyDown(UINT(key), extend, KeyDown(VK_CONTROL));
}

void CJvxTextImageCtrl::OnChar(WPARAM wParam)
{
    // The host's characters are UTF-16 code units.
    SHORT value = SHORT(wParam);
    VARIANT ascii;
    VariantInit(&ascii);
    ascii.vt = VT_BYREF | VT_I2;
    ascii.piVal = &value;
    FireEvent(-603, {ascii});
    // As with keys, a handler can swallow the character by setting 0. Backspace arrives here as
    // character 8 and must not be inserted as text.
    if (value == 0 || value == 8 || !m_text)
        return;
    // Code units above 0x7FFF are negative in a SHORT: 0x9000 is held as -28672 and the unsigned
    // cast gives 0x9000 back.
    m_editor.InsertChar(char16_t(std::uint16_t(value)));
}

// Translates the message's button flags into the event's mask, left 1, right 2, middle 4, so left
// and middle held together give 5.
void CJvxTextImageCtrl::FireMouse(DISPID id, WPARAM flags, POINT point)
{
    const SHORT button = SHORT(((flags & MK_LBUTTON) ? 1 : 0) | ((flags & MK_RBUTTON) ? 2 : 0) |
                               ((flags & MK_MBUTTON) ? 4 : 0));
    FireEvent(id, {Variant(button), Variant(ShiftMask()), Variant(LONG(point.x)), Variant(LONG(point.y))});
}

// Returns true for messages dealt with here. Those do not reach the base class, except for the
// stock button steps called by name.
bool CJvxTextImageCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    switch (message)
    {
    case WM_GETDLGCODE:
        // The arrow keys and the characters, Return among them, are the control's.
        *result = 0x81;
        return true;
    case WM_SETCURSOR:
        SetCursor(IDC_IBEAM);
        *result = 1;
        return true;
    case WM_SETFOCUS:
        // Set before the editor is told, so that EditorHasFocus already gives the new state if the
        // editor asks during the call.
        m_focused = true;
        m_editor.OnFocus(true);
        return true;
    case WM_KILLFOCUS:
        m_focused = false;
        m_editor.OnFocus(false);
        return true;
    case WM_KEYDOWN:
        OnKeyDown(wParam);
        return true;
    case WM_CHAR:
        OnChar(wParam);
        return true;
    case WM_LBUTTONDOWN:
    {
        const POINT point = PointFromParam(lParam);
        FireMouse(-605, wParam, point);
        OnLButtonDownStock(wParam, point);
        // Tested after the event and the stock step, since a handler may clear the text and the
        // focus may change meanwhile. Shift extends the selection instead of starting anew.
        if (m_focused && m_text)
            m_editor.MoveCaretToPoint(point, (wParam & MK_SHIFT) != 0);
        return true;
    }
    case WM_MOUSEMOVE:
    {
        const POINT point = PointFromParam(lParam);
        FireMouse(-606, wParam, point);
        // Dragging with the left button held extends the selection to the pointer; a plain move
        // only fires the event.
        if (m_focused && m_text && (wParam & MK_LBUTTON))
            m_editor.MoveCaretToPoint(point, true);
        return true;
    }
    case WM_LBUTTONUP:
    {
        const POINT point = PointFromParam(lParam);
        FireMouse(-607, wParam, point);
        OnLButtonUpStock(wParam, point);
        return true;
    }
    default:
        return CJvxImageCtrl::WindowProc(message, wParam, lParam, result);
    }
}
} // namespace pixomer
