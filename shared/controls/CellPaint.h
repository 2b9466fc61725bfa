// The byte tables and small drawing steps that the owner-drawn cell views share: the mask blend
// table and the blend of a picture's mask over a white ground, the lightening table under a
// cell's labels and a one-pixel outline.
#pragma once

#include "shared/window/DC.h"

#include <QImage>
#include <QRect>

#include <array>
#include <cstdint>

/// [a][b] = a x b / 255 in integers: a mask byte blends two pictures as
/// T(m, a) + T(255 - m, b). Built once.
const uint8_t (&MultiplicationTable())[256][256];
/// Lays a picture's mask (`maskPicture`, drawn into `maskRect`) over `picture`, whose top left
/// stands at `origin` in the coordinates of `maskRect`, on a white ground: where the mask is
/// white the ground shows. Each channel becomes T(m, 255) + T(255 - m, c), at most 255.
/// `picture` is a 32-bit RGB image.
void BlendMaskOverWhite(QImage& picture, const QPoint& origin, const QImage& maskPicture,
                        const QRect& maskRect);
/// [v] = 224 + MulDiv(v, 31, 256), rounded half away from zero: the light ground under a
/// cell's text label. Built once.
const std::array<uint8_t, 256>& RoundedLighteningTable();
/// A one-pixel outline along the rectangle's four edges (right and bottom inside it).
void OutlineRect(CDC* dc, const RECT& rect, COLORREF colour);
