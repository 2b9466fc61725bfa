// The drawing of an element's layer effects: drop shadow and outer glow under the element, inner
// glow and outline over it, all computed from the element's shape (the alpha of the element
// rendered into an offscreen picture of its bounds and a margin for the effects).
#pragma once

#include "platform/engine/IComposite.h"

#include <QPainter>
#include <QRectF>

#include <functional>

namespace jvxImage
{
/// What turns an effect's lengths into pixels of the painter: pixels per unit of `units` (the
/// layout the element is placed in) and the larger side of the element's frame in pixels (the
/// measure of abstract and relative lengths).
struct EffectScale
{
    LONG units = kUnitNone;
    double pixelsPerUnit = 1;
    double elementPixels = 0;
};

/// An effect length in pixels of the painter: abstract (1) and relative (2) lengths are fractions
/// of the element's larger side, inch, millimetre and twip are converted into the layout's units
/// first, units 0 are pixels already. Negative, infinite and undefined lengths give 0.
double EffectLengthPixels(double value, LONG unit, const EffectScale& scale);

/// True when the list holds an effect that is drawn (bevel and emboss is kept but not drawn).
bool HasDrawnEffects(IEffects* effects);

/// How far beyond an element's bounds its drawn effects reach, in pixels of the painter (0
/// without drawn effects).
double EffectReach(IEffects* effects, const EffectScale& scale);

/// The element drawn through `draw` (which paints it with the painter handed to it, in the
/// painter's coordinates) with the list's effects. `bounds` holds what the element draws (its
/// turned frame's bounds, in the painter's coordinates). Without drawn effects `draw` paints
/// straight on the painter. The result is that of `draw`.
HRESULT DrawWithEffects(QPainter& painter, IEffects* effects, const EffectScale& scale, const QRectF& bounds,
                        const std::function<HRESULT(QPainter&)>& draw);
} // namespace jvxImage
