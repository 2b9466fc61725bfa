/*
 * Builds packed 24-bit bitmaps from captured rows and saves such a bitmap as a JPEG temporary
 * file. The RGB and grey builders share one template that writes the header and turns the rows
 * over; each only supplies a function that reads a source pixel. Saving takes the bitmap over,
 * crops it if asked, and leaves the file locked against writers.
 */
#include "folidex/capture/CapturedBitmap.h"

#include "folidex/data/Image.h"

#include <wx/intl.h>

namespace
{
// Lowest byte first on any machine: 24 in two bytes is stored as 0x18, 0x00.
void PutLe(PackedDib& dib, size_t at, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        dib[at + size_t(i)] = uint8_t(value >> (8 * i));
}

template <class Pixel> PackedDib MakeDib(int width, int height, Pixel pixel)
{
    if (width <= 0 || height <= 0)
        return {};
    // Rows are padded to a multiple of four bytes: a width of 5 needs 15 and gets 16.
    const size_t stride = (size_t(width) * 3 + 3) & ~size_t(3);
    // The vector starts as zeros, so the header fields not set below and the row padding are 0.
    PackedDib dib(40 + stride * size_t(height));
    PutLe(dib, 0, 40, 4);
    PutLe(dib, 4, uint32_t(width), 4);
    PutLe(dib, 8, uint32_t(height), 4);
    PutLe(dib, 12, 1, 2);
    PutLe(dib, 14, 24, 2);
    PutLe(dib, 20, uint32_t(stride * size_t(height)), 4);
    for (int y = 0; y < height; ++y)
    {
        // The top source row goes last: with a height of 3, row 0 lands in slot 2.
        uint8_t* row = dib.data() + 40 + size_t(height - 1 - y) * stride;
        for (int x = 0; x < width; ++x)
        {
            uint8_t r, g, b;
            pixel(x, y, r, g, b);
            row[3 * x] = b;
            row[3 * x + 1] = g;
            row[3 * x + 2] = r;
        }
    }
    return dib;
}
} // namespace

std::string CaptureText(const char* text)
{
    return wxGetTranslation(wxString::FromUTF8(text), "Folidex").utf8_string();
}

PackedDib MakeDibFromRgb(int width, int height, const uint8_t* rgb)
{
    return MakeDib(width, height,
                   [&](int x, int y, uint8_t& r, uint8_t& g, uint8_t& b)
                   {
                       const uint8_t* p = rgb + (size_t(y) * size_t(width) + size_t(x)) * 3;
                       r = p[0];
                       g = p[1];
                       b = p[2];
                   });
}

PackedDib MakeDibFromGrey(int width, int height, const uint8_t* grey)
{
    return MakeDib(width, height,
                   [&](int x, int y, uint8_t& r, uint8_t& g, uint8_t& b)
                   { r = g = b = grey[size_t(y) * size_t(width) + size_t(x)]; });
}

std::string SuggestedName::fullPath() const
{
    std::string path = folder.empty() ? base : folder + "/" + base;
    if (!extension.empty())
        path += "." + extension;
    return path;
}

TempImageFilePtr SaveCapturedBitmap(PackedDib&& dib, const AcquireRequest& request, SuggestedName name)
{
    const std::runtime_error saveError(CaptureText("Sorry, there was a problem saving the image."));
    Image picture;
    if (!picture.createFromDib(std::move(dib)))
        throw saveError;
    if (request.aspectRatio != 0 && !picture.cropToAspect(request.aspectRatio))
        throw saveError;
    name.extension = "jpg";
    auto file = std::make_shared<TempImageFile>();
    file->createFor(request.folder, name.fullPath());
    // Closed so that the picture can write to the path; the lock follows only after the writing.
    file->close();
    if (!picture.saveFile(file->path()))
        throw saveError;
    // The picture lets go of the file it was saved to; the temporary file keeps it from here.
    picture.close();
    file->lockAgainstWriters();
    return file;
}
