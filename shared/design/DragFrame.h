// CDragFrame: the selection feedback of the composite canvas, drawn by inverting: the outline of
// every selected rectangle and of their bounds, and eight grab handles on the bounds. The
// outlines are kept as merged horizontal and vertical segments, so that shared edges do not
// cancel out when inverted, and are updated row by row as rectangles come and go. It also
// answers which handle or which ninth of the bounds a point lies in.
#pragma once

#include "platform/win/Geometry.h"

#include <functional>
#include <vector>

class CDragFrame
{
public:
    /// One segment, drawn from the first point towards the second (the end not drawn).
    struct LINE
    {
        LONG x1 = 0;
        LONG y1 = 0;
        LONG x2 = 0;
        LONG y2 = 0;
        friend bool operator==(const LINE&, const LINE&) = default;
    };

    /// Style 1: solid inverted handles; 2: inverted handle outlines; others: no handles.
    explicit CDragFrame(int handleStyle);

    /// Adds a rectangle (an empty one is ignored).
    void AddRect(const RECT& rect);
    /// Removes the first rectangle equal to `rect`; one never added changes nothing.
    void RemoveRect(const RECT& rect);
    void Clear();
    /// Inverts the frame on the device context (anything with InvertRect (const RECT*)):
    /// drawing it twice restores the pixels.
    template <class DC> void Draw(DC* dc) const
    {
        ForEachInverted([dc](const RECT& part) { dc->InvertRect(&part); });
    }
    /// The rectangles whose pixels Draw inverts, each once: the outline segments, then the
    /// handles of the style.
    void ForEachInverted(const std::function<void(const RECT&)>& invert) const;

    /// 1 to 8: the first handle (in code order) holding the point; 9: the centre square; 0.
    int HitTest(POINT point) const;
    /// 1 to 9: the ninth of the bounds the point lies in (also for points outside).
    int ZoneCode(POINT point) const;
    /// The point of the bounds a code stands for (right and bottom exclusive); (0, 0) else.
    POINT AnchorOf(int code) const;
    bool PtInBounds(POINT point) const;

    /// The union of the rectangles; all zero when there are none.
    const RECT& Bounds() const { return m_bounds; }
    int handleStyle;

    /// Horizontal segments sorted by row then start; vertical ones by column then start.
    std::vector<LINE> HorizontalSegments() const;
    std::vector<LINE> VerticalSegments() const;
    /// Handle `code` (1 to 8) or the centre (9).
    const RECT& Handle(int code) const { return m_handles[code - 1]; }
    const std::vector<RECT>& Rects() const { return m_rects; }

private:
    struct Seg
    {
        LONG row;
        LONG a;
        LONG b;
    };
    static void AddSegment(std::vector<Seg>& part, LONG row, LONG a, LONG b);
    void RebuildRow(LONG y);
    void RebuildColumn(LONG x);
    void AddEdges(const RECT& r, bool skipRows, const std::vector<LONG>& rows,
                  const std::vector<LONG>& columns);
    void ComputeHandles();

    RECT m_bounds{};
    RECT m_handles[9]{};
    std::vector<RECT> m_rects;
    std::vector<Seg> m_horizontal;
    std::vector<Seg> m_vertical;
};
