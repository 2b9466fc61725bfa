// The single-value conversion functions of automation (Var<To>From<From>) that callers use
// directly. They follow VariantChangeTypeEx: invariant conventions, DISP_E_OVERFLOW out of range,
// DISP_E_TYPEMISMATCH for text that is not a value; `lcid` is accepted and ignored.
#pragma once

#include "platform/com/Variant.h"

/// A DECIMAL of the double's 15 significant digits.
HRESULT VarDecFromR8(double value, DECIMAL* out);
HRESULT VarR8FromDec(const DECIMAL* value, double* out);
/// The decimal's digits with "." before its scale digits, trailing zeros of the fraction dropped.
HRESULT VarBstrFromDec(const DECIMAL* value, LCID lcid, ULONG flags, BSTR* out);
HRESULT VarDecFromStr(const OLECHAR* text, LCID lcid, ULONG flags, DECIMAL* out);

/// round(value * 10,000), halves to even.
HRESULT VarCyFromR8(double value, CY* out);
HRESULT VarR8FromCy(CY value, double* out);
/// Up to four decimals, trailing zeros dropped ("12.5", "-0.5", "3").
HRESULT VarBstrFromCy(CY value, LCID lcid, ULONG flags, BSTR* out);
HRESULT VarCyFromStr(const OLECHAR* text, LCID lcid, ULONG flags, CY* out);

HRESULT VarR8FromStr(const OLECHAR* text, LCID lcid, ULONG flags, double* out);
HRESULT VarI4FromStr(const OLECHAR* text, LCID lcid, ULONG flags, LONG* out);
/// 15 significant digits ("0.1", "1E+20").
HRESULT VarBstrFromR8(double value, LCID lcid, ULONG flags, BSTR* out);
HRESULT VarBstrFromI4(LONG value, LCID lcid, ULONG flags, BSTR* out);
/// "yyyy-mm-dd", "hh:mm:ss" for a time on day 0, else "yyyy-mm-dd hh:mm:ss".
HRESULT VarBstrFromDate(DATE value, LCID lcid, ULONG flags, BSTR* out);
HRESULT VarDateFromStr(const OLECHAR* text, LCID lcid, ULONG flags, DATE* out);
/// "True"/"False" (any case) or a number (not 0 is true).
HRESULT VarBoolFromStr(const OLECHAR* text, LCID lcid, ULONG flags, VARIANT_BOOL* out);
/// "True"/"False" with VARIANT_ALPHABOOL or VARIANT_LOCALBOOL, else "-1"/"0".
HRESULT VarBstrFromBool(VARIANT_BOOL value, LCID lcid, ULONG flags, BSTR* out);
