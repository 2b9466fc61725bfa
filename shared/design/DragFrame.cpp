/*
 * Keeps a list of rectangles and, derived from it, their union, nine 7-pixel squares and the
 * merged edge lines, one list for rows and one for columns. AddRect and RemoveRect bring the
 * rectangle list and the union up to date first, because RebuildRow and RebuildColumn read both to
 * work out what belongs on a line. Only the rows and columns whose edges can change are then
 * redone, with AddSegment doing the merging. Drawing and the point queries just read this state,
 * and an empty union stands for having no rectangles.
 */
#include "shared/design/DragFrame.h"

#include <algorithm>

namespace
{
// Right and bottom are exclusive, so equal left and right hold no pixel. An empty m_bounds can
// mean "no rectangles" because AddRect drops empty ones.
bool IsEmpty(const RECT& r)
{
    return r.left >= r.right || r.top >= r.bottom;
}

bool Contains(const std::vector<LONG>& list, LONG value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

bool InRect(const RECT& r, POINT p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}
} // namespace

CDragFrame::CDragFrame(int style) : handleStyle(style) {}

// Needs `part` sorted by row and then by start, and keeps it so. Segments of one row that overlap
// or merely touch become one, so adding an edge that is already covered changes nothing.
void CDragFrame::AddSegment(std::vector<Seg>& part, LONG row, LONG a, LONG b)
{
    auto it = std::lower_bound(part.begin(), part.end(), row, [](const Seg& s, LONG r) { return s.row < r; });
    for (; it != part.end() && it->row == row; ++it)
    {
        if (b >= it->a && a <= it->b)
        {
            it->a = std::min(it->a, a);
            it->b = std::max(it->b, b);
            auto next = it + 1;
            // The grown segment may now reach its successors. With 0..10 and 20..30 on the row,
            // adding 10..20 first extends the former to 0..20, then swallows the latter, leaving
            // 0..30.
            while (next != part.end() && next->row == row && next->a <= it->b)
            {
                it->b = std::max(it->b, next->b);
                next = part.erase(next);
            }
            return;
        }
        // The new segment ends before this one starts, so this is its place in the order.
        if (it->a > a)
            break;
    }
    part.insert(it, Seg{row, a, b});
}

// Works out row y afresh from m_bounds and m_rects instead of subtracting an edge, since a merged
// segment no longer tells which rectangles it came from. Both must already hold their new values,
// or the old edges come back.
void CDragFrame::RebuildRow(LONG y)
{
    std::vector<Seg> collected;
    const auto collect = [&](const RECT& r)
    {
        if (y == r.top)
            AddSegment(collected, y, r.left, r.right);
        // In a rectangle one pixel high both tests hold, and the second edge merges into the
        // first.
        if (y == r.bottom - 1)
            AddSegment(collected, y, r.left, r.right);
    };
    if (!IsEmpty(m_bounds))
        collect(m_bounds);
    for (const RECT& r : m_rects)
        collect(r);
    auto first = std::lower_bound(m_horizontal.begin(), m_horizontal.end(), y,
                                  [](const Seg& s, LONG r) { return s.row < r; });
    auto last = first;
    while (last != m_horizontal.end() && last->row == y)
        ++last;
    // Putting the new segments where the old ones stood keeps m_horizontal sorted for the binary
    // searches.
    first = m_horizontal.erase(first, last);
    m_horizontal.insert(first, collected.begin(), collected.end());
}

// Mirrors RebuildRow with the axes swapped: Seg::row holds the x of the column, and a and b run
// from top to bottom.
void CDragFrame::RebuildColumn(LONG x)
{
    std::vector<Seg> collected;
    const auto collect = [&](const RECT& r)
    {
        if (x == r.left)
            AddSegment(collected, x, r.top, r.bottom);
        if (x == r.right - 1)
            AddSegment(collected, x, r.top, r.bottom);
    };
    if (!IsEmpty(m_bounds))
        collect(m_bounds);
    for (const RECT& r : m_rects)
        collect(r);
    auto first = std::lower_bound(m_vertical.begin(), m_vertical.end(), x,
                                  [](const Seg& s, LONG r) { return s.row < r; });
    auto last = first;
    while (last != m_vertical.end() && last->row == x)
        ++last;
    first = m_vertical.erase(first, last);
    m_vertical.insert(first, collected.begin(), collected.end());
}

// Adds the four edges of `r`, except (with skipRows) those on the rows and columns listed,
// which were rebuilt with them already.
void CDragFrame::AddEdges(const RECT& r, bool skip, const std::vector<LONG>& rows,
                          const std::vector<LONG>& columns)
{
    if (!skip || !Contains(rows, r.top))
        AddSegment(m_horizontal, r.top, r.left, r.right);
    if (!skip || !Contains(rows, r.bottom - 1))
        AddSegment(m_horizontal, r.bottom - 1, r.left, r.right);
    if (!skip || !Contains(columns, r.left))
        AddSegment(m_vertical, r.left, r.top, r.bottom);
    if (!skip || !Contains(columns, r.right - 1))
        AddSegment(m_vertical, r.right - 1, r.top, r.bottom);
}

void CDragFrame::ComputeHandles()
{
    const RECT& b = m_bounds;
    if (IsEmpty(b))
    {
        std::fill(std::begin(m_handles), std::end(m_handles), RECT{});
        return;
    }
    const LONG mid = (b.left + b.right) / 2;
    const LONG vmid = (b.top + b.bottom) / 2;
    // Each square reaches three pixels either side of its middle pixel. As right and bottom are
    // exclusive, the far squares centre on right - 1 and bottom - 1: bounds 0, 0, 100, 50 give
    // m_handles[4] = 96, 46, 103, 53 with its middle at 99, 49.
    const LONG leftX = b.left - 3, rightX = b.right - 4, midX = mid - 3;
    const LONG topY = b.top - 3, bottomY = b.bottom - 4, midY = vmid - 3;
    const auto square = [](LONG x, LONG y) { return RECT{x, y, x + 7, y + 7}; };
    // The index is the hit code minus one, clockwise from the top left, with the centre last.
    m_handles[0] = square(leftX, topY);
    m_handles[1] = square(midX, topY);
    m_handles[2] = square(rightX, topY);
    m_handles[3] = square(rightX, midY);
    m_handles[4] = square(rightX, bottomY);
    m_handles[5] = square(midX, bottomY);
    m_handles[6] = square(leftX, bottomY);
    m_handles[7] = square(leftX, midY);
    m_handles[8] = square(midX, midY);
}

void CDragFrame::AddRect(const RECT& r)
{
    if (IsEmpty(r))
        return;
    m_rects.push_back(r);
    if (IsEmpty(m_bounds))
    {
        m_bounds = r;
        ComputeHandles();
        AddEdges(r, false, {}, {});
        return;
    }
    const RECT o = m_bounds;
    // The union does not move, so no existing edge disappears and merging in the four new ones is
    // enough.
    if (r.left >= o.left && r.top >= o.top && r.right <= o.right && r.bottom <= o.bottom)
    {
        AddEdges(r, false, {}, {});
        return;
    }
    m_bounds = RECT{std::min(o.left, r.left), std::min(o.top, r.top), std::max(o.right, r.right),
                    std::max(o.bottom, r.bottom)};
    ComputeHandles();
    // The outline of the old union has to go, but rectangles may have edges on the same lines, so
    // these four lines are rebuilt. Adding 20, 0, 30, 10 to a union of 0, 0, 10, 10 rebuilds rows
    // 0 and 9 and columns 0 and 9; column 9 keeps the first rectangle's edge, and AddEdges then
    // supplies columns 20 and 29.
    const std::vector<LONG> rows{o.top, o.bottom - 1};
    const std::vector<LONG> columns{o.left, o.right - 1};
    for (LONG y : rows)
        RebuildRow(y);
    for (LONG x : columns)
        RebuildColumn(x);
    AddEdges(m_bounds, true, rows, columns);
    AddEdges(r, true, rows, columns);
}

void CDragFrame::RemoveRect(const RECT& r)
{
    if (m_rects.empty())
        return;
    const auto equal = [&r](const RECT& x)
    { return x.left == r.left && x.top == r.top && x.right == r.right && x.bottom == r.bottom; };
    if (m_rects.size() == 1)
    {
        if (equal(m_rects.front()))
            Clear();
        return;
    }
    const auto found = std::find_if(m_rects.begin(), m_rects.end(), equal);
    if (found == m_rects.end())
        return;
    const RECT o = m_bounds;
    // A rectangle touching no side of the union does not determine it, so the union and the
    // handles stay and only its own four lines are rebuilt.
    if (r.left != o.left && r.top != o.top && r.right != o.right && r.bottom != o.bottom)
    {
        m_rects.erase(found);
        RebuildRow(r.top);
        RebuildRow(r.bottom - 1);
        RebuildColumn(r.left);
        RebuildColumn(r.right - 1);
        return;
    }
    m_rects.erase(found);
    // The union can shrink, so it is gathered again from the remaining rectangles; the emptied
    // value makes the first one the starting point.
    m_bounds = RECT{};
    for (const RECT& x : m_rects)
        m_bounds = IsEmpty(m_bounds)
                       ? x
                       : RECT{std::min(m_bounds.left, x.left), std::min(m_bounds.top, x.top),
                              std::max(m_bounds.right, x.right), std::max(m_bounds.bottom, x.bottom)};
    ComputeHandles();
    std::vector<LONG> rows{o.top, o.bottom - 1};
    std::vector<LONG> columns{o.left, o.right - 1};
    for (LONG y : rows)
        RebuildRow(y);
    for (LONG x : columns)
        RebuildColumn(x);
    // The removed rectangle's own lines need rebuilding too, unless they coincide with lines of
    // the old union. Recording them lets AddEdges skip them below.
    for (LONG y : {r.top, r.bottom - 1})
        if (!Contains(rows, y))
        {
            RebuildRow(y);
            rows.push_back(y);
        }
    for (LONG x : {r.left, r.right - 1})
        if (!Contains(columns, x))
        {
            RebuildColumn(x);
            columns.push_back(x);
        }
    AddEdges(m_bounds, true, rows, columns);
}

// Drops everything derived along with the rectangles, but leaves handleStyle as it is.
void CDragFrame::Clear()
{
    m_bounds = RECT{};
    std::fill(std::begin(m_handles), std::end(m_handles), RECT{});
    m_rects.clear();
    m_rects.shrink_to_fit();
    m_horizontal.clear();
    m_horizontal.shrink_to_fit();
    m_vertical.clear();
    m_vertical.shrink_to_fit();
}

void CDragFrame::ForEachInverted(const std::function<void(const RECT&)>& invert) const
{
    // One-pixel black lines in R2_NOT invert the pixels from the start up to the end.
    for (const Seg& s : m_horizontal)
    {
        const RECT line{s.a, s.row, s.b, s.row + 1};
        invert(line);
    }
    for (const Seg& s : m_vertical)
    {
        const RECT line{s.row, s.a, s.row + 1, s.b};
        invert(line);
    }
    if (IsEmpty(m_bounds))
        return;
    // The centre square, m_handles[8], is left out: it can be hit but is not drawn.
    for (int i = 0; i < 8; ++i)
    {
        const RECT& h = m_handles[i];
        if (handleStyle == 1)
            invert(h);
        else if (handleStyle == 2)
        {
            // The outline of Rectangle: each border pixel once.
            const RECT top{h.left, h.top, h.right, h.top + 1};
            const RECT bottom{h.left, h.bottom - 1, h.right, h.bottom};
            const RECT left{h.left, h.top + 1, h.left + 1, h.bottom - 1};
            const RECT right{h.right - 1, h.top + 1, h.right, h.bottom - 1};
            for (const RECT* part : {&top, &bottom, &left, &right})
                invert(*part);
        }
    }
}

int CDragFrame::HitTest(POINT p) const
{
    if (IsEmpty(m_bounds))
        return 0;
    // On small bounds the squares overlap and the lowest code wins. For bounds 0, 0, 4, 4 the
    // point 1, 1 lies in several squares and gives 1.
    for (int code = 1; code <= 9; ++code)
        if (InRect(m_handles[code - 1], p))
            return code;
    return 0;
}

int CDragFrame::ZoneCode(POINT p) const
{
    // Splits a length into thirds and tells which one v is in; values before the start count as
    // the first third and values past the end as the last.
    const auto part = [](LONG start, LONG size, LONG v)
    {
        const LONG t = size / 3;
        const LONG r = size - 3 * t;
        LONG x1 = start + t;
        LONG x2 = x1 + t;
        // A remainder of one widens the middle, so 10 splits into 3, 4, 3. A remainder of two
        // widens both outer parts, so 11 splits into 4, 3, 4.
        if (r == 1)
            x2 += 1;
        else if (r == 2)
        {
            x1 += 1;
            x2 += 1;
        }
        return v < x1 ? 0 : v < x2 ? 1 : 2;
    };
    // Indexed by row and then column, with the same clockwise codes as the handles.
    static const int codes[3][3] = {{1, 2, 3}, {8, 9, 4}, {7, 6, 5}};
    const int column = part(m_bounds.left, m_bounds.right - m_bounds.left, p.x);
    const int row = part(m_bounds.top, m_bounds.bottom - m_bounds.top, p.y);
    return codes[row][column];
}

// Uses the exclusive right and bottom themselves, so these points lie one pixel beyond the middles
// of the far handles.
POINT CDragFrame::AnchorOf(int code) const
{
    const RECT& b = m_bounds;
    const LONG mid = (b.left + b.right) / 2;
    const LONG vmid = (b.top + b.bottom) / 2;
    switch (code)
    {
    case 1:
        return {b.left, b.top};
    case 2:
        return {mid, b.top};
    case 3:
        return {b.right, b.top};
    case 4:
        return {b.right, vmid};
    case 5:
        return {b.right, b.bottom};
    case 6:
        return {mid, b.bottom};
    case 7:
        return {b.left, b.bottom};
    case 8:
        return {b.left, vmid};
    case 9:
        return {mid, vmid};
    default:
        return {0, 0};
    }
}

bool CDragFrame::PtInBounds(POINT p) const
{
    return InRect(m_bounds, p);
}

// Both ends carry the same y, and x2 is the exclusive end of the merged segment.
std::vector<CDragFrame::LINE> CDragFrame::HorizontalSegments() const
{
    std::vector<LINE> lines;
    for (const Seg& s : m_horizontal)
        lines.push_back({s.a, s.row, s.b, s.row});
    return lines;
}

std::vector<CDragFrame::LINE> CDragFrame::VerticalSegments() const
{
    std::vector<LINE> lines;
    for (const Seg& s : m_vertical)
        lines.push_back({s.row, s.a, s.row, s.b});
    return lines;
}
