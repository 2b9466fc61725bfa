// zlib packing and unpacking of byte buffers.
#include "shared/foundation/ByteCompression.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

std::vector<BYTE> CompressBytes(const void* source, size_t length, int level)
{
    if (!source && length != 0)
        return {};
    // zlib's own bound: one call is always enough, for any length (the sizes are 64-bit).
    size_t capacity = size_t(compressBound(uLong(length)));
    if (length > std::numeric_limits<uLong>::max())
        return {};
    static const BYTE empty = 0;
    const auto* input = source ? static_cast<const Bytef*>(source) : &empty;
    for (;;)
    {
        std::vector<BYTE> out(capacity);
        uLongf produced = uLongf(out.size());
        int result = compress2(out.data(), &produced, input, uLong(length), level);
        if (result == Z_OK)
        {
            out.resize(produced);
            return out;
        }
        if (result != Z_BUF_ERROR || capacity > std::numeric_limits<size_t>::max() / 2)
            return {};
        capacity *= 2;
    }
}

std::vector<BYTE> UncompressBytes(const void* source, size_t length, size_t maxOutput)
{
    if (!source || length == 0 || length > std::numeric_limits<uLong>::max())
        return {};
    // Texts rarely pack better than 16 to 1: that first buffer usually takes one call.
    size_t capacity = length > maxOutput / 16 ? maxOutput : std::max<size_t>(16 * length, 64);
    capacity = std::min(capacity, maxOutput);
    for (;;)
    {
        std::vector<BYTE> out(capacity);
        uLongf produced = uLongf(out.size());
        uLong consumed = uLong(length);
        int result = uncompress2(out.data(), &produced, static_cast<const Bytef*>(source), &consumed);
        if (result == Z_OK)
        {
            out.resize(produced);
            return out;
        }
        // Z_BUF_ERROR with room left in the buffer is a stream that ends too early, not a buffer
        // too small: doubling would never end.
        if (result != Z_BUF_ERROR || produced < out.size() || capacity >= maxOutput)
            return {};
        capacity = capacity > maxOutput / 2 ? maxOutput : capacity * 2;
    }
}
