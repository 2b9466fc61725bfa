// VARIANT, the automation value: VARTYPE codes with their documented numbers, the value union
// with its usual member names, DATE, CY and DECIMAL, and the Variant* functions.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Unknown.h"

using VARTYPE = uint16_t;
using DATE = double;
using SCODE = LONG;

struct IDispatch;
struct SAFEARRAY;

/// Currency: the amount times 10,000 as a 64-bit integer.
struct CY
{
    LONGLONG int64;
};

/// Fixed-point decimal: a 96-bit unsigned mantissa (Hi32 and Lo64), a power-of-ten scale of 0 to
/// 28 and a sign byte (DECIMAL_NEG for negative values).
struct DECIMAL
{
    USHORT wReserved;
    BYTE scale;
    BYTE sign;
    ULONG Hi32;
    ULONGLONG Lo64;
};
constexpr BYTE DECIMAL_NEG = 0x80;

constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

// VARTYPE codes (the documented values of VARENUM).
enum VARENUM : VARTYPE
{
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_DECIMAL = 14,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_VOID = 24,
    VT_HRESULT = 25,
    VT_PTR = 26,
    VT_SAFEARRAY = 27,
    VT_CARRAY = 28,
    VT_USERDEFINED = 29,
    VT_LPSTR = 30,
    VT_LPWSTR = 31,
    VT_RECORD = 36,
    VT_INT_PTR = 37,
    VT_UINT_PTR = 38,
    VT_FILETIME = 64,
    VT_BLOB = 65,
    VT_STREAM = 66,
    VT_STORAGE = 67,
    VT_STREAMED_OBJECT = 68,
    VT_STORED_OBJECT = 69,
    VT_BLOB_OBJECT = 70,
    VT_CF = 71,
    VT_CLSID = 72,
    VT_VERSIONED_STREAM = 73,
    VT_BSTR_BLOB = 0x0FFF,
    VT_VECTOR = 0x1000,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
    VT_RESERVED = 0x8000,
    VT_ILLEGAL = 0xFFFF,
    VT_ILLEGALMASKED = 0x0FFF,
    VT_TYPEMASK = 0x0FFF,
};

// Flags of VariantChangeType(Ex) and the Var*From* conversions.
constexpr USHORT VARIANT_NOVALUEPROP = 0x01;
constexpr USHORT VARIANT_ALPHABOOL = 0x02;
constexpr USHORT VARIANT_NOUSEROVERRIDE = 0x04;
constexpr USHORT VARIANT_CALENDAR_HIJRI = 0x08;
constexpr USHORT VARIANT_LOCALBOOL = 0x10;
constexpr USHORT VARIANT_CALENDAR_THAI = 0x20;
constexpr USHORT VARIANT_CALENDAR_GREGORIAN = 0x40;
constexpr USHORT VARIANT_USE_NLS = 0x80;

constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCID LOCALE_NEUTRAL = 0x0000;
constexpr LCID LOCALE_INVARIANT = 0x007F;

/// The automation value. The type code `vt` says which member of the union is valid; VT_BYREF
/// values point at a value owned elsewhere, VT_ARRAY values hold a SAFEARRAY. Unlike the
/// platform's layout, `decVal` sits in the union beside the others, so setting it leaves `vt`
/// alone.
struct VARIANT
{
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union
    {
        LONGLONG llVal;
        LONG lVal;
        BYTE bVal;
        SHORT iVal;
        float fltVal;
        double dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        CY cyVal;
        DATE date;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        SAFEARRAY* parray;
        BYTE* pbVal;
        SHORT* piVal;
        LONG* plVal;
        LONGLONG* pllVal;
        float* pfltVal;
        double* pdblVal;
        VARIANT_BOOL* pboolVal;
        SCODE* pscode;
        CY* pcyVal;
        DATE* pdate;
        BSTR* pbstrVal;
        IUnknown** ppunkVal;
        IDispatch** ppdispVal;
        SAFEARRAY** pparray;
        VARIANT* pvarVal;
        void* byref;
        char cVal;
        USHORT uiVal;
        ULONG ulVal;
        ULONGLONG ullVal;
        INT intVal;
        UINT uintVal;
        DECIMAL decVal;
        DECIMAL* pdecVal;
        char* pcVal;
        USHORT* puiVal;
        ULONG* pulVal;
        ULONGLONG* pullVal;
        INT* pintVal;
        UINT* puintVal;
    };
};
using VARIANTARG = VARIANT;
using LPVARIANT = VARIANT*;

