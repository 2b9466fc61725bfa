// BitmapImage: a QImage view of an engine bitmap for Qt code, sharing the bitmap's rows where
// the pixel layouts agree.
#pragma once

#include "platform/engine/IBitmap.h"

#include <QImage>

namespace jvxImage
{
/// A QImage of the bitmap. A 24-bit bitmap without a mask is shown as Format_BGR888 and an 8-bit
/// one as Format_Grayscale8 over the bitmap's own rows (no copy; the image holds a reference to
/// the bitmap, and Qt copies the rows before any write through the image). Those rows stay
/// valid until the bitmap is changed: take a new view after changing it. A bitmap with a mask
/// or a transparent colour gives an ARGB32 copy with the mask as alpha. An empty bitmap, a null
/// pointer or a bitmap whose pixels cannot be read gives a null QImage.
QImage BitmapImage(IBitmap* bitmap);

/// True when BitmapImage shares the bitmap's rows instead of copying them.
bool BitmapImageShares(IBitmap* bitmap);

/// A new engine bitmap holding a copy of a QImage (24-bit BGR; its alpha, when it has one,
/// as the mask). Null for a null image or one beyond the engine's size limits.
ComPtr<IBitmap> BitmapFromImage(const QImage& image);
} // namespace jvxImage
