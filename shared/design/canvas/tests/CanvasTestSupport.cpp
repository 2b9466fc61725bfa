/*
 * Backs the canvas tests with an owner that logs its callbacks, builders for layouts of coloured
 * pictures, and a fixture that puts a canvas in a host window. A test calls MakeCanvas first and
 * then Show, which paints once and empties the log, so a later Take returns only what the test's
 * own actions caused. At and Selected translate between layout points or view nodes and the pixels
 * or indexes that a test compares.
 */
#include "CanvasTestSupport.h"

#include "shared/design/FrameVariant.h"

#include "platform/com/ComError.h"
#include "platform/engine/Composite.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ImageElement.h"
#include "shared/engine/qt/BitmapImage.h"

#include <QImage>

#include <cmath>

void RecordingOwner::OnAdjustFrame(VARIANT* frame, USHORT kind)
{
    calls.push_back("AdjustFrame");
    jvxImage::TJvxFrame f;
    FrameFromVariant(f, *frame);
    adjusted.push_back(f);
    kinds.push_back(kind);
    // The frame recorded above is the one the canvas passed in; the hook's version goes back only
    // through the VARIANT.
    if (adjust)
    {
        adjust(f);
        FrameToVariant(f, *frame);
    }
}

std::string RecordingOwner::Take()
{
    std::string joined;
    for (const std::string& call : calls)
        joined += (joined.empty() ? "" : " ") + call;
    calls.clear();
    return joined;
}

ComPtr<IUnknown> MakePicture(QColor colour, int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    auto element = MakeCom<jvxImage::ImageElement>();
    ComCheck(element->SetContent(jvxImage::BitmapFromImage(picture).Get()));
    return ComPtr<jvxImage::IImage>(element.Get()).As<IUnknown>();
}

ComPtr<jvxImage::IComposite> MakeLayout(const LayoutSize& size,
                                        const std::vector<jvxImage::TJvxFrame>& frames)
{
    static const QColor colours[] = {QColor(200, 40, 40),  QColor(40, 160, 60),  QColor(40, 80, 200),
                                     QColor(220, 180, 30), QColor(150, 60, 170), QColor(30, 170, 170)};
    auto composite = MakeCom<jvxImage::Composite>();
    ComCheck(composite->SetSize(&size));
    for (size_t i = 0; i < frames.size(); ++i)
        ComCheck(composite->Insert(-1, MakePicture(colours[i % 6]).Get(), &frames[i]));
    return ComPtr<jvxImage::IComposite>(composite.Get());
}

CanvasTest::CanvasTest()
{
    jvxImage::RegisterEngineClasses();
}

CanvasTest::~CanvasTest()
{
    // Destroys the canvas while the owner, the settings and the layout it was given are still
    // alive.
    canvas.reset();
}

void CanvasTest::MakeCanvas(int width, int height, DWORD exStyle)
{
    QWidget* host = Host(width + 20, height + 20);
    canvas = std::make_unique<CImageCompositeCtrl>(&owner, &settings);
    ASSERT_TRUE(canvas->Create(WS_CHILD | WS_VISIBLE, exStyle, RECT{0, 0, width, height}, host, 100));
    ProcessEvents();
}

void CanvasTest::Show(const ComPtr<jvxImage::IComposite>& shown)
{
    layout = shown;
    canvas->SetImage(shown.Get());
    // Paints what SetImage invalidated, so that a test starts with an empty invalid region.
    SurfaceOf(canvas.get());
    owner.calls.clear();
}

POINT CanvasTest::At(double x, double y) const
{
    const RECT& l = canvas->LayoutRect();
    const LayoutSize& s = canvas->StoredLayoutSize();
    // With a layout 10 wide shown on 372 pixels from 120, x = 2.5 gives 120 + 2.5 * 372 / 10 =
    // 213.
    return POINT{static_cast<LONG>(std::lround(l.left + x * RectWidth(l) / s.width)),
                 static_cast<LONG>(std::lround(l.top + y * RectHeight(l) / s.height))};
}

std::vector<LONG> CanvasTest::Selected() const
{
    std::vector<LONG> indexes;
    for (const ParseItemPtr& node : canvas->GetSelection())
        indexes.push_back(canvas->View()->IndexOf(node.get()));
    return indexes;
}
