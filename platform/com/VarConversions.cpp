// Var<To>From<From> as VariantChangeTypeEx of a one-value VARIANT.
#include "platform/com/VarConversions.h"

namespace
{
// Sends single-value conversions down one path: the input is wrapped in a VARIANT,
// VariantChangeTypeEx converts it, and the wanted field is unpacked. Text inputs enter through
// FromText and text outputs leave through ToText, while Out unpacks the other results. Convert
// clears its source on success and failure alike, so it owns whatever the setter stored there. The
// LCID arguments are unused; LOCALE_USER_DEFAULT is passed instead.
template <class Set> HRESULT Convert(VARTYPE from, Set set, VARTYPE to, ULONG flags, VARIANT& result)
{
    VARIANT source;
    VariantInit(&source);
    source.vt = from;
    set(source);
    // Callers pass an uninitialised VARIANT, and VariantChangeTypeEx clears its destination before
    // storing, so without this it could free a garbage pointer.
    VariantInit(&result);
    // The API takes 16-bit flags, so the cast drops the upper half: 0x10002 arrives as 0x0002.
    HRESULT hr = VariantChangeTypeEx(&result, &source, LOCALE_USER_DEFAULT, USHORT(flags), to);
    VariantClear(&source);
    return hr;
}

HRESULT FromText(const OLECHAR* text, ULONG flags, VARTYPE to, VARIANT& result)
{
    if (!text)
        return E_INVALIDARG;
    // Convert's VariantClear frees this copy, so no path here may call SysFreeString on it.
    BSTR copy = SysAllocString(text);
    if (!copy)
        return E_OUTOFMEMORY;
    return Convert(
        VT_BSTR, [&](VARIANT& v) { v.bstrVal = copy; }, to, flags, result);
}

// Takes a VARIANT whose value field is set but whose vt need not be, and returns a BSTR the caller
// must free. After a failed conversion `*out` is null.
HRESULT ToText(VARTYPE from, const VARIANT& value, ULONG flags, BSTR* out)
{
    if (!out)
        return E_INVALIDARG;
    *out = nullptr;
    VARIANT result;
    HRESULT hr = Convert(
        from,
        [&](VARIANT& v)
        {
            v = value;
            // The assignment above also replaced the vt that Convert had set, often with the
            // caller's VT_EMPTY, so the tag must be restored after it.
            v.vt = from;
        },
        VT_BSTR, flags, result);
    // The string now belongs to the caller, so result must not be cleared here.
    if (SUCCEEDED(hr))
        *out = result.bstrVal;
    return hr;
}

// Leaves `*out` untouched on failure, unlike ToText. The result needs no VariantClear because the
// target types used with it are plain values that own no memory.
template <class T, class Get> HRESULT Out(HRESULT hr, const VARIANT& result, T* out, Get get)
{
    if (SUCCEEDED(hr))
        *out = get(result);
    return hr;
}
} // namespace

HRESULT VarDecFromR8(double value, DECIMAL* out)
{
    if (!out)
        return E_INVALIDARG;
    VARIANT result;
    HRESULT hr = Convert(
        VT_R8, [&](VARIANT& v) { v.dblVal = value; }, VT_DECIMAL, 0, result);
    return Out(hr, result, out, [](const VARIANT& v) { return v.decVal; });
}

HRESULT VarR8FromDec(const DECIMAL* value, double* out)
{
    if (!value || !out)
        return E_INVALIDARG;
    VARIANT result;
    HRESULT hr = Convert(
        VT_DECIMAL, [&](VARIANT& v) { v.decVal = *value; }, VT_R8, 0, result);
    return Out(hr, result, out, [](const VARIANT& v) { return v.dblVal; });
}

HRESULT VarBstrFromDec(const DECIMAL* value, LCID, ULONG flags, BSTR* out)
{
    if (!value)
        return E_INVALIDARG;
    VARIANT v;
    VariantInit(&v);
    v.decVal = *value;
    return ToText(VT_DECIMAL, v, flags, out);
}

