/*
 * Keeps a picture file's bytes in memory and answers from them: page sizes, EXIF texts and decoded
 * bitmaps. Open fills the byte buffer and the header that the other methods read, so it has to
 * succeed before GetTag or LoadBitmap can deliver. LoadBitmap checks the announced size and then
 * takes one of two ways: later TIFF pages go through DecodeTiffPage, the rest through
 * DecodePicture. EXIF data is parsed at the first GetTag call after an Open.
 */
#include "platform/engine/reader/ImageFileReader.h"

#include "platform/engine/Bitmap.h"
#include "platform/engine/Codec.h"
#include "platform/engine/reader/TiffPages.h"
#include "platform/win/Files.h"

#include <cerrno>
#include <cstdio>
#include <memory>

namespace jvxImage
{
namespace
{
HRESULT FromErrno(int error)
{
    if (error == ENOENT || error == ENOTDIR)
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    if (error == EACCES || error == EPERM)
        return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    // Other errors keep the low 12 bits of errno above 0x1000: errno 5 becomes code 0x1005.
    return MAKE_HRESULT(1, FACILITY_WIN32, 0x1000 + (error & 0xFFF));
}

struct FileClose
{
    void operator()(FILE* file) const { std::fclose(file); }
};
} // namespace

HRESULT ImageFileReader::Open(std::u16string_view path, const Progress& progress)
{
    // Cleared before the file is touched, so after a failed Open the header is unknown and
    // LoadBitmap answers E_UNEXPECTED instead of showing the previous picture.
    m_bytes.clear();
    m_header = {};
    m_exif = {};
    m_exifLoaded = false;
    std::unique_ptr<FILE, FileClose> file(std::fopen(ToNativePath(path).c_str(), "rb"));
    if (!file)
        return FromErrno(errno);
    if (std::fseek(file.get(), 0, SEEK_END) != 0)
        return FromErrno(errno);
    const long end = std::ftell(file.get());
    if (end < 0)
        return FromErrno(errno);
    if (uint64_t(end) > kMaxReaderFile)
        return E_NOT_A_PICTURE;
    std::rewind(file.get());
    const uint64_t total = uint64_t(end);
    try
    {
        m_bytes.resize(size_t(total));
    }
    catch (const std::bad_alloc&)
    {
        return E_OUTOFMEMORY;
    }
    uint64_t done = 0;
    while (done < total)
    {
        // The last block may be short: 70000 bytes are asked for as 32768, 32768 and 4464.
        const size_t want = size_t(std::min<uint64_t>(kReaderBlock, total - done));
        const size_t got = std::fread(m_bytes.data() + done, 1, want, file.get());
        if (got == 0)
        {
            if (std::ferror(file.get()))
                return FromErrno(errno);
            break; // the file became shorter while it was read
        }
        done += got;
        if (progress)
            progress(done, total);
    }
    // Drops the zero-filled tail left when the file shrank, so the decoders see only bytes that
    // were read.
    m_bytes.resize(size_t(done));
    m_header = ReadPictureHeader(m_bytes.data(), m_bytes.size());
    if (!m_header.known)
        return E_NOT_A_PICTURE;
    return S_OK;
}

PageSize ImageFileReader::GetImageSize(int index) const
{
    if (index < 0 || size_t(index) >= m_header.pages.size())
        return {};
    return m_header.pages[size_t(index)];
}

bool ImageFileReader::GetTag(int tag, std::u16string& text) const
{
    if (!m_header.known)
        return false;
    if (!m_exifLoaded)
    {
        // Only a JPEG file carries its EXIF block where the EXIF reader looks for it.
        auto* self = const_cast<ImageFileReader*>(this);
        // Set before loading, so a file without EXIF data is not searched again at the next call.
        self->m_exifLoaded = true;
        if (m_bytes.size() > 2 && m_bytes[0] == 0xFF && m_bytes[1] == 0xD8)
            self->m_exif.Load(m_bytes.data(), m_bytes.size());
    }
    return m_exif.GetTag(tag, text);
}

HRESULT ImageFileReader::LoadBitmap(LONG depth, int32_t boxWidth, int32_t boxHeight, ComPtr<IBitmap>& out,
                                    int page, int jpegScale) const
{
    out = nullptr;
    if (!m_header.known)
        return E_UNEXPECTED;
    const PageSize size = GetImageSize(page);
    if (size.width <= 0 || size.height <= 0)
        return E_NOT_A_PICTURE;
    // The sides are tested before the product: two 32-bit sides from a PNG header could overflow
    // int64_t when multiplied.
    if (size.width > kMaxSide || size.height > kMaxSide || size.width * size.height > kMaxReaderPixels)
        return E_PICTURE_TOO_LARGE;
    if (page > 0 && m_bytes[0] != 0xFF && m_bytes[0] != 0x89 && m_bytes[0] != 'B')
    {
        // A later page of a TIFF file: the engine's decoder reads the first page only.
        HRESULT hr = DecodeTiffPage(m_bytes.data(), m_bytes.size(), page, out);
        if (SUCCEEDED(hr) && boxWidth > 0 && boxHeight > 0)
        {
            int32_t w = 0, h = 0;
            FitInsideBox(int32_t(size.width), int32_t(size.height), boxWidth, boxHeight, w, h);
            // The page is decoded whole first and only then shrunk to the box.
            hr = out->ResizeAlt(w, h, 24);
        }
        LONG w = 0, h = 0;
        // DecodeTiffPage delivers 24 bits, so depth 8 needs this second step; the size is asked of
        // the bitmap because the box may have changed it.
        if (SUCCEEDED(hr) && depth == 8 && SUCCEEDED(out->GetWidth(&w)) && SUCCEEDED(out->GetHeight(&h)))
            hr = out->Resize(w, h, 8);
        if (FAILED(hr))
            out = nullptr;
        return hr;
    }
    DecodeOptions options;
    options.depth = int(depth);
    options.boxWidth = boxWidth;
    options.boxHeight = boxHeight;
    if (jpegScale == 2 || jpegScale == 4 || jpegScale == 8)
        options.jpegReduction = [jpegScale](int32_t, int32_t) { return jpegScale; };
    DecodedPicture picture;
    const HRESULT hr = DecodePicture(m_bytes.data(), m_bytes.size(), options, picture);
    if (FAILED(hr))
        return hr;
    ComPtr<Bitmap> bitmap = MakeCom<Bitmap>();
    bitmap->Assign(std::move(picture.buffer), -1, picture.fromJpeg, std::move(picture.metadata));
    out = ComPtr<IBitmap>(bitmap.Get());
    return S_OK;
}
} // namespace jvxImage
