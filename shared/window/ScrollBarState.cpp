// The scroll-bar rules of SetScrollInfo.
#include "shared/window/ScrollBarState.h"

#include <algorithm>

int ScrollBarState::Limit() const
{
    int last = max - std::max(int(page) - 1, 0);
    return std::max(last, min);
}

int ScrollBarState::SetPos(int newPos)
{
    int old = pos;
    pos = std::clamp(newPos, min, Limit());
    return old;
}

ScrollBarState::Action ScrollBarState::Apply(const SCROLLINFO& info)
{
    if (info.fMask & SIF_RANGE)
    {
        min = info.nMin;
        max = info.nMax;
    }
    if (info.fMask & SIF_PAGE)
        page = info.nPage;
    if (info.fMask & SIF_POS)
        pos = info.nPos;
    // The page is at most the whole range.
    long long range = (long long)max - min + 1;
    if (range < 0)
        range = 0;
    if ((long long)page > range)
        page = UINT(range);
    pos = std::clamp(pos, min, Limit());
    if (!(info.fMask & (SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL)))
        return Action::None;
    bool needed = min < max - std::max(int(page) - 1, 0);
    if (needed)
        return Action::Show;
    return (info.fMask & SIF_DISABLENOSCROLL) ? Action::Disable : Action::Hide;
}

void ScrollBarState::Fill(SCROLLINFO& info) const
{
    if (info.fMask & SIF_RANGE)
    {
        info.nMin = min;
        info.nMax = max;
    }
    if (info.fMask & SIF_PAGE)
        info.nPage = page;
    if (info.fMask & SIF_POS)
        info.nPos = pos;
    if (info.fMask & SIF_TRACKPOS)
        info.nTrackPos = trackPos;
}
