// Hostile DIB headers and lengths: the first 8 bytes are the length the message announces, the
// rest the bytes that arrived. A DIB the check passes must fit that length and what arrived,
// and must load in the engine without reading beyond it.
#include "platform/engine/Engine.h"
#include "platform/engine/IBitmapSample.h"
#include "plenwick/images/hot/HotDib.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 8)
        return 0;
    uint64_t announced = 0;
    std::memcpy(&announced, data, 8);
    const uint8_t* dib = data + 8;
    const size_t arrived = size - 8;
    const DibCheck check = CheckDib(dib, arrived, announced);
    if (check.problem != DibProblem::None)
        return 0;
    if (check.packedSize > announced || check.packedSize < kDibHeaderBytes)
        std::abort();
    if (check.packedSize <= arrived && check.packedSize <= (uint64_t(1) << 24))
    {
        // What the intake copies: exactly the packed size.
        std::vector<uint8_t> block(dib, dib + check.packedSize);
        static const bool registered = (jvxImage::RegisterEngineClasses(), true);
        (void)registered;
        ComPtr<jvxImage::IBitmap> bitmap = jvxImage::CreateBitmap();
        if (auto loader = bitmap.As<jvxImage::IBitmapDib>())
            loader->LoadDib(block.data(), block.size(), 0);
    }
    return 0;
}
