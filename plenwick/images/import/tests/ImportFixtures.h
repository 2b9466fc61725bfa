// Picture files for the import tests, written by the tests themselves: JPEG files with EXIF
// DateTimeOriginal, UserComment and ImageDescription (libexif), PNG files, single- and
// multi-page TIFF files (libtiff) and a printed Code 128 barcode (libzint).
#pragma once

#include "platform/engine/Engine.h"
#include "shared/testsupport/TestBitmaps.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <libexif/exif-data.h>
#include <tiffio.h>
#include <zint.h>

#include <cstring>
#include <utility>
#include <vector>

namespace importfixture
{
/// Colour pictures: saturated stripes whose hue follows `seed`; grey ones: a grey ramp.
inline ComPtr<jvxImage::IBitmap> BitmapOf(int w, int h, bool colourful, int seed = 0)
{
    ComPtr<jvxImage::IBitmap> bitmap = testsupport::MakeBitmap(w, h, 0, 0);
    jvxImage::BitmapData data;
    bitmap->GetData(&data);
    // The pixels are handed out as const; writing through this pointer fills the bitmap in place,
    // without a copy to put back.
    auto* pixels = const_cast<BYTE*>(data.pixels);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            BYTE* p = pixels + size_t(y) * data.stride + size_t(x) * 3;
            if (!colourful)
            {
                // Equal channels give a pure grey; the ramp starts again at 0 once x + y reaches
                // 256.
                p[0] = p[1] = p[2] = uint8_t((x + y) & 0xFF);
                continue;
            }
            // Stripes are 8 pixels wide and the bright channel moves on by one each time. With
            // seed 0, x = 0 to 7 brightens byte 0 and x = 8 to 15 byte 1; seed 1 starts at byte 1,
            // and seed 3 repeats seed 0.
            const int band = ((x / 8) + seed) % 3;
            for (int c = 0; c < 3; ++c)
                p[c] = uint8_t(c == band ? 230 : 20);
        }
    return bitmap;
}

inline QByteArray Encoded(jvxImage::IBitmap* bitmap, jvxImage::EncodedFileKind kind)
{
    std::vector<uint8_t> bytes;
    jvxImage::EncodeBitmapFile(bitmap, kind, 85, bytes);
    // QByteArray copies the bytes here, so the result outlives the local vector.
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
}

inline QByteArray JpegOf(int w, int h, bool colourful, int seed = 0)
{
    return Encoded(BitmapOf(w, h, colourful, seed).Get(), jvxImage::EncodedFileKind::Jpeg);
}

inline QByteArray PngOf(int w, int h, bool colourful, int seed = 0)
{
    return Encoded(BitmapOf(w, h, colourful, seed).Get(), jvxImage::EncodedFileKind::Png);
}

// The fields hold the bare texts: WithExif adds the closing zero to the date and the description,
// and the code prefix to the comment.
struct ExifTexts
{
    QByteArray dateTimeOriginal; // "yyyy:MM:dd hh:mm:ss"
    QByteArray userComment;      // written with the ASCII code prefix
    QByteArray imageDescription;
};

/// The JPEG with an APP1 EXIF block holding the texts that are not empty.
inline QByteArray WithExif(const QByteArray& jpeg, const ExifTexts& texts)
{
    ExifData* exif = exif_data_new();
    exif_data_set_byte_order(exif, EXIF_BYTE_ORDER_INTEL);
    auto put = [&](ExifIfd ifd, ExifTag tag, ExifFormat format, const QByteArray& bytes)
    {
        ExifEntry* entry = exif_entry_new();
        exif_content_add_entry(exif->ifd[ifd], entry);
        entry->tag = tag;
        entry->format = format;
        // Both formats used here have one byte per component, so count and size agree.
        entry->components = bytes.size();
        entry->size = bytes.size();
        // libexif frees this buffer along with the entry, so it must come from malloc, not new.
        entry->data = static_cast<unsigned char*>(malloc(size_t(bytes.size())));
        std::memcpy(entry->data, bytes.constData(), size_t(bytes.size()));
        // Gives up only this function's reference; the IFD holds its own until exif_data_unref.
        exif_entry_unref(entry);
    };
    // EXIF counts the closing zero of an ASCII text, so a date of 19 characters is stored as 20
    // bytes.
    if (!texts.imageDescription.isEmpty())
        put(EXIF_IFD_0, EXIF_TAG_IMAGE_DESCRIPTION, EXIF_FORMAT_ASCII, texts.imageDescription + '\0');
    if (!texts.dateTimeOriginal.isEmpty())
        put(EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL, EXIF_FORMAT_ASCII, texts.dateTimeOriginal + '\0');
    // The explicit length 8 keeps the zeros of the prefix. The comment gets no closing zero:
    // "/%S1001" is stored as 8 + 7 = 15 bytes.
    if (!texts.userComment.isEmpty())
        put(EXIF_IFD_EXIF, EXIF_TAG_USER_COMMENT, EXIF_FORMAT_UNDEFINED,
            QByteArray("ASCII\0\0\0", 8) + texts.userComment);
    unsigned char* block = nullptr;
    unsigned int size = 0;
    exif_data_save_data(exif, &block, &size);
    exif_data_unref(exif);
    QByteArray app1("\xFF\xE1", 2);
    // The segment length includes its own two bytes but not the marker, and goes high byte first
    // whatever the EXIF byte order: a block of 300 bytes gives 302, written as 01 2E.
    const int length = int(size) + 2;
    app1.append(char(length >> 8)).append(char(length & 0xFF));
    app1.append(reinterpret_cast<const char*>(block), int(size));
    free(block);
    // The segment goes right behind the two-byte start marker, so `jpeg` must begin with it.
    return jpeg.left(2) + app1 + jpeg.mid(2);
}

