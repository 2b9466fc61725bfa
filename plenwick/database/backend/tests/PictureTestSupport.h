// Pictures for the tests of backgrounds, graphics and their keys: bitmaps with known pixels,
// pixel comparison and the digests the keys must equal, computed here on their own.
#pragma once

#include "platform/engine/Bitmap.h"
#include "platform/engine/Engine.h"
#include "plenwick/document/DocumentTypes.h"
#include "shared/foundation/Base64.h"
#include "shared/foundation/Md5.h"
#include "shared/testsupport/TestBitmaps.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

using testsupport::MakeBitmap;
using testsupport::MakeGreyBitmap;
using testsupport::SizeOf;

/// The rows of a bitmap without their padding, top-down, as the engine holds them.
inline QByteArray RowBytes(jvxImage::IBitmap* bitmap)
{
    const jvxImage::PixelBuffer& pixels = jvxImage::AsEngineBitmap(bitmap)->Pixels();
    QByteArray bytes;
    for (int32_t y = 0; y < pixels.height; ++y)
        bytes.append(reinterpret_cast<const char*>(pixels.Row(y)), static_cast<qsizetype>(pixels.RowBytes()));
    return bytes;
}

/// The rows as 24-bit pixels (a grey bitmap's bytes each repeated three times).
inline QByteArray ColourRowBytes(jvxImage::IBitmap* bitmap)
{
    const QByteArray rows = RowBytes(bitmap);
    if (jvxImage::AsEngineBitmap(bitmap)->Pixels().format == jvxImage::PixelFormat::Bgr24)
        return rows;
    QByteArray expanded;
    for (const char c : rows)
        expanded.append(QByteArray(3, c));
    return expanded;
}

/// The same size and the same colours, whatever the depths.
inline bool SamePixels(jvxImage::IBitmap* a, jvxImage::IBitmap* b)
{
    return a && b && SizeOf(a) == SizeOf(b) && ColourRowBytes(a) == ColourRowBytes(b);
}

/// The bitmap as a PNG file's bytes.
inline QByteArray PngFile(jvxImage::IBitmap* bitmap)
{
    std::vector<uint8_t> bytes;
    EXPECT_EQ(jvxImage::EncodeBitmapFile(bitmap, jvxImage::EncodedFileKind::Png, 100, bytes), S_OK);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

/// Writes the bitmap as a PNG file at `path`.
inline void WritePng(const QString& path, const BitmapPtr& bitmap)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(PngFile(bitmap.Get()));
}

inline QString KeyOfBytes(const QByteArray& bytes)
{
    uint8_t digest[16];
    MD5Digest(bytes.constData(), static_cast<size_t>(bytes.size()), digest);
    return QString::fromLatin1(DigestToBase64Url(digest));
}

/// The MD5 of the prefix with its zero byte and the text as UTF-16LE.
inline std::array<uint8_t, 16> IdentityOf(const char* prefix, const QString& text)
{
    QByteArray bytes(prefix, static_cast<qsizetype>(std::strlen(prefix) + 1));
    for (const QChar c : text)
    {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    std::array<uint8_t, 16> digest{};
    uint8_t raw[16];
    MD5Digest(bytes.constData(), static_cast<size_t>(bytes.size()), raw);
    std::copy(std::begin(raw), std::end(raw), digest.begin());
    return digest;
}
