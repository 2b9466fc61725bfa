// The program's length units: the codes and conversions (the engine's, shared with the canvas)
// and the current unit, which follows the metric option.
#pragma once

#include "platform/engine/FrameGeometry.h"

#include <functional>

/// Tells the design model whether the metric option is on; the program installs its options'
/// answer at start-up. Without one the option counts as off.
void SetMetricOptionSource(std::function<bool()> metric);
/// 4 (millimetre) when the metric option is on, else 3 (inch).
LONG CurrentLengthUnit();
