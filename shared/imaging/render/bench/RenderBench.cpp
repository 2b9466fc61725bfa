// Timed comparisons, printed as ratios in one run (best of several rounds each):
//  - drawing a 6000 x 4000 picture fitted into a 1600 x 1000 window through DisplayDevice with
//    colour management on (Adobe RGB to the monitor's sRGB), against scaling the same picture
//    with QPainter plus one cmsDoTransform of the scaled pixels;
//  - keying a 1600 x 1067 picture through the engine bitmap's keying interface, against the
//    keyer's own matte computation (MatteKeyer::Apply) on the same pixels.
#include "shared/imaging/render/RenderDevice.h"

#include "platform/engine/Engine.h"
#include "platform/engine/PixelBuffer.h"
#include "platform/icm/ColorProfiles.h"
#include "platform/keyer/ChromaKeyer.h"
#include "platform/keyer/MatteKeyer.h"
#include "shared/engine/qt/BitmapImage.h"
#include "shared/foundation/CellLayout.h"

#include <QGuiApplication>
#include <QPainter>

#include <lcms2.h>

#include <chrono>
#include <cstdio>
#include <functional>

namespace
{
// Times two pairs of workloads and prints the ratio within each pair. main sets up Qt without a
// screen, registers the engine and keyer classes, and builds synthetic pictures with Photo. It
// then compares DisplayDevice with a direct QPainter and LittleCMS path, and keying through a
// bitmap with MatteKeyer alone. This function keeps the shortest round, so one-time costs such as
// filling the transform cache drop out of the result.
double BestMs(int rounds, const std::function<void()>& work)
{
    double best = 1e300;
    for (int i = 0; i < rounds; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        work();
        const auto end = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(end - start).count());
    }
    return best;
}

QImage Photo(int w, int h, bool greenScreen)
{
    QImage image(w, h, QImage::Format_RGB32);
    // The fixed seed and wrapping unsigned arithmetic give the same picture in every run.
    uint32_t state = 99;
    for (int y = 0; y < h; ++y)
    {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
        {
            state = state * 1664525u + 1013904223u;
            // The top four bits give noise from 0 to 15. The low bits of such a generator repeat
            // after short periods, so they are not used.
            const int n = int(state >> 28);
            // A disc of radius h / 3 around the centre is the foreground. At 1600 x 1067 the
            // centre is (800, 533) and the radius 355, so the corner (0, 0) belongs to the green
            // background.
            const bool fg =
                greenScreen && (x - w / 2) * (x - w / 2) + (y - h / 2) * (y - h / 2) < (h / 3) * (h / 3);
            // The green-screen colours stay in range, 200 + 15 being 215. The gradients can pass
            // 255 and are wrapped by the mask: 250 + 15 becomes 9.
            row[x] = greenScreen
                         ? (fg ? qRgb(200 + n, 150 + n, 120) : qRgb(40 + n, 170 + n, 70))
                         : qRgb((x * 255 / w + n) & 255, (y * 255 / h + n) & 255, ((x + y) / 40 + n) & 255);
        }
    }
    return image;
}

class AdobeSpace : public IcmSourceSpace
{
public:
    std::shared_ptr<ColorSpace> GetColorSpace(IUnknown*) override
    {
        // One object serves all rounds, so building the space is paid for once and the cached
        // transform can be found again.
        static const std::shared_ptr<ColorSpace> adobe = StandardColorSpace(2);
        return adobe;
    }
};
} // namespace

