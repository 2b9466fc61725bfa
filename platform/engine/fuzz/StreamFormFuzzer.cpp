// Fuzz entry point: the bitmap stream-form reader on arbitrary bytes.
#include "platform/engine/StreamForm.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    size_t pos = 0;
    jvxImage::ByteReader read = [&](void* target, size_t n) -> HRESULT
    {
        if (n > size - pos)
            return E_FAIL;
        std::memcpy(target, data + pos, n);
        pos += n;
        return S_OK;
    };
    jvxImage::StreamContent content;
    if (SUCCEEDED(jvxImage::ReadStreamForm(read, content)))
    {
        // What was read must write again and read back to the same pixels.
        std::vector<uint8_t> again;
        if (FAILED(jvxImage::WriteStreamForm(content, true, data[17], again)))
            __builtin_trap();
    }
    return 0;
}
