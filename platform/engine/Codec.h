// Picture codecs of the engine: recognise and decode BMP, PNG, JPEG and TIFF bytes into a
// PixelBuffer, and encode JPEG. Plain C++ over libjpeg-turbo, libpng and libtiff.
#pragma once

#include "platform/engine/PixelBuffer.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace jvxImage
{
enum class PictureKind
{
    Unknown,
    Bmp,
    Png,
    Jpeg,
    Tiff,
};

/// The kind a byte block's signature names; Unknown for anything else (too short included).
PictureKind SniffPicture(const uint8_t* data, size_t size);

struct DecodeOptions
{
    /// 24: BGR, 8: grey, 0: the file's own (grey files stay grey, all else BGR).
    int depth = 24;
    /// When both are above 0 the picture is fitted inside this box (aspect kept, never enlarged);
    /// a JPEG is then decoded at the smallest scale that still covers the box.
    int32_t boxWidth = 0;
    int32_t boxHeight = 0;
    /// Without a box: when set, a JPEG is decoded at 1/d of its size, d (2, 4 or 8; anything
    /// else: whole) its answer for the file's width and height.
    std::function<int(int32_t width, int32_t height)> jpegReduction;
    /// Most memory a decoder library may take for its own buffers (the whole-picture
    /// coefficients of a progressive JPEG); beyond it the picture is refused. 0: 256 bytes per
    /// input byte plus 128 MiB.
    size_t memoryLimit = 0;
};

struct DecodedPicture
{
    PixelBuffer buffer;
    bool fromJpeg = false;
    /// Metadata blocks of the file (JPEG APP1 and APP2), at most 512 KiB; empty when none.
    std::vector<uint8_t> metadata;
};

/// Largest metadata block kept with a picture.
inline constexpr size_t kMaxMetadata = 512 * 1024;

/// Decodes a whole picture file held in memory. E_NOT_A_PICTURE for unknown, truncated or
/// corrupt data and for pictures beyond the engine's size limits; E_OUTOFMEMORY when allocation
/// fails. Memory grows with the rows actually decoded, never with a size claimed by the header.
HRESULT DecodePicture(const uint8_t* data, size_t size, const DecodeOptions& options, DecodedPicture& out);

HRESULT DecodeJpeg(const uint8_t* data, size_t size, const DecodeOptions& options, DecodedPicture& out);
HRESULT DecodePng(const uint8_t* data, size_t size, const DecodeOptions& options, DecodedPicture& out);
HRESULT DecodeTiff(const uint8_t* data, size_t size, const DecodeOptions& options, DecodedPicture& out);
HRESULT DecodeBmp(const uint8_t* data, size_t size, const DecodeOptions& options, DecodedPicture& out);

/// Encodes JPEG: quality 1-100; grey writes one channel; subFormat 0 (4:2:0), 1 (4:4:4) or
/// 2 (progressive 4:2:0). E_INVALIDARG for other values or an empty picture.
HRESULT EncodeJpeg(const PixelBuffer& picture, int quality, bool grey, int subFormat,
                   std::vector<uint8_t>& out);

/// Encodes PNG, 8 bits a channel: RGB or grey, with the mask plane (when there is one) as the
/// alpha channel. E_INVALIDARG for an empty picture.
HRESULT EncodePng(const PixelBuffer& picture, std::vector<uint8_t>& out);

/// The largest picture file the engine reads.
inline constexpr int64_t kMaxPictureFileBytes = int64_t(1) << 30;

/// Reads a whole file (UTF-8 path). HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) when missing, an
/// errno-based failure otherwise; files above kMaxPictureFileBytes are refused as
/// E_NOT_A_PICTURE.
HRESULT ReadWholeFile(const std::string& path, std::vector<uint8_t>& out);
/// Writes a whole file, replacing it (UTF-8 path).
HRESULT WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes);

/// The size of `w` × `h` fitted inside box × box (aspect kept, at least 1 × 1, never enlarged).
void FitInsideBox(int32_t w, int32_t h, int32_t boxW, int32_t boxH, int32_t& outW, int32_t& outH);

/// Grows a buffer row by row while a decoder delivers them, so memory follows the decoded data.
class RowWriter
{
public:
    /// E_NOT_A_PICTURE when the size is outside the engine's limits or empty.
    HRESULT Begin(PixelBuffer& buffer, int32_t width, int32_t height, PixelFormat format, size_t inputSize);
    /// The next row to fill, or null when allocation failed.
    uint8_t* Next();
    int32_t Rows() const { return m_rows; }

private:
    PixelBuffer* m_buffer = nullptr;
    int32_t m_rows = 0;
};
} // namespace jvxImage
