// The test host: it knows only the module file. It loads it with dlopen, finds the four entry
// points, creates objects through their class objects, calls members through IDispatch::Invoke
// by DISPID, and gives a control a windowless site with a raster back buffer of its own and an
// event sink that records what the control fires.
#pragma once

#include "pixomer/PixomerHost.h"
#include "platform/com/Variant.h"

#include <functional>
#include <string>
#include <vector>

namespace pixomer::test
{
/// The loaded module and its entry points.
class Module
{
public:
    static Module& Get();
    const char* Path() const { return m_path; }
    DllCanUnloadNowFunction CanUnloadNow = nullptr;
    DllGetClassObjectFunction GetClassObject = nullptr;
    DllRegisterServerFunction RegisterServer = nullptr;
    DllUnregisterServerFunction UnregisterServer = nullptr;

private:
    Module();
    const char* m_path;
    void* m_handle = nullptr;
};

/// A new object of the class through its class object (fails the test when it cannot).
ComPtr<IUnknown> Create(const CLSID& clsid);

/// Invoke by DISPID; the HRESULT, the result and the automation exception's code.
struct InvokeResult
{
    HRESULT hr = S_OK;
    Variant value;
    HRESULT scode = S_OK;
};
InvokeResult Invoke(IDispatch* object, DISPID id, WORD flags, std::vector<Variant> args = {});
InvokeResult GetProperty(IDispatch* object, DISPID id);
InvokeResult PutProperty(IDispatch* object, DISPID id, const Variant& value);
InvokeResult CallMethod(IDispatch* object, DISPID id, std::vector<Variant> args = {});

/// What the site saw.
class TestSite final : public IPixomerSite
{
public:
    TestSite(LONG width, LONG height);
    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }

    HRESULT InvalidateRect(const RECT* rect, BOOL erase) override;
    HRESULT GetDC(PixomerRaster* surface) override;
    HRESULT ReleaseDC() override;
    HRESULT SetCapture(BOOL capture) override;
    HRESULT GetCapture() override { return captured ? S_OK : S_FALSE; }
    HRESULT SetFocus(BOOL focus) override;
    HRESULT SetCursor(LONG id) override;
    HRESULT CreateCaret(LONG width, LONG height) override;
    HRESULT SetCaretPos(LONG x, LONG y) override;
    HRESULT ShowCaret(BOOL show) override;
    HRESULT DestroyCaret() override;
    SHORT GetKeyState(LONG virtualKey) override;
    HRESULT GetCursorPos(POINT* point) override;
    HRESULT MessageBeep(UINT type) override;
    HRESULT GetDialogBaseUnits(LONG* x, LONG* y) override;

    /// Paints the whole control into the back buffer, as the host does after an invalidation.
    void Paint(IPixomerControl* control);
    uint32_t Pixel(LONG x, LONG y) const { return buffer[size_t(y * width + x)]; }
    PixomerRaster Raster();

    ULONG refs = 1;
    LONG width;
    LONG height;
    std::vector<uint32_t> buffer;
    int invalidations = 0;
    int dcs = 0;
    int openDcs = 0;
    int beeps = 0;
    bool captured = false;
    bool focused = false;
    LONG cursor = 0;
    POINT mouse{};
    std::vector<LONG> keysDown;
    LONG baseX = 8;
    LONG baseY = 16;
    POINT caret{-1, -1};
    SIZE caretSize{};
    bool caretShown = false;
};

/// One fired event: its DISPID and its arguments in call order (references followed).
struct FiredEvent
{
    DISPID id;
    std::vector<Variant> args;
};

class EventSink final : public IDispatch
{
public:
    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* argError) override;

    std::vector<DISPID> Ids() const;
    void Clear() { events.clear(); }

    ULONG refs = 1;
    std::vector<FiredEvent> events;
    /// Called with the event's raw arguments (in call order) before it is recorded.
    std::function<void(DISPID id, std::vector<VARIANT*>& args)> handler;
};

/// A control placed in a site with an event sink: created, sited, initialised as new and sized.
struct HostedControl
{
    HostedControl(const CLSID& clsid, LONG width, LONG height);
    ~HostedControl();
    void Message(UINT message, WPARAM wParam, LPARAM lParam);
    void Click(LONG x, LONG y, WPARAM flags = 0);
    void Down(LONG x, LONG y, WPARAM flags = 0);
    void Move(LONG x, LONG y, WPARAM flags = MK_LBUTTON);
    void Up(LONG x, LONG y, WPARAM flags = 0);
    void Key(LONG virtualKey);

    TestSite site;
    EventSink sink;
    ComPtr<IPixomerControl> control;
    ComPtr<IDispatch> dispatch;
    DWORD cookie = 0;
};
} // namespace pixomer::test
