// Timings of the composite control as a host drives it, loaded from the module file: one mouse
// move of a drag of 1, 10 and 50 selected elements of a 60-element layout (the AdjustFrame event
// and the frame written per element, the image's change notifications, one rebuild of the view
// and of the tracker) against one rebuild of the view alone (a size change). Each figure is the
// best of five runs; the ratio is printed per count (goal: at most 3).
#include "pixomer/PixomerHost.h"
#include "platform/engine/Engine.h"
#include "platform/engine/IComposite.h"

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{
using namespace pixomer;
using Clock = std::chrono::steady_clock;

// Returns seconds for one call of work. The fastest run is kept because interruptions by the
// system can only add time. The index passed to work starts at 0 again in each run.
double BestOfFive(int repeats, const std::function<void(int)>& work)
{
    double best = 1e9;
    for (int run = 0; run < 5; ++run)
    {
        const auto start = Clock::now();
        for (int i = 0; i < repeats; ++i)
            work(i);
        // The time of a run is divided by its calls: 200 calls in 0.01 s count as 0.00005 s,
        // printed later as 50 us.
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count() / repeats);
    }
    return best;
}

// Lives on the stack of main. The reference counts are constants, so Release never destroys it,
// and the control has to let go of it before the scope ends.
class Site final : public IPixomerSite
{
public:
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        *object =
            riid == IUnknown::iid || riid == IPixomerSite::iid ? static_cast<IPixomerSite*>(this) : nullptr;
        return *object ? S_OK : E_NOINTERFACE;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT InvalidateRect(const RECT*, BOOL) override { return S_OK; }
    // Hands out the same buffer at each call: 400 pixels of 4 bytes make the row length of 1600
    // bytes.
    HRESULT GetDC(PixomerRaster* surface) override
    {
        *surface = PixomerRaster{reinterpret_cast<uint8_t*>(pixels.data()), 400, 400, 1600};
        return S_OK;
    }
    HRESULT ReleaseDC() override { return S_OK; }
    HRESULT SetCapture(BOOL) override { return S_OK; }
    HRESULT GetCapture() override { return S_FALSE; }
    HRESULT SetFocus(BOOL) override { return S_OK; }
    HRESULT SetCursor(LONG) override { return S_OK; }
    HRESULT CreateCaret(LONG, LONG) override { return S_OK; }
    HRESULT SetCaretPos(LONG, LONG) override { return S_OK; }
    HRESULT ShowCaret(BOOL) override { return S_OK; }
    HRESULT DestroyCaret() override { return S_OK; }
    // Reports a held key by the high bit, as the Windows function does. Ctrl is the one key that
    // can be down, and main switches it through the control field.
    SHORT GetKeyState(LONG key) override { return key == VK_CONTROL && control ? SHORT(0x8000) : SHORT(0); }
    HRESULT GetCursorPos(POINT* p) override
    {
        *p = POINT{};
        return S_OK;
    }
    HRESULT MessageBeep(UINT) override { return S_OK; }
    HRESULT GetDialogBaseUnits(LONG* x, LONG* y) override
    {
        *x = 8;
        *y = 16;
        return S_OK;
    }
    std::vector<uint32_t> pixels = std::vector<uint32_t>(400 * 400);
    bool control = false;
};

/// Accepts every event; AdjustFrame's frame is left as proposed.
class Sink final : public IDispatch
{
public:
    // Adds no reference, which is consistent with the constant counts below.
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        *object = riid == IUnknown::iid || riid == IDispatch::iid ? static_cast<IDispatch*>(this) : nullptr;
        return *object ? S_OK : E_NOINTERFACE;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT GetTypeInfoCount(UINT* count) override
    {
        *count = 0;
        return S_OK;
    }
    // The control does not need names resolved to raise an event, since Invoke receives the
    // dispatch id itself.
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        ++events;
        return S_OK;
    }
    long events = 0;
};

// Frames are given by their centres. With 10 columns and 6 rows the centres run from (5, 4) to
// (95, 44) mm, and elements of 8 by 6 mm on a pitch of 10 by 8 leave gaps of 2 mm and stay inside
// the 100 by 50 mm layout.
ComPtr<jvxImage::IComposite> GridLayout(int columns, int rows)
{
    ComPtr<jvxImage::IComposite> layout;
    CoCreateInstance(jvxImage::CLSID_Composite, nullptr, CLSCTX_INPROC_SERVER, jvxImage::IComposite::iid,
                     layout.ReleaseAndGetVoidAddress());
    const LayoutSize size{kUnitMillimetre, 100, 50, 0};
    layout->SetSize(&size);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
        {
            ComPtr<jvxImage::IImage> element;
            CoCreateInstance(jvxImage::CLSID_ImageElement, nullptr, CLSCTX_INPROC_SERVER,
                             jvxImage::IImage::iid, element.ReleaseAndGetVoidAddress());
            const jvxImage::TJvxFrame frame{kUnitMillimetre, 5 + 10.0 * c, 4 + 8.0 * r, 8, 6, 0};
            // The element inserted last, in the bottom right corner, ends up topmost, and main
            // relies on that when it picks the point to drag.
            layout->Insert(-1, element.Get(), &frame);
        }
    return layout;
}
} // namespace

