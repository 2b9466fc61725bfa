/*
 * Implements the shared base of the controls: COM entry points run inside Guarded or a try block,
 * which turns exceptions into result codes, and pass the work to virtual hooks of the derived
 * class. State is saved and loaded by one exchange routine that runs in either direction.
 * Automation calls arrive through Invoke, which wraps the arguments in DispArgs, and events leave
 * through FireEvent to the advised sinks. What the control needs from its window, such as capture,
 * focus or the cursor, it asks of the site, and without a site those requests do nothing.
 */
#include "pixomer/ControlFramework.h"

#include "pixomer/PixomerLogInternal.h"
#include "pixomer/TypeLibrary.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComError.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

namespace pixomer
{
CPixomerModule& CPixomerModule::Instance()
{
    static CPixomerModule module;
    return module;
}

// Finds the binary that contains Instance by that function's address, then resolves symbolic
// links. Failure of either step gives an empty path instead of an exception.
std::filesystem::path CPixomerModule::ModulePath()
{
    Dl_info info{};
    if (!::dladdr(reinterpret_cast<void*>(&CPixomerModule::Instance), &info) || !info.dli_fname)
        return {};
    std::error_code error;
    std::filesystem::path path = std::filesystem::canonical(info.dli_fname, error);
    return error || !path.is_absolute() ? std::filesystem::path() : path;
}

void ThrowOleException(HRESULT sc)
{
    throw COleException(sc);
}

// Must be called from within a catch block: the bare throw raises the current exception again to
// sort it by type, and with no exception in flight it would end the process. BoundaryDescription
// has the same precondition.
HRESULT BoundaryResult() noexcept
{
    try
    {
        throw;
    }
    catch (const COleException& e)
    {
        return e.Status();
    }
    catch (const std::bad_alloc&)
    {
        return E_OUTOFMEMORY;
    }
    catch (const _com_error& e)
    {
        return e.Error();
    }
    catch (...)
    {
        return E_UNEXPECTED;
    }
}

std::u16string BoundaryDescription() noexcept
{
    try
    {
        throw;
    }
    catch (const _com_error& e)
    {
        // Building the text can itself throw, and an exception leaving this noexcept function
        // would end the process, so an empty text is returned instead.
        try
        {
            std::u16string text = e.Description();
            return text.empty() ? e.ErrorMessage() : text;
        }
        catch (...)
        {
            return {};
        }
    }
    catch (const std::exception& e)
    {
        std::u16string text;
        // Each byte becomes one character. The cast to unsigned char prevents sign extension where
        // char is signed: byte 0xE9 becomes 0x00E9, not 0xFFE9.
        for (const char* p = e.what(); *p; ++p)
            text += char16_t(static_cast<unsigned char>(*p));
        return text;
    }
    catch (...)
    {
        return {};
    }
}

// The caller owns the result and frees it with SysFreeString. The length is passed on, so embedded
// zeros survive.
BSTR AllocText(std::u16string_view text)
{
    return SysAllocStringLen(text.data(), UINT(text.size()));
}

// --- DispArgs

VARIANT& DispArgs::Raw(UINT index) const
{
    if (!m_params || index >= m_params->cArgs || !m_params->rgvarg)
        _com_issue_error(DISP_E_BADPARAMCOUNT);
    // Automation stores arguments last first: of three arguments, index 0 is rgvarg[2] and index 2
    // is rgvarg[0].
    return m_params->rgvarg[m_params->cArgs - 1 - index];
}

const VARIANT& DispArgs::operator[](UINT index) const
{
    const VARIANT* v = &Raw(index);
    // Scripts may pass a variable as a reference to a variant, possibly several deep. A null
    // reference ends the loop and is returned as it is.
    while (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal)
        v = v->pvarVal;
    return *v;
}

LONG DispArgs::Long(UINT index) const
{
    Variant out;
    ComCheck(VariantChangeType(&out, &(*this)[index], 0, VT_I4));
    return out.lVal;
}

bool DispArgs::Bool(UINT index) const
{
    Variant out;
    ComCheck(VariantChangeType(&out, &(*this)[index], 0, VT_BOOL));
    return out.boolVal != VARIANT_FALSE;
}

// Empty and null variants count as "no object" and give a null pointer; other types that hold no
// object raise a type mismatch.
ComPtr<IUnknown> DispArgs::Object(UINT index) const
{
    const VARIANT& v = (*this)[index];
    switch (v.vt)
    {
    case VT_EMPTY:
    case VT_NULL:
        return {};
    case VT_UNKNOWN:
    case VT_DISPATCH:
        // IDispatch derives from IUnknown and both pointers share the variant's union, so punkVal
        // serves for either type.
        return ComPtr<IUnknown>(v.punkVal);
    case VT_UNKNOWN | VT_BYREF:
    case VT_DISPATCH | VT_BYREF:
        return v.ppunkVal ? ComPtr<IUnknown>(*v.ppunkVal) : ComPtr<IUnknown>();
    default:
        _com_issue_error(DISP_E_TYPEMISMATCH);
    }
}

// --- PropExchange

PropExchange::PropExchange() : m_loading(false) {}

PropExchange::PropExchange(std::vector<BYTE> bytes) : m_loading(true), m_bytes(std::move(bytes)) {}

// Reads the whole size or nothing; a short read leaves the position alone so that the caller can
// fall back to a default. m_pos never passes the end, so the subtraction cannot wrap, whereas
// adding size to m_pos could.
bool PropExchange::Read(void* data, size_t size)
{
    if (m_bytes.size() - m_pos < size)
        return false;
    std::memcpy(data, m_bytes.data() + m_pos, size);
    m_pos += size;
    return true;
}

void PropExchange::Write(const void* data, size_t size)
{
    const auto* p = static_cast<const BYTE*>(data);
    m_bytes.insert(m_bytes.end(), p, p + size);
}

// The data carries no names or tags, so loading has to exchange the same values in the same order
// as saving did. Data that ends early gives defaults for the rest.
void PropExchange::ExchangeVersion(DWORD& version, DWORD defaultVersion)
{
    if (!m_loading)
        Write(&version, sizeof version);
    else if (!Read(&version, sizeof version))
        version = defaultVersion;
}

void PropExchange::ExchangeLong(LONG& value, LONG defaultValue)
{
    if (!m_loading)
        Write(&value, sizeof value);
    else if (!Read(&value, sizeof value))
        value = defaultValue;
}

void PropExchange::ExchangeBool(BOOL& value, BOOL defaultValue)
{
    // Stored as a full LONG of 0 or 1. On loading, any nonzero value counts as TRUE.
    LONG v = value ? 1 : 0;
    ExchangeLong(v, defaultValue ? 1 : 0);
    value = v ? TRUE : FALSE;
}

void PropExchange::ExchangeText(std::u16string& value, const std::u16string& defaultValue)
{
    if (!m_loading)
    {
        const auto count = DWORD(value.size());
        Write(&count, sizeof count);
        Write(value.data(), value.size() * sizeof(char16_t));
        return;
    }
    DWORD count = 0;
    // The count is in characters and is checked before resize, so a damaged count cannot cause a
    // huge allocation. Dividing the remaining bytes avoids overflow in a multiplication: 5 bytes
    // left hold 2 characters, so a count of 3 takes the default.
    if (!Read(&count, sizeof count) || (m_bytes.size() - m_pos) / sizeof(char16_t) < count)
    {
        value = defaultValue;
        return;
    }
    value.resize(count);
    Read(value.data(), count * sizeof(char16_t));
}

void PropExchange::ExchangeBytes(std::vector<BYTE>& value)
{
    if (!m_loading)
    {
        const auto count = DWORD(value.size());
        Write(&count, sizeof count);
        Write(value.data(), value.size());
        return;
    }
    DWORD count = 0;
    // There is no default here: data that is missing or too short leaves the value empty.
    value.clear();
    if (!Read(&count, sizeof count) || m_bytes.size() - m_pos < count)
        return;
    value.assign(m_bytes.begin() + std::ptrdiff_t(m_pos), m_bytes.begin() + std::ptrdiff_t(m_pos + count));
    m_pos += count;
}

// --- COleControl

COleControl::COleControl(const IID& primaryDispatch, const IID& events)
    : m_primaryDispatch(primaryDispatch), m_events(events)
{
}

COleControl::~COleControl() = default;

// The order matters: a derived class is asked before the IDispatch fallback and can supply its
// own, but it cannot replace IUnknown or IPixomerControl.
HRESULT COleControl::QueryInterface(REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (riid == IUnknown::iid || riid == IPixomerControl::iid)
        *object = static_cast<IPixomerControl*>(this);
    else if (void* found = FindInterface(riid))
        *object = found;
    else if (riid == IDispatch::iid || riid == m_primaryDispatch)
        *object = static_cast<IDispatch*>(this);
    if (!*object)
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG COleControl::AddRef()
{
    return ++m_refs;
}

ULONG COleControl::Release()
{
    const ULONG left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

// Hook for further interfaces. An override returns a pointer already cast to the requested
// interface and does not add a reference, because QueryInterface does that.
void* COleControl::FindInterface(REFIID)
{
    return nullptr;
}

HRESULT COleControl::SetClientSite(IPixomerSite* site)
{
    return Guarded(
        [&]
        {
            // The site is stored first so that the hook can already use it, or see null when the
            // control is being detached.
            m_site = site;
            OnSetClientSite();
            return S_OK;
        });
}

HRESULT COleControl::InitNew()
{
    return Guarded(
        [&]
        {
            OnResetState();
            return S_OK;
        });
}

HRESULT COleControl::Load(IStream* stream)
{
    if (!stream)
        return E_POINTER;
    return Guarded(
        [&]
        {
            DWORD size = 0;
            ULONG got = 0;
            HRESULT hr = stream->Read(&size, sizeof size, &got);
            if (FAILED(hr))
                return hr;
            // The size is checked against 64 MiB before memory is allocated for it. The byte count
            // is tested as well because a stream may report success for a short read.
            if (got != sizeof size || size > (64u << 20))
                return STG_E_READFAULT;
            std::vector<BYTE> bytes(size);
            if (size)
            {
                hr = stream->Read(bytes.data(), size, &got);
                if (FAILED(hr))
                    return hr;
                if (got != size)
                    return STG_E_READFAULT;
            }
            // The control's properties are touched only once the whole block has been read, so a
            // stream failure leaves them as they were.
            PropExchange px(std::move(bytes));
            DoPropExchange(px);
            return S_OK;
        });
}

HRESULT COleControl::Save(IStream* stream, BOOL)
{
    if (!stream)
        return E_POINTER;
    return Guarded(
        [&]
        {
            // The properties are collected in memory first because their size precedes them in the
            // stream. A version and one LONG, for example, give a size of 8 and 12 bytes in the
            // stream.
            PropExchange px;
            DoPropExchange(px);
            const auto size = DWORD(px.Bytes().size());
            ULONG put = 0;
            HRESULT hr = stream->Write(&size, sizeof size, &put);
            if (SUCCEEDED(hr) && size)
                hr = stream->Write(px.Bytes().data(), size, &put);
            return hr;
        });
}

HRESULT COleControl::Close(DWORD saveOption)
{
    return Guarded(
        [&]
        {
            OnClose(saveOption);
            return S_OK;
        });
}

// Dropping the sinks releases the listeners, so later events reach nobody.
void COleControl::OnClose(DWORD)
{
    m_sinks.clear();
}

// Zero is a valid size. The new size is stored before OnSize runs, so the hook sees the new
// values.
HRESULT COleControl::SetExtent(LONG width, LONG height)
{
    if (width < 0 || height < 0)
        return E_INVALIDARG;
    return Guarded(
        [&]
        {
            m_width = width;
            m_height = height;
            OnSize();
            return S_OK;
        });
}

HRESULT COleControl::Draw(const PixomerRaster* target, const RECT* bounds, const RECT* invalid)
{
    if (!target || !bounds)
        return E_POINTER;
    return Guarded(
        [&]
        {
            RasterDC dc(*target);
            if (dc.IsNull())
                return E_INVALIDARG;
            // Without an invalid rectangle the whole bounds are drawn.
            OnDraw(dc, *bounds, invalid ? *invalid : *bounds);
            return S_OK;
        });
}

HRESULT COleControl::OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    return Guarded(
        [&]
        {
            LRESULT ignored = 0;
            // S_FALSE tells the host that the control did not handle the message. The local result
            // stands in when the caller passes none, so WindowProc gets a pointer it can write to.
            return WindowProc(message, wParam, lParam, result ? result : &ignored) ? S_OK : S_FALSE;
        });
}

HRESULT COleControl::TranslateAccelerator(UINT message, WPARAM wParam, LPARAM lParam)
{
    return Guarded([&] { return PreTranslateMessage(message, wParam, lParam) ? S_OK : S_FALSE; });
}

bool COleControl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT*)
{
    switch (message)
    {
    case WM_LBUTTONDOWN:
        OnLButtonDownStock(wParam, PointFromParam(lParam));
        return true;
    case WM_LBUTTONUP:
        OnLButtonUpStock(wParam, PointFromParam(lParam));
        return true;
    // A double click does not set m_buttonDown, so the button release that follows it fires no
    // second Click.
    case WM_LBUTTONDBLCLK:
        FireEvent(composite::DblClick);
        return true;
    default:
        return false;
    }
}

void COleControl::OnLButtonDownStock(WPARAM, POINT)
{
    m_buttonDown = true;
    // Capture lets the release arrive even when the pointer has left the control, so m_buttonDown
    // can be cleared.
    SetCapture(true);
    SetFocus();
}

void COleControl::OnLButtonUpStock(WPARAM, POINT point)
{
    // The flag is cleared before the event fires, because a handler may run code that comes back
    // into the control.
    const bool wasDown = std::exchange(m_buttonDown, false);
    if (GetCapture())
        SetCapture(false);
    // A click needs both the press and a release inside the control. With a width of 100, x = 99
    // still counts and x = 100 does not.
    if (wasDown && point.x >= 0 && point.y >= 0 && point.x < m_width && point.y < m_height)
        FireEvent(composite::Click);
}

HRESULT COleControl::Advise(IDispatch* events, DWORD* cookie)
{
    if (!events || !cookie)
        return E_POINTER;
    *cookie = m_nextCookie++;
    m_sinks[*cookie] = events;
    return S_OK;
}

HRESULT COleControl::Unadvise(DWORD cookie)
{
    return m_sinks.erase(cookie) ? S_OK : E_INVALIDARG;
}

HRESULT COleControl::GetMiscStatus(DWORD* status)
{
    if (!status)
        return E_POINTER;
    *status = MiscStatus();
    return S_OK;
}

HRESULT COleControl::GetClassID(CLSID* clsid)
{
    if (!clsid)
        return E_POINTER;
    *clsid = ClassId();
    return S_OK;
}

// On entry count is the room in pages, on return the number needed. With two pages and room for
// one, the caller gets E_INVALIDARG and a count of 2, and can call again with a larger array.
HRESULT COleControl::GetPages(ULONG* count, CLSID* pages)
{
    if (!count)
        return E_POINTER;
    return Guarded(
        [&]
        {
            const std::vector<CLSID> list = PropertyPages();
            const ULONG room = *count;
            *count = ULONG(list.size());
            if (room < list.size())
                return E_INVALIDARG;
            if (!list.empty() && !pages)
                return E_POINTER;
            std::copy(list.begin(), list.end(), pages);
            return S_OK;
        });
}

HRESULT COleControl::GetTypeInfoCount(UINT* count)
{
    if (!count)
        return E_POINTER;
    *count = 1;
    return S_OK;
}

const TypeEntry* COleControl::DispatchType() const
{
    return ModuleTypeLibrary().Find(m_primaryDispatch);
}

HRESULT COleControl::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids)
{
    const TypeEntry* type = DispatchType();
    if (!type)
        return DISP_E_UNKNOWNNAME;
    return IdsOfNames(*type, names, count, ids);
}

