// The engine's text layout over Qt's text layout: paragraphs laid out unwrapped with QTextLayout
// in the runs' fonts, drawn through the QPainter that the engine's device handle carries.
#pragma once

#include "platform/engine/TextLayout.h"

namespace jvxImage
{
class QtTextLayout : public TextLayoutEngine
{
public:
    /// Lays out for the painter's device (`dc` a QPainter*), or for the screen when null.
    TextLayoutResult Layout(const TextLayoutInput& input, TextDevice dc) override;
    /// Draws on the QPainter of `dc`; the selection in the palette's highlight colours.
    void Draw(const TextLayoutInput& input, const TextLayoutResult& layout, TextDevice dc, LONG selStart,
              LONG selEnd, const RECT& clip) override;
    /// Inverts the pixels of the painter's device (a raster operation, else a difference with
    /// white); a device that can do neither is left alone.
    void InvertSelection(const TextLayoutResult& layout, TextDevice dc, LONG selStart, LONG selEnd,
                         LONG style, const RECT& clip) override;
};

/// Installs one process-wide Qt layout as the engine's text layout (idempotent).
void InstallQtTextLayout();
} // namespace jvxImage
