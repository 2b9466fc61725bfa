// ColorTransform: converts 8-bit RGB pixels from one colour space to another at a rendering
// intent, over LittleCMS.
#pragma once

#include "shared/color/ColorSpace.h"

#include <cstddef>
#include <cstdint>

class ColorTransform
{
public:
    enum Layout : int
    {
        Rgb8 = 0,  // R, G, B bytes
        Bgr8 = 1,  // B, G, R bytes (the engine's bitmaps)
        Bgra8 = 2, // B, G, R, A bytes (32-bit pictures of the drawing code), alpha kept
    };

    /// Throws CMyException E_INVALIDARG for an intent outside 0..3, E_FAIL when LittleCMS cannot
    /// link the two spaces.
    ColorTransform(ColorSpace& source, ColorSpace& target, int intent, Layout layout = Rgb8);
    ColorTransform(const ColorTransform&) = delete;
    ColorTransform& operator=(const ColorTransform&) = delete;
    ~ColorTransform();

    /// Converts `pixels` pixels; `in` and `out` may be the same buffer.
    void Apply(const uint8_t* in, uint8_t* out, size_t pixels) const;
    /// Converts `rows` rows of `width` pixels, each `stride` bytes apart, in place.
    void ApplyRows(uint8_t* data, size_t width, size_t rows, size_t stride) const;

private:
    void* m_transform = nullptr;
    size_t m_bytes = 3; // bytes a pixel
};
