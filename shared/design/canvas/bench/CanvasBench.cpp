// Timings of the composite canvas, offscreen, on a 1600 x 1000 canvas:
//   - repainting the whole canvas of a 20-element layout with the tracker of two selected
//     elements shown, as during a marquee or a tracker change (the back buffer is kept), against
//     copying a picture of the layout's size into the window's surface plus drawing the tracker
//     alone ("x_blit");
//   - one step of a mouse drag of those two elements: the move, the engine's writes, the rebuilt
//     view and tracker, and the repaint, which draws the back buffer again where the elements
//     were and are, from pictures already scaled, against the same ("x_blit"), and the repaint of
//     the step alone (averaged over all runs);
//   - hit testing points over a layout of 200 elements, in microseconds per point.
// Each figure is the best of five runs.
#include "shared/design/canvas/ImageCompositeCtrl.h"

#include "shared/window/FontFaces.h"
#include "shared/window/SystemInfo.h"

#include "platform/com/ComError.h"
#include "platform/engine/Composite.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ImageElement.h"
#include "shared/engine/qt/BitmapImage.h"

#include <QApplication>
#include <QPainter>

#include <chrono>
#include <cstdio>
#include <functional>

using jvxImage::TJvxFrame;

namespace
{
using Clock = std::chrono::steady_clock;

double BestOfFive(int repeats, const std::function<void(int)>& work)
{
    double best = 1e9;
    for (int run = 0; run < 5; ++run)
    {
        const auto start = Clock::now();
        for (int i = 0; i < repeats; ++i)
            work(i);
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count() / repeats);
    }
    return best;
}

class Owner : public CImageCompositeCtrlUser
{
public:
    void OnMouseCaptured() override {}
    void OnDblClick() override {}
    void OnBeginInsertRect() override {}
    void OnTrackInsertRect() override {}
    void OnEndInsertRect() override {}
    void OnChanged() override {}
    void OnAdjustFrame(VARIANT*, USHORT) override {}
    void OnModified() override {}
    void OnBeginBatch() override {}
    void OnEndBatch() override {}
};

ComPtr<jvxImage::IComposite> MakeLayout(int columns, int rows)
{
    auto composite = MakeCom<jvxImage::Composite>();
    const LayoutSize size{kUnitInch, 16, 10, 0};
    ComCheck(composite->SetSize(&size));
    const double w = 16.0 / columns, h = 10.0 / rows;
    for (int i = 0; i < columns * rows; ++i)
    {
        // Photographs of 600 x 400 pixels, as a school layout holds them.
        QImage picture(600, 400, QImage::Format_RGB32);
        picture.fill(QColor::fromHsv((i * 37) % 360, 160, 200));
        auto element = MakeCom<jvxImage::ImageElement>();
        ComCheck(element->SetContent(jvxImage::BitmapFromImage(picture).Get()));
        const TJvxFrame frame{kUnitInch, (i % columns + 0.5) * w, (i / columns + 0.5) * h, w * 0.8, h * 0.8,
                              0};
        ComCheck(composite->Insert(-1, static_cast<jvxImage::IImage*>(element.Get()), &frame));
    }
    return ComPtr<jvxImage::IComposite>(composite.Get());
}

LPARAM At(POINT p)
{
    return MAKELPARAM(p.x, p.y);
}
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    InstallFontSubstitutes();
    QApplication app(argc, argv);
    SetSystemInfo(ClassicSystemInfo());
    jvxImage::RegisterEngineClasses();

    DesignerSettings settings;
    Owner owner;
    QWidget host;
    host.resize(1600, 1000);
    host.show();
    CImageCompositeCtrl canvas(&owner, &settings);
    canvas.Create(WS_CHILD | WS_VISIBLE, WS_EX_CLIENTEDGE, RECT{0, 0, 1600, 1000}, &host, 1);
    canvas.SetImage(MakeLayout(5, 4).Get());
    canvas.UpdateWindow();

    // Two elements selected.
    ParseItemList selection;
    selection.Add(canvas.View()->Item(7));
    selection.Add(canvas.View()->Item(8));
    canvas.SetSelection(&selection);
    canvas.UpdateWindow();

    const RECT layoutRect = canvas.LayoutRect();
    const double repaint = BestOfFive(50,
                                      [&](int)
                                      {
                                          canvas.Invalidate(FALSE);
                                          canvas.UpdateWindow();
                                      });

    // The peer: a picture of the layout's size copied into a window-sized surface, and the
    // tracker drawn on it.
    QImage surface(1600, 1000, QImage::Format_RGB32);
    QImage back(RectWidth(layoutRect), RectHeight(layoutRect), QImage::Format_RGB32);
    back.fill(Qt::white);
    const CDragFrame& tracker = canvas.Tracker();
    const double blit = BestOfFive(50,
                                   [&](int)
                                   {
                                       {
                                           QPainter painter(&surface);
                                           painter.drawImage(layoutRect.left, layoutRect.top, back);
                                       }
                                       CDC dc(&surface);
                                       tracker.Draw(&dc);
                                   });

    // A drag: press in the selection, then moves back and forth, each repainted.
    const RECT bounds = tracker.Bounds();
    const POINT grab{(bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2};
    canvas.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(grab));
    double painting = 0;
    int steps = 0;
    const double drag = BestOfFive(20,
                                   [&](int i)
                                   {
                                       const POINT to{grab.x + (i % 2 ? 40 : 80), grab.y + 30};
                                       canvas.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(to));
                                       const auto start = Clock::now();
                                       canvas.UpdateWindow();
                                       painting +=
                                           std::chrono::duration<double>(Clock::now() - start).count();
                                       ++steps;
                                   });
    const double dragPaint = painting / steps;
    canvas.SendMessage(WM_LBUTTONUP, 0, At(grab));

    // Hit tests over 200 elements.
    canvas.SetImage(MakeLayout(20, 10).Get());
    volatile long found = 0;
    const double hit = BestOfFive(20,
                                  [&](int)
                                  {
                                      for (LONG y = layoutRect.top; y < layoutRect.bottom; y += 25)
                                          for (LONG x = layoutRect.left; x < layoutRect.right; x += 25)
                                              found = found + (canvas.HitTest(POINT{x, y}) ? 1 : 0);
                                  });
    const long points = ((RectHeight(layoutRect) + 24) / 25) * ((RectWidth(layoutRect) + 24) / 25);

    std::printf("repaint (buffer kept)   %8.3f ms   x_blit %.2f\n", repaint * 1e3, repaint / blit);
    std::printf("blit + tracker          %8.3f ms\n", blit * 1e3);
    std::printf("drag step with repaint  %8.3f ms   x_blit %.2f\n", drag * 1e3, drag / blit);
    std::printf("  its repaint alone     %8.3f ms   x_blit %.2f (the layout drawn again)\n", dragPaint * 1e3,
                dragPaint / blit);
    std::printf("hit test, 200 elements  %8.3f us per point\n", hit * 1e6 / points);
    return 0;
}
