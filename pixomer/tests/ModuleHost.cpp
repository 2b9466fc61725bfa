/*
 * Drives the module's controls as a container would and keeps what comes back for the tests to
 * check. Create takes objects from the entry points Module resolved, and the property and method
 * helpers all go through Invoke, which packs arguments and unpacks errors. HostedControl joins the
 * parts: it creates a control, gives it the site and then the sink, and takes both away again at
 * the end. Its input helpers send window messages, whose effects show up as counters and flags in
 * TestSite and as recorded events in EventSink. Site and sink are plain members whose reference
 * counts free nothing, so the control must let go of them before HostedControl ends.
 */
#include "pixomer/tests/ModuleHost.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace pixomer::test
{
Module& Module::Get()
{
    // The module is loaded at the first call and shared by all tests in the process. If the
    // constructor throws, the next call tries the load again.
    static Module module;
    return module;
}

Module::Module() : m_path(PIXOMER_MODULE_PATH)
{
    // RTLD_NOW makes an unresolved function fail here and not in the middle of a test; RTLD_LOCAL
    // keeps the module's symbols out of the lookup for libraries loaded later.
    m_handle = ::dlopen(m_path, RTLD_NOW | RTLD_LOCAL);
    if (!m_handle)
        throw std::runtime_error(std::string("cannot load the module: ") + ::dlerror());
    CanUnloadNow = reinterpret_cast<DllCanUnloadNowFunction>(::dlsym(m_handle, "DllCanUnloadNow"));
    GetClassObject = reinterpret_cast<DllGetClassObjectFunction>(::dlsym(m_handle, "DllGetClassObject"));
    RegisterServer = reinterpret_cast<DllRegisterServerFunction>(::dlsym(m_handle, "DllRegisterServer"));
    UnregisterServer =
        reinterpret_cast<DllUnregisterServerFunction>(::dlsym(m_handle, "DllUnregisterServer"));
}

ComPtr<IUnknown> Create(const CLSID& clsid)
{
    ComPtr<IClassFactory> factory;
    EXPECT_EQ(S_OK,
              Module::Get().GetClassObject(clsid, IClassFactory::iid, factory.ReleaseAndGetVoidAddress()));
    ComPtr<IUnknown> object;
    // A failed expectation does not stop the function, so without a factory the caller gets a null
    // pointer and must cope with it.
    if (factory)
    {
        EXPECT_EQ(S_OK, factory->CreateInstance(nullptr, IUnknown::iid, object.ReleaseAndGetVoidAddress()));
    }
    return object;
}

InvokeResult Invoke(IDispatch* object, DISPID id, WORD flags, std::vector<Variant> args)
{
    InvokeResult out;
    // DISPPARAMS holds arguments last first, while callers give them in call order: {a, b, c} goes
    // out as c, b, a. The vector is a copy, so the caller's is untouched.
    std::reverse(args.begin(), args.end());
    // A property put must pass its new value as one argument named DISPID_PROPERTYPUT; gets and
    // method calls name none.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{args.empty() ? nullptr : args.data(), (flags & DISPATCH_PROPERTYPUT) ? &named : nullptr,
                      UINT(args.size()), (flags & DISPATCH_PROPERTYPUT) ? 1u : 0u};
    EXCEPINFO exception{};
    UINT argError = 0;
    out.hr = object->Invoke(id, GUID_NULL, 0, flags, &params, &out.value, &exception, &argError);
    // The structure starts zeroed, so scode reads S_OK unless the callee filled it in.
    out.scode = exception.scode;
    // The caller of Invoke owns these strings. SysFreeString accepts null, so no check for an
    // exception is needed.
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrHelpFile);
    return out;
}

InvokeResult GetProperty(IDispatch* object, DISPID id)
{
    return Invoke(object, id, DISPATCH_PROPERTYGET);
}

InvokeResult PutProperty(IDispatch* object, DISPID id, const Variant& value)
{
    return Invoke(object, id, DISPATCH_PROPERTYPUT, {value});
}

InvokeResult CallMethod(IDispatch* object, DISPID id, std::vector<Variant> args)
{
    return Invoke(object, id, DISPATCH_METHOD, std::move(args));
}

// --- TestSite

TestSite::TestSite(LONG w, LONG h) : width(w), height(h), buffer(size_t(w * h), 0xFF000000u) {}

HRESULT TestSite::QueryInterface(REFIID riid, void** object)
{
    if (riid != IUnknown::iid && riid != IPixomerSite::iid)
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    *object = static_cast<IPixomerSite*>(this);
    // The count is bookkeeping only: Release deletes nothing.
    AddRef();
    return S_OK;
}

HRESULT TestSite::InvalidateRect(const RECT*, BOOL)
{
    // The rectangle is ignored and nothing is painted; a test that wants pixels calls Paint
    // itself.
    ++invalidations;
    return S_OK;
}

PixomerRaster TestSite::Raster()
{
    // A view of the buffer, not a copy. The last value is the row length in bytes at four per
    // pixel, so a width of 200 gives 800.
    return PixomerRaster{reinterpret_cast<uint8_t*>(buffer.data()), width, height, width * 4};
}

HRESULT TestSite::GetDC(PixomerRaster* surface)
{
    ++dcs;
    // Raised here and lowered in ReleaseDC, so it returns to zero when the calls are paired, while
    // dcs keeps the total.
    ++openDcs;
    *surface = Raster();
    return S_OK;
}

HRESULT TestSite::ReleaseDC()
{
    --openDcs;
    return S_OK;
}

HRESULT TestSite::SetCapture(BOOL capture)
{
    captured = capture != FALSE;
    return S_OK;
}

