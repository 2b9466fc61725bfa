// Timings of the text-image control as a host drives it, loaded from the module file, with the
// host's Qt text layout: one keystroke (a character typed into the middle of a 2,000-character
// text of 40 lines: the edit, the change notification, the layout kept around the caret and the
// system caret placed) against the same edit made directly on the element followed by one layout
// of the text by the engine. Best of five runs; the ratio is printed (goal: at most 2).
#include "pixomer/PixomerHost.h"
#include "platform/engine/TextImage.h"
#include "shared/engine/qt/QtTextLayout.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

namespace
{
using namespace pixomer;
using Clock = std::chrono::steady_clock;

// Gives seconds for one call of work, from the fastest run. A caller whose work holds two
// operations has to halve the result itself.
double BestOfFive(int repeats, const std::function<void()>& work)
{
    double best = 1e9;
    for (int run = 0; run < 5; ++run)
    {
        const auto start = Clock::now();
        for (int i = 0; i < repeats; ++i)
            work();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count() / repeats);
    }
    return best;
}

// Offers no drawing surface and no held keys. The caret calls succeed without doing anything, so
// what is timed is the control's side of placing the caret. The counts are constants, and the
// object belongs to main's stack.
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
    // Refuses a surface: this benchmark times the edit and the layout, not painting.
    HRESULT GetDC(PixomerRaster*) override { return E_NOTIMPL; }
    HRESULT ReleaseDC() override { return S_OK; }
    HRESULT SetCapture(BOOL) override { return S_OK; }
    HRESULT GetCapture() override { return S_FALSE; }
    HRESULT SetFocus(BOOL) override { return S_OK; }
    HRESULT SetCursor(LONG) override { return S_OK; }
    HRESULT CreateCaret(LONG, LONG) override { return S_OK; }
    HRESULT SetCaretPos(LONG, LONG) override { return S_OK; }
    HRESULT ShowCaret(BOOL) override { return S_OK; }
    HRESULT DestroyCaret() override { return S_OK; }
    SHORT GetKeyState(LONG) override { return 0; }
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
};
} // namespace

int main(int argc, char** argv)
{
    // Qt needs its application object before fonts and text can be used, so this precedes the
    // installation of the text layout.
    QGuiApplication app(argc, argv);
    jvxImage::InstallQtTextLayout();
    void* module = ::dlopen(PIXOMER_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!module)
    {
        std::fprintf(stderr, "cannot load %s: %s\n", PIXOMER_MODULE_PATH, ::dlerror());
        return 1;
    }
    auto getClassObject = reinterpret_cast<DllGetClassObjectFunction>(::dlsym(module, "DllGetClassObject"));

    std::u16string text;
    for (int line = 0; line < 40; ++line)
    {
        for (int i = 0; i < 49; ++i)
            text += char16_t(u'a' + (line + i) % 26);
        text += u'\r';
    }
    auto element = MakeCom<jvxImage::TextImage>();
    element->InsertText(text.data(), LONG(text.size()));
    // Position 1000 is 20 lines of 50 characters, the start of the 21st line. Equal start and end
    // make the selection empty, so typing inserts without replacing anything.
    element->SetCaret(1000);
    element->SetSelStart(1000);
    element->SetSelEnd(1000);

    ComPtr<IClassFactory> factory;
    getClassObject(CLSID_TextImageCtrl, IClassFactory::iid, factory.ReleaseAndGetVoidAddress());
    ComPtr<IPixomerControl> control;
    factory->CreateInstance(nullptr, IPixomerControl::iid, control.ReleaseAndGetVoidAddress());
    Site site;
    control->SetClientSite(&site);
    control->InitNew();
    control->SetExtent(600, 400);
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_DISPATCH;
    // The variant borrows the element, whose reference is held by the local above. The control and
    // this function thus work on the same text object, which is how its length can be checked
    // below.
    value.pdispVal = static_cast<IDispatch*>(element.Get());
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS params{&value, &put, 1, 1};
    control.As<IDispatch>()->Invoke(text::TextImage, GUID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr,
                                    nullptr, nullptr);
    LRESULT result = 0;
    // The control gets the focus before the first character is sent.
    control->OnWindowMessage(WM_SETFOCUS, 0, 0, &result);

    LONG before = 0, after = 0;
    element->GetLength(&before);
    // A trial keystroke before the timing: the length must go from 2,000 to 2,001. The Backspace
    // then removes the character again, so the measurement starts from the original text.
    control->OnWindowMessage(WM_CHAR, WPARAM(u'x'), 1, &result);
    element->GetLength(&after);
    control->OnWindowMessage(WM_KEYDOWN, WPARAM(0x08), 1, &result);
    // Without this check a control that ignored the key would yield an excellent but meaningless
    // figure.
    if (after != before + 1)
    {
        std::fprintf(stderr, "the keystroke did not reach the text\n");
        return 1;
    }
    // A keystroke and a Backspace, so that the text keeps its length.
    const double keystroke = BestOfFive(100,
                                        [&]
                                        {
                                            // Two edits are made per call, so the result is
                                            // divided by 2.
                                            control->OnWindowMessage(WM_CHAR, WPARAM(u'x'), 1, &result);
                                            control->OnWindowMessage(WM_KEYDOWN, WPARAM(0x08), 1, &result);
                                        }) /
                             2;

    // The element alone: the control lets go of it first.
    control->Close(0);
    // Until here the control could react to changes of the element. Detached, it adds no cost to
    // the direct edits that follow.
    control->SetClientSite(nullptr);
    // GetLineCount takes a painter, and a single pixel is enough to have an active one. The image
    // is declared first because it must outlive the painter.
    QImage device(1, 1, QImage::Format_RGB32);
    QPainter painter(&device);
    CompositeMapping m;
    // Centre (300, 200) and size 600 by 400 match the extent given to the control, so both
    // measurements lay out the text in the same width.
    m.frame = jvxImage::TJvxFrame{0, 300, 200, 600, 400, 0};
    m.origin = MappingVector{0, 0, 0, 0};
    const OLECHAR x = u'x';
    // Insertion moves the caret past the new character, so the character to delete is the one
    // before the caret: inserted at 1000, caret at 1001, deleted at 1000. The text keeps its
    // length over all the calls.
    const double layout = BestOfFive(100,
                                     [&]
                                     {
                                         LONG lines = 0;
                                         element->InsertText(&x, 1);
                                         // Each edit is followed by one layout, as in the
                                         // comparison; the line count itself is not used.
                                         element->GetLineCount(&painter, &m.bounds, &m.frame, 0, &lines);
                                         LONG caret = 0;
                                         element->GetCaret(&caret);
                                         element->DeleteRange(caret - 1, 1);
                                         element->GetLineCount(&painter, &m.bounds, &m.frame, 0, &lines);
                                     }) /
                          2;
    std::printf("%-40s %12s %12s %8s\n", "2,000 characters, 40 lines", "key (us)", "layout (us)", "ratio");
    // Both times are in seconds and are scaled to microseconds; the ratio needs no scaling.
    std::printf("%-40s %12.1f %12.1f %8.2f\n", "a character typed (and one deleted)", keystroke * 1e6,
                layout * 1e6, keystroke / layout);
    return 0;
}