HRESULT COleControl::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                            EXCEPINFO* exception, UINT*)
{
    // The caller's result may be uninitialised memory, so it is made empty before a member can
    // fail.
    if (result)
        VariantInit(result);
    try
    {
        // A reference keeps the control alive through handlers that the member's events run.
        ComPtr<IDispatch> self(static_cast<IDispatch*>(this));
        return InvokeMember(id, flags, DispArgs(params), result);
    }
    catch (...)
    {
        // The caller sees DISP_E_EXCEPTION and finds the actual code in scode: reading an argument
        // that was not passed gives DISP_E_BADPARAMCOUNT there. The description string belongs to
        // the caller, who frees it.
        const HRESULT hr = BoundaryResult();
        if (exception)
        {
            *exception = EXCEPINFO{};
            exception->scode = hr;
            exception->bstrDescription = AllocText(BoundaryDescription());
        }
        pw::DebugLine(kPixomerLog, "Invoke of member %ld failed: 0x%08X", long(id), unsigned(hr));
        return DISP_E_EXCEPTION;
    }
}

void COleControl::FireEvent(DISPID id, std::vector<VARIANTARG> args)
{
    // Callers list arguments in natural order, while Invoke expects them last first; DispArgs::Raw
    // undoes the same reversal on the receiving side.
    std::reverse(args.begin(), args.end());
    DISPPARAMS params{args.empty() ? nullptr : args.data(), nullptr, UINT(args.size()), 0};
    // A sink may unadvise itself or others while the event runs.
    std::vector<ComPtr<IDispatch>> sinks;
    // The copied pointers also hold references, so a sink that is removed during the event lives
    // until the loop is done.
    for (const auto& [cookie, sink] : m_sinks)
        sinks.push_back(sink);
    for (const ComPtr<IDispatch>& sink : sinks)
    {
        EXCEPINFO ignored{};
        // A failing sink does not keep the others from being called. The strings it may have put
        // into the exception record belong to this side and are freed below.
        sink->Invoke(id, GUID_NULL, 0, DISPATCH_METHOD, &params, nullptr, &ignored, nullptr);
        SysFreeString(ignored.bstrSource);
        SysFreeString(ignored.bstrDescription);
        SysFreeString(ignored.bstrHelpFile);
    }
}

