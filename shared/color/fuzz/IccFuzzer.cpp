// Walks arbitrary bytes as an ICC profile with the description reader, with and without the
// filters, and decodes them as a text tag.
#include "shared/color/Icc.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        iccMemoryReader reader(data, size);
        iccReadDesc desc;
        iccParse(reader, desc);
    }
    {
        // A reader that always asks for a buffer takes the parser's allocation path.
        struct Copying : jvx::iccReader
        {
            iccMemoryReader inner;
            Copying(const uint8_t* d, size_t n) : inner(d, n) {}
            int read(uint32_t offset, const uint8_t*& buffer, uint32_t length) override
            {
                if (!buffer)
                    return jvx::iccNeedBuffer;
                return inner.read(offset, buffer, length);
            }
        } reader(data, size);
        static const uint32_t classes[] = {IccSig("scnr"), IccSig("spac"), IccSig("mntr"), 0};
        static const uint32_t spaces[] = {IccSig("RGB "), 0};
        iccReadDesc desc(classes, spaces);
        iccParse(reader, desc);
    }
    if (size <= 0xFFFFFFFFu)
    {
        IccText text;
        iccDecodeText(data, uint32_t(size), text);
    }
    return 0;
}
