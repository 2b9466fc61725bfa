/*
 * Recolours tool-bar pictures pixel by pixel and returns new images. MapPixels applies a colour
 * function to a copy, and ApplyMask runs last, as it replaces the colour by which masked pixels
 * are recognised.
 */
#include "shared/controls/AlphaToolBarPictures.h"

#include <cmath>

namespace alphatoolbar
{
int DisabledGrey(int red, int green, int blue)
{
    // The root brightens mid tones: a grey of 64 gives 127.
    return int(255.0 * std::sqrt((0.299 * red + 0.587 * green + 0.114 * blue) / 255.0));
}

int HotChannel(int value)
{
    // 128 gives 97, while 0 and 255 stay as they are.
    return int(255.0 * std::pow(value / 255.0, 1.4));
}

namespace
{
bool IsMask(QRgb pixel)
{
    // Alpha is left out of the comparison, so C0C0C0 matches at any opacity.
    return (pixel & 0x00FFFFFFu) == (MaskColour & 0x00FFFFFFu);
}

template <class Change> QImage MapPixels(const QImage& normal, bool masked, Change change)
{
    // A scan line can be read as QRgb below because both formats hold 32 bits per pixel.
    QImage image =
        normal.convertToFormat(normal.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
    {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
        {
            if (masked && IsMask(line[x]))
                continue;
            line[x] = change(line[x]);
        }
    }
    return image;
}
} // namespace

QImage MakeDisabledPicture(const QImage& normal, bool masked)
{
    return MapPixels(normal, masked,
                     [](QRgb p)
                     {
                         const int g = DisabledGrey(qRed(p), qGreen(p), qBlue(p));
                         return qRgba(g, g, g, qAlpha(p));
                     });
}

QImage MakeHotPicture(const QImage& normal, bool masked)
{
    return MapPixels(
        normal, masked,
        [](QRgb p)
        { return qRgba(HotChannel(qRed(p)), HotChannel(qGreen(p)), HotChannel(qBlue(p)), qAlpha(p)); });
}

QImage ApplyMask(const QImage& picture)
{
    QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
    {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (IsMask(line[x]))
                line[x] = 0;
    }
    return image;
}
} // namespace alphatoolbar
