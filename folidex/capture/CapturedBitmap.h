// A captured bitmap made into a picture file: packed device-independent bitmaps built from
// captured rows, and their saving as a JPEG temporary file cropped to the request's aspect.
#pragma once

#include "folidex/capture/ImageDevice.h"

#include <cstdint>
#include <string>
#include <vector>

/// A packed device-independent bitmap: a 40-byte header, the palette, then the rows.
using PackedDib = std::vector<uint8_t>;

/// A 24-bit bottom-up bitmap of width × height from top-down RGB rows, 3 bytes a pixel.
PackedDib MakeDibFromRgb(int width, int height, const uint8_t* rgb);
/// The same from top-down grey rows, 1 byte a pixel (stored as 24 bits).
PackedDib MakeDibFromGrey(int width, int height, const uint8_t* grey);

/// The name a picture is suggested to keep: folder, base name and extension.
struct SuggestedName
{
    std::string folder;
    std::string base;
    std::string extension;
    std::string fullPath() const;
};

/// Saves the bitmap (taken over by the call) as a JPEG temporary file in the request's folder,
/// cropped to its aspect ratio when that is not 0; its target is the base name with "jpg".
/// Throws std::runtime_error "Sorry, there was a problem saving the image." when the picture
/// cannot be made or written, and the temporary file's error when that cannot be created.
TempImageFilePtr SaveCapturedBitmap(PackedDib&& dib, const AcquireRequest& request, SuggestedName name);

/// The viewer's text through its catalogue.
std::string CaptureText(const char* text);
