// Drawing of bitmaps, graphics, image elements, text elements and layouts with a QPainter.
#include "shared/engine/qt/ElementDraw.h"

#include "platform/engine/FrameGeometry.h"
#include "shared/engine/qt/BitmapImage.h"
#include "shared/engine/qt/EffectDraw.h"

#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

namespace jvxImage
{
namespace
{
// The element handed to DrawElement has depth 0, so elements at depths 0 to 8 are drawn and an
// element at depth 9 is skipped. The limit also ends the recursion for a layout that contains
// itself.
constexpr int kMaxDepth = 8;
// 67,108,864 bytes, enough for about 16.7 million pixels at four bytes each.
constexpr qsizetype kMaxCachedBytes = qsizetype(64) << 20;

// Borrowed, not owned: ScaledBitmapScope sets it and puts the former value back. While it is null,
// DrawPicture scales its bitmap anew each time.
thread_local ScaledBitmapCache* t_scaledBitmaps = nullptr;

// The frame of a layout item in the layout's units: a relative frame is a fraction of the
// layout's frame, centred on its centre; other units are converted.
TJvxFrame ItemFrame(const TJvxFrame& layout, const TJvxFrame& item)
{
    // The x and y of a frame are its centre, so a relative offset of 0 is the middle of the
    // layout. In a layout 8 wide and centred on 4, an item at x 0.25 with width 0.5 is centred on
    // 4 + 0.25 * 8 = 6 and is 4 wide.
    if (item.units == kUnitRelative)
        return TJvxFrame{layout.units,
                         layout.x + item.x * layout.width,
                         layout.y + item.y * layout.height,
                         item.width * layout.width,
                         item.height * layout.height,
                         item.rotation};
    return ConvertFrame(item, layout.units);
}

// The unrotated rectangle of a frame in device pixels, built around its mapped centre. The
// mapping's scale is units per pixel, hence the division: 4 inches at 0.01 inch per pixel give 400
// pixels. A zero scale gives a zero size instead of a division by zero, and a negative one gives a
// negative size, so a caller that needs an ordered rectangle normalizes it.
QRectF DeviceRect(const CompositeMapping& mapping, const TJvxFrame& frame)
{
    double cx = 0, cy = 0;
    MapLayoutPoint(mapping, frame.x, frame.y, cx, cy);
    const double w = mapping.scale.x != 0 ? frame.width / mapping.scale.x : 0;
    const double h = mapping.scale.y != 0 ? frame.height / mapping.scale.y : 0;
    return QRectF(cx - w / 2, cy - h / 2, w, h);
}

// A null object gives a null result, and the outcome of QueryInterface is read from the pointer
// alone, so callers can ask and test in one condition. The ComPtr owns the reference it receives.
template <class I> ComPtr<I> Ask(IUnknown* object)
{
    ComPtr<I> result;
    if (object)
        object->QueryInterface(uuidof<I>(), reinterpret_cast<void**>(result.ReleaseAndGetAddressOf()));
    return result;
}

// Draws the content of one image element: scaled to whole pixels, then converted, then painted
// turned about the centre of `place`. S_FALSE means there was nothing to paint, which DrawAny does
// not treat as a failure.
HRESULT DrawPicture(QPainter& painter, IImage* image, const QRectF& place, double rotation,
                    const PixelConversion& convert)
{
    ComPtr<IUnknown> content;
    if (FAILED(image->GetContent(content.ReleaseAndGetAddressOf())) || !content)
        return S_FALSE;
    // The picture's place in its frame by the element's fill mode: fitted pictures keep their
    // aspect inside the frame, filled ones cover it and are cut off at its edges.
    LONG mode = kFillStretch;
    // An element without IImageFill keeps the stretch mode set above.
    if (ComPtr<IImageFill> fill = Ask<IImageFill>(image))
        fill->GetFillMode(&mode);
    LONG pictureWidth = 0, pictureHeight = 0;
    image->GetPixelSize(&pictureWidth, &pictureHeight);
    const PicturePlace at = PlacePicture(mode, place.width(), place.height(), pictureWidth, pictureHeight);
    const int w = int(std::lround(at.width)), h = int(std::lround(at.height));
    QImage scaled;
    if (ComPtr<IBitmap> bitmap = Ask<IBitmap>(content.Get()))
    {
        LONG width = 0, height = 0;
        bitmap->GetWidth(&width);
        bitmap->GetHeight(&height);
        // Wrapped in a callable so that the cache runs it only when it has no entry for this
        // content and size. Graphics that are not bitmaps go through RenderGraphic and are
        // rendered on each draw.
        const auto scale = [&]
        { return ScaleBitmapPart(bitmap.Get(), QRect(0, 0, int(width), int(height)), w, h); };
        scaled = t_scaledBitmaps ? t_scaledBitmaps->Get(content.Get(), QSize(w, h), scale) : scale();
    }
    else
        scaled = RenderGraphic(content.Get(), w, h);
    if (scaled.isNull())
        return S_FALSE;
    // The image may share its pixels with a cache entry. QImage copies on write, so a conversion
    // that writes through the image's own methods leaves the cached, unconverted pixels as they
    // were.
    if (convert)
        convert(scaled);
    painter.save();
    painter.translate(place.center());
    // Rotation counts whole turns and only its fraction matters: 1.25 becomes 0.25 and then -90
    // degrees. Qt turns clockwise for positive angles, so the minus sign makes positive rotations
    // run counterclockwise.
    if (rotation != 0)
        painter.rotate(-360.0 * (rotation - std::trunc(rotation)));
    const QRectF frame(-place.width() / 2, -place.height() / 2, place.width(), place.height());
    // Set after the rotation so that the cut edges turn with the picture; intersecting keeps the
    // clip that DrawElement has already set.
    if (mode == kFillFill)
        painter.setClipRect(frame, Qt::IntersectClip);
    // Half of what rounding took or added goes to each side, which keeps the picture centred: a
    // width of 100.4 drawn as 100 pixels is shifted by 0.2.
    painter.drawImage(
        QPointF(frame.left() + at.x + (at.width - w) / 2, frame.top() + at.y + (at.height - h) / 2), scaled);
    painter.restore();
    return S_OK;
}

// Draws one element by the first interface it answers to: a layout recurses into its items, an
// element with IImageDraw paints itself, and another image goes through DrawPicture. The order
// matters for an object that offers more than one of them.
HRESULT DrawAny(QPainter& painter, IUnknown* element, const CompositeMapping& mapping, const TJvxFrame& frame,
                IRenderIcmCallback* callback, const PixelConversion& convert, const RECT& clip, int depth)
{
    // S_FALSE is a success code, so the loop of the layout above goes on with its next item.
    if (depth > kMaxDepth)
        return S_FALSE;
    if (ComPtr<IComposite> layout = Ask<IComposite>(element))
    {
        LONG count = 0;
        HRESULT hr = layout->GetCount(&count);
        for (LONG i = 0; SUCCEEDED(hr) && i < count; ++i)
        {
            ComPtr<IUnknown> item;
            TJvxFrame itemFrame;
            if (FAILED(hr = layout->GetItem(i, item.ReleaseAndGetAddressOf())) ||
                FAILED(hr = layout->GetItemFrame(i, &itemFrame)))
                break;
            const TJvxFrame placed = ItemFrame(frame, itemFrame);
            // Paints on `target` and not on `painter`, because DrawWithEffects may hand it a
            // painter of its own. The captures are references to locals of this iteration, so the
            // callable must not outlive it.
            const auto drawItem = [&](QPainter& target) -> HRESULT
            {
                if (ComPtr<IComposite> nested = Ask<IComposite>(item.Get()))
                {
                    // A nested layout fills its item frame with its own size's units.
                    LayoutSize size;
                    nested->GetSize(&size);
                    const QRectF place = DeviceRect(mapping, placed);
                    CompositeMapping inner(
                        RECT{LONG(std::lround(place.left())), LONG(std::lround(place.top())),
                             LONG(std::lround(place.right())), LONG(std::lround(place.bottom()))});
                    // The nested layout's own frame is centred on half its size, so an 8 x 6
                    // layout gets the centre 4, 3 and spans 0 to 8 and 0 to 6.
                    const TJvxFrame own{size.unit,  size.width / 2, size.height / 2,
                                        size.width, size.height,    0};
                    // A layout without a size, or one rounded to no pixels, has no usable scale.
                    // It is passed over as a success, and its siblings are still drawn.
                    if (size.width > 0 && size.height > 0 && inner.bounds.right > inner.bounds.left &&
                        inner.bounds.bottom > inner.bounds.top)
                    {
                        BuildMapping(inner, own, inner.bounds);
                        return DrawAny(target, nested.Get(), inner, own, callback, convert, clip, depth + 1);
                    }
                    return S_OK;
                }
                return DrawAny(target, item.Get(), mapping, placed, callback, convert, clip, depth + 1);
            };
            ComPtr<IEffects> effects;
            // When the effects cannot be read the item is drawn plain; the failure does not reach
            // `hr`.
            const bool withEffects = SUCCEEDED(layout->GetItemEffects(i, effects.ReleaseAndGetAddressOf())) &&
                                     HasDrawnEffects(effects.Get());
            const QRectF place = DeviceRect(mapping, placed);
            const double sx = std::abs(mapping.scale.x), sy = std::abs(mapping.scale.y);
            // Effects get one scale for both axes, the inverse of the mean units per pixel: 0.01
            // and 0.03 give 2 / 0.04 = 50 pixels per unit.
            const EffectScale scale{placed.units, sx > 0 && sy > 0 ? 2 / (sx + sy) : 0,
                                    std::max(place.width(), place.height())};
            const QRectF bounds = DeviceRect(mapping, BoundingFrame(placed)).normalized();
            // An element that draws itself inside its frame, with its effects' reach, and misses
            // the clip is not drawn (a nested layout is entered: its own items are tested).
            if (!Ask<IComposite>(item.Get()))
            {
                // The extra pixel allows for edges that rounding and smoothing push past the
                // computed bounds. Without the effects' reach, an item just outside the clip would
                // lose a shadow that falls inside it.
                const double reach = withEffects ? EffectReach(effects.Get(), scale) + 1 : 1;
                const QRectF visible(clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top);
                if (!bounds.adjusted(-reach, -reach, reach, reach).intersects(visible))
                    continue;
            }
            if (withEffects)
                hr = DrawWithEffects(painter, effects.Get(), scale, bounds, drawItem);
            else
                hr = drawItem(painter);
        }
        // A failure of an item has ended the loop and is passed up through the enclosing layouts;
        // S_FALSE from a skipped item becomes S_OK.
        return FAILED(hr) ? hr : S_OK;
    }
    if (ComPtr<IImageDraw> drawable = Ask<IImageDraw>(element))
    {
        ClippedMapping clipped(mapping, clip);
        return drawable->Draw(&painter, &clipped, &frame, nullptr, 0);
    }
    if (ComPtr<IImage> image = Ask<IImage>(element))
    {
        // Asked before the content is looked at, so the callback also runs for an image that turns
        // out to have nothing to draw.
        if (callback)
        {
            HRESULT hr = callback->OnRenderIcm(&painter, element);
            if (FAILED(hr))
                return hr;
        }
        HRESULT hr = DrawPicture(painter, image.Get(), DeviceRect(mapping, frame), frame.rotation, convert);
        return FAILED(hr) ? hr : S_OK;
    }
    return E_INVALIDARG;
}
} // namespace

// Returns an image that shares its pixels with the entry kept here. The entry holds a reference to
// `content`, so the address used in the key cannot pass to another object while the entry exists.
QImage ScaledBitmapCache::Get(IUnknown* content, QSize size, const std::function<QImage()>& scale)
{
    const auto key = std::make_pair(content, std::make_pair(size.width(), size.height()));
    const auto found = m_entries.find(key);
    if (found != m_entries.end())
        return found->second.scaled;
    // Tested before scaling, with four bytes per pixel: one 4000 x 3000 picture takes 48,000,000
    // bytes and fits, a second one empties the cache first. A picture above the limit on its own
    // is still stored, and the next new one clears it. Widening before the multiplication keeps
    // large sizes from overflowing int.
    if (m_bytes + qsizetype(size.width()) * size.height() * 4 > kMaxCachedBytes)
        Clear();
    QImage scaled = scale();
    m_bytes += scaled.sizeInBytes();
    m_entries.emplace(key, Entry{ComPtr<IUnknown>(content), scaled});
    return scaled;
}

// The former cache is saved before it is replaced, so scopes must end in reverse order on the
// thread that opened them. A null cache turns caching off for the inner scope.
ScaledBitmapScope::ScaledBitmapScope(ScaledBitmapCache* cache) : m_previous(t_scaledBitmaps)
{
    t_scaledBitmaps = cache;
}

ScaledBitmapScope::~ScaledBitmapScope()
{
    t_scaledBitmaps = m_previous;
}

QImage ScaleBitmapPart(IBitmap* bitmap, const QRect& source, int width, int height)
{
    if (width <= 0 || height <= 0)
        return QImage();
    const QImage picture = BitmapImage(bitmap);
    if (picture.isNull() || source.isEmpty())
        return QImage();
    const bool alpha = picture.hasAlphaChannel();
    QImage scaled(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (scaled.isNull())
        return scaled;
    scaled.fill(alpha ? Qt::transparent : Qt::white);
    QPainter painter(&scaled);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Source mode writes colour and alpha as they are instead of blending them with the fill.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QRectF(0, 0, width, height), picture, QRectF(source));
    painter.end();
    return scaled;
}

// Scales on each call: the thread's cache serves only pictures drawn through DrawPicture.
HRESULT DrawBitmapPart(QPainter& painter, IBitmap* bitmap, const QRect& target, const QRect& source,
                       const PixelConversion& convert)
{
    if (!bitmap)
        return E_POINTER;
    QImage scaled = ScaleBitmapPart(bitmap, source, target.width(), target.height());
    if (scaled.isNull())
        return S_FALSE;
    if (convert)
        convert(scaled);
    painter.drawImage(target.topLeft(), scaled);
    return S_OK;
}

ComPtr<IBitmap> GraphicBitmap(IUnknown* graphic)
{
    ComPtr<IGraphic> g = Ask<IGraphic>(graphic);
    ComPtr<IBitmap> bitmap;
    if (g)
        g->GetBitmap(bitmap.ReleaseAndGetAddressOf());
    return bitmap;
}

QImage RenderGraphic(IUnknown* graphic, int width, int height)
{
    if (width <= 0 || height <= 0)
        return QImage();
    if (ComPtr<IGraphicVector> vector = Ask<IGraphicVector>(graphic))
    {
        std::string svg;
        // Only S_OK takes the vector path; another result falls through to the graphic's bitmap.
        // An SVG that does not parse gives a null image without trying the bitmap.
        if (vector->GetSvg(&svg) == S_OK)
        {
            QSvgRenderer renderer(QByteArray::fromStdString(svg));
            if (!renderer.isValid())
                return QImage();
            QImage image(width, height, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            renderer.render(&painter, QRectF(0, 0, width, height));
            return image;
        }
    }
    ComPtr<IBitmap> bitmap = GraphicBitmap(graphic);
    if (!bitmap)
        return QImage();
    LONG w = 0, h = 0;
    bitmap->GetWidth(&w);
    bitmap->GetHeight(&h);
    return ScaleBitmapPart(bitmap.Get(), QRect(0, 0, int(w), int(h)), width, height);
}

HRESULT DrawElement(QPainter& painter, IUnknown* element, const ClippedMapping& mapping,
                    const TJvxFrame& frame, IRenderIcmCallback* callback, const PixelConversion& convert)
{
    if (!element)
        return E_POINTER;
    const RECT& c = mapping.clip;
    painter.save();
    // The right and bottom of a RECT lie outside it, while a QRect made from two points includes
    // both. With 0 to 100 the last point is 99 and the width stays 100.
    painter.setClipRect(QRect(QPoint(c.left, c.top), QPoint(c.right - 1, c.bottom - 1)), Qt::IntersectClip);
    HRESULT hr = DrawAny(painter, element, mapping.mapping, frame, callback, convert, c, 0);
    painter.restore();
    return hr;
}
} // namespace jvxImage
