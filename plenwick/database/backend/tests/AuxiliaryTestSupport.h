// Small engine bitmaps for the auxiliary store's and the masks' tests.
#pragma once

#include "platform/engine/Engine.h"
#include "plenwick/document/DocumentTypes.h"
#include "shared/foundation/Bytes_IStream.h"

#include <QByteArray>

#include <gtest/gtest.h>

/// A 24-bit bitmap of `width` × `height` whose pixels follow from `shade` (distinct shades give
/// distinct pixels).
inline BitmapPtr TestBitmap(int width, int height, int shade)
{
    jvxImage::RegisterEngineClasses();
    const int stride = (width * 3 + 3) & ~3;
    const int size = 54 + stride * height;
    QByteArray bmp(size, '\0');
    auto put32 = [&](int at, int32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bmp[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, size);
    put32(10, 54);
    put32(14, 40);
    put32(18, width);
    put32(22, height);
    bmp[26] = 1;
    bmp[28] = 24;
    put32(34, stride * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * 3; ++x)
            bmp[54 + y * stride + x] = static_cast<char>((shade * 37 + y * 11 + x * 5) & 0xFF);
    BitmapPtr bitmap = jvxImage::CreateBitmap();
    const ComPtr<CBytes_IStream> stream = MakeCom<CBytes_IStream>(&bmp);
    ComPtr<jvxImage::IBitmap3> three;
    EXPECT_TRUE(SUCCEEDED(bitmap.As(three)));
    EXPECT_TRUE(SUCCEEDED(three->LoadFromStreamEx(stream.Get(), 0)));
    return bitmap;
}

/// The pixel bytes, row after row, without padding.
inline QByteArray Pixels(jvxImage::IBitmap* bitmap)
{
    jvxImage::BitmapData data;
    if (!bitmap || FAILED(bitmap->GetData(&data)))
        return {};
    QByteArray bytes;
    const int bytesPerPixel = data.depth / 8;
    for (LONG y = 0; y < data.height; ++y)
        bytes.append(reinterpret_cast<const char*>(data.pixels + y * data.stride),
                     data.width * bytesPerPixel);
    return bytes;
}

/// The size of a bitmap.
struct BitmapShape
{
    LONG width = 0;
    LONG height = 0;
    bool operator==(const BitmapShape&) const = default;
};

inline BitmapShape ShapeOf(jvxImage::IBitmap* bitmap)
{
    jvxImage::BitmapData data;
    if (!bitmap || FAILED(bitmap->GetData(&data)))
        return {};
    return {data.width, data.height};
}