/// Makes `v` VT_EMPTY without looking at what it held.
void VariantInit(VARIANT* v);
/// Frees what `v` owns (BSTR, array, interface reference) and makes it VT_EMPTY; a VT_BYREF
/// value owns nothing. DISP_E_BADVARTYPE for a type code that is not a valid VARIANT type (`v`
/// left unchanged), DISP_E_ARRAYISLOCKED for a locked array, E_INVALIDARG for null.
HRESULT VariantClear(VARIANT* v);
/// Clears `dest` and makes it an independent copy of `src` (BSTRs and arrays duplicated,
/// interfaces AddRef'd; a VT_BYREF value is copied as the same reference). On failure `dest` is
/// left VT_EMPTY.
HRESULT VariantCopy(VARIANT* dest, const VARIANT* src);
/// Like VariantCopy, but a VT_BYREF source is copied as the value it points at.
HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* src);
/// Converts `src` to type `vt` into `dest` (which may be `src`): see VariantChangeTypeEx.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags, VARTYPE vt);
/// Converts `src` to type `vt` into `dest` (which may be `src`), with the invariant ("C")
/// conventions whatever `lcid` says: "." as decimal point, no digit grouping, dates as
/// "yyyy-mm-dd hh:mm:ss". Numbers out of the target's range give DISP_E_OVERFLOW, text that is
/// not a value of the target type and unsupported pairs give DISP_E_TYPEMISMATCH, VT_NULL to
/// anything but VT_NULL DISP_E_TYPEMISMATCH, an invalid type code DISP_E_BADVARTYPE. Fractions
/// become integers by rounding half to even. VT_BOOL becomes "-1"/"0" unless VARIANT_ALPHABOOL or
/// VARIANT_LOCALBOOL asks for "True"/"False"; text becomes VT_BOOL from "True"/"False" (any case)
/// or a number. On failure `dest` is unchanged.
HRESULT VariantChangeTypeEx(VARIANT* dest, const VARIANT* src, LCID lcid, USHORT flags, VARTYPE vt);

/// True when `vt` is a type a VARIANT may hold (with VT_ARRAY and VT_BYREF as modifiers).
bool IsValidVariantType(VARTYPE vt);

/// Owning VARIANT in the manner of `_variant_t`: constructed from a value, cleared on
/// destruction, copied deeply. It is a VARIANT, so `&v` can be passed where a VARIANT* is asked
/// for (as input; for output use GetAddress()). Failed copies and conversions throw `_com_error`
/// with the HRESULT (ComError.h).
class Variant : public VARIANT
{
public:
    Variant() noexcept { VariantInit(this); }
    Variant(const VARIANT& other);
    Variant(const Variant& other) : Variant(static_cast<const VARIANT&>(other)) {}
    Variant(Variant&& other) noexcept;
    /// VT_BOOL.
    Variant(bool value) noexcept;
    /// VT_UI1.
    Variant(BYTE value) noexcept;
    /// VT_I2.
    Variant(SHORT value) noexcept;
    /// VT_I4 (VT_ERROR when `vt` says so).
    Variant(LONG value, VARTYPE vt = VT_I4) noexcept;
    /// VT_R4.
    Variant(float value) noexcept;
    /// VT_R8 (VT_DATE when `vt` says so).
    Variant(double value, VARTYPE vt = VT_R8) noexcept;
    /// VT_CY.
    Variant(const CY& value) noexcept;
    /// VT_DECIMAL.
    Variant(const DECIMAL& value) noexcept;
    /// VT_BSTR with a copy of the text (a null pointer gives a null BSTR).
    Variant(const OLECHAR* text);
    Variant(std::u16string_view text);
    Variant(const std::u16string& text) : Variant(std::u16string_view(text)) {}
    /// VT_UNKNOWN or VT_DISPATCH holding a new reference (AddRef) to `object`.
    Variant(IUnknown* object) noexcept;
    Variant(IDispatch* object) noexcept;
    ~Variant() { VariantClear(this); }

    Variant& operator=(const VARIANT& other);
    Variant& operator=(const Variant& other) { return *this = static_cast<const VARIANT&>(other); }
    Variant& operator=(Variant&& other) noexcept;

    /// A VT_DATE value.
    static Variant FromDate(DATE date) noexcept { return Variant(date, VT_DATE); }
    /// A VT_I8 value (no constructor: on this platform `long` is 64 bits, and `Variant(5L)` must
    /// not silently become VT_I8 where the code means VT_I4).
    static Variant FromI8(LONGLONG value) noexcept;

    /// Frees the value; the variant becomes VT_EMPTY.
    void Clear() noexcept;
    /// Takes over the value of `source` and makes it VT_EMPTY (no copy).
    void Attach(VARIANT& source) noexcept;
    /// Gives the value to the caller, who must clear it; this variant becomes VT_EMPTY.
    VARIANT Detach() noexcept;
    /// Clears the value and returns the address for an out parameter.
    VARIANT* GetAddress() noexcept;

    /// Converts the value in place (VariantChangeType); throws `_com_error` on failure and then
    /// leaves the value unchanged.
    void ChangeType(VARTYPE vt, USHORT flags = 0);
    /// A converted copy; throws `_com_error` on failure.
    Variant As(VARTYPE vt, USHORT flags = 0) const;

    bool IsEmpty() const noexcept { return vt == VT_EMPTY; }
    /// The value as a 32-bit integer, bool, double or text; throws `_com_error` when it does not
    /// convert.
    LONG ToLong() const;
    bool ToBool() const;
    double ToDouble() const;
    std::u16string ToText(USHORT flags = 0) const;
};
