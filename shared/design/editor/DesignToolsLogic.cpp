/*
 * Turns stored nudge steps, lengths and rotations into the numbers and texts shown for a unit, and
 * writes frames back to a composite. The computing functions keep no state; a unit code they do
 * not know gives zero steps, a text without decimals or an unchanged length, not an error. One
 * element or many, frames go through the same loop between a begin and an end event.
 */
#include "shared/design/editor/DesignToolsLogic.h"

#include "shared/design/editor/DesignUser.h"

#include "platform/com/ComError.h"

#include <cmath>

namespace
{
double RoundHalfUp(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    // Ties go towards positive infinity: at one decimal 0.25 gives 0.3, but -0.25 gives -0.2.
    return std::floor(value * scale + 0.5) / scale;
}
} // namespace

std::pair<double, double> NudgeFor(int units, const DesignerSettings& s)
{
    if (units == 1)
        return {s.nudgeAbstractX, s.nudgeAbstractY};
    if (units == 3)
    {
        if (s.nudgeAbsoluteUnits == 0)
            return {s.nudgeAbsoluteX, s.nudgeAbsoluteY};
        // A step of 5 mm is 0.19685 inch and becomes 0.2.
        if (s.nudgeAbsoluteUnits == 1)
            return {RoundHalfUp(float(s.nudgeAbsoluteX) / 25.4, 2),
                    RoundHalfUp(float(s.nudgeAbsoluteY) / 25.4, 2)};
        return {0, 0};
    }
    if (units == 4)
    {
        if (s.nudgeAbsoluteUnits == 1)
            return {s.nudgeAbsoluteX, s.nudgeAbsoluteY};
        if (s.nudgeAbsoluteUnits == 0)
            return {RoundHalfUp(float(s.nudgeAbsoluteX) * 25.4, 1),
                    RoundHalfUp(float(s.nudgeAbsoluteY) * 25.4, 1)};
        return {0, 0};
    }
    return {0, 0};
}

QString FormatLength(double value, int units)
{
    const int decimals = units == 1 || units == 3 ? 2 : units == 2 || units == 4 ? 1 : 0;
    QString text = QString::number(value, 'f', decimals);
    // With two decimals -0.001 prints as "-0.00"; testing the printed text catches this, where
    // testing the value would not.
    if (text.toDouble() == 0)
        text = QString::number(0.0, 'f', decimals);
    return text;
}

double ConvertToolsLength(double value, int from, int to)
{
    if (from == 4 && to == 3)
        return float(value) / 25.4;
    if (from == 3 && to == 4)
        return float(value) * 25.4;
    return value;
}

int DegreesOfTurn(double turns)
{
    // The remainder keeps its sign, hence the fold below: -0.75 turns give -270, then 90, while
    // 0.5 turns give 180, shown as -180.
    int degrees = int(std::floor(float(turns) * 360 + 0.5)) % 360;
    if (degrees < 0)
        degrees += 360;
    return degrees >= 180 ? degrees - 360 : degrees;
}

void ApplyElementFrame(const CDesignUser& user, jvxImage::IComposite* container, LONG index,
                       const jvxImage::TJvxFrame& frame)
{
    ApplyElementFrames(user, container, {{index, frame}});
}

void ApplyElementFrames(const CDesignUser& user, jvxImage::IComposite* container,
                        const std::vector<std::pair<LONG, jvxImage::TJvxFrame>>& frames)
{
    if (!container)
        _com_issue_error(E_POINTER);
    struct BatchGuard
    {
        const CDesignUser& user;
        ~BatchGuard() { user.FireDesignEvent(DesignMultipleEnd()); }
    };
    user.FireDesignEvent(DesignMultipleBegin(int(frames.size())));
    BatchGuard guard{user};
    // A failed write throws and leaves the loop; frames already written stay written.
    for (const auto& [index, frame] : frames)
        ComCheck(container->SetItemFrame(index, &frame));
}