int main()
{
    // RTLD_NOW binds the module's symbols while loading, so that no lazy binding falls into a
    // measured run.
    void* module = ::dlopen(PIXOMER_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!module)
    {
        std::fprintf(stderr, "cannot load %s: %s\n", PIXOMER_MODULE_PATH, ::dlerror());
        return 1;
    }
    auto getClassObject = reinterpret_cast<DllGetClassObjectFunction>(::dlsym(module, "DllGetClassObject"));
    // Comes before GridLayout, which creates the engine's classes through CoCreateInstance.
    jvxImage::RegisterEngineClasses();

    std::printf("%-34s %12s %12s %8s\n", "selected elements", "move (us)", "rebuild (us)", "ratio");
    // Control, site, sink and layout are new for each count, so no selection or moved element
    // carries over to the next figure.
    for (int count : {1, 10, 50})
    {
        ComPtr<IClassFactory> factory;
        getClassObject(CLSID_JvxImageComposite, IClassFactory::iid, factory.ReleaseAndGetVoidAddress());
        ComPtr<IPixomerControl> control;
        factory->CreateInstance(nullptr, IPixomerControl::iid, control.ReleaseAndGetVoidAddress());
        // Site and sink are declared after the control and so are destroyed before it. The control
        // must be detached from both at the end of the loop body, or its own release could reach
        // dead objects.
        Site site;
        Sink sink;
        DWORD cookie = 0;
        control->SetClientSite(&site);
        control->InitNew();
        control->SetExtent(400, 400);
        control->Advise(&sink, &cookie);
        ComPtr<jvxImage::IComposite> layout = GridLayout(10, 6);
        auto dispatch = control.As<IDispatch>();
        VARIANT image;
        VariantInit(&image);
        image.vt = VT_UNKNOWN;
        // The variant borrows the pointer and holds no reference of its own, so it is not cleared;
        // layout keeps the object alive during the call.
        image.punkVal = layout.As<IUnknown>().Get();
        // A property put passes the new value as one named argument whose name is
        // DISPID_PROPERTYPUT, hence the counts 1 and 1.
        DISPID put = DISPID_PROPERTYPUT;
        DISPPARAMS params{&image, &put, 1, 1};
        dispatch->Invoke(composite::Image, GUID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr,
                         nullptr);

        LRESULT result = 0;
        // Tab twice selects the topmost element, Ctrl+Tab adds the ones below it.
        control->OnWindowMessage(WM_KEYDOWN, WPARAM(VK_TAB), 1, &result);
        control->OnWindowMessage(WM_KEYDOWN, WPARAM(VK_TAB), 1, &result);
        site.control = true;
        // Starts at 1 because the topmost element is already selected: a count of 10 sends nine
        // more Tabs.
        for (int i = 1; i < count; ++i)
            control->OnWindowMessage(WM_KEYDOWN, WPARAM(VK_TAB), 1, &result);
        site.control = false;

        // The topmost element (row 6, column 10) is centred at (372.8, 273) in the control.
        const LONG x = 372, y = 272;
        // The button stays down through the timed moves, which makes them steps of a single drag.
        control->OnWindowMessage(WM_LBUTTONDOWN, MK_LBUTTON, MakePointParam(x, y), &result);
        // The pointer alternates between x = 374 (even i) and 373 (odd i), so no move repeats the
        // previous position. A run ends on i = 199 at 373 and the next begins at 374, so this also
        // holds between runs.
        const double move = BestOfFive(200,
                                       [&](int i)
                                       {
                                           const LONG dx = (i % 2) ? 1 : 2;
                                           control->OnWindowMessage(WM_MOUSEMOVE, MK_LBUTTON,
                                                                    MakePointParam(x + dx, y), &result);
                                       });
        control->OnWindowMessage(WM_LBUTTONUP, 0, MakePointParam(x, y), &result);
        // The width alternates between 400 and 401, so from the second call on each one is a real
        // change of size.
        const double rebuild = BestOfFive(200, [&](int i) { control->SetExtent(400 + (i % 2), 400); });
        char label[64];
        std::snprintf(label, sizeof label, "%d of 60", count);
        std::printf("%-34s %12.1f %12.1f %8.2f\n", label, move * 1e6, rebuild * 1e6, move / rebuild);
        // Events are disconnected first, then the control is closed, and the site is taken away
        // last, as it may still be called during Close.
        control->Unadvise(cookie);
        control->Close(0);
        control->SetClientSite(nullptr);
    }
    return 0;
}