HRESULT TestSite::SetFocus(BOOL focus)
{
    focused = focus != FALSE;
    return S_OK;
}

HRESULT TestSite::SetCursor(LONG id)
{
    cursor = id;
    return S_OK;
}

HRESULT TestSite::CreateCaret(LONG w, LONG h)
{
    caretSize = SIZE{w, h};
    return S_OK;
}

HRESULT TestSite::SetCaretPos(LONG x, LONG y)
{
    caret = POINT{x, y};
    return S_OK;
}

HRESULT TestSite::ShowCaret(BOOL show)
{
    caretShown = show != FALSE;
    return S_OK;
}

HRESULT TestSite::DestroyCaret()
{
    caretShown = false;
    return S_OK;
}

SHORT TestSite::GetKeyState(LONG virtualKey)
{
    // A pressed key is reported in the high bit. As a SHORT the value is negative, so both a sign
    // test and a mask with 0x8000 see it.
    return std::find(keysDown.begin(), keysDown.end(), virtualKey) != keysDown.end() ? SHORT(0x8000)
                                                                                     : SHORT(0);
}

HRESULT TestSite::GetCursorPos(POINT* point)
{
    *point = mouse;
    return S_OK;
}

HRESULT TestSite::MessageBeep(UINT)
{
    ++beeps;
    return S_OK;
}

HRESULT TestSite::GetDialogBaseUnits(LONG* x, LONG* y)
{
    *x = baseX;
    *y = baseY;
    return S_OK;
}

void TestSite::Paint(IPixomerControl* control)
{
    const PixomerRaster raster = Raster();
    const RECT bounds{0, 0, width, height};
    // A failure returns from Paint only; the calling test goes on.
    ASSERT_EQ(S_OK, control->Draw(&raster, &bounds, &bounds));
}

// --- EventSink

HRESULT EventSink::QueryInterface(REFIID riid, void** object)
{
    if (riid != IUnknown::iid && riid != IDispatch::iid)
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    *object = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
}

HRESULT EventSink::GetTypeInfoCount(UINT* count)
{
    *count = 0;
    return S_OK;
}

HRESULT EventSink::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*)
{
    std::vector<VARIANT*> raw;
    // Turns the arguments back into call order: with three of them, i = 0 takes rgvarg[2]. Null
    // params give an empty list.
    for (UINT i = 0; params && i < params->cArgs; ++i)
        raw.push_back(&params->rgvarg[params->cArgs - 1 - i]);
    // The handler gets pointers to the caller's own arguments, so what it writes reaches the
    // control and also appears in the copy recorded below. Events fired from inside the handler
    // are recorded before this one.
    if (handler)
        handler(id, raw);
    FiredEvent event{id, {}};
    for (VARIANT* v : raw)
    {
        const VARIANT* value = v;
        // Follows references to a VARIANT, nested ones too; other by-reference types are passed on
        // as they are.
        while (value->vt == (VT_BYREF | VT_VARIANT))
            value = value->pvarVal;
        event.args.emplace_back(*value);
    }
    events.push_back(std::move(event));
    return S_OK;
}

std::vector<DISPID> EventSink::Ids() const
{
    std::vector<DISPID> ids;
    for (const FiredEvent& e : events)
        ids.push_back(e.id);
    return ids;
}

// --- HostedControl

HostedControl::HostedControl(const CLSID& clsid, LONG w, LONG h) : site(w, h)
{
    ComPtr<IUnknown> object = Create(clsid);
    control = object.As<IPixomerControl>();
    dispatch = object.As<IDispatch>();
    // Create only records a failed expectation, so the throw is what keeps a test from running on
    // null pointers.
    if (!control || !dispatch)
        throw std::runtime_error("the control answers no hosting or dispatch interface");
    // The site comes first so that it is there during initialisation and sizing; the sink comes
    // last, so events fired during set-up are not recorded.
    control->SetClientSite(&site);
    control->InitNew();
    control->SetExtent(w, h);
    control->Advise(&sink, &cookie);
}

HostedControl::~HostedControl()
{
    if (control)
    {
        // The sink is detached first, so events fired by Close are not recorded. A test may
        // already have closed the control or removed its site, so these calls can be repeats.
        control->Unadvise(cookie);
        control->Close(0);
        control->SetClientSite(nullptr);
    }
}

void HostedControl::Message(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    EXPECT_TRUE(SUCCEEDED(control->OnWindowMessage(message, wParam, lParam, &result)));
}

void HostedControl::Down(LONG x, LONG y, WPARAM flags)
{
    // Set before the message goes out, so that GetCursorPos agrees with the point in lParam. Move
    // and Up keep the same order.
    site.mouse = POINT{x, y};
    Message(WM_LBUTTONDOWN, flags | MK_LBUTTON, MakePointParam(x, y));
}

void HostedControl::Move(LONG x, LONG y, WPARAM flags)
{
    site.mouse = POINT{x, y};
    Message(WM_MOUSEMOVE, flags, MakePointParam(x, y));
}

void HostedControl::Up(LONG x, LONG y, WPARAM flags)
{
    site.mouse = POINT{x, y};
    Message(WM_LBUTTONUP, flags, MakePointParam(x, y));
}

void HostedControl::Click(LONG x, LONG y, WPARAM flags)
{
    Down(x, y, flags);
    Up(x, y, flags);
}

void HostedControl::Key(LONG virtualKey)
{
    // Both messages carry a repeat count of 1. keysDown is not touched, so GetKeyState does not
    // report this key as pressed.
    Message(WM_KEYDOWN, WPARAM(virtualKey), 1);
    Message(WM_KEYUP, WPARAM(virtualKey), 1);
}
} // namespace pixomer::test
