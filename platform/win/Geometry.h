// RECT, POINT and SIZE with the platform's rectangle helpers, and MulDiv.
#pragma once

#include "platform/win/Types.h"

#include <algorithm>

struct POINT
{
    LONG x = 0;
    LONG y = 0;

    friend bool operator==(const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }
};

struct SIZE
{
    LONG cx = 0;
    LONG cy = 0;

    friend bool operator==(const SIZE& a, const SIZE& b) { return a.cx == b.cx && a.cy == b.cy; }
};

/// A rectangle whose right and bottom edges are outside it (a rectangle from 0 to 10 holds ten
/// pixels).
struct RECT
{
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;

    friend bool operator==(const RECT& a, const RECT& b)
    {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    }
};

inline LONG RectWidth(const RECT& r)
{
    return r.right - r.left;
}
inline LONG RectHeight(const RECT& r)
{
    return r.bottom - r.top;
}

inline BOOL SetRect(RECT* r, LONG left, LONG top, LONG right, LONG bottom)
{
    if (!r)
        return FALSE;
    *r = RECT{left, top, right, bottom};
    return TRUE;
}
inline BOOL SetRectEmpty(RECT* r)
{
    return SetRect(r, 0, 0, 0, 0);
}
inline BOOL CopyRect(RECT* to, const RECT* from)
{
    if (!to || !from)
        return FALSE;
    *to = *from;
    return TRUE;
}
/// True when the rectangle has no area (right <= left or bottom <= top).
inline BOOL IsRectEmpty(const RECT* r)
{
    return !r || r->right <= r->left || r->bottom <= r->top;
}
inline BOOL EqualRect(const RECT* a, const RECT* b)
{
    return a && b && *a == *b;
}
/// True when `p` lies inside: left and top edges included, right and bottom excluded.
inline BOOL PtInRect(const RECT* r, POINT p)
{
    return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}
inline BOOL OffsetRect(RECT* r, LONG dx, LONG dy)
{
    if (!r)
        return FALSE;
    r->left += dx;
    r->right += dx;
    r->top += dy;
    r->bottom += dy;
    return TRUE;
}
/// Grows the rectangle by dx on the left and right and dy on the top and bottom (shrinks for
/// negative values).
inline BOOL InflateRect(RECT* r, LONG dx, LONG dy)
{
    if (!r)
        return FALSE;
    r->left -= dx;
    r->right += dx;
    r->top -= dy;
    r->bottom += dy;
    return TRUE;
}
/// The common part of two rectangles; an empty (all zero) rectangle and FALSE when they do not
/// overlap.
inline BOOL IntersectRect(RECT* out, const RECT* a, const RECT* b)
{
    if (!out || !a || !b)
        return FALSE;
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(&r))
    {
        *out = RECT{};
        return FALSE;
    }
    *out = r;
    return TRUE;
}
/// The smallest rectangle holding both; an empty one counts as absent. FALSE when the result is
/// empty.
inline BOOL UnionRect(RECT* out, const RECT* a, const RECT* b)
{
    if (!out || !a || !b)
        return FALSE;
    if (IsRectEmpty(a))
        *out = IsRectEmpty(b) ? RECT{} : *b;
    else if (IsRectEmpty(b))
        *out = *a;
    else
        *out = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                    std::max(a->bottom, b->bottom)};
    return !IsRectEmpty(out);
}
/// The rectangle with left <= right and top <= bottom.
inline RECT NormalizedRect(const RECT& r)
{
    return RECT{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                std::max(r.top, r.bottom)};
}

/// number * numerator / denominator computed in 64 bits and rounded half away from zero; -1 when
/// the denominator is 0 or the result does not fit in 32 bits, as the platform answers.
inline INT MulDiv(INT number, INT numerator, INT denominator)
{
    if (denominator == 0)
        return -1;
    int64_t product = int64_t(number) * numerator;
    bool negative = (product < 0) != (denominator < 0);
    uint64_t a = product < 0 ? uint64_t(-product) : uint64_t(product);
    uint64_t d = denominator < 0 ? uint64_t(-int64_t(denominator)) : uint64_t(denominator);
    uint64_t q = (a + d / 2) / d;
    if (q > (negative ? uint64_t(1) << 31 : (uint64_t(1) << 31) - 1))
        return -1;
    return negative ? INT(-int64_t(q)) : INT(q);
}