void COleControl::InvalidateControl(const RECT* rect, bool erase)
{
    if (m_site)
        m_site->InvalidateRect(rect, erase ? TRUE : FALSE);
}

ClientDC::ClientDC(IPixomerSite* site) : m_site(site)
{
    PixomerRaster raster;
    if (!m_site || FAILED(m_site->GetDC(&raster)))
    {
        // Clearing the site keeps the destructor from releasing a DC that was never obtained. When
        // the raster is merely unusable the site stays set, so GetDC is still matched by
        // ReleaseDC.
        m_site = nullptr;
        return;
    }
    m_dc = std::make_unique<RasterDC>(raster);
    if (m_dc->IsNull())
        m_dc.reset();
}

ClientDC::~ClientDC()
{
    if (m_site)
        m_site->ReleaseDC();
}

void COleControl::SetCapture(bool capture)
{
    if (m_site)
        m_site->SetCapture(capture ? TRUE : FALSE);
}

bool COleControl::GetCapture()
{
    // Compared with S_OK rather than tested for success, since S_FALSE is a success code too.
    return m_site && m_site->GetCapture() == S_OK;
}

void COleControl::SetFocus()
{
    if (m_site)
        m_site->SetFocus(TRUE);
}

void COleControl::SetCursor(LONG cursor)
{
    if (m_site)
        m_site->SetCursor(cursor);
}

bool COleControl::KeyDown(LONG virtualKey)
{
    // The high bit of the 16-bit key state means that the key is down; the low bit is the toggle
    // state and is ignored.
    return m_site && (m_site->GetKeyState(virtualKey) & 0x8000) != 0;
}

POINT COleControl::CursorPos()
{
    // Without a site the position is 0, 0.
    POINT p{};
    if (m_site)
        m_site->GetCursorPos(&p);
    return p;
}

void COleControl::MessageBeep(UINT type)
{
    if (m_site)
        m_site->MessageBeep(type);
}
} // namespace pixomer
