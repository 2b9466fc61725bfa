// The pictures of the alpha tool bar: the hot (mouse-over) and disabled pictures derived from
// the normal ones by fixed formulas, for 32-bit pictures with alpha and for 24-bit pictures
// with the grey mask colour.
#pragma once

#include <QImage>

#include <cstdint>

namespace alphatoolbar
{
/// The mask colour of 24-bit pictures: RGB(192, 192, 192).
constexpr QRgb MaskColour = 0xFFC0C0C0u;

/// The disabled grey of a pixel: 255 x sqrt((0.299 R + 0.587 G + 0.114 B) / 255), truncated.
int DisabledGrey(int red, int green, int blue);
/// The hot value of one channel: 255 x (c / 255)^1.4, truncated.
int HotChannel(int value);

/// The disabled picture: every pixel grey (alpha kept); with `masked`, mask-colour pixels stay.
QImage MakeDisabledPicture(const QImage& normal, bool masked);
/// The hot picture: every channel darkened by the formula (alpha kept); with `masked`,
/// mask-colour pixels stay.
QImage MakeHotPicture(const QImage& normal, bool masked);
/// A 24-bit picture as shown: mask-colour pixels become transparent.
QImage ApplyMask(const QImage& picture);
} // namespace alphatoolbar
