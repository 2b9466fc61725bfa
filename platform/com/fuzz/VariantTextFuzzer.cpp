// Text of any content through VariantChangeType into every scalar type and back to text.
#include "platform/com/Variant.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The bytes are UTF-16LE code units, as BSTRs in files hold them.
    BSTR bytes = SysAllocStringByteLen(reinterpret_cast<const char*>(data), UINT(size));
    if (!bytes)
        return 0;
    Variant text;
    text.vt = VT_BSTR;
    text.bstrVal = bytes;
    static const VARTYPE types[] = {VT_I1,  VT_UI1,  VT_I2, VT_UI2, VT_I4, VT_UI4,  VT_I8,   VT_UI8,
                                    VT_INT, VT_UINT, VT_R4, VT_R8,  VT_CY, VT_DATE, VT_BOOL, VT_DECIMAL};
    for (VARTYPE vt : types)
    {
        Variant value;
        if (FAILED(VariantChangeType(&value, &text, 0, vt)))
            continue;
        Variant back;
        if (FAILED(VariantChangeType(&back, &value, 0, VT_BSTR)))
            std::abort(); // every value of these types has a text
    }
    return 0;
}
