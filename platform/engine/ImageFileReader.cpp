// ImageFileReader: the images and sizes of a picture file read from its header (TIFF pages
// through libtiff), and its Exif tags through the engine's EXIF reader (ExifTags). Every offset and length of
// the header is checked against the file before it is read.
#include "platform/engine/IImageFileReader.h"

#include "platform/com/Bstr.h"
#include "platform/com/ClassRegistry.h"
#include "platform/engine/Codec.h"
#include "platform/engine/ExifTags.h"
#include "platform/engine/PixelBuffer.h"
#include "platform/win/Files.h"

#include <tiffio.h>

#include <cstdarg>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace jvxImage
{
namespace
{
// Reads a picture file whole into memory, lets SniffPicture name its kind and takes the pixel
// sizes from the header with the parser for that kind. A size passes Plausible before it is
// listed, so what the getters return is positive and within the engine's limits. Open must succeed
// before the getters have anything to give; they work from the stored results and do not go back
// to the file.
uint32_t Be16(const uint8_t* p)
{
    return uint32_t(p[0]) << 8 | p[1];
}

uint32_t Be32(const uint8_t* p)
{
    return Be16(p) << 16 | Be16(p + 2);
}

// BMP fields are little-endian; joining single bytes also avoids a misaligned read.
uint32_t Le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

using Sizes = std::vector<std::pair<LONG, LONG>>;

// SizeAllowed accepts 0, so the positive test is made here. The 64-bit parameters keep a PNG width
// of 0x80000000 at 2147483648, which is refused, instead of letting it turn negative.
bool Plausible(int64_t w, int64_t h)
{
    return w > 0 && h > 0 && PixelBuffer::SizeAllowed(w, h);
}

// The frame header of a JPEG file: the first SOFn marker (not DHT, JPG or DAC).
bool JpegSize(const std::vector<uint8_t>& b, Sizes& sizes)
{
    // The two bytes of the start marker are skipped; from here on, `at` stands on the 0xFF of a
    // marker.
    size_t at = 2;
    while (at + 4 <= b.size())
    {
        if (b[at] != 0xFF)
            return false;
        const uint8_t marker = b[at + 1];
        // A marker may be preceded by fill bytes of 0xFF. Moving one byte makes FF FF C0 read as
        // FF C0 on the next turn.
        if (marker == 0xFF)
        {
            ++at;
            continue;
        }
        // These markers stand alone, with no length after them, so reading one would take the next
        // marker for a length.
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01)
        {
            at += 2;
            continue;
        }
        // The length counts its own two bytes but not the marker. A segment at 2 with length 16 is
        // therefore followed by the next marker at 20.
        const size_t length = Be16(&b[at + 2]);
        if (length < 2 || at + 2 + length > b.size())
            return false;
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
        {
            // 4 length (2), precision (1), height (2), width (2).
            if (length < 7)
                return false;
            const int64_t h = Be16(&b[at + 5]), w = Be16(&b[at + 7]);
            if (!Plausible(w, h))
                return false;
            sizes.emplace_back(LONG(w), LONG(h));
            return true;
        }
        // After the start of scan comes coded data without segments, and after the end marker
        // nothing, so a frame header can no longer follow.
        if (marker == 0xDA || marker == 0xD9)
            return false;
        at += 2 + length;
    }
    return false;
}

// PNG requires IHDR to be the first chunk, so fixed offsets are enough and no chunk walk is
// needed.
bool PngSize(const std::vector<uint8_t>& b, Sizes& sizes)
{
    // 8 signature, 8 length (4), 12 "IHDR", 16 width (4), 20 height (4).
    if (b.size() < 24 || std::memcmp(&b[12], "IHDR", 4) != 0)
        return false;
    const int64_t w = Be32(&b[16]), h = Be32(&b[20]);
    if (!Plausible(w, h))
        return false;
    sizes.emplace_back(LONG(w), LONG(h));
    return true;
}

bool BmpSize(const std::vector<uint8_t>& b, Sizes& sizes)
{
    // 14 header size (4), then a core header (width, height: 2 each) or a larger one (4 each).
    if (b.size() < 26)
        return false;
    const uint32_t header = Le32(&b[14]);
    // A header size that neither branch knows leaves 0 x 0, which Plausible refuses.
    int64_t w = 0, h = 0;
    if (header == 12)
    {
        w = b[18] | b[19] << 8;
        h = b[20] | b[21] << 8;
    }
    else if (header >= 40 && b.size() >= 26)
    {
        // Both fields are signed, and a negative height marks rows stored top-down: -480 means 480
        // rows. Negating in 64 bits holds even for the lowest 32-bit value.
        w = int32_t(Le32(&b[18]));
        h = int32_t(Le32(&b[22]));
        if (h < 0)
            h = -h;
    }
    if (!Plausible(w, h))
        return false;
    sizes.emplace_back(LONG(w), LONG(h));
    return true;
}

// The handle passed to libtiff's callbacks. It borrows the file bytes, so they and this struct
// must outlive the TIFF object.
struct TiffInput
{
    const std::vector<uint8_t>* bytes;
    toff_t at = 0;
};

tmsize_t TiffRead(thandle_t handle, void* target, tmsize_t length)
{
    auto* in = static_cast<TiffInput*>(handle);
    const size_t size = in->bytes->size();
    // TiffSeek does not limit the position, so it may lie past the end; without this test the
    // subtraction below would wrap.
    if (in->at >= size || length <= 0)
        return 0;
    const size_t n = std::min<size_t>(size_t(length), size - in->at);
    std::memcpy(target, in->bytes->data() + in->at, n);
    in->at += n;
    return tmsize_t(n);
}
tmsize_t TiffWrite(thandle_t, void*, tmsize_t)
{
    return 0;
}
toff_t TiffSeek(thandle_t handle, toff_t offset, int whence)
{
    auto* in = static_cast<TiffInput*>(handle);
    const toff_t base = whence == SEEK_CUR ? in->at : whence == SEEK_END ? in->bytes->size() : 0;
    in->at = base + offset;
    return in->at;
}
int TiffClose(thandle_t)
{
    return 0;
}
toff_t TiffSize(thandle_t handle)
{
    return static_cast<TiffInput*>(handle)->bytes->size();
}
// A nonzero result tells libtiff that the message is dealt with, so its global handler prints
// nothing.
int TiffQuiet(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

bool TiffSizes(const std::vector<uint8_t>& b, Sizes& sizes)
{
    TiffInput input{&b, 0};
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options)
        return false;
    TIFFOpenOptionsSetErrorHandlerExtR(options, TiffQuiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, TiffQuiet, nullptr);
    // No single allocation by libtiff may exceed 64 MiB, whatever counts the file claims.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(64) << 20);
    // The "m" turns off memory mapping, which is why the two mapping callbacks can be null.
    TIFF* tif = TIFFClientOpenExt("memory", "rm", &input, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize,
                                  nullptr, nullptr, options);
    TIFFOpenOptionsFree(options);
    if (!tif)
        return false;
    // A directory chain is followed at most 1,000 steps (libtiff itself stops at a loop).
    int pages = 0;
    // Opening has already read the first directory, so the body runs before the first
    // TIFFReadDirectory. A page without a plausible size is left out, and image indexes count just
    // the pages kept.
    do
    {
        uint32_t w = 0, h = 0;
        if (TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) && TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h) &&
            Plausible(w, h))
            sizes.emplace_back(LONG(w), LONG(h));
    } while (++pages < 1000 && TIFFReadDirectory(tif));
    TIFFClose(tif);
    return !sizes.empty();
}