HRESULT VarDecFromStr(const OLECHAR* text, LCID, ULONG flags, DECIMAL* out)
{
    if (!out)
        return E_INVALIDARG;
    VARIANT result;
    HRESULT hr = FromText(text, flags, VT_DECIMAL, result);
    return Out(hr, result, out, [](const VARIANT& v) { return v.decVal; });
}

// CY counts ten-thousandths in a 64-bit integer, so 1.25 is returned as 12500.
HRESULT VarCyFromR8(double value, CY* out)
{
    if (!out)
        return E_INVALIDARG;
    VARIANT result;
    HRESULT hr = Convert(
        VT_R8, [&](VARIANT& v) { v.dblVal = value; }, VT_CY, 0, result);
    return Out(hr, result, out, [](const VARIANT& v) { return v.cyVal; });
}

HRESULT VarR8FromCy(CY value, double* out)
{
    if (!out)
        return E_INVALIDARG;
    VARIANT result;
    HRESULT hr = Convert(
        VT_CY, [&](VARIANT& v) { v.cyVal = value; }, VT_R8, 0, result);
    return Out(hr, result, out, [](const VARIANT& v) { return v.dblVal; });
}

HRESULT VarBstrFromCy(CY value, LCID, ULONG flags, BSTR* out)
{
    VARIANT v;
    VariantInit(&v);
    v.cyVal = value;
    return ToText(VT_CY, v, flags, out);
}

HRESULT VarCyFromStr(const OLECHAR* text, LCID, ULONG flags, CY* out)
{
    if (!out)
        return E_INVALIDARG;
    VARIANT result;
    HRESULT hr = FromText(text, flags, VT_CY, result);
    return Out(hr, result, out, [](const VARIANT& v) { return v.cyVal; });
}

HRESULT VarR8FromStr(const OLECHAR* text, LCID, ULONG flags, double* out)
{
    if (!out)
        return E_INVALIDARG;
    VARIANT result;
    HRESULT hr = FromText(text, flags, VT_R8, result);
    return Out(hr, result, out, [](const VARIANT& v) { return v.dblVal; });
}

HRESULT VarI4FromStr(const OLECHAR* text, LCID, ULONG flags, LONG* out)
{
    if (!out)
        return E_INVALIDARG;
    VARIANT result;
    HRESULT hr = FromText(text, flags, VT_I4, result);
    return Out(hr, result, out, [](const VARIANT& v) { return v.lVal; });
}

HRESULT VarBstrFromR8(double value, LCID, ULONG flags, BSTR* out)
{
    VARIANT v;
    VariantInit(&v);
    v.dblVal = value;
    return ToText(VT_R8, v, flags, out);
}

HRESULT VarBstrFromI4(LONG value, LCID, ULONG flags, BSTR* out)
{
    VARIANT v;
    VariantInit(&v);
    v.lVal = value;
    return ToText(VT_I4, v, flags, out);
}

// A DATE holds days in its whole part and the time in its fraction: 2.25 is 06:00 on day 2.
HRESULT VarBstrFromDate(DATE value, LCID, ULONG flags, BSTR* out)
{
    VARIANT v;
    VariantInit(&v);
    v.date = value;
    return ToText(VT_DATE, v, flags, out);
}

HRESULT VarDateFromStr(const OLECHAR* text, LCID, ULONG flags, DATE* out)
{
    if (!out)
        return E_INVALIDARG;
    VARIANT result;
    HRESULT hr = FromText(text, flags, VT_DATE, result);
    return Out(hr, result, out, [](const VARIANT& v) { return v.date; });
}

HRESULT VarBoolFromStr(const OLECHAR* text, LCID, ULONG flags, VARIANT_BOOL* out)
{
    if (!out)
        return E_INVALIDARG;
    VARIANT result;
    HRESULT hr = FromText(text, flags, VT_BOOL, result);
    // VARIANT_TRUE is -1, so callers should compare the result with VARIANT_FALSE, not with 1.
    return Out(hr, result, out, [](const VARIANT& v) { return v.boolVal; });
}

HRESULT VarBstrFromBool(VARIANT_BOOL value, LCID, ULONG flags, BSTR* out)
{
    VARIANT v;
    VariantInit(&v);
    v.boolVal = value;
    return ToText(VT_BOOL, v, flags, out);
}
