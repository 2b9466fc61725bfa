/*
 * Compares two VARIANTs without converting either: the types must match first, and then the one
 * union member belonging to that type is compared.
 */
#include "shared/controls/MenuListValue.h"

#include "platform/com/ComError.h"

#include <cstring>

bool MenuListValuesEqual(const VARIANT& a, const VARIANT& b)
{
    if (a.vt != b.vt)
        return false;
    switch (a.vt)
    {
    case VT_EMPTY:
    case VT_NULL:
        return true;
    case VT_I1:
        return a.cVal == b.cVal;
    case VT_UI1:
        return a.bVal == b.bVal;
    case VT_I2:
        return a.iVal == b.iVal;
    case VT_UI2:
        return a.uiVal == b.uiVal;
    case VT_I4:
        return a.lVal == b.lVal;
    case VT_UI4:
        return a.ulVal == b.ulVal;
    case VT_INT:
        return a.intVal == b.intVal;
    case VT_UINT:
        return a.uintVal == b.uintVal;
    case VT_I8:
        return a.llVal == b.llVal;
    case VT_UI8:
        return a.ullVal == b.ullVal;
    // Floating-point values use plain ==, so a NaN does not equal itself, while 0.0 equals -0.0.
    case VT_R4:
        return a.fltVal == b.fltVal;
    case VT_R8:
        return a.dblVal == b.dblVal;
    case VT_DATE:
        return a.date == b.date;
    case VT_CY:
        return a.cyVal.int64 == b.cyVal.int64;
    case VT_BOOL:
        return a.boolVal == b.boolVal;
    case VT_ERROR:
        return a.scode == b.scode;
    case VT_UNKNOWN:
        return a.punkVal == b.punkVal;
    case VT_DISPATCH:
        return a.pdispVal == b.pdispVal;
    case VT_DECIMAL:
        // The stored parts are compared: 10 with scale 1 differs from 1 with scale 0.
        return a.decVal.scale == b.decVal.scale && a.decVal.sign == b.decVal.sign &&
               a.decVal.Hi32 == b.decVal.Hi32 && a.decVal.Lo64 == b.decVal.Lo64;
    case VT_BSTR:
    {
        // A null BSTR has length 0 and so equals an empty one; the zero test also keeps null out
        // of memcmp. Comparing by length covers texts with 0 units inside.
        const UINT na = SysStringByteLen(a.bstrVal);
        const UINT nb = SysStringByteLen(b.bstrVal);
        return na == nb && (na == 0 || std::memcmp(a.bstrVal, b.bstrVal, na) == 0);
    }
    default:
        // This call throws, so no value has to be returned after it.
        _com_issue_error(E_INVALIDARG);
    }
}
