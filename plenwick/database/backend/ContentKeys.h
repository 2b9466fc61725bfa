// Content keys of the pictures a database job stores once per content: backgrounds, masks and
// graphics. A key is the 22-character URL-safe Base64 text of an MD5 digest.
#pragma once

#include <cstdint>

#include <QString>

class MD5;
namespace jvxImage
{
struct IBitmap;
struct IGraphic;
} // namespace jvxImage

/// The key of a picture: the digest of the raster lines the engine delivers (24-bit BGR,
/// top-down). When the engine delivers no line (an empty bitmap, or lines too wide for it),
/// the digest of the picture's PNG file instead; empty when that cannot be made either or
/// there is no bitmap.
QString CalcBitmapKey(jvxImage::IBitmap* bitmap);

/// Feeds the stream form of a vector picture into `md5`. An engine failure throws _com_error
/// (E_POINTER when the picture has no stream form).
void HashVector(jvxImage::IGraphic* picture, MD5& md5);

/// The key of a graphic: the raster lines of the bitmap (kind 1) or the stream form of the
/// vector picture (kind 2), nothing for any other kind; then the mask bitmap's raster lines,
/// or without a mask bitmap the mask colour's 4 little-endian bytes unless it is -1.
QString CalcGraphicKey(int kind, jvxImage::IBitmap* bitmap, jvxImage::IGraphic* picture, int32_t maskColor,
                       jvxImage::IBitmap* maskBitmap);
