// LayoutRenderer: draws a layout's elements in their order into a painter under a mapping:
// pictures (bitmaps and raster graphics) scaled into their frames and turned with them, nested
// layouts in their frames, and the engine's own drawing of elements that draw themselves (text).
// It stands in for the colour-managed render devices, drawing as sRGB.
#pragma once

#include "platform/engine/IComposite.h"

#include <QImage>
#include <QRect>
#include <QSize>

#include <map>
#include <utility>

class QPainter;

/// Pictures already scaled to the size they were last drawn at, so that drawing a layout again
/// (while its elements are dragged) copies them instead of scaling them again. Keyed by the
/// picture object (held) and the size; a picture changed in place keeps its old look until Clear.
/// The cache starts again when it would hold more than 64 MiB.
class ScaledPictureCache
{
public:
    /// `picture` (the unscaled picture of `content`) at `size`, scaled when not kept yet.
    QImage Get(IUnknown* content, QSize size, const QImage& picture);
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

/// Draws the elements of `layout` that meet `clip` (device pixels), with their effects; the
/// layout's background is the caller's. Failures of single elements leave them out. With a cache, unturned
/// pictures are taken from it.
void DrawLayout(QPainter& painter, jvxImage::IComposite* layout, const CompositeMapping& mapping,
                const QRect& clip, ScaledPictureCache* cache = nullptr);

/// True when an element of the layout (not of its nested layouts) has a drawn effect: its
/// drawing then reaches beyond the element's rectangle.
bool LayoutHasDrawnEffects(jvxImage::IComposite* layout);
