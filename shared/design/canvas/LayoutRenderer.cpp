#include "shared/design/canvas/LayoutRenderer.h"

#include "shared/design/canvas/CompositeView.h"

#include "platform/engine/qt/BitmapImage.h"
#include "platform/engine/qt/EffectDraw.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace jvxImage;

namespace
{
constexpr int kMaxDepth = 16;

constexpr qsizetype kMaxCachedBytes = qsizetype(64) << 20;

QImage PictureOf(IUnknown* element, ComPtr<IUnknown>& content)
{
    ComPtr<IImage> image = ComPtr<IUnknown>(element).As<IImage>();
    if (!image)
        return {};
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
               int depth, ScaledPictureCache* cache);

void DrawElement(QPainter& painter, IUnknown* element, const TJvxFrame& frame,
                 const CompositeMapping& mapping, const QRect& clip, int depth, ScaledPictureCache* cache)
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
                      QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top), depth + 1,
                      cache);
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
        ComPtr<IUnknown> content;
        const QImage picture = PictureOf(element, content);
        if (!picture.isNull())
        {
            // Fitted pictures keep their aspect inside the frame, filled ones cover it and are
            // cut off at its edges, others are stretched to it.
            LONG mode = kFillStretch;
            if (ComPtr<IImageFill> fill = unknown.As<IImageFill>())
                fill->GetFillMode(&mode);
            const PicturePlace at =
                PlacePicture(mode, target.width(), target.height(), picture.width(), picture.height());
            const QRectF placed(target.left() + at.x, target.top() + at.y, at.width, at.height);
            if (mode == kFillFill)
                painter.setClipRect(target, Qt::IntersectClip);
            const QRect whole = placed.toRect();
            if (cache && turns == 0 && !whole.isEmpty())
                painter.drawImage(whole.topLeft(), cache->Get(content.Get(), whole.size(), picture));
            else
            {
                painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
                painter.drawImage(placed, picture);
            }
        }
    }
    painter.restore();
}

void DrawItems(QPainter& painter, IComposite* layout, const CompositeMapping& mapping, const QRect& clip,
               int depth, ScaledPictureCache* cache)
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
        ComPtr<IEffects> effects;
        if (SUCCEEDED(layout->GetItemEffects(i, effects.ReleaseAndGetAddressOf())) &&
            HasDrawnEffects(effects.Get()))
        {
            // The element is drawn with its effects when they reach into the clip.
            const TJvxFrame device = MapFrameToDevice(frame, mapping);
            const double sx = std::abs(mapping.scale.x), sy = std::abs(mapping.scale.y);
            const EffectScale scale{mapping.frame.units, sx > 0 && sy > 0 ? 2 / (sx + sy) : 0,
                                    std::max(device.width, device.height)};
            const int reach = int(std::ceil(EffectReach(effects.Get(), scale)));
            const TJvxFrame box = BoundingFrame(device);
            const QRectF bounds(box.x - box.width / 2, box.y - box.height / 2, box.width, box.height);
            const QRect wide = clip.adjusted(-reach, -reach, reach, reach);
            DrawWithEffects(painter, effects.Get(), scale, bounds,
                            [&](QPainter& target)
                            {
                                DrawElement(target, element.Get(), frame, mapping, wide, depth, cache);
                                return S_OK;
                            });
        }
        else
            DrawElement(painter, element.Get(), frame, mapping, clip, depth, cache);
    }
}
} // namespace

QImage ScaledPictureCache::Get(IUnknown* content, QSize size, const QImage& picture)
{
    const auto key = std::make_pair(content, std::make_pair(size.width(), size.height()));
    const auto found = m_entries.find(key);
    if (found != m_entries.end())
        return found->second.scaled;
    if (m_bytes + qsizetype(size.width()) * size.height() * 4 > kMaxCachedBytes)
        Clear();
    const QImage::Format format =
        picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    QImage scaled =
        picture.convertToFormat(format).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    m_bytes += scaled.sizeInBytes();
    m_entries.emplace(key, Entry{ComPtr<IUnknown>(content), scaled});
    return scaled;
}

void DrawLayout(QPainter& painter, IComposite* layout, const CompositeMapping& mapping, const QRect& clip,
                ScaledPictureCache* cache)
{
    if (!layout)
        return;
    painter.save();
    painter.setClipRect(clip, Qt::IntersectClip);
    DrawItems(painter, layout, mapping, clip, 0, cache);
    painter.restore();
}

bool LayoutHasDrawnEffects(IComposite* layout)
{
    LONG count = 0;
    if (!layout || FAILED(layout->GetCount(&count)))
        return false;
    for (LONG i = 0; i < count; ++i)
    {
        ComPtr<IEffects> effects;
        if (SUCCEEDED(layout->GetItemEffects(i, effects.ReleaseAndGetAddressOf())) &&
            HasDrawnEffects(effects.Get()))
            return true;
    }
    return false;
}