/// A TIFF file with one RGB page per size, each page filled with a colour of its own.
inline QByteArray TiffOf(const QString& path, const std::vector<std::pair<int, int>>& pages)
{
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    int page = 0;
    for (const auto& [w, h] : pages)
    {
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(w));
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(h));
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        // One strip holds the whole page.
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(h));
        if (pages.size() > 1)
        {
            TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
            TIFFSetField(tiff, TIFFTAG_PAGENUMBER, uint16_t(page), uint16_t(pages.size()));
        }
        std::vector<uint8_t> row(size_t(w) * 3);
        for (int x = 0; x < w; ++x)
        {
            // Red falls by 50 and blue rises by 60 per page: page 0 has 200 and 60, page 1 has 150
            // and 120. Green varies along the row from 40 to 139.
            row[size_t(x) * 3] = uint8_t(200 - page * 50);
            row[size_t(x) * 3 + 1] = uint8_t(40 + (x * 3) % 100);
            row[size_t(x) * 3 + 2] = uint8_t(60 + page * 60);
        }
        for (int y = 0; y < h; ++y)
            TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0);
        // Ends the page; the next one starts with fresh tags, which is why the loop sets them all
        // again.
        TIFFWriteDirectory(tiff);
        ++page;
    }
    // Closing comes before reading back, so that the whole file is on disk.
    TIFFClose(tiff);
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// A white picture with the Code 128 barcode of `text` printed in its middle, as PNG.
inline QByteArray BarcodePng(const QByteArray& text, int width = 480, int height = 320)
{
    zint_symbol* symbol = ZBarcode_Create();
    symbol->symbology = BARCODE_CODE128;
    symbol->scale = 2;
    symbol->height = 40;
    // Leaves out the readable text under the bars.
    symbol->show_hrt = 0;
    ZBarcode_Encode_and_Buffer(symbol, reinterpret_cast<const unsigned char*>(text.constData()), text.size(),
                               0);
    ComPtr<jvxImage::IBitmap> bitmap = testsupport::MakeBitmap(width, height, 0, 255);
    jvxImage::BitmapData data;
    bitmap->GetData(&data);
    auto* pixels = const_cast<BYTE*>(data.pixels);
    for (int y = 0; y < height; ++y)
        std::memset(pixels + size_t(y) * data.stride, 255, size_t(width) * 3);
    // Centres the symbol: one 200 pixels wide in a picture of 480 starts at x = 140.
    const int left = (width - symbol->bitmap_width) / 2, top = (height - symbol->bitmap_height) / 2;
    for (int y = 0; y < symbol->bitmap_height && top + y < height; ++y)
        for (int x = 0; x < symbol->bitmap_width && left + x < width; ++x)
        {
            const unsigned char* rgb = symbol->bitmap + (size_t(y) * symbol->bitmap_width + x) * 3;
            BYTE* p = pixels + size_t(top + y) * data.stride + size_t(left + x) * 3;
            // zint delivers red, green, blue; the bitmap stores blue first.
            p[0] = rgb[2];
            p[1] = rgb[1];
            p[2] = rgb[0];
        }
    // Also frees symbol->bitmap, so it must follow the copying.
    ZBarcode_Delete(symbol);
    return Encoded(bitmap.Get(), jvxImage::EncodedFileKind::Png);
}

// Replaces an existing file; empty `bytes` still create a file of length zero. The folder must
// exist, and a failed open writes nothing and reports nothing.
inline void Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}
} // namespace importfixture
