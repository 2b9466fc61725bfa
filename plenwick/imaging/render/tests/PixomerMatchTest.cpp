// The composite that Pixomer's control shows is the one the export renders: the module, loaded
// as a host loads it, draws a layout into its page with the same engine code as
// RenderElementToBitmap, pixel for pixel at the same scale.
#include "pixomer/PixomerHost.h"
#include "platform/engine/IComposite.h"
#include "platform/icm/ColorProfiles.h"
#include "plenwick/imaging/render/RenderBitmap.h"
#include "shared/engine/qt/BitmapImage.h"
#include "shared/imaging/render/tests/RenderTestSupport.h"

#include <QDir>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <vector>

using namespace rendertest;

namespace
{
/// The smallest windowless site: a raster, dialog base units 8 x 16.
class RasterSite final : public pixomer::IPixomerSite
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
    HRESULT GetDC(pixomer::PixomerRaster*) override { return E_NOTIMPL; }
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

ComPtr<jvxImage::IComposite> NewLayout(const LayoutSize& size)
{
    ComPtr<jvxImage::IComposite> layout;
    CoCreateInstance(jvxImage::CLSID_Composite, nullptr, CLSCTX_ALL, uuidof<jvxImage::IComposite>(),
                     reinterpret_cast<void**>(layout.ReleaseAndGetAddressOf()));
    layout->SetSize(&size);
    return layout;
}
} // namespace

TEST(PixomerMatch, TheControlDrawsTheLayoutAsTheExportRendersIt)
{
    jvxImage::RegisterEngineClasses();
    GetColorManagementSettings().Enabled = false;
    // A 4 x 3 inch layout: a red picture, a blue one turned by an eighth, a relative green band,
    // a nested layout with a yellow picture and a gradient photograph scaled down.
    ComPtr<jvxImage::IComposite> layout = NewLayout(LayoutSize{kUnitInch, 4, 3, 0});
    const auto add = [&](jvxImage::IBitmap* bitmap, const jvxImage::TJvxFrame& frame)
    {
        ComPtr<jvxImage::IImage> element = ImageElementOf(bitmap);
        layout->Insert(-1, element.Get(), &frame);
    };
    add(SolidBitmap(6, 4, qRgb(220, 30, 30)).Get(), {kUnitInch, 1, 0.75, 1.5, 1, 0});
    add(SolidBitmap(6, 4, qRgb(30, 30, 220)).Get(), {kUnitInch, 3, 1, 1.2, 1.2, 0.125});
    add(SolidBitmap(6, 4, qRgb(30, 200, 30)).Get(), {kUnitRelative, 0, 0.4, 1, 0.1, 0});
    QImage gradient(600, 400, QImage::Format_RGB32);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 600; ++x)
            gradient.setPixel(x, y, qRgb(x * 255 / 599, y * 255 / 399, (x + y) % 256));
    add(jvxImage::BitmapFromImage(gradient).Get(), {kUnitInch, 2.6, 2.1, 1.5, 1, 0});
    ComPtr<jvxImage::IComposite> nested = NewLayout(LayoutSize{kUnitInch, 1, 1, 0});
    ComPtr<jvxImage::IImage> yellow = ImageElementOf(SolidBitmap(2, 2, qRgb(230, 220, 20)).Get());
    const jvxImage::TJvxFrame inner{kUnitInch, 0.5, 0.5, 0.5, 0.5, 0};
    nested->Insert(-1, yellow.Get(), &inner);
    const jvxImage::TJvxFrame nestedFrame{kUnitInch, 1, 2, 1, 1, 0};
    layout->Insert(-1, nested.Get(), &nestedFrame);

    // The export: 96 pixels to the inch.
    ComPtr<jvxImage::IBitmap> exported = RenderElementToBitmap(nullptr, layout.Get(), 384, 288);
    ASSERT_TRUE(exported);
    const QImage expected = jvxImage::BitmapImage(exported.Get()).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(QSize(384, 288), expected.size());
    EXPECT_EQ(qRgb(220, 30, 30), expected.pixel(96, 72) | 0xFF000000u);

    // The control: 400 x 400 less the margin of 8 pixels is 384 x 384, the page 384 x 288 at (8, 56).
    void* module = ::dlopen(PIXOMER_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(module) << ::dlerror();
    auto getClassObject =
        reinterpret_cast<pixomer::DllGetClassObjectFunction>(::dlsym(module, "DllGetClassObject"));
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(S_OK, getClassObject(pixomer::CLSID_JvxImageComposite, IClassFactory::iid,
                                   factory.ReleaseAndGetVoidAddress()));
    ComPtr<pixomer::IPixomerControl> control;
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, pixomer::IPixomerControl::iid,
                                            control.ReleaseAndGetVoidAddress()));
    RasterSite site;
    control->SetClientSite(&site);
    control->InitNew();
    control->SetExtent(400, 400);
    VARIANT image;
    VariantInit(&image);
    image.vt = VT_UNKNOWN;
    image.punkVal = layout.As<IUnknown>().Get();
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS params{&image, &put, 1, 1};
    ASSERT_EQ(S_OK,
              control.As<IDispatch>()->Invoke(pixomer::composite::Image, GUID_NULL, 0, DISPATCH_PROPERTYPUT,
                                              &params, nullptr, nullptr, nullptr));
    std::vector<uint32_t> pixels(400 * 400);
    const pixomer::PixomerRaster raster{reinterpret_cast<uint8_t*>(pixels.data()), 400, 400, 1600};
    const RECT bounds{0, 0, 400, 400};
    ASSERT_EQ(S_OK, control->Draw(&raster, &bounds, &bounds));

    // Inside the page's dotted outline every pixel is the export's.
    int differing = 0;
    for (int y = 1; y < 287; ++y)
        for (int x = 1; x < 383; ++x)
            if ((pixels[size_t((56 + y) * 400 + 8 + x)] | 0xFF000000u) !=
                (expected.pixel(x, y) | 0xFF000000u))
                ++differing;
    EXPECT_EQ(0, differing);
    // For the eye: the control's raster with its grey surround and dotted page.
    const QImage shown(reinterpret_cast<const uchar*>(pixels.data()), 400, 400, 1600, QImage::Format_RGB32);
    QDir().mkpath(PIXOMER_SHOT_DIR);
    shown.save(QString(PIXOMER_SHOT_DIR) + "/pixomer-composite.png");
    control->Close(0);
    control->SetClientSite(nullptr);
}