class ImageFileReader : public ComObject<IImageFileReader, IExifTags>
{
public:
    HRESULT Open(const OLECHAR* path) override
    {
        // Earlier results go first, so a failed Open leaves an empty reader and not the sizes of
        // the previous file.
        m_sizes.clear();
        m_exif = {};
        m_hasExif = false;
        m_dataSize = 0;
        if (!path || !*path)
            return E_INVALIDARG;
        std::vector<uint8_t> bytes;
        HRESULT hr = ReadWholeFile(ToNativePath(path), bytes);
        if (FAILED(hr))
            return hr;
        Sizes sizes;
        bool read = false;
        switch (SniffPicture(bytes.data(), bytes.size()))
        {
        case PictureKind::Jpeg:
            read = JpegSize(bytes, sizes);
            break;
        case PictureKind::Png:
            read = PngSize(bytes, sizes);
            break;
        case PictureKind::Bmp:
            read = BmpSize(bytes, sizes);
            break;
        case PictureKind::Tiff:
            read = TiffSizes(bytes, sizes);
            break;
        default:
            break;
        }
        if (!read)
            return E_NOT_A_PICTURE;
        m_sizes = std::move(sizes);
        // A file too large for a signed 32-bit count is reported as 2147483647 bytes.
        m_dataSize = LONG(std::min<size_t>(bytes.size(), 0x7FFFFFFF));
        // Only a JPEG file carries its EXIF block where libexif looks for it.
        if (SniffPicture(bytes.data(), bytes.size()) == PictureKind::Jpeg)
            m_hasExif = m_exif.Load(bytes.data(), bytes.size());
        return S_OK;
    }
    HRESULT GetImageCount(LONG* count) override
    {
        if (!count)
            return E_POINTER;
        *count = LONG(m_sizes.size());
        return S_OK;
    }
    HRESULT GetImageSize(LONG index, LONG* width, LONG* height) override
    {
        if (!width || !height)
            return E_POINTER;
        if (index < 0 || size_t(index) >= m_sizes.size())
            return E_INVALIDARG;
        *width = m_sizes[size_t(index)].first;
        *height = m_sizes[size_t(index)].second;
        return S_OK;
    }
    HRESULT GetWidth(LONG* width) override
    {
        // GetImageSize demands both pointers, so the unwanted side gets a local. A null `width`
        // still gives E_POINTER, and a reader without images E_INVALIDARG.
        LONG height = 0;
        return GetImageSize(0, width, &height);
    }
    HRESULT GetHeight(LONG* height) override
    {
        LONG width = 0;
        return GetImageSize(0, &width, height);
    }
    HRESULT GetDataSize(LONG* size) override
    {
        if (!size)
            return E_POINTER;
        *size = m_dataSize;
        return S_OK;
    }
    HRESULT GetTag(LONG tag, VARIANT* value) override
    {
        if (!value)
            return E_POINTER;
        // This releases what the variant held, so the caller must pass an initialised one. When no
        // tag is found it stays empty and the result is S_FALSE, which SUCCEEDED accepts.
        VariantClear(value);
        std::u16string text;
        if (!m_hasExif || tag < 0 || tag > 0xFFFF || !m_exif.GetTag(int(tag), text) || text.empty())
            return S_FALSE;
        while (!text.empty() && text.back() == u' ')
            text.pop_back();
        value->vt = VT_BSTR;
        // The string now belongs to the caller, who frees it by clearing the variant.
        value->bstrVal = SysAllocStringLen(text.data(), UINT(text.size()));
        return S_OK;
    }

private:
    Sizes m_sizes;
    LONG m_dataSize = 0;
    ExifTags m_exif;
    bool m_hasExif = false;
};

HRESULT MakeReader(REFIID riid, void** object)
{
    *object = nullptr;
    // The local pointer gives up its reference on return; the one QueryInterface adds keeps the
    // object alive, and an unsupported interface leaves none.
    ComPtr<ImageFileReader> made = MakeCom<ImageFileReader>();
    return made->QueryInterface(riid, object);
}
} // namespace

void RegisterImageFileReaderClass()
{
    DWORD cookie = 0;
    CoRegisterClassObject(CLSID_ImageFileReader, &MakeReader, &cookie);
}
} // namespace jvxImage
