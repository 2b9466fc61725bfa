// Writers of small test pictures.
#include "platform/engine/tests/TestPictures.h"

#include <cstdio>
#include <cstring>
#include <png.h>
#include <stdexcept>
#include <string>
#include <tiffio.h>
#include <unistd.h>

namespace enginetest
{
namespace
{
// Builds PNG, TIFF and BMP files in memory from a picture with three bytes per pixel in blue,
// green, red order. MakePng has libpng append its output to a vector through PngWrite, which finds
// that vector in the io pointer. MakeTiff lets libtiff write a temporary file, reads it back and
// deletes it. MakeBmp lays the bytes out itself with Put16 and Put32. Grey output takes the blue
// byte in all three, so the source must have three bytes per pixel even then.
void PngWrite(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
// Has to exist although a vector needs no flushing: given a null flush function, libpng falls back
// to its own, which takes the io pointer for a FILE.
void PngFlush(png_structp) {}

// Low byte first, as BMP wants whatever the host's byte order; bits above 16 are dropped.
void Put16(std::vector<uint8_t>& v, uint32_t x)
{
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}
// Low byte first: 2835 is 0x0B13 and goes out as 13 0B 00 00.
void Put32(std::vector<uint8_t>& v, uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v.push_back(uint8_t(x >> (8 * i)));
}
} // namespace

// With 4 channels alpha must hold width × height bytes in row order; the empty default suits 1 and
// 3 only.
std::vector<uint8_t> MakePng(const jvxImage::PixelBuffer& picture, int channels,
                             const std::vector<uint8_t>& alpha, bool interlaced)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng does not return from an error but jumps back to this point with a nonzero value,
    // which is turned into an exception here.
    if (setjmp(png_jmpbuf(png)))
        throw std::runtime_error("png write failed");
    png_set_write_fn(png, &out, PngWrite, PngFlush);
    int type = channels == 1 ? PNG_COLOR_TYPE_GRAY : channels == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA;
    png_set_IHDR(png, info, png_uint_32(picture.width), png_uint_32(picture.height), 8, type,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Sized once and never grown, so the row vectors stay in place while pointers refers to their
    // data.
    std::vector<std::vector<uint8_t>> rows(size_t(picture.height));
    std::vector<png_bytep> pointers;
    for (int32_t y = 0; y < picture.height; ++y)
    {
        std::vector<uint8_t>& row = rows[size_t(y)];
        for (int32_t x = 0; x < picture.width; ++x)
        {
            const uint8_t* p = picture.Row(y) + 3 * x;
            if (channels == 1)
                row.push_back(p[0]);
            else
            {
                // PNG stores red first, so the three bytes are taken in reverse.
                row.push_back(p[2]);
                row.push_back(p[1]);
                row.push_back(p[0]);
                if (channels == 4)
                    row.push_back(alpha[size_t(y) * size_t(picture.width) + size_t(x)]);
            }
        }
        // Taken only when the row is complete, because push_back may move its data.
        pointers.push_back(row.data());
    }
    png_set_rows(png, info, pointers.data());
    // Writes header, rows and end in one call, including the passes of an interlaced picture.
    // png_set_rows kept only the pointers, so rows and pointers must live until this returns.
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<uint8_t> MakeTiff(const jvxImage::PixelBuffer& picture, int channels, int compression, bool tiled)
{
    // An array and not a pointer to a literal, because mkstemp writes the chosen name over the six
    // X.
    char name[] = "/tmp/pwtiffXXXXXX";
    int fd = mkstemp(name);
    if (fd < 0)
        throw std::runtime_error("no temp file");
    // Only the name is needed from here on; TIFFOpen opens the file again by that name.
    close(fd);
    TIFF* tif = TIFFOpen(name, "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(picture.width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(picture.height));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(channels));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, channels == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(compression));
    size_t rowBytes = size_t(picture.width) * size_t(channels);
    // The whole picture in TIFF's sample order without row padding, so that tiles and strips can
    // both be cut from it.
    std::vector<uint8_t> all(rowBytes * size_t(picture.height));
    for (int32_t y = 0; y < picture.height; ++y)
        for (int32_t x = 0; x < picture.width; ++x)
        {
            const uint8_t* p = picture.Row(y) + 3 * x;
            uint8_t* d = all.data() + size_t(y) * rowBytes + size_t(x) * size_t(channels);
            if (channels == 1)
                d[0] = p[0];
            else
            {
                d[0] = p[2];
                d[1] = p[1];
                d[2] = p[0];
            }
        }
    if (tiled)
    {
        // TIFF wants tile sides that are multiples of 16, and they must be set before the first
        // tile is written.
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16u);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, 16u);
        std::vector<uint8_t> tile(16 * 16 * size_t(channels));
        for (int32_t ty = 0; ty < picture.height; ty += 16)
            for (int32_t tx = 0; tx < picture.width; tx += 16)
            {
                // A tile is written at full size even where it hangs over the edge. At width 20
                // the second tile has 4 real columns and 12 of zeros; without the fill they would
                // show the previous tile.
                std::fill(tile.begin(), tile.end(), 0);
                // Source offsets count from the picture, target offsets from the tile: pixel (18,
                // 17) lies in the tile at (16, 16) and goes to (1 × 16 + 2) × channels, which is
                // 54 for RGB.
                for (int32_t y = ty; y < std::min(ty + 16, picture.height); ++y)
                    for (int32_t x = tx; x < std::min(tx + 16, picture.width); ++x)
                        std::memcpy(tile.data() + (size_t(y - ty) * 16 + size_t(x - tx)) * size_t(channels),
                                    all.data() + size_t(y) * rowBytes + size_t(x) * size_t(channels),
                                    size_t(channels));
                TIFFWriteTile(tif, tile.data(), uint32_t(tx), uint32_t(ty), 0, 0);
            }
    }
    else
    {
        // Small strips make even a low picture span several: 12 rows give strips of 5, 5 and 2.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 5u);
        for (int32_t y = 0; y < picture.height; ++y)
            TIFFWriteScanline(tif, all.data() + size_t(y) * rowBytes, uint32_t(y), 0);
    }
    // Closing writes what is still buffered and the directory, so the file can be read only after
    // this.
    TIFFClose(tif);
    std::vector<uint8_t> out;
    FILE* f = std::fopen(name, "rb");
    int c;
    // c is an int so that a 0xFF byte stays distinct from EOF.
    while ((c = std::fgetc(f)) != EOF)
        out.push_back(uint8_t(c));
    std::fclose(f);
    unlink(name);
    return out;
}

std::vector<uint8_t> MakeBmp(const jvxImage::PixelBuffer& picture, int bits, bool topDown)
{
    // Rows are padded to a multiple of 4 bytes. Width 5 at 24 bits is 120 bits, and (120 + 31) /
    // 32 × 4 gives 16 bytes for 15 of pixels.
    uint32_t rowBytes = ((uint32_t(picture.width) * uint32_t(bits) + 31) / 32) * 4;
    uint32_t palette = bits == 8 ? 256 * 4 : 0;
    // File header, info header and palette: 54 at 24 bits, 1078 at 8 bits. The pixels must begin
    // exactly here, so any field added below has to be counted too.
    uint32_t offset = 14 + 40 + palette;
    std::vector<uint8_t> v;
    v.push_back('B');
    v.push_back('M');
    Put32(v, offset + rowBytes * uint32_t(picture.height)); // file size
    Put32(v, 0);                                            // reserved
    Put32(v, offset);                                       // pixel offset
    Put32(v, 40);                                           // header size
    Put32(v, uint32_t(picture.width));                      // width
    // A negative height marks rows stored from the top; -3 is written as 0xFFFFFFFD.
    Put32(v, topDown ? uint32_t(-picture.height) : uint32_t(picture.height));
    Put16(v, 1);                                   // planes
    Put16(v, uint32_t(bits));                      // bit count
    Put32(v, 0);                                   // BI_RGB
    Put32(v, rowBytes * uint32_t(picture.height)); // image size
    Put32(v, 2835);
    Put32(v, 2835);
    Put32(v, bits == 8 ? 256 : 0); // colours used
    Put32(v, 0);
    // Entry i is the grey i, so a pixel's index is its grey value and p[0] can be stored
    // unchanged. At 24 bits palette is 0 and the loop does not run.
    for (uint32_t i = 0; i < palette / 4; ++i)
    {
        v.push_back(uint8_t(i));
        v.push_back(uint8_t(i));
        v.push_back(uint8_t(i));
        v.push_back(0);
    }
    for (int32_t r = 0; r < picture.height; ++r)
    {
        // Without topDown the last picture row comes first in the file: at height 3, r = 0 takes
        // row 2.
        int32_t y = topDown ? r : picture.height - 1 - r;
        size_t start = v.size();
        for (int32_t x = 0; x < picture.width; ++x)
        {
            const uint8_t* p = picture.Row(y) + 3 * x;
            if (bits == 8)
                v.push_back(p[0]);
            else
                v.insert(v.end(), p, p + 3);
        }
        // Fills the row with zeros up to rowBytes, counted from its own start, as the headers
        // before it need not end on a multiple of 4.
        v.resize(start + rowBytes, 0);
    }
    return v;
}
} // namespace enginetest
