// The engine's stream form of a bitmap: a fixed header followed by zlib-compressed rows, the
// mask and the extra data, each with its length in the header, so a reader stops exactly where
// the writer stopped. Equal content and options always give equal bytes.
#pragma once

#include "platform/engine/PixelBuffer.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace jvxImage
{
// Header layout, little-endian:
//   0  magic "JVXB"                                   (4)
//   4  version, 1                                      (2)
//   6  flags: bit 0 mask plane, bit 1 extra data,
//      bit 2 mask colour, bit 3 JPEG hint              (2)
//   8  width                                           (4)
//  12  height                                          (4)
//  16  pixel format: 1 BGR 24-bit, 2 grey 8-bit        (1)
//  17  row predictor: 0 none, 1 left, 2 average        (1)
//  18  reserved, 0                                     (2)
//  20  mask colour 0x00BBGGRR, 0xFFFFFFFF none         (4)
//  24  length of the compressed pixel rows             (4)
//  28  length of the compressed mask, 0 without        (4)
//  32  length of the extra data, 0 without             (4)
//  36  the three parts, in this order
inline constexpr size_t kStreamHeaderSize = 36;
inline constexpr uint8_t kStreamMagic[4] = {'J', 'V', 'X', 'B'};

enum StreamFlags : uint16_t
{
    kStreamHasMask = 1,
    kStreamHasExtra = 2,
    kStreamHasMaskColor = 4,
    kStreamJpegHint = 8,
};

/// What the stream form carries besides the pixels.
struct StreamContent
{
    PixelBuffer buffer;
    int32_t maskColor = -1;
    bool jpegHint = false;
    std::vector<uint8_t> extra;
};

/// Reads exactly `size` bytes or fails; the stream form's reader never asks for more than the
/// form holds.
using ByteReader = std::function<HRESULT(void* target, size_t size)>;

/// How the stream form's planes are compressed. Each writes the same form, read the same way,
/// and equal content gives equal bytes within each; the bytes differ between them.
enum class StreamCompression
{
    /// zlib at level 6: the bytes content keys are made from.
    Default,
    /// zlib's fastest level: larger, quicker to write.
    Fastest,
    /// libdeflate at level 6: about as small as the default (mostly smaller) and about three
    /// times quicker to write.
    Quick,
};

/// Encodes the stream form: `withExtra` includes the extra data, `predictor` 0, 1 or 2.
HRESULT WriteStreamForm(const StreamContent& content, bool withExtra, int predictor,
                        std::vector<uint8_t>& out,
                        StreamCompression compression = StreamCompression::Default);

/// Decodes one stream form. E_NOT_A_PICTURE for a bad header, inconsistent lengths, corrupt
/// compressed data or a short read; memory grows only with data actually inflated.
HRESULT ReadStreamForm(const ByteReader& read, StreamContent& out);

/// Decodes from a header already read (the first kStreamHeaderSize bytes) and the rest through `read`.
HRESULT ReadStreamFormAfterHeader(const uint8_t header[kStreamHeaderSize], const ByteReader& read,
                                  StreamContent& out);
} // namespace jvxImage
