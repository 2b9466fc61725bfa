// Small engine bitmaps for the auxiliary store's and the masks' tests.
#pragma once

#include "platform/engine/Engine.h"
#include "plenwick/document/DocumentTypes.h"
#include "shared/testsupport/TestBitmaps.h"

#include <QByteArray>

#include <gtest/gtest.h>

/// A 24-bit bitmap of `width` × `height` whose pixels follow from `shade` (distinct shades give
/// distinct pixels).
inline BitmapPtr TestBitmap(int width, int height, int shade)
{
    return testsupport::LoadBitmap(testsupport::BmpFile(
        width, height, [shade](int x, int y) { return static_cast<uint8_t>(shade * 37 + y * 11 + x * 5); }));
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
