// VariantInit, VariantClear, VariantCopy and VariantCopyInd.
#include "platform/com/Dispatch.h"
#include "platform/com/SafeArray.h"
#include "platform/com/Variant.h"

// Decides which type tags a VARIANT may carry, and empties, copies and dereferences VARIANTs under
// the COM ownership rules. A value without VT_BYREF owns its array, string or interface reference,
// while one with VT_BYREF merely points at storage that belongs to someone else. Both copy
// functions rely on CopyValue to produce an owned value and on VariantClear to release what the
// destination held. VariantClear checks the tag before it releases anything, because the tag alone
// decides which union member is read.
bool IsValidVariantType(VARTYPE vt)
{
    if (vt & ~(VT_TYPEMASK | VT_ARRAY | VT_BYREF))
        return false;
    VARTYPE base = vt & VT_TYPEMASK;
    bool modified = (vt & (VT_ARRAY | VT_BYREF)) != 0;
    // VT_EMPTY and VT_NULL have no stored value, so neither can be an array's element type or the
    // target of a reference.
    if (base <= VT_DECIMAL && base != VT_VARIANT)
        return !(modified && (base == VT_EMPTY || base == VT_NULL));
    if (base == VT_VARIANT)
        return modified;
    // VT_I1 to VT_UINT are 16 to 23, so 15, which lies just above VT_DECIMAL, is refused here.
    return base >= VT_I1 && base <= VT_UINT;
}

void VariantInit(VARIANT* v)
{
    if (!v)
        return;
    v->vt = VT_EMPTY;
    v->wReserved1 = v->wReserved2 = v->wReserved3 = 0;
    v->llVal = 0;
}

HRESULT VariantClear(VARIANT* v)
{
    if (!v)
        return E_INVALIDARG;
    if (!IsValidVariantType(v->vt))
        return DISP_E_BADVARTYPE;
    if (!(v->vt & VT_BYREF))
    {
        if (v->vt & VT_ARRAY)
        {
            // A failure, such as for a locked array, returns before VariantInit, so `v` keeps its
            // array and can be cleared again later.
            HRESULT hr = SafeArrayDestroy(v->parray);
            if (FAILED(hr))
                return hr;
        }
        else if (v->vt == VT_BSTR)
            SysFreeString(v->bstrVal);
        else if (v->vt == VT_UNKNOWN && v->punkVal)
            v->punkVal->Release();
        else if (v->vt == VT_DISPATCH && v->pdispVal)
            v->pdispVal->Release();
    }
    // For a reference this reset is the whole job, since its target is not owned.
    VariantInit(v);
    return S_OK;
}

namespace
{
// Copies the value of `src` (not a reference) into `dest`, which the caller has cleared.
HRESULT CopyValue(VARIANT* dest, const VARIANT* src)
{
    // The bitwise copy shares its pointers with `src` until the branches below duplicate them or
    // add a reference. `dest` is written last, so a failed allocation leaves it as it was.
    VARIANT copy = *src;
    if (src->vt & VT_ARRAY)
    {
        HRESULT hr = SafeArrayCopy(src->parray, &copy.parray);
        if (FAILED(hr))
            return hr;
    }
    else if (src->vt == VT_BSTR && src->bstrVal)
    {
        // Copying by byte length keeps embedded NULs and odd sizes: a 3-byte string stays 3 bytes,
        // where a count of code units would give 2.
        copy.bstrVal = SysAllocStringByteLen(reinterpret_cast<const char*>(src->bstrVal),
                                             SysStringByteLen(src->bstrVal));
        if (!copy.bstrVal)
            return E_OUTOFMEMORY;
    }
    else if (src->vt == VT_UNKNOWN && src->punkVal)
        src->punkVal->AddRef();
    else if (src->vt == VT_DISPATCH && src->pdispVal)
        src->pdispVal->AddRef();
    *dest = copy;
    return S_OK;
}
} // namespace

HRESULT VariantCopy(VARIANT* dest, const VARIANT* src)
{
    if (!dest || !src)
        return E_INVALIDARG;
    if (dest == src)
        return S_OK;
    if (!IsValidVariantType(src->vt))
        return DISP_E_BADVARTYPE;
    // Clearing comes before copying, so if CopyValue then fails, `dest` is left VT_EMPTY and its
    // former value is gone.
    HRESULT hr = VariantClear(dest);
    if (FAILED(hr))
        return hr;
    if (src->vt & VT_BYREF)
    {
        *dest = *src;
        return S_OK;
    }
    return CopyValue(dest, src);
}

HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* src)
{
    if (!dest || !src)
        return E_INVALIDARG;
    if (!(src->vt & VT_BYREF))
        return VariantCopy(dest, src);
    if (!IsValidVariantType(src->vt))
        return DISP_E_BADVARTYPE;
    if (!src->byref)
        return E_INVALIDARG;
    // Build the value first: `dest` may be `src`, and the referenced value may be `dest`.
    VARIANT value;
    VariantInit(&value);
    VARTYPE base = src->vt & ~VT_BYREF;
    HRESULT hr = S_OK;
    if (base == VT_VARIANT)
    {
        // One level of indirection is followed; a reference to a VARIANT that is itself a
        // reference is refused.
        if (src->pvarVal->vt & VT_BYREF)
            return E_INVALIDARG;
        hr = CopyValue(&value, src->pvarVal);
    }
    else
    {
        VARIANT direct;
        VariantInit(&direct);
        direct.vt = base;
        if (base & VT_ARRAY)
            direct.parray = *src->pparray;
        else
        {
            switch (base)
            {
            case VT_I1:
            case VT_UI1:
                direct.bVal = *src->pbVal;
                break;
            case VT_I2:
            case VT_UI2:
            case VT_BOOL:
                direct.iVal = *src->piVal;
                break;
            case VT_I4:
            case VT_UI4:
            case VT_INT:
            case VT_UINT:
            case VT_ERROR:
            case VT_R4:
                // Copying raw bytes lets one case serve integers and VT_R4 alike, with no
                // conversion of the float.
                std::memcpy(&direct.lVal, src->byref, 4);
                break;
            case VT_R8:
            case VT_DATE:
            case VT_CY:
            case VT_I8:
            case VT_UI8:
                std::memcpy(&direct.llVal, src->byref, 8);
                break;
            case VT_DECIMAL:
                direct.decVal = *src->pdecVal;
                break;
            case VT_BSTR:
                direct.bstrVal = *src->pbstrVal;
                break;
            case VT_UNKNOWN:
                direct.punkVal = *src->ppunkVal;
                break;
            case VT_DISPATCH:
                direct.pdispVal = *src->ppdispVal;
                break;
            default:
                return DISP_E_BADVARTYPE;
            }
        }
        // `direct` only borrows the pointers it read through the reference, so it is never
        // cleared; CopyValue makes the owned copy.
        hr = CopyValue(&value, &direct);
    }
    if (FAILED(hr))
        return hr;
    // When both are the same VARIANT it holds a reference, which owns nothing, so it can be
    // overwritten without clearing.
    if (dest != src)
    {
        hr = VariantClear(dest);
        if (FAILED(hr))
        {
            // `dest` could not be emptied, so the copy built above has to be released here or it
            // would leak.
            VariantClear(&value);
            return hr;
        }
    }
    *dest = value;
    return S_OK;
}
