#include "shared/controls/CellPaint.h"

#include "shared/window/Gdi.h"

const uint8_t (&MultiplicationTable())[256][256]
{
    static const auto* table = []
    {
        auto* t = new uint8_t[256][256];
        for (int a = 0; a < 256; ++a)
            for (int b = 0; b < 256; ++b)
                t[a][b] = uint8_t(a * b / 255);
        return t;
    }();
    return *reinterpret_cast<const uint8_t(*)[256][256]>(table);
}

const std::array<uint8_t, 256>& RoundedLighteningTable()
{
    static const auto table = []
    {
        std::array<uint8_t, 256> t{};
        for (int v = 0; v < 256; ++v)
            t[std::size_t(v)] = uint8_t(224 + (v * 31 + 128) / 256);
        return t;
    }();
    return table;
}

void OutlineRect(CDC* dc, const RECT& rect, COLORREF colour)
{
    CPen pen(PS_SOLID, 1, colour);
    CPen* old = dc->SelectObject(&pen);
    dc->MoveTo(rect.left, rect.top);
    dc->LineTo(rect.right - 1, rect.top);
    dc->LineTo(rect.right - 1, rect.bottom - 1);
    dc->LineTo(rect.left, rect.bottom - 1);
    dc->LineTo(rect.left, rect.top);
    dc->SelectObject(old);
}
