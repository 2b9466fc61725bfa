/*
 * Works out the bitmap button's pictures and the choice between them without touching a window.
 * MapPixels is the shared loop: it takes a picture, hands each pixel over as a COLORREF and stores
 * the answer, and DerivePicture and BlackenTransparent differ just in the function they pass.
 * MakeMask and BlackenTransparent find transparent pixels by exact colour, so derived pictures
 * must keep that colour unaltered. Nothing here keeps state between calls.
 */
#include "shared/controls/ButtonSTPictures.h"

namespace ButtonST
{

namespace
{

// QRgb holds red above blue and COLORREF blue above red, so channels are moved one by one; alpha
// is dropped.
COLORREF FromRgb(QRgb rgb)
{
    return RGB(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

QRgb ToRgb(COLORREF c)
{
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

template <typename PixelFunction> QImage MapPixels(const QImage& picture, PixelFunction f)
{
    // Format_RGB32 gives one QRgb per pixel, which the cast of the scan line below relies on.
    // Writing goes to this copy, so the caller's picture stays as it was.
    QImage out = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y)
    {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            line[x] = ToRgb(f(FromRgb(line[x])));
    }
    return out;
}

} // namespace

COLORREF DerivePixel(COLORREF pixel, Derived kind)
{
    const int r = GetRValue(pixel), g = GetGValue(pixel), b = GetBValue(pixel);
    switch (kind)
    {
    case Derived::Darker:
        return RGB(int(r * 0.75), int(g * 0.75), int(b * 0.75));
    case Derived::Grey:
    {
        // The weighted sum is truncated: pure red gives 0.299 x 255 = 76.2, so 76 in all three
        // channels.
        const int l = int(0.299 * r + 0.587 * g + 0.114 * b);
        return RGB(l, l, l);
    }
    case Derived::LightGrey:
    {
        const double l = int(0.299 * r + 0.587 * g + 0.114 * b);
        // Moves the grey a quarter of the way to white: 76 becomes 44.75 + 76 = 120, and black
        // becomes 63.
        const int v = int((255 - l) * 0.25 + l);
        return RGB(v, v, v);
    }
    }
    return pixel;
}

QImage DerivePicture(const QImage& picture, COLORREF transparent, Derived kind)
{
    return MapPixels(picture, [&](COLORREF c) { return c == transparent ? c : DerivePixel(c, kind); });
}

QImage MakeMask(const QImage& picture, COLORREF transparent)
{
    // In a Format_Mono image setPixel takes a colour table index, so the 1 and 0 below mean white
    // and black.
    QImage mask(picture.size(), QImage::Format_Mono);
    mask.setColor(0, qRgb(0, 0, 0));
    mask.setColor(1, qRgb(255, 255, 255));
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
    {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            mask.setPixel(x, y, FromRgb(line[x]) == transparent ? 1 : 0);
    }
    return mask;
}

QImage BlackenTransparent(const QImage& picture, COLORREF transparent)
{
    return MapPixels(picture, [&](COLORREF c) { return c == transparent ? RGB(0, 0, 0) : c; });
}

Slot ChooseSlot(const SlotState& s)
{
    // The order sets the priority: disabled beats ticked, and ticked beats hovering. A disabled
    // button whose disabled picture is switched off is treated like an enabled one.
    if (s.disabled && s.showDisabledPicture)
        return SlotDisabled;
    if (s.isCheckBox)
    {
        if (s.ticked && s.hasTickedPicture)
            return SlotTicked;
        // For a check box the pressed state plays no part. Without an out picture the in picture
        // serves for both hover states.
        return !s.hovered && s.hasOutPicture ? SlotOut : SlotIn;
    }
    if (s.pressed)
        return SlotIn;
    return !s.hovered && s.hasOutPicture ? SlotOut : SlotIn;
}

} // namespace ButtonST
