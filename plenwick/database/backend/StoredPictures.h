// The encoding of the pictures a database job stores (thumbnails and originals in the job
// database, previews in the auxiliary store): picture files that any program can read.
#pragma once

#include "plenwick/document/DocumentTypes.h"

#include <QByteArray>

/// The bytes of a picture file of the bitmap: a PNG file when the bitmap has an alpha channel
/// (a mask) or `qualityValue` is 0, else a JPEG file at JPEG quality 100 - `qualityValue`
/// (clamped to 1-100; the stored pictures' value 1 is quality 99). Empty for a null bitmap or
/// a failed encoding.
QByteArray EncodeStoredPicture(jvxImage::IBitmap* bitmap, int qualityValue);

/// A new engine bitmap of stored picture bytes; null for no bytes or bytes that do not decode.
/// Throws CMyException E_CANNOT_CREATE_BITMAP when no engine bitmap can be made.
BitmapPtr DecodeStoredBitmap(const QByteArray& bytes);
