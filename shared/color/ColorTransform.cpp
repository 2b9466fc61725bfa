// Pixel conversion between two colour spaces.
#include "shared/color/ColorTransform.h"

#include "shared/foundation/MyException.h"

#include <lcms2.h>

ColorTransform::ColorTransform(ColorSpace& source, ColorSpace& target, int intent, Layout layout)
{
    // The spaces keep ownership of both handles, so the destructor deletes only the transform.
    cmsHPROFILE in = source.GetHandle(intent);
    cmsHPROFILE out = target.GetHandle(intent);
    const cmsUInt32Number format = layout == Bgra8 ? TYPE_BGRA_8 : layout == Bgr8 ? TYPE_BGR_8 : TYPE_RGB_8;
    m_bytes = layout == Bgra8 ? 4 : 3;
    // LittleCMS skips extra channels by default; without the flag a separate output buffer would
    // never receive the alpha bytes.
    m_transform = cmsCreateTransform(in, format, out, format, cmsUInt32Number(intent),
                                     layout == Bgra8 ? cmsFLAGS_COPY_ALPHA : 0);
    if (!m_transform)
        THROW_MYEXCEPTION(E_FAIL);
}

ColorTransform::~ColorTransform()
{
    cmsDeleteTransform(m_transform);
}

void ColorTransform::Apply(const uint8_t* in, uint8_t* out, size_t pixels) const
{
    // One call converts at most 2^32 - 1 pixels.
    constexpr size_t chunk = 0x40000000;
    while (pixels > 0)
    {
        // A chunk of 2^30 pixels fits cmsUInt32Number, so the cast below loses nothing.
        const size_t n = pixels < chunk ? pixels : chunk;
        cmsDoTransform(m_transform, in, out, cmsUInt32Number(n));
        in += n * m_bytes;
        out += n * m_bytes;
        pixels -= n;
    }
}

void ColorTransform::ApplyRows(uint8_t* data, size_t width, size_t rows, size_t stride) const
{
    if (width == 0 || rows == 0)
        return;
    // Unpadded rows form one run, provided the pixel count fits 32 bits. At 3 bytes a pixel, width
    // 100 with stride 300 takes one call; stride 304 goes row by row and leaves the 4 padding
    // bytes alone.
    if (stride == width * m_bytes && width * rows <= 0xFFFFFFFFu)
    {
        cmsDoTransform(m_transform, data, data, cmsUInt32Number(width * rows));
        return;
    }
    for (size_t r = 0; r < rows; ++r)
        Apply(data + r * stride, data + r * stride, width);
}
