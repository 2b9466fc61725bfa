// A text over a red fill, drawn by the engine's element drawing that the canvas's render device
// and the exports use: beside its glyphs the fill stays red, also under the text's drop shadow.
#include "shared/design/elements/DesignElements.h"

#include "shared/design/editor/DesignCommands.h"

#include "platform/engine/Composite.h"
#include "platform/engine/Engine.h"
#include "shared/engine/qt/ElementDraw.h"

#include <QDir>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>

namespace
{
using jvxImage::TJvxFrame;

/// A 4 x 2 inch layout: a red fill over all of it and a black text "MI" in its middle two
/// inches (1..3 x 0.5..1.5), the text with a drop shadow when asked.
ComPtr<jvxImage::Composite> TextOverRed(bool shadow)
{
    ComPtr<jvxImage::Composite> layout = MakeCom<jvxImage::Composite>();
    const LayoutSize size{kUnitInch, 4, 2, 0};
    layout->SetSize(&size);
    ComPtr<jvxImage::IDesignElement> fill = MakeDesignElement(kToolFill);
    SetElementProperty(fill.Get(), QStringLiteral("color1"), QString::number(0x0000FF)); // red
    const TJvxFrame whole{kUnitInch, 2, 1, 4, 2, 0};
    layout->Insert(-1, fill.Get(), &whole);
    ComPtr<jvxImage::IDesignElement> text = MakeDesignElement(kToolText);
    SetElementProperty(text.Get(), QStringLiteral("text"), QStringLiteral("MI"));
    SetElementProperty(text.Get(), QStringLiteral("colour"), QStringLiteral("0"));
    const TJvxFrame middle{kUnitInch, 2, 1, 2, 1, 0};
    layout->Insert(-1, text.Get(), &middle);
    if (shadow)
    {
        ComPtr<jvxImage::IEffects> effects;
        layout->GetItemEffects(1, effects.ReleaseAndGetAddressOf());
        ComPtr<jvxImage::EffectObject<jvxImage::IDropShadowEffect>> effect =
            MakeCom<jvxImage::EffectObject<jvxImage::IDropShadowEffect>>();
        const jvxImage::DropShadowParams params{0.9f, 0.875f, 0x000000, kUnitInch, 0.05f, 0.02f, 0};
        effect->PutParams(&params);
        effects->Add(static_cast<jvxImage::IEffect*>(effect.Get()));
    }
    RenderDesignElements(layout.Get());
    return layout;
}

/// The layout drawn at 100 pixels per inch on white.
QImage Draw(jvxImage::IComposite* layout)
{
    const RECT rect{0, 0, 400, 200};
    QImage image(400, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    CompositeMapping mapping(rect);
    const TJvxFrame own{kUnitInch, 2, 1, 4, 2, 0};
    BuildMapping(mapping, own, rect);
    mapping.frame = own;
    QPainter painter(&image);
    EXPECT_EQ(jvxImage::DrawElement(painter, layout, ClippedMapping(mapping, rect), own, nullptr, {}), S_OK);
    return image;
}

bool IsRed(QRgb pixel)
{
    return qRed(pixel) > 230 && qGreen(pixel) < 25 && qBlue(pixel) < 25;
}
} // namespace

TEST(DesignElementsDrawTest, ATextOverAFillLeavesTheFillRedBesideItsGlyphs)
{
    jvxImage::RegisterEngineClasses();
    const QString output = QString::fromLocal8Bit(qgetenv("PW_TEST_OUTPUT"));
    for (bool shadow : {false, true})
    {
        const ComPtr<jvxImage::Composite> layout = TextOverRed(shadow);
        {
            const QImage drawn = Draw(layout.Get());
            const std::string where = shadow ? "with a shadow" : "plain";
            if (!output.isEmpty() && QDir().mkpath(output))
                drawn.save(output + QStringLiteral("/text-over-red%1.png")
                                        .arg(shadow ? QStringLiteral("-shadow") : QString()));
            // The text's frame (100..299 x 50..149): its corners, away from the glyphs, show the
            // fill; the glyphs themselves are dark.
            for (QPoint p : {QPoint(104, 54), QPoint(295, 54), QPoint(104, 145), QPoint(295, 145)})
                EXPECT_TRUE(IsRed(drawn.pixel(p))) << where << " at " << p.x() << ", " << p.y();
            int dark = 0;
            for (int y = 50; y < 150; ++y)
                for (int x = 100; x < 300; ++x)
                    dark += qGray(drawn.pixel(x, y)) < 60 ? 1 : 0;
            EXPECT_GT(dark, 500) << where;
            EXPECT_LT(dark, 200 * 100 / 2) << where << ": the glyphs, not the frame";
        }
    }
}
