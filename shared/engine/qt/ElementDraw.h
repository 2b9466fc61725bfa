// Drawing of the engine's display elements with a QPainter: bitmaps and graphics scaled into a
// rectangle, image elements, text elements and layouts (composites) placed through a mapping and
// clipped, with the colour-management callback asked before each picture of a layout.
#pragma once

#include "platform/engine/IComposite.h"
#include "platform/engine/IRenderIcm.h"

#include <QImage>
#include <QPainter>

#include <functional>
#include <map>
#include <utility>

namespace jvxImage
{
/// Bitmaps already scaled to the size they were last drawn at, so that drawing a layout again
/// (while its elements are dragged) takes them instead of scaling them again. Keyed by the
/// picture object (held) and the size; a picture changed in place keeps its old look until
/// Clear. The cache starts again when it would hold more than 64 MiB.
class ScaledBitmapCache
{
public:
    /// The picture of `content` at `size`, made by `scale` when not kept yet.
    QImage Get(IUnknown* content, QSize size, const std::function<QImage()>& scale);
    void Clear()
    {
        m_entries.clear();
        m_bytes = 0;
    }
    size_t Size() const { return m_entries.size(); }

private:
    struct Entry
    {
        ComPtr<IUnknown> content;
        QImage scaled;
    };
    std::map<std::pair<IUnknown*, std::pair<int, int>>, Entry> m_entries;
    qsizetype m_bytes = 0;
};

/// While it lives, DrawElement on this thread takes the bitmaps it scales from `cache` (a view
/// that draws its layout again and again gives its own); scopes nest.
class ScaledBitmapScope
{
public:
    explicit ScaledBitmapScope(ScaledBitmapCache* cache);
    ~ScaledBitmapScope();
    ScaledBitmapScope(const ScaledBitmapScope&) = delete;
    ScaledBitmapScope& operator=(const ScaledBitmapScope&) = delete;

private:
    ScaledBitmapCache* m_previous;
};

/// Converts the pixels of one picture, already scaled to its place, before it is drawn: an
/// image of Format_RGB32 (opaque) or Format_ARGB32 (with alpha).
using PixelConversion = std::function<void(QImage&)>;

/// The part `source` (bitmap pixels) of the bitmap scaled smoothly to `width` x `height`:
/// Format_RGB32 for an opaque bitmap, Format_ARGB32 for one with a mask or a transparent
/// colour. A null image for an empty bitmap or an empty size.
QImage ScaleBitmapPart(IBitmap* bitmap, const QRect& source, int width, int height);

/// Draws the bitmap's `source` part into `target` (device pixels of the painter): scaled, then
/// converted, then drawn. E_POINTER for a null bitmap; S_FALSE when nothing was to draw.
HRESULT DrawBitmapPart(QPainter& painter, IBitmap* bitmap, const QRect& target, const QRect& source,
                       const PixelConversion& convert);

/// The picture a raster graphic shows, as a bitmap (null for an empty or a vector graphic).
ComPtr<IBitmap> GraphicBitmap(IUnknown* graphic);

/// A graphic drawn at `width` x `height`: an SVG document rendered (Format_ARGB32, transparent
/// where it draws nothing), a raster graphic scaled as ScaleBitmapPart does. Null for an empty
/// graphic or size.
QImage RenderGraphic(IUnknown* graphic, int width, int height);

/// Draws an element (an IImage, an ITextImage's IImageDraw or an IComposite) with the painter,
/// whose coordinates are the mapping's device pixels, inside the mapping's clip. `frame` is the
/// element's frame in the mapping's units (a layout's own frame for a layout). Items of a layout
/// have frames in the layout's units, relative ones (units 2) as fractions of the layout's
/// frame; they are drawn in list order, rotated about their centres. With a callback, each
/// image element is preceded by callback->OnRenderIcm(&painter, element), and a failure ends
/// the drawing with its result; `convert` is applied to every picture. E_INVALIDARG for an
/// element of no drawable kind.
HRESULT DrawElement(QPainter& painter, IUnknown* element, const ClippedMapping& mapping,
                    const TJvxFrame& frame, IRenderIcmCallback* callback, const PixelConversion& convert);
} // namespace jvxImage
