// The value comparison of VARIANTs.
#include "platform/com/VariantCompare.h"

#include <cstring>

// Compares without converting: differing type codes end the comparison at once, and otherwise the
// code picks the union member that matches the width of the type, so signed and unsigned types of
// one width share a case.
bool SameVariantValue(const VARIANT& a, const VARIANT& b)
{
    if (a.vt != b.vt)
        return false;
    switch (a.vt)
    {
    case VT_EMPTY:
    case VT_NULL:
        return true;
    case VT_I1:
    case VT_UI1:
        return a.bVal == b.bVal;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
        return a.iVal == b.iVal;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_ERROR:
        return a.lVal == b.lVal;
    case VT_I8:
    case VT_UI8:
    case VT_CY:
        return a.llVal == b.llVal;
    case VT_R4:
        return a.fltVal == b.fltVal;
    case VT_R8:
    case VT_DATE:
        return a.dblVal == b.dblVal;
    case VT_BSTR:
    {
        // A null BSTR counts as length 0 and so equals an empty one. memcmp runs only for equal
        // non-zero lengths, which means both pointers are non-null there.
        const UINT length = a.bstrVal ? SysStringLen(a.bstrVal) : 0;
        if (length != (b.bstrVal ? SysStringLen(b.bstrVal) : 0))
            return false;
        return length == 0 || std::memcmp(a.bstrVal, b.bstrVal, length * sizeof(OLECHAR)) == 0;
    }
    case VT_DECIMAL:
        return a.decVal.scale == b.decVal.scale && a.decVal.sign == b.decVal.sign &&
               a.decVal.Hi32 == b.decVal.Hi32 && a.decVal.Lo64 == b.decVal.Lo64;
    default:
        return std::memcmp(&a, &b, sizeof(VARIANT)) == 0;
    }
}
