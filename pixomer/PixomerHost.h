// What a host program needs to use Pixomer's controls: the class ids and interface ids of the
// type library, the dispatch ids of the controls' members and events, the windowless hosting
// interfaces (the control, the host's site, the raster it draws on), the editing command target
// and the property pages. A host includes this header and loads the module file; it links
// nothing of the module.
#pragma once

#include "platform/com/ClassRegistry.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Unknown.h"
#include "platform/engine/ITextImage.h"
#include "platform/storage/Interfaces.h"
#include "platform/win/Geometry.h"

#include <cstdint>

namespace pixomer
{
// Class ids, ProgIDs and the type library.
inline constexpr CLSID CLSID_JvxImageComposite{
    0xB19613A5, 0xC2F2, 0x11D0, {0xB5, 0xDD, 0xA0, 0x33, 0x2E, 0x90, 0x21, 0x4F}};
inline constexpr CLSID CLSID_JvxImageCompositePropPage{
    0xB19613A6, 0xC2F2, 0x11D0, {0xB5, 0xDD, 0xA0, 0x33, 0x2E, 0x90, 0x21, 0x4F}};
inline constexpr CLSID CLSID_TextImageCtrl{
    0xD63BD7AE, 0x7512, 0x11D1, {0x91, 0xF1, 0x00, 0x4F, 0x49, 0x00, 0xCE, 0xEC}};
inline constexpr CLSID CLSID_TextImagePropPage{
    0xD63BD7AF, 0x7512, 0x11D1, {0x91, 0xF1, 0x00, 0x4F, 0x49, 0x00, 0xCE, 0xEC}};
/// Described by the type library only: collections come from the composite control.
inline constexpr CLSID CLSID_ImageCollection{
    0x731E8094, 0x6520, 0x11D1, {0x95, 0xD7, 0xA0, 0x33, 0x2E, 0x90, 0x21, 0x4F}};
inline constexpr GUID LIBID_Pixomer{
    0xB196139A, 0xC2F2, 0x11D0, {0xB5, 0xDD, 0xA0, 0x33, 0x2E, 0x90, 0x21, 0x4F}};
/// The system's standard colour property page.
inline constexpr CLSID CLSID_StockColorPage{
    0x0BE35201, 0x8F91, 0x11CE, {0x9D, 0xE3, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};

inline constexpr IID DIID_DJvxImageCompositeEvents{
    0xB19613A4, 0xC2F2, 0x11D0, {0xB5, 0xDD, 0xA0, 0x33, 0x2E, 0x90, 0x21, 0x4F}};
inline constexpr IID DIID_ITextImageCtrlEvents{
    0xD63BD7AD, 0x7512, 0x11D1, {0x91, 0xF1, 0x00, 0x4F, 0x49, 0x00, 0xCE, 0xEC}};

/// The composite control's dispatch interface (members by DISPID below).
struct DJvxImageComposite : IDispatch
{
    PW_INTERFACE(IDispatch, 0xB19613A3, 0xC2F2, 0x11D0, 0xB5, 0xDD, 0xA0, 0x33, 0x2E, 0x90, 0x21, 0x4F);

protected:
    ~DJvxImageComposite() = default;
};

/// The selected images: Count, Item (0-based) and _NewEnum (not implemented).
struct IImageCollection : IDispatch
{
    PW_INTERFACE(IDispatch, 0xC8DE67D0, 0x6534, 0x11D1, 0x95, 0xD7, 0xA0, 0x33, 0x2E, 0x90, 0x21, 0x4F);
    virtual HRESULT get__NewEnum(IUnknown** enumerator) = 0;
    virtual HRESULT get_Item(VARIANT index, IUnknown** item) = 0;
    virtual HRESULT get_Count(LONG* count) = 0;

protected:
    ~IImageCollection() = default;
};

/// The text-image control's dual interface (vtable order: the method, then each property's
/// getter and setter).
struct ITextImageCtrl : IDispatch
{
    PW_INTERFACE(IDispatch, 0xD63BD7AC, 0x7512, 0x11D1, 0x91, 0xF1, 0x00, 0x4F, 0x49, 0x00, 0xCE, 0xEC);
    virtual HRESULT AboutBox() = 0;
    virtual HRESULT get_Appearance(SHORT* value) = 0;
    virtual HRESULT put_Appearance(SHORT value) = 0;
    virtual HRESULT get_Enabled(BOOL* value) = 0;
    virtual HRESULT put_Enabled(BOOL value) = 0;
    virtual HRESULT get_BorderStyle(SHORT* value) = 0;
    virtual HRESULT put_BorderStyle(SHORT value) = 0;
    virtual HRESULT get_BackColor(LONG* value) = 0;
    virtual HRESULT put_BackColor(LONG value) = 0;
    virtual HRESULT get_TextImage(IDispatch** value) = 0;
    virtual HRESULT put_TextImage(IDispatch* value) = 0;
    virtual HRESULT get_Caret(LONG* value) = 0;
    virtual HRESULT put_Caret(LONG value) = 0;
    virtual HRESULT get_SelStart(LONG* value) = 0;
    virtual HRESULT put_SelStart(LONG value) = 0;
    virtual HRESULT get_SelEnd(LONG* value) = 0;
    virtual HRESULT put_SelEnd(LONG value) = 0;
    virtual HRESULT get_SelStyle(LONG* value) = 0;
    virtual HRESULT put_SelStyle(LONG value) = 0;

protected:
    ~ITextImageCtrl() = default;
};

struct ITextImageCtrl2 : ITextImageCtrl
{
    PW_INTERFACE(ITextImageCtrl, 0xD63BD7AB, 0x7512, 0x11D1, 0x91, 0xF1, 0x00, 0x4F, 0x49, 0x00, 0xCE, 0xEC);
    virtual HRESULT get_ScrollBars(LONG* value) = 0;
    virtual HRESULT put_ScrollBars(LONG value) = 0;
    virtual HRESULT get_DisableNoScroll(BOOL* value) = 0;
    virtual HRESULT put_DisableNoScroll(BOOL value) = 0;

protected:
    ~ITextImageCtrl2() = default;
};

// Dispatch ids of the text-image control.
namespace text
{
constexpr DISPID AboutBox = -552;
constexpr DISPID Appearance = -520;
constexpr DISPID Enabled = -514;
constexpr DISPID BorderStyle = -504;
constexpr DISPID BackColor = -501;
constexpr DISPID TextImage = 1;
constexpr DISPID Caret = 2;
constexpr DISPID SelStart = 3;
constexpr DISPID SelEnd = 4;
constexpr DISPID SelStyle = 5;
constexpr DISPID ScrollBars = 6;
constexpr DISPID DisableNoScroll = 7;
// Events.
constexpr DISPID SelChange = 1;
constexpr DISPID KeyDown = -602;
constexpr DISPID KeyPress = -603;
constexpr DISPID MouseDown = -605;
constexpr DISPID MouseMove = -606;
constexpr DISPID MouseUp = -607;
constexpr DISPID Click = -600;
} // namespace text

// Dispatch ids of the composite control.
namespace composite
{
constexpr DISPID ShowAreaMarked = 1;
constexpr DISPID ShowSelection = 2;
constexpr DISPID Image = 3;
constexpr DISPID AreaMarked = 4;
constexpr DISPID Mode = 5;
constexpr DISPID SelectedImages = 6;
constexpr DISPID RemoveBackgrounds = 7;
constexpr DISPID AddBackground = 8;
constexpr DISPID RemoveForegrounds = 9;
constexpr DISPID AddForeground = 10;
constexpr DISPID ResetAreaMarked = 11;
// Events.
constexpr DISPID Click = -600;
constexpr DISPID DblClick = -601;
constexpr DISPID StartAreaMark = 1;
constexpr DISPID ContinueAreaMark = 2;
constexpr DISPID EndAreaMark = 3;
constexpr DISPID SelectChange = 4;
constexpr DISPID AdjustFrame = 5;
} // namespace composite

// Dispatch ids of the collection.
namespace collection
{
constexpr DISPID NewEnum = -4;
constexpr DISPID Item = 0;
constexpr DISPID Count = 1;
} // namespace collection

/// The automation error of assigning a property that cannot be set.
constexpr HRESULT CTL_E_SETNOTSUPPORTED = HRESULT(0x800A017F);
constexpr HRESULT SELFREG_E_TYPELIB = HRESULT(0x80040200);
constexpr HRESULT SELFREG_E_CLASS = HRESULT(0x80040201);
constexpr HRESULT OLECMDERR_E_UNKNOWNGROUP = HRESULT(0x80040104);

// The window messages a host passes on, with their documented numbers and parameter forms:
// mouse messages carry the modifier flags in wParam and the client point in lParam (x in the low
// 16 bits, y in the high 16 bits, both signed); key messages the virtual key in wParam.
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_GETDLGCODE = 0x0087;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr LONG VK_TAB = 0x09;
constexpr LONG VK_SHIFT = 0x10;
constexpr LONG VK_CONTROL = 0x11;
constexpr LONG VK_RCONTROL = 0xA3;
/// WM_SETCURSOR's hit code for the client area (low word of lParam).
constexpr LPARAM HTCLIENT = 1;
constexpr LPARAM MakePointParam(LONG x, LONG y)
{
    return LPARAM((std::uint32_t(std::uint16_t(x)) | (std::uint32_t(std::uint16_t(y)) << 16)));
}

// Cursors the control asks its site for: the system's, by their documented numbers, and the
// module's own resources.
constexpr LONG IDC_ARROW = 32512;
constexpr LONG IDC_SIZENWSE = 32642;
constexpr LONG IDC_SIZENESW = 32643;
constexpr LONG IDC_SIZEWE = 32644;
constexpr LONG IDC_SIZENS = 32645;
constexpr LONG IDC_SIZEALL = 32646;
constexpr LONG CursorCycle = 202;   ///< Ctrl held: Ctrl+click cycles through stacked items
constexpr LONG CursorDefault = 203; ///< the plain arrow over the control
constexpr LONG CursorMark = 204;    ///< marking an area

/// A host's 32-bit raster (0xFFRRGGBB per pixel, rows `stride` bytes apart), the surface a
/// control draws on.
struct PixomerRaster
{
    std::uint8_t* bits = nullptr;
    LONG width = 0;
    LONG height = 0;
    LONG stride = 0;
};

/// The host's side of a windowless control: one per control, used on the host's thread.
struct IPixomerSite : IUnknown
{
    PW_INTERFACE(IUnknown, 0x5b0e7f4c, 0x2d61, 0x4c9a, 0x8e, 0x17, 0x63, 0xa2, 0x0f, 0xd4, 0x91, 0x3b);
    /// Asks for a repaint of the rectangle (null: the whole control).
    virtual HRESULT InvalidateRect(const RECT* rect, BOOL erase) = 0;
    /// The control's surface as shown now (the host's back buffer of the control's place), for
    /// drawing outside painting; client coordinates. Paired with ReleaseDC.
    virtual HRESULT GetDC(PixomerRaster* surface) = 0;
    virtual HRESULT ReleaseDC() = 0;
    virtual HRESULT SetCapture(BOOL capture) = 0;
    /// S_OK while the control has the mouse captured, S_FALSE otherwise.
    virtual HRESULT GetCapture() = 0;
    virtual HRESULT SetFocus(BOOL focus) = 0;
    virtual HRESULT SetCursor(LONG cursor) = 0;
    virtual HRESULT CreateCaret(LONG width, LONG height) = 0;
    virtual HRESULT SetCaretPos(LONG x, LONG y) = 0;
    virtual HRESULT ShowCaret(BOOL show) = 0;
    virtual HRESULT DestroyCaret() = 0;
    /// The key's state as GetKeyState gives it (high bit: down).
    virtual SHORT GetKeyState(LONG virtualKey) = 0;
    /// The mouse position in the control's client coordinates.
    virtual HRESULT GetCursorPos(POINT* point) = 0;
    virtual HRESULT MessageBeep(UINT type) = 0;
    /// The dialog base units of the host's dialog font.
    virtual HRESULT GetDialogBaseUnits(LONG* x, LONG* y) = 0;

protected:
    ~IPixomerSite() = default;
};

/// A windowless control as a host places, draws, feeds and saves it.
struct IPixomerControl : IUnknown
{
    PW_INTERFACE(IUnknown, 0x0f3c9b21, 0x6a4e, 0x4d7f, 0xb2, 0x58, 0x19, 0xce, 0x73, 0x04, 0xa6, 0x8d);
    /// The site (null: the control is taken out of its host).
    virtual HRESULT SetClientSite(IPixomerSite* site) = 0;
    /// Initialises the control as new (its defaults).
    virtual HRESULT InitNew() = 0;
    /// The control's saved properties.
    virtual HRESULT Load(IStream* stream) = 0;
    virtual HRESULT Save(IStream* stream, BOOL clearDirty) = 0;
    virtual HRESULT Close(DWORD saveOption) = 0;
    /// The control's size in pixels.
    virtual HRESULT SetExtent(LONG width, LONG height) = 0;
    /// Paints the part `invalid` of the control whose client area is `bounds` on `target`.
    virtual HRESULT Draw(const PixomerRaster* target, const RECT* bounds, const RECT* invalid) = 0;
    /// A window message of the control; S_OK when handled, S_FALSE when the host's default
    /// applies.
    virtual HRESULT OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) = 0;
    /// A key message before the host's own keyboard handling; S_OK when the control took it.
    virtual HRESULT TranslateAccelerator(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    /// Connects an event sink (the control's event dispatch interface).
    virtual HRESULT Advise(IDispatch* events, DWORD* cookie) = 0;
    virtual HRESULT Unadvise(DWORD cookie) = 0;
    virtual HRESULT GetMiscStatus(DWORD* status) = 0;
    virtual HRESULT GetClassID(CLSID* clsid) = 0;
    /// The property pages' class ids: `*count` in is the room in `pages`, out the number of
    /// pages (E_NOT_SUFFICIENT_BUFFER-like E_INVALIDARG when there is not room for them all).
    virtual HRESULT GetPages(ULONG* count, CLSID* pages) = 0;

protected:
    ~IPixomerControl() = default;
};

/// What a property page shows: its caption, its size in dialog units and its controls.
struct IPixomerPropertyPage : IUnknown
{
    PW_INTERFACE(IUnknown, 0x9c2a51e6, 0x0b7d, 0x4f43, 0xa1, 0x6e, 0x85, 0x30, 0xd9, 0x2c, 0x7e, 0x14);
    /// Caption and size in dialog units.
    virtual HRESULT GetPageInfo(BSTR* caption, SIZE* size) = 0;
    virtual HRESULT GetControlCount(LONG* count) = 0;
    /// A control: its id, its rectangle in dialog units and its text.
    virtual HRESULT GetControl(LONG index, LONG* id, RECT* rect, BSTR* text) = 0;
    /// The objects the page edits.
    virtual HRESULT SetObjects(ULONG count, IUnknown** objects) = 0;
    virtual HRESULT Apply() = 0;
    /// S_FALSE: nothing to apply.
    virtual HRESULT IsPageDirty() = 0;
    virtual HRESULT GetClassID(CLSID* clsid) = 0;

protected:
    ~IPixomerPropertyPage() = default;
};

// The standard editing command target.
struct OLECMD
{
    ULONG cmdID;
    DWORD cmdf;
};
struct OLECMDTEXT
{
    DWORD cmdtextf; ///< 1 name, 2 status
    ULONG cwActual;
    ULONG cwBuf;
    OLECHAR rgwz[1];
};
constexpr DWORD OLECMDF_SUPPORTED = 1;
constexpr DWORD OLECMDF_ENABLED = 2;
constexpr DWORD OLECMDTEXTF_NAME = 1;
constexpr DWORD OLECMDTEXTF_STATUS = 2;
constexpr ULONG OLECMDID_CUT = 11;
constexpr ULONG OLECMDID_COPY = 12;
constexpr ULONG OLECMDID_PASTE = 13;
constexpr ULONG OLECMDID_UNDO = 15;
constexpr ULONG OLECMDID_REDO = 16;
constexpr ULONG OLECMDID_SELECTALL = 17;
constexpr ULONG OLECMDID_DELETE = 18;

struct IOleCommandTarget : IUnknown
{
    PW_INTERFACE(IUnknown, 0xB722BCCB, 0x4E68, 0x101B, 0xA2, 0xBC, 0x00, 0xAA, 0x00, 0x40, 0x47, 0x70);
    virtual HRESULT QueryStatus(const GUID* group, ULONG count, OLECMD* commands, OLECMDTEXT* text) = 0;
    virtual HRESULT Exec(const GUID* group, DWORD command, DWORD options, VARIANT* in, VARIANT* out) = 0;

protected:
    ~IOleCommandTarget() = default;
};

/// The view's parse items, as the selection collection hands them out (queried from its
/// IDispatch): the enclosing layout's item, the element, its frame in the enclosing layout's
/// units and its frame in view pixels.
struct IImageParseItem : IUnknown
{
    PW_INTERFACE(IUnknown, 0x305D0C9B, 0xB6B2, 0x11D0, 0xB5, 0xD8, 0xA0, 0x33, 0x2E, 0x90, 0x21, 0x4F);
    /// S_FALSE and null for the item of the image as a whole.
    virtual HRESULT GetParentItem(IImageParseItem** parent) = 0;
    virtual HRESULT GetElement(IUnknown** element) = 0;
    virtual HRESULT GetFrame(jvxImage::TJvxFrame* frame) = 0;
    virtual HRESULT GetViewFrame(jvxImage::TJvxFrame* frame) = 0;

protected:
    ~IImageParseItem() = default;
};

// The module's four entry points, as a host finds them with dlsym.
using DllCanUnloadNowFunction = HRESULT (*)();
using DllGetClassObjectFunction = HRESULT (*)(REFCLSID clsid, REFIID riid, void** object);
using DllRegisterServerFunction = HRESULT (*)();
using DllUnregisterServerFunction = HRESULT (*)();

/// The environment variable naming the folder of the class registry file (absolute); without
/// it the per-user settings folder ("$XDG_CONFIG_HOME/Corvane" or "~/.config/Corvane").
inline constexpr char RegistryFolderVariable[] = "PW_CLASS_REGISTRY_DIR";
/// The class registry file in that folder.
inline constexpr char16_t RegistryApplication[] = u"Classes";
} // namespace pixomer
