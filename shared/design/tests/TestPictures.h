// Small engine pictures for the design tests: bitmaps made from in-memory BMP files.
#pragma once

#include "platform/engine/Engine.h"
#include "platform/engine/IGraphic.h"
#include "shared/foundation/Bytes_IStream.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <cstdint>

namespace designtest
{
/// A 24-bit bottom-up BMP file of `width` × `height` whose pixels derive from `shade`.
inline QByteArray BmpFile(int width, int height, uint8_t shade)
{
    const int stride = (width * 3 + 3) & ~3;
    const int imageSize = stride * height;
    QByteArray bytes;
    auto put = [&](uint32_t value, int size)
    {
        for (int i = 0; i < size; ++i)
            bytes.append(char(value >> (8 * i)));
    };
    bytes.append("BM");
    put(54 + imageSize, 4); // file size
    put(0, 4);              // reserved
    put(54, 4);             // offset of the pixels
    put(40, 4);             // info header size
    put(uint32_t(width), 4);
    put(uint32_t(height), 4);
    put(1, 2);  // planes
    put(24, 2); // bits per pixel
    put(0, 4);  // no compression
    put(uint32_t(imageSize), 4);
    put(2835, 4); // 72 dpi
    put(2835, 4);
    put(0, 4);
    put(0, 4);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            bytes.append(char(shade + x));
            bytes.append(char(shade + 2 * y));
            bytes.append(char(shade ^ (x + y)));
        }
        bytes.append(QByteArray(stride - width * 3, '\0'));
    }
    return bytes;
}

/// A new engine bitmap holding BmpFile(width, height, shade).
inline ComPtr<jvxImage::IBitmap> MakeBitmap(int width, int height, uint8_t shade)
{
    ComPtr<jvxImage::IBitmap> bitmap = jvxImage::CreateBitmap();
    ComPtr<jvxImage::IBitmap3> bitmap3 = bitmap.As<jvxImage::IBitmap3>();
    EXPECT_TRUE(bitmap3);
    QByteArray file = BmpFile(width, height, shade);
    ComPtr<CBytes_IStream> stream = MakeCom<CBytes_IStream>(&file);
    EXPECT_EQ(bitmap3->LoadFromStreamEx(stream.Get(), 0), S_OK);
    return bitmap;
}

/// A new engine graphic loaded from a BMP file written at `path`.
inline ComPtr<jvxImage::IGraphic> MakeGraphic(const QString& path, uint8_t shade)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(BmpFile(3, 2, shade));
    file.close();
    ComPtr<jvxImage::IGraphic> graphic;
    EXPECT_EQ(CoCreateInstance(jvxImage::CLSID_Graphic, nullptr, CLSCTX_INPROC_SERVER,
                               jvxImage::IGraphic::iid, graphic.ReleaseAndGetVoidAddress()),
              S_OK);
    EXPECT_EQ(graphic->LoadFile(reinterpret_cast<const OLECHAR*>(path.utf16())), S_OK);
    return graphic;
}

/// The engine's stream form of `bitmap` with the given extra-data option.
inline QByteArray StreamForm(jvxImage::IBitmap* bitmap, LONG extra)
{
    ComPtr<CBytes_IStream> stream = MakeCom<CBytes_IStream>();
    EXPECT_EQ(bitmap->SetStreamOptions(extra, 0), S_OK);
    EXPECT_EQ(bitmap->SaveToStream(stream.Get(), 0), S_OK);
    return stream->Bytes();
}
} // namespace designtest
