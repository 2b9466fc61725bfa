// The computed geometry of the composite canvas: ruler ticks, grid steps and grid points, and the
// snapping of a pointer position onto the grid. Pixel positions are measured from the layout
// rectangle's edges.
#pragma once

#include "platform/win/Geometry.h"

#include <vector>

/// One ruler tick: its distance from the layout's edge in pixels and its length in percent of
/// the ruler's width.
struct RulerTick
{
    float position = 0;
    int percent = 0;
};

/// Ticks at every tenth of `b` pixels, major ticks at least half a centimetre apart; returns the
/// units between two major ticks (0 and no ticks when b < 1 or length <= 0).
int BuildRulerTicksMetric(int dpi, float b, int length, std::vector<RulerTick>& ticks);
/// The same at every sixteenth, major ticks at least half an inch apart.
int BuildRulerTicksInch(int dpi, float b, int length, std::vector<RulerTick>& ticks);

/// One axis of the grid. All zero: no grid.
struct GridAxis
{
    float majorPixels = 0;
    float minorPixels = 0;
    double majorUnits = 0;
    double minorUnits = 0;
    int subdivisions = 0;
};

/// The grid step of spacing `a` layout units with `s` subdivisions at `p` pixels per unit,
/// doubled until a major step is at least half a centimetre (or half an inch) of a display of
/// `dpi`; no grid when one spacing is below a pixel.
GridAxis GridStepHalfCentimetre(double a, int s, int dpi, double p);
GridAxis GridStepHalfInch(double a, int s, int dpi, double p);
/// Half a centimetre with the metric option on, else half an inch.
GridAxis GridStepByMetricOption(double a, int s, int dpi, double p, bool metric);

/// The cross points and the minor dots (two points per dot: (x - 1, y - 1), (x, y)) of the grid
/// over the layout rectangle.
void BuildGridPoints(const RECT& layout, const GridAxis& x, const GridAxis& y, std::vector<POINT>& crosses,
                     std::vector<POINT>& dots);

/// Snaps pixel `px` onto the grid line nearest to it along one axis whose lines start at pixel
/// `origin`; `snapped` becomes the window coordinate of the line, and the result is its distance
/// from the origin in layout units (negative left of or above the origin). A point exactly
/// between two lines goes to the lower one. An axis without a step leaves the pixel as it is and
/// gives its distance in pixels times the unit step (0).
double SnapAxis(LONG px, LONG origin, const GridAxis& axis, LONG& snapped);
