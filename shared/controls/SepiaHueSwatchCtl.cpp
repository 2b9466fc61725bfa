// The sepia hue swatch.
#include "shared/controls/SepiaHueSwatchCtl.h"

#include "shared/window/DC.h"
#include "shared/window/SystemInfo.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr UINT EnChange = 0x0300;

// COLORREF keeps red in the low byte, the reverse of the 0x00RRGGBB order that StripPixel returns.
COLORREF Rgb(int r, int g, int b)
{
    return COLORREF(r | g << 8 | b << 16);
}
} // namespace

CSepiaHueSwatchCtl::CSepiaHueSwatchCtl() = default;

void CSepiaHueSwatchCtl::SetHue(int hue)
{
    m_hue = std::clamp(hue, 0, 359);
    Redraw();
}

int CSepiaHueSwatchCtl::HueAt(int x, int width)
{
    if (width <= 0)
        return 0;
    // The width spans 400 hues starting at -20, so both ends pin. At width 200, x 0 gives -20 and
    // becomes 0, x 100 gives 180, and x 195 gives 370 and becomes 359.
    return std::clamp(x * 400 / width - 20, 0, 359);
}

uint32_t CSepiaHueSwatchCtl::StripPixel(int i, int j, int w, int h, bool enabled)
{
    const int e = (400 * i / w - 20) % 360;
    // From top to bottom, saturation rises from 0.1 towards 0.5 while brightness falls from 0.9
    // towards 0.6.
    const float S = float(j) * 0.4f / float(h) + 0.1f;
    const float V = 0.9f - float(j) * 0.29999995f / float(h);
    const float v = V * 255.0f;
    const int sector = e / 60;
    const float t = float(e) / 60.0f - float(sector);
    const int vi = int(v);
    // For hue 90 in the top row, v is 229.5 and t is 0.5, so p is 206, q is 218, and sector 1
    // gives (218, 229, 206).
    const int p = int((1 - S) * v), q = int((1 - t * S) * v), u = int((1 - (1 - t) * S) * v);
    int r = 0, g = 0, b = 0;
    switch (sector)
    {
    case 0:
        r = vi, g = u, b = p;
        break;
    case 1:
        r = q, g = vi, b = p;
        break;
    case 2:
        r = p, g = vi, b = u;
        break;
    case 3:
        r = p, g = q, b = vi;
        break;
    case 4:
        r = u, g = p, b = vi;
        break;
    case 5:
        r = vi, g = p, b = q;
        break;
    default: // the first columns, hues -20..-1
        r = vi, g = p, b = q;
        break;
    }
    if (!enabled)
        r = g = b = int(0.59 * g + 0.3 * r + 0.11 * b);
    return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

// Keeps one image per enabled state and rebuilds it only when the size changes. The chosen hue is
// not part of the pixels, so moving the marker reuses the image.
const QImage& CSepiaHueSwatchCtl::Strip(int w, int h, bool enabled)
{
    QImage& strip = m_strip[enabled ? 1 : 0];
    if (strip.width() != w || strip.height() != h)
    {
        strip = QImage(w, h, QImage::Format_RGB32);
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i)
                strip.setPixel(i, j, 0xFF000000u | StripPixel(i, j, w, h, enabled));
    }
    return strip;
}

void CSepiaHueSwatchCtl::OnCtlPaint(CDC* dc, const RECT& client, const RECT&)
{
    dc->FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
    RECT inner{client.left + 1, client.top + 1, client.right - 1, client.bottom - 1};
    dc->FillSolidRect(&inner, Rgb(0, 0, 0));
    // Two one-pixel borders leave the strip two pixels inside each edge, which is why Track
    // subtracts 4 from the width.
    inner = {inner.left + 1, inner.top + 1, inner.right - 1, inner.bottom - 1};
    const int w = inner.right - inner.left, h = inner.bottom - inner.top;
    if (w <= 0 || h <= 0)
        return;
    dc->DrawImage(inner.left, inner.top, Strip(w, h, isEnabled()));
    const int m = int(double(LOWORD(GetDialogBaseUnits())) * 6 * 0.25);
    // Inverts the scale of HueAt and centres the marker: in a 400-pixel strip, hue 0 is centred at
    // column 20.
    const int left = inner.left + w * (m_hue + 20) / 400 - m / 2;
    const COLORREF light = GetSysColor(COLOR_3DHIGHLIGHT), dark = GetSysColor(COLOR_3DSHADOW);
    RECT marker{left, inner.top - 2, left + m, inner.bottom + 2};
    dc->Draw3dRect(&marker, light, dark);
    // Swapping the colours on the inner rectangle makes a raised ring, and the strip stays visible
    // through its middle.
    RECT second{marker.left + 1, marker.top + 1, marker.right - 1, marker.bottom - 1};
    dc->Draw3dRect(&second, dark, light);
}

void CSepiaHueSwatchCtl::Track(POINT point)
{
    const int w = width() - 4;
    const int hue = HueAt(point.x, w);
    // Moves within one hue neither redraw nor notify.
    if (hue == m_hue)
        return;
    // The hue is stored before the synchronous message, so a handler that calls GetHue reads the
    // new value.
    m_hue = hue;
    Redraw();
    HWND target = m_notify ? m_notify : GetParent();
    ::SendMessage(target, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), EnChange),
                  LPARAM(static_cast<QWidget*>(this)));
}

void CSepiaHueSwatchCtl::OnCtlLButtonDown(UINT, POINT point)
{
    // Capture keeps the moves coming when the drag leaves the control, and HueAt then pins the hue
    // to an end.
    SetCapture();
    m_tracking = true;
    Track(point);
}

void CSepiaHueSwatchCtl::OnCtlMouseMove(UINT, POINT point)
{
    if (m_tracking)
        Track(point);
}

void CSepiaHueSwatchCtl::OnCtlLButtonUp(UINT, POINT point)
{
    if (!m_tracking)
        return;
    Track(point);
    m_tracking = false;
    ReleaseCapture();
}