int main(int argc, char** argv)
{
    // Must come before QGuiApplication, which picks its platform plugin when it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    jvxImage::RegisterEngineClasses();
    jvxImage::RegisterKeyerClasses();
    // Must be set before a DisplayDevice is built, since the constructor copies the setting.
    GetColorManagementSettings().Enabled = true;

    // ---- display drawing
    const ComPtr<jvxImage::IBitmap> large = jvxImage::BitmapFromImage(Photo(6000, 4000, false));
    const QRect fitted = FitInside(QRect(0, 0, 1600, 1000), 6000, 4000);
    QImage window(1600, 1000, QImage::Format_RGB32);
    const double device =
        BestMs(5,
               [&]
               {
                   // The context and device are built anew in each round, so their set-up is part
                   // of the measured time, while the process-wide caches carry over.
                   CDC dc(&window);
                   DisplayDevice display(&dc);
                   AdobeSpace space;
                   // QRect's right() and bottom() name the last pixel inside; adding one gives the
                   // exclusive edge a RECT needs.
                   const RECT dest{fitted.left(), fitted.top(), fitted.right() + 1, fitted.bottom() + 1};
                   const RECT source{0, 0, 6000, 4000};
                   display.DrawBitmap(space, large.Get(), &dest, &source, 0xCC0020);
               });
    const std::shared_ptr<ColorSpace> adobe = StandardColorSpace(2), srgb = SrgbColorSpace();
    // TYPE_BGRA_8 matches the byte order of Format_RGB32 on a little-endian machine, so the scaled
    // image can be converted in place.
    cmsHTRANSFORM direct = cmsCreateTransform(adobe->GetHandle(0), TYPE_BGRA_8, srgb->GetHandle(0),
                                              TYPE_BGRA_8, INTENT_PERCEPTUAL, cmsFLAGS_COPY_ALPHA);
    // Made outside the timed part, so the peer is charged only for scaling, converting and
    // drawing.
    const QImage picture = jvxImage::BitmapImage(large.Get());
    const double peer = BestMs(5,
                               [&]
                               {
                                   QImage scaled(fitted.size(), QImage::Format_RGB32);
                                   {
                                       // This scope ends the painter before LittleCMS rewrites the
                                       // same pixels.
                                       QPainter painter(&scaled);
                                       painter.setRenderHint(QPainter::SmoothPixmapTransform);
                                       painter.drawImage(QRect(QPoint(0, 0), fitted.size()), picture);
                                   }
                                   // A single call can cover the whole image because rows of
                                   // four-byte pixels have no padding between them.
                                   cmsDoTransform(direct, scaled.bits(), scaled.bits(),
                                                  cmsUInt32Number(scaled.width() * scaled.height()));
                                   QPainter onWindow(&window);
                                   onWindow.drawImage(fitted.topLeft(), scaled);
                               });
    cmsDeleteTransform(direct);
    std::printf("display 6000x4000 into 1600x1000, colour managed: DisplayDevice %.1f ms, QPainter + "
                "cmsDoTransform %.1f ms, ratio %.2f (goal <= 1.5)\n",
                device, peer, device / peer);

    // ---- keying
    const QImage screen = Photo(1600, 1067, true);
    const ComPtr<jvxImage::IBitmap> keyed = jvxImage::BitmapFromImage(screen);
    const ComPtr<jvxImage::IBitmap> original = jvxImage::BitmapFromImage(screen);
    const char* settings = "ChromaKeyer 1\nkey=28AA46\n";
    const double engine = BestMs(5,
                                 [&]
                                 {
                                     // Restores the unkeyed pixels so that each round does the
                                     // same work. The peer copies its pixels in every round too,
                                     // so both times include a copy.
                                     keyed->CopyFrom(original.Get());
                                     keyed.As<jvxImage::IKeyerSettings>()->ApplyKeyerSettings(settings);
                                 });
    jvxImage::BitmapData data;
    original->GetData(&data);
    // The peer parses the settings once, outside its timed part.
    const jvxImage::MatteKeyer keyer(jvxImage::KeyerSettings::Parse(settings));
    jvxImage::PixelBuffer buffer;
    const double alone = BestMs(5,
                                [&]
                                {
                                    buffer.Allocate(data.width, data.height, jvxImage::PixelFormat::Bgr24);
                                    // Copied by rows because the two strides may differ; only the
                                    // pixels are taken, 4800 bytes for a row of 1600.
                                    for (int y = 0; y < data.height; ++y)
                                        std::memcpy(buffer.Row(y), data.pixels + size_t(y) * data.stride,
                                                    size_t(data.width) * 3);
                                    keyer.Apply(buffer);
                                });
    std::printf("keying 1600x1067: through the bitmap %.1f ms, the keyer's matte alone %.1f ms, ratio %.2f "
                "(goal <= 1.5)\n",
                engine, alone, engine / alone);
    return 0;
}
