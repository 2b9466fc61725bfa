// Picture recognition, whole-file reading and writing, and the row-by-row buffer growth the
// decoders share.
#include "platform/engine/Codec.h"

#include "platform/engine/IBitmap.h"
#include "platform/engine/Transform.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace jvxImage
{
// Recognises a picture by its leading bytes, has the matching decoder unpack it, then settles the
// pixel format and shrinks it to the requested box. The decoders can share RowWriter, which keeps
// a pointer to the caller's buffer and extends it one row per call, so Begin must succeed first
// and the buffer must outlive the writer. The file functions move whole files between disk and
// memory and turn errno values into result codes.
PictureKind SniffPicture(const uint8_t* data, size_t size)
{
    if (size >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0)
        return PictureKind::Png;
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return PictureKind::Jpeg;
    if (size >= 4 && (std::memcmp(data, "II*\0", 4) == 0 || std::memcmp(data, "MM\0*", 4) == 0))
        return PictureKind::Tiff;
    if (size >= 2 && data[0] == 'B' && data[1] == 'M')
        return PictureKind::Bmp;
    return PictureKind::Unknown;
}

HRESULT DecodePicture(const uint8_t* data, size_t size, const DecodeOptions& options, DecodedPicture& out)
{
    if (options.depth != 0 && options.depth != 8 && options.depth != 24)
        return E_INVALIDARG;
    HRESULT hr = E_NOT_A_PICTURE;
    try
    {
        switch (SniffPicture(data, size))
        {
        case PictureKind::Jpeg:
            hr = DecodeJpeg(data, size, options, out);
            break;
        case PictureKind::Png:
            hr = DecodePng(data, size, options, out);
            break;
        case PictureKind::Tiff:
            hr = DecodeTiff(data, size, options, out);
            break;
        case PictureKind::Bmp:
            hr = DecodeBmp(data, size, options, out);
            break;
        case PictureKind::Unknown:
            return E_NOT_A_PICTURE;
        }
    }
    catch (const std::bad_alloc&)
    {
        return E_OUTOFMEMORY;
    }
    if (FAILED(hr))
        return hr;
    // The decoders give BGR, or grey for grey files; settle the depth asked for.
    PixelFormat want = options.depth == 8 ? PixelFormat::Grey8 : PixelFormat::Bgr24;
    // Depth 0 keeps whatever format the decoder chose, so the conversion is asked for the format
    // the buffer already has.
    if (options.depth == 0)
        want = out.buffer.format;
    hr = out.buffer.ConvertTo(want);
    if (FAILED(hr))
        return hr;
    // A decoder may already have shrunk the picture, but only roughly. A 3000 × 2000 JPEG for a
    // 400 × 400 box arrives as 750 × 500, and this step brings it to 400 × 267.
    if (options.boxWidth > 0 && options.boxHeight > 0)
    {
        int32_t w = 0, h = 0;
        FitInsideBox(out.buffer.width, out.buffer.height, options.boxWidth, options.boxHeight, w, h);
        if (w != out.buffer.width || h != out.buffer.height)
            hr = ScaleSmooth(out.buffer, w, h);
    }
    return hr;
}

void FitInsideBox(int32_t w, int32_t h, int32_t boxW, int32_t boxH, int32_t& outW, int32_t& outH)
{
    outW = w;
    outH = h;
    // Empty sizes and pictures that already fit come back unchanged, which also keeps the
    // divisions below away from zero.
    if (w <= 0 || h <= 0 || (w <= boxW && h <= boxH))
        return;
    // Compare w/boxW against h/boxH without rounding: the tighter side sets the scale.
    if (int64_t(w) * boxH >= int64_t(h) * boxW)
    {
        outW = boxW;
        // Adding half the divisor rounds to nearest, and the 64-bit product cannot overflow. 3000
        // × 2000 in a 400 × 400 box gives (800000 + 1500) / 3000 = 267. A 5000 × 3 strip in 100 ×
        // 100 would round to 0 rows, so the lower bound makes it 1.
        outH = int32_t(std::max<int64_t>(1, (int64_t(h) * boxW + w / 2) / w));
    }
    else
    {
        outH = boxH;
        outW = int32_t(std::max<int64_t>(1, (int64_t(w) * boxH + h / 2) / h));
    }
}

HRESULT RowWriter::Begin(PixelBuffer& buffer, int32_t width, int32_t height, PixelFormat format,
                         size_t inputSize)
{
    if (width <= 0 || height <= 0 || !PixelBuffer::SizeAllowed(width, height))
        return E_NOT_A_PICTURE;
    m_buffer = &buffer;
    m_rows = 0;
    buffer = PixelBuffer{};
    buffer.width = width;
    buffer.height = height;
    buffer.format = format;
    buffer.stride = PixelBuffer::StrideFor(width, format);
    // Reserve what a picture of ordinary compression needs; beyond that the buffer grows as rows
    // really arrive, so a small file that claims a huge size cannot make us allocate it.
    size_t full = buffer.stride * size_t(height);
    // The first test keeps the multiplication from wrapping. An input of 1000 bytes reserves at
    // most 64000 bytes plus 4 MiB, however large the size in its header.
    size_t hint = inputSize > (SIZE_MAX / 64) ? full : inputSize * 64 + (size_t(4) << 20);
    try
    {
        buffer.pixels.reserve(std::min(full, hint));
    }
    catch (const std::bad_alloc&)
    {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

uint8_t* RowWriter::Next()
{
    // Null also answers a call before Begin or after the last row, not just a failed allocation.
    if (!m_buffer || m_rows >= m_buffer->height)
        return nullptr;
    try
    {
        // Growing may move the pixels, so a row pointer from an earlier call must not be used
        // after this one. The row count goes up only once the resize has succeeded.
        m_buffer->pixels.resize(m_buffer->stride * size_t(m_rows + 1));
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
    // The decoder fills the row; the padding after it is cleared here.
    uint8_t* row = m_buffer->Row(m_rows++);
    size_t used = m_buffer->RowBytes();
    std::memset(row + used, 0, m_buffer->stride - used);
    return row;
}

static HRESULT FromErrno(int error)
{
    // ENOTDIR means that a part of the path is not a directory, so the file cannot exist there
    // either.
    if (error == ENOENT || error == ENOTDIR)
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    if (error == EACCES || error == EPERM)
        return E_ACCESSDENIED;
    return E_FAIL;
}

HRESULT ReadWholeFile(const std::string& path, std::vector<uint8_t>& out)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return FromErrno(errno);
    struct stat st
    {
    };
    // Directories, pipes and devices are refused, since their reported size does not say how much
    // can be read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        ::close(fd);
        return E_NOT_A_PICTURE;
    }
    if (st.st_size > kMaxPictureFileBytes)
    {
        ::close(fd);
        return E_NOT_A_PICTURE;
    }
    HRESULT hr = S_OK;
    try
    {
        out.resize(size_t(st.st_size));
        size_t done = 0;
        while (done < out.size())
        {
            // One read may deliver less than asked for, so the loop continues from the bytes
            // already received; a call interrupted by a signal is simply repeated.
            ssize_t n = ::read(fd, out.data() + done, out.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
            {
                // A return of 0 means the file ended before the size fstat gave, for example
                // because it was shortened meanwhile. That sets no errno, hence the separate code.
                hr = n < 0 ? FromErrno(errno) : E_FAIL;
                break;
            }
            done += size_t(n);
        }
    }
    catch (const std::bad_alloc&)
    {
        hr = E_OUTOFMEMORY;
    }
    ::close(fd);
    return hr;
}

HRESULT WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // O_TRUNC drops the old contents as soon as the open succeeds, before any new byte is written.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return FromErrno(errno);
    size_t done = 0;
    while (done < bytes.size())
    {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            // The error is saved first because close may overwrite errno.
            int error = errno;
            ::close(fd);
            return error == ENOSPC ? STG_E_MEDIUMFULL : FromErrno(error);
        }
        done += size_t(n);
    }
    // Some file systems report a failed write only at close, so its result decides about success
    // too.
    if (::close(fd) != 0)
        return FromErrno(errno);
    return S_OK;
}
} // namespace jvxImage
