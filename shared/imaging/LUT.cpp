// Handing correction tables to engine bitmaps.
#include "shared/imaging/LUT.h"

#include "platform/com/ComError.h"
#include "platform/com/SafeArray.h"
#include "platform/engine/IBitmap.h"

namespace
{
// Unlocks the array on every path out.
struct ArrayAccess
{
    SAFEARRAY* array;
    void* data = nullptr;
    HRESULT hr;
    explicit ArrayAccess(SAFEARRAY* a) : array(a) { hr = SafeArrayAccessData(array, &data); }
    ~ArrayAccess()
    {
        if (SUCCEEDED(hr))
            SafeArrayUnaccessData(array);
    }
    ArrayAccess(const ArrayAccess&) = delete;
    ArrayAccess& operator=(const ArrayAccess&) = delete;
};
} // namespace

bool ApplyLut(const VARIANT& table, jvxImage::IBitmap* bitmap)
{
    if (table.vt == VT_EMPTY)
        return true;
    if (!bitmap)
        return false;
    ComPtr<jvxImage::ILutSource> source = ComPtr<jvxImage::IBitmap>(bitmap).As<jvxImage::ILutSource>();
    if (!source)
        return false;
    SAFEARRAY* array = table.vt == static_cast<VARTYPE>(VT_ARRAY | VT_UI1) ? table.parray : nullptr;
    LONG lower1 = 0, upper1 = 0, lower2 = 0, upper2 = 0;
    if (!array || SafeArrayGetDim(array) != 2 || SafeArrayGetElemsize(array) != 1 ||
        FAILED(SafeArrayGetLBound(array, 1, &lower1)) || FAILED(SafeArrayGetUBound(array, 1, &upper1)) ||
        FAILED(SafeArrayGetLBound(array, 2, &lower2)) || FAILED(SafeArrayGetUBound(array, 2, &upper2)) ||
        upper1 - lower1 != 255 || upper2 - lower2 != 3)
        _com_issue_error(E_INVALIDARG);
    ArrayAccess access(array);
    ComCheck(access.hr);
    ComCheck(source->ApplyTable(static_cast<const BYTE*>(access.data), 256 * 4));
    return true;
}
