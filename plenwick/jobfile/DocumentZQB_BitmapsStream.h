// The framing of the job file's bitmap streams: the magic "<jvx>" and a zero byte, the schema
// word 0x0100 and the bitmap in the engine's stream form.
#pragma once

#include "platform/storage/Interfaces.h"
#include "plenwick/document/DocumentTypes.h"

/// The source name the bitmap failures of the job file carry.
inline constexpr const char* kBitmapSourceName = "DocumentImagesZQB";

/// Throws CMyException for a failed storage call (named "hr").
[[noreturn]] void ThrowBitmapHr(HRESULT hr, int line);

/// A new engine bitmap; null when none can be made.
BitmapPtr NewEngineBitmap();

/// Writes the header and the bitmap (with its extra data, predictor 2) at the stream's position.
void WriteBitmapStream(IStream* stream, jvxImage::IBitmap* bitmap);

/// Reads the header and the bitmap from the stream's position. No engine bitmap throws
/// CMyException E_CANNOT_CREATE_BITMAP; a wrong magic, a schema whose major is not 1 or a
/// stream form the engine cannot read throws CMyException E_FAIL.
BitmapPtr ReadBitmapStream(IStream* stream);
