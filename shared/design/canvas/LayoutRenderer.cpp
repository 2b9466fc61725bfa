#include "shared/design/canvas/LayoutRenderer.h"

#include "shared/design/canvas/CompositeView.h"

#include "platform/engine/qt/BitmapImage.h"

#include <QPainter>

#include <cmath>

using namespace jvxImage;

namespace
{
constexpr int kMaxDepth = 16;

QImage PictureOf(IUnknown* element)
{
    ComPtr<IImage> image = ComPtr<IUnknown>(element).As<IImage>();
    if (!image)
        return {};
    ComPtr<IUnknown> content;
    if (FAILED(image->GetContent(content.ReleaseAndGetAddressOf())) || !content)
        return {};
    if (ComPtr<IBitmap> bitmap = content.As<IBitmap>())
        return BitmapImage(bitmap.Get());
    if (ComPtr<IGraphic> graphic = content.As<IGraphic>())
    {
        ComPtr<IBitmap> bitmap;
        if (graphic->GetBitmap(bitmap.ReleaseAndGetAddressOf()) == S_OK && bitmap)
            return BitmapImage(bitmap.Get());
    }
    return {};
}

void DrawItems(QPainter& painter, IComposite* layout, const CompositeMapping& mapping, const QRect& clip,
               int depth);

void DrawElement(QPainter& painter, IUnknown* element, const TJvxFrame& frame,
                 const CompositeMapping& mapping, const QRect& clip, int depth)
{
    const TJvxFrame device = MapFrameToDevice(frame, mapping);
    if (!(device.width > 0) || !(device.height > 0))
        return;
    const RECT bounds = RoundFrameToRect(BoundingFrame(device));
    if (!clip.intersects(
            QRect(bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top)))
        return;
    const double turns = device.rotation - std::trunc(device.rotation);
    painter.save();
    if (turns != 0)
    {
        // Counter-clockwise on the screen, whose y grows downward.
        painter.translate(device.x, device.y);
        painter.rotate(-turns * 360.0);
        painter.translate(-device.x, -device.y);
    }
    // An unturned element fills exactly the pixels of its rounded rectangle, the one the
    // canvas's tracker outlines.
    const QRectF target =
        turns == 0
            ? QRectF(bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top)
            : QRectF(device.x - device.width / 2, device.y - device.height / 2, device.width, device.height);
    ComPtr<IUnknown> unknown(element);
    if (ComPtr<IComposite> nested = unknown.As<IComposite>())
    {
        LayoutSize size;
        if (depth < kMaxDepth && SUCCEEDED(nested->GetSize(&size)) && size.width > 0 && size.height > 0)
        {
            const RECT rect{static_cast<LONG>(std::lround(target.left())),
                            static_cast<LONG>(std::lround(target.top())),
                            static_cast<LONG>(std::lround(target.right())),
                            static_cast<LONG>(std::lround(target.bottom()))};
            CompositeMapping inner(rect);
            const TJvxFrame own{size.unit, size.width / 2, size.height / 2, size.width, size.height, 0};
            BuildMapping(inner, own, rect);
            inner.frame = own;
            painter.setClipRect(target, Qt::IntersectClip);
            DrawItems(painter, nested.Get(), inner,
                      QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top), depth + 1);
        }
    }
    else if (ComPtr<IImageDraw> draw = unknown.As<IImageDraw>())
    {
        const RECT rect = RoundFrameToRect(TJvxFrame{0, device.x, device.y, device.width, device.height, 0});
        CompositeMapping own(rect);
        TJvxFrame flat = frame;
        flat.rotation = 0;
        BuildMapping(own, flat, rect);
        own.frame = frame;
        const ClippedMapping clipped(own, RECT{clip.left(), clip.top(), clip.right() + 1, clip.bottom() + 1});
        const OptionalFrame parent(mapping.frame);
        draw->Draw(&painter, &clipped, &frame, &parent, 0);
    }
    else
    {
        const QImage picture = PictureOf(element);
        if (!picture.isNull())
        {
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            painter.drawImage(target, picture);
        }
    }
    painter.restore();
}

void DrawItems(QPainter& painter, IComposite* layout, const CompositeMapping& mapping, const QRect& clip,
               int depth)
{
    LONG count = 0;
    if (FAILED(layout->GetCount(&count)))
        return;
    for (LONG i = 0; i < count; ++i)
    {
        ComPtr<IUnknown> element;
        TJvxFrame frame;
        if (FAILED(layout->GetItem(i, element.ReleaseAndGetAddressOf())) ||
            FAILED(layout->GetItemFrame(i, &frame)))
            continue;
        DrawElement(painter, element.Get(), frame, mapping, clip, depth);
    }
}
} // namespace

void DrawLayout(QPainter& painter, IComposite* layout, const CompositeMapping& mapping, const QRect& clip)
{
    if (!layout)
        return;
    painter.save();
    painter.setClipRect(clip, Qt::IntersectClip);
    DrawItems(painter, layout, mapping, clip, 0);
    painter.restore();
}
