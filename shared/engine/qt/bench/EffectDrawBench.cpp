// Benchmarks of drawing a layout's element with layer effects against drawing it without (the
// yardstick): a canvas-sized view (a 400 x 300 pixel element) and a 300 dpi export (a 4 x 3 inch
// element, 1200 x 900 pixels), plain, with a soft drop shadow and with all four drawn effects.
#include "platform/engine/Composite.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ImageElement.h"
#include "shared/engine/qt/BitmapImage.h"
#include "shared/engine/qt/ElementDraw.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace jvxImage;

template <class I> void AddEffect(IEffects* list, const typename I::ParamsType& params)
{
    ComPtr<EffectObject<I>> e = MakeCom<EffectObject<I>>();
    e->PutParams(&params);
    list->Add(static_cast<IEffect*>(e.Get()));
}

/// An 8 x 6 inch layout with a 4 x 3 inch photograph-sized picture in its middle.
ComPtr<Composite> Layout(int effects)
{
    ComPtr<Composite> layout = MakeCom<Composite>();
    const LayoutSize size{kUnitInch, 8, 6, 0};
    layout->SetSize(&size);
    QImage picture(1200, 900, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
    ComPtr<ImageElement> element = MakeCom<ImageElement>();
    element->SetContent(BitmapFromImage(picture).Get());
    const TJvxFrame frame{kUnitInch, 4, 3, 4, 3, 0};
    layout->Insert(-1, static_cast<IImage*>(element.Get()), &frame);
    ComPtr<IEffects> list;
    layout->GetItemEffects(0, list.ReleaseAndGetAddressOf());
    if (effects >= 1)
        AddEffect<IDropShadowEffect>(list.Get(), {0.5f, -0.125f, 0, kUnitInch, 0.16f, 0.16f, 0});
    if (effects >= 2)
    {
        AddEffect<IOuterGlowEffect>(list.Get(), {0.8f, 0xE0FFFF, kUnitInch, 0.16f, 0.16f});
        AddEffect<IInnerGlowEffect>(list.Get(), {0.8f, 0xE0FFFF, 0, kUnitInch, 0.16f, 0.16f});
        AddEffect<IOutlineEffect>(list.Get(), {0, 1, 0x202020, kUnitInch, 0.03f});
    }
    return layout;
}

/// Arguments: pixels per inch (50 a canvas, 300 an export), effects (0 none, 1 a drop shadow,
/// 2 all four).
void BM_DrawLayout(benchmark::State& state)
{
    const int perInch = int(state.range(0));
    ComPtr<Composite> layout = Layout(int(state.range(1)));
    const RECT rect{0, 0, 8 * perInch, 6 * perInch};
    QImage image(int(rect.right), int(rect.bottom), QImage::Format_ARGB32_Premultiplied);
    CompositeMapping mapping(rect);
    const TJvxFrame own{kUnitInch, 4, 3, 8, 6, 0};
    BuildMapping(mapping, own, rect);
    for (auto _ : state)
    {
        image.fill(Qt::white);
        QPainter painter(&image);
        DrawElement(painter, static_cast<IComposite*>(layout.Get()), ClippedMapping(mapping, rect), own,
                    nullptr, {});
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_DrawLayout)
    ->ArgsProduct({{100, 300}, {0, 1, 2}})
    ->ArgNames({"ppi", "effects"})
    ->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
