#include "folidex/window/FocusOrder.h"

int NextFocusIndex(const std::vector<bool>& acceptsFocus, int start, bool forward)
{
    const int count = int(acceptsFocus.size());
    if (count == 0)
        return -1;
    // Without a start every sibling is a candidate; with one, every other sibling.
    const bool fromNone = start < 0 || start >= count;
    int at = fromNone ? (forward ? count - 1 : 0) : start;
    const int steps = fromNone ? count : count - 1;
    for (int step = 0; step < steps; ++step)
    {
        at = forward ? (at + 1) % count : (at + count - 1) % count;
        if (acceptsFocus[size_t(at)])
            return at;
    }
    return -1;
}
