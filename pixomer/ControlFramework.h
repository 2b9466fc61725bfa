// The control framework of the module: the module object with its object and lock counts, the
// framework's OLE exception, the HRESULT rules at every interface boundary, Invoke's arguments,
// the property exchange of persistence and COleControl, the windowless ActiveX control base with
// its dispatch, events, site services and stock mouse handling.
#pragma once

#include "pixomer/PixomerHost.h"
#include "pixomer/RasterDC.h"

#include <atomic>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pixomer
{
struct TypeEntry;

/// The module object: the counts of live objects and locks behind DllCanUnloadNow.
class CPixomerModule
{
public:
    static CPixomerModule& Instance();
    void ObjectCreated() noexcept { ++m_objects; }
    void ObjectDestroyed() noexcept { --m_objects; }
    void Lock() noexcept { ++m_locks; }
    void Unlock() noexcept { --m_locks; }
    bool CanUnload() const noexcept { return m_objects == 0 && m_locks == 0; }
    long Objects() const noexcept { return m_objects; }
    /// The module file's absolute path (from the loader); empty when it cannot be told.
    static std::filesystem::path ModulePath();

private:
    std::atomic<long> m_objects{0};
    std::atomic<long> m_locks{0};
};

/// Counts an object as alive in the module for its lifetime.
class ModuleObject
{
public:
    ModuleObject() noexcept { CPixomerModule::Instance().ObjectCreated(); }
    ModuleObject(const ModuleObject&) = delete;
    ModuleObject& operator=(const ModuleObject&) = delete;
    ~ModuleObject() { CPixomerModule::Instance().ObjectDestroyed(); }
};

/// The framework's OLE exception: a failed HRESULT raised by the framework's code.
class COleException : public std::exception
{
public:
    explicit COleException(HRESULT sc) noexcept : m_sc(sc) {}
    HRESULT Status() const noexcept { return m_sc; }
    const char* what() const noexcept override { return "OLE exception"; }

private:
    HRESULT m_sc;
};
[[noreturn]] void ThrowOleException(HRESULT sc);

/// The HRESULT of the exception being handled, by the rule of every interface boundary: the
/// framework's OLE exception its status code, out of memory E_OUTOFMEMORY, a COM error its
/// HRESULT, anything else E_UNEXPECTED. Only inside a catch handler.
HRESULT BoundaryResult() noexcept;
/// The description of the exception being handled (for an automation exception).
std::u16string BoundaryDescription() noexcept;

/// Calls `f` (returning HRESULT), turning an exception into its HRESULT.
template <class F> HRESULT Guarded(F&& f) noexcept
{
    try
    {
        return f();
    }
    catch (...)
    {
        return BoundaryResult();
    }
}

/// The positional arguments of an Invoke in call order, references followed.
class DispArgs
{
public:
    explicit DispArgs(const DISPPARAMS* params) : m_params(params) {}
    UINT Count() const { return m_params ? m_params->cArgs : 0; }
    /// Argument `index` (0 the first); DISP_E_BADPARAMCOUNT when missing.
    const VARIANT& operator[](UINT index) const;
    /// The argument as given, possibly a reference.
    VARIANT& Raw(UINT index) const;
    /// Converted with VariantChangeType; its failure raises a COM error.
    LONG Long(UINT index) const;
    bool Bool(UINT index) const;
    /// Null for VT_EMPTY, VT_NULL or a null object; a reference added.
    ComPtr<IUnknown> Object(UINT index) const;

private:
    const DISPPARAMS* m_params;
};

/// The property exchange of persistence: a versioned set of named values written and read in
/// order.
class PropExchange
{
public:
    /// For saving.
    PropExchange();
    /// For loading from the bytes.
    explicit PropExchange(std::vector<BYTE> bytes);
    bool IsLoading() const { return m_loading; }
    /// The version stamp: written when saving; when loading, read (the default when the set ends).
    void ExchangeVersion(DWORD& version, DWORD defaultVersion);
    void ExchangeLong(LONG& value, LONG defaultValue);
    void ExchangeBool(BOOL& value, BOOL defaultValue);
    void ExchangeText(std::u16string& value, const std::u16string& defaultValue);
    void ExchangeBytes(std::vector<BYTE>& value);
    const std::vector<BYTE>& Bytes() const { return m_bytes; }

private:
    bool Read(void* data, size_t size);
    void Write(const void* data, size_t size);

    bool m_loading;
    std::vector<BYTE> m_bytes;
    size_t m_pos = 0;
};

/// The control's live surface from its site, released when this ends; empty when the site
/// gives none.
class ClientDC
{
public:
    explicit ClientDC(IPixomerSite* site);
    ClientDC(const ClientDC&) = delete;
    ClientDC& operator=(const ClientDC&) = delete;
    ~ClientDC();
    explicit operator bool() const { return m_dc != nullptr; }
    RasterDC* get() const { return m_dc.get(); }
    RasterDC* operator->() const { return m_dc.get(); }

private:
    ComPtr<IPixomerSite> m_site;
    std::unique_ptr<RasterDC> m_dc;
};

/// The windowless ActiveX control base: reference counting and the module's object count, the
/// site and its services, the automation dispatch by the type library's names and DISPIDs with
/// exceptions turned into automation errors, the event sinks, persistence through the property
/// exchange and the framework's stock left-button handling (capture, Click, DblClick).
class COleControl : public IPixomerControl, public IDispatch, private ModuleObject
{
public:
    COleControl(const IID& primaryDispatch, const IID& events);
    COleControl(const COleControl&) = delete;
    COleControl& operator=(const COleControl&) = delete;
    virtual ~COleControl();

    // IUnknown
    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // IPixomerControl
    HRESULT SetClientSite(IPixomerSite* site) override;
    HRESULT InitNew() override;
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;
    HRESULT Close(DWORD saveOption) override;
    HRESULT SetExtent(LONG width, LONG height) override;
    HRESULT Draw(const PixomerRaster* target, const RECT* bounds, const RECT* invalid) override;
    HRESULT OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    HRESULT TranslateAccelerator(UINT message, WPARAM wParam, LPARAM lParam) override;
    HRESULT Advise(IDispatch* events, DWORD* cookie) override;
    HRESULT Unadvise(DWORD cookie) override;
    HRESULT GetMiscStatus(DWORD* status) override;
    HRESULT GetClassID(CLSID* clsid) override;
    HRESULT GetPages(ULONG* count, CLSID* pages) override;

    // IDispatch
    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* argError) override;

    /// The object whose interface table answers every interface of the control.
    IUnknown* ControllingUnknown() { return static_cast<IPixomerControl*>(this); }

protected:
    /// Further interfaces of a derived control (null: none).
    virtual void* FindInterface(REFIID riid);
    /// A member of the primary dispatch interface; raises on failure. DISP_E_MEMBERNOTFOUND for
    /// an unknown id.
    virtual HRESULT InvokeMember(DISPID id, WORD flags, const DispArgs& args, VARIANT* result) = 0;
    virtual CLSID ClassId() const = 0;
    virtual DWORD MiscStatus() const = 0;
    virtual std::vector<CLSID> PropertyPages() const { return {}; }
    /// The framework's reset to defaults (InitNew).
    virtual void OnResetState() {}
    virtual void DoPropExchange(PropExchange&) {}
    virtual void OnClose(DWORD saveOption);
    virtual void OnSetClientSite() {}
    virtual void OnSize() {}
    virtual void OnDraw(RasterDC& dc, const RECT& bounds, const RECT& invalid) = 0;
    /// A window message; true when handled. The base gives the stock mouse handling.
    virtual bool WindowProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual bool PreTranslateMessage(UINT, WPARAM, LPARAM) { return false; }

    // The framework's left-button handling: capture and focus on the press, Click on a release
    // inside the control, DblClick.
    void OnLButtonDownStock(WPARAM flags, POINT point);
    void OnLButtonUpStock(WPARAM flags, POINT point);

    /// Fires an event to every sink; `args` in call order.
    void FireEvent(DISPID id, std::vector<VARIANTARG> args = {});

    // Site services.
    IPixomerSite* ClientSite() const { return m_site.Get(); }
    void InvalidateControl(const RECT* rect = nullptr, bool erase = true);
    /// The control's live surface.
    ClientDC GetDC() { return ClientDC(m_site.Get()); }
    void SetCapture(bool capture);
    bool GetCapture();
    void SetFocus();
    void SetCursor(LONG cursor);
    bool KeyDown(LONG virtualKey);
    POINT CursorPos();
    void MessageBeep(UINT type);
    RECT GetClientBounds() const { return RECT{0, 0, m_width, m_height}; }
    LONG Width() const { return m_width; }
    LONG Height() const { return m_height; }
    const TypeEntry* DispatchType() const;

private:
    std::atomic<ULONG> m_refs{0};
    IID m_primaryDispatch;
    IID m_events;
    ComPtr<IPixomerSite> m_site;
    std::map<DWORD, ComPtr<IDispatch>> m_sinks;
    DWORD m_nextCookie = 1;
    LONG m_width = 0;
    LONG m_height = 0;
    bool m_buttonDown = false;
};

/// Reads the mouse point of a mouse message's lParam.
inline POINT PointFromParam(LPARAM lParam)
{
    return POINT{LONG(std::int16_t(lParam & 0xFFFF)), LONG(std::int16_t((lParam >> 16) & 0xFFFF))};
}

/// A COM text of `text` (null on failure).
BSTR AllocText(std::u16string_view text);
} // namespace pixomer
