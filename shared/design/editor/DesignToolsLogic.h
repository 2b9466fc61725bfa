// What the design tools bar computes: the nudge steps for a unit, the texts of lengths, the
// conversions between inches and millimetres, and the Apply of a typed frame inside a batch of
// the design that ends on every path.
#pragma once

#include "shared/design/canvas/DesignerSettings.h"
#include "shared/foundation/Event.h"

#include "platform/engine/IComposite.h"

#include <QString>

#include <utility>
#include <vector>

class CDesignUser;

/// A batch of changes of one design begins; `count` is the number of changes announced.
class DesignMultipleBegin : public Event
{
public:
    explicit DesignMultipleBegin(int n) : count(n) {}
    int count;
};
class DesignMultipleEnd : public Event
{
};

/// The nudge steps (across, down) in the unit (1 abstract, 3 inch, 4 millimetre), converted
/// from the unit they are kept in; (0, 0) for other units.
std::pair<double, double> NudgeFor(int units, const DesignerSettings& settings);
/// A position or size as the bar shows it: 2 decimals for units 1 and 3, 1 for 2 and 4, none
/// otherwise, never "-0".
QString FormatLength(double value, int units);
/// A length typed in the old unit, in the new one (inch and millimetre only; else unchanged).
double ConvertToolsLength(double value, int from, int to);

/// A turn fraction in whole degrees as the bar shows it, from -180 to 179 (rounded half up,
/// negative turns folded like positive ones).
int DegreesOfTurn(double turns);

/// Writes the frame of the element at `index` of `container`, with DesignMultipleBegin before
/// and DesignMultipleEnd after, on the user's design; the end is fired also when the write
/// fails, and the failure then propagates.
void ApplyElementFrame(const CDesignUser& user, jvxImage::IComposite* container, LONG index,
                       const jvxImage::TJvxFrame& frame);
/// The same for several elements in one batch: each (index, frame) written in turn.
void ApplyElementFrames(const CDesignUser& user, jvxImage::IComposite* container,
                        const std::vector<std::pair<LONG, jvxImage::TJvxFrame>>& frames);
