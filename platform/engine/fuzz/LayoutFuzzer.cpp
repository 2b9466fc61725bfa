// Fuzz target: a layout's stream form of arbitrary bytes (elements, frames, nested layouts and
// effects) reads or is refused as not a picture; what reads writes back to the same bytes.
#include "platform/engine/Composite.h"
#include "platform/engine/Engine.h"
#include "platform/engine/MemoryStream.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    jvxImage::RegisterEngineClasses();
    ComPtr<jvxImage::MemoryStream> in = MakeCom<jvxImage::MemoryStream>();
    in->bytes.assign(data, data + size);
    ComPtr<jvxImage::Composite> layout = MakeCom<jvxImage::Composite>();
    if (FAILED(layout->LoadFromStream(in.Get())))
        return 0;
    ComPtr<jvxImage::MemoryStream> out = MakeCom<jvxImage::MemoryStream>();
    if (FAILED(layout->SaveToStream(out.Get())))
        std::abort();
    out->pos = 0;
    ComPtr<jvxImage::Composite> again = MakeCom<jvxImage::Composite>();
    ComPtr<jvxImage::MemoryStream> second = MakeCom<jvxImage::MemoryStream>();
    if (FAILED(again->LoadFromStream(out.Get())) || FAILED(again->SaveToStream(second.Get())) ||
        second->bytes != out->bytes)
        std::abort();
    return 0;
}
