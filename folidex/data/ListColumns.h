// What every list and tree of the viewer shares: redrawing held while it is filled, and the
// rule by which list columns fill the list's width.
#pragma once

#include <vector>

/// Thaws the window when it ends, when it froze it.
template <class Window> class FreezeGuard
{
public:
    explicit FreezeGuard(Window& window) : m_window(&window), m_frozen(true) { window.Freeze(); }
    ~FreezeGuard()
    {
        if (m_frozen)
            m_window->Thaw();
    }
    FreezeGuard(const FreezeGuard&) = delete;
    FreezeGuard& operator=(const FreezeGuard&) = delete;

private:
    Window* m_window;
    bool m_frozen;
};

/// The column widths that fill `clientWidth`: each column's content width plus an even share of
/// the difference, the first columns one pixel more (or less) each until the remainder is used.
std::vector<int> FitColumnWidths(const std::vector<int>& contentWidths, int clientWidth);
