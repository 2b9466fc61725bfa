// The state of one scroll bar of a window, with the window system's rules: the page is cut to
// the range, the position kept between the minimum and the last page, and a bar whose range
// is not larger than its page is not needed (hidden, or only disabled with SIF_DISABLENOSCROLL).
#pragma once

#include "shared/window/WinDefs.h"

struct ScrollBarState
{
    int min = 0;
    int max = 0;
    UINT page = 0;
    int pos = 0;
    int trackPos = 0;
    bool visible = false;
    UINT disabledArrows = ESB_ENABLE_BOTH;

    /// What SetScrollInfo asks of the bar after the new values were taken.
    enum class Action
    {
        None,    // the mask touched neither range nor page
        Show,    // the bar is needed: shown and enabled
        Hide,    // not needed: hidden
        Disable, // not needed, SIF_DISABLENOSCROLL: shown but disabled
    };

    /// Takes the fields of `info` that its mask names, applies the rules and answers what to do
    /// with the bar (the caller shows, hides or disables it).
    Action Apply(const SCROLLINFO& info);
    /// Fills the fields that `info.fMask` names.
    void Fill(SCROLLINFO& info) const;
    /// The largest position: max - (page - 1), not below min.
    int Limit() const;
    /// Clamps the position; returns the previous one.
    int SetPos(int newPos);
};
