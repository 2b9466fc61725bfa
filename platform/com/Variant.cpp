// Variant, the owning VARIANT holder.
#include "platform/com/Variant.h"

#include "platform/com/ComError.h"
#include "platform/com/Dispatch.h"

Variant::Variant(const VARIANT& other)
{
    VariantInit(this);
    ComCheck(VariantCopy(this, &other));
}

Variant::Variant(Variant&& other) noexcept : VARIANT(other)
{
    VariantInit(&other);
}

Variant::Variant(bool value) noexcept
{
    VariantInit(this);
    vt = VT_BOOL;
    boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

Variant::Variant(BYTE value) noexcept
{
    VariantInit(this);
    vt = VT_UI1;
    bVal = value;
}

Variant::Variant(SHORT value) noexcept
{
    VariantInit(this);
    vt = VT_I2;
    iVal = value;
}

Variant::Variant(LONG value, VARTYPE type) noexcept
{
    VariantInit(this);
    // Any type but VT_ERROR falls back to VT_I4, so passing VT_I2 still gives VT_I4.
    vt = type == VT_ERROR ? VT_ERROR : VT_I4;
    lVal = value;
}

Variant Variant::FromI8(LONGLONG value) noexcept
{
    Variant result;
    result.vt = VT_I8;
    result.llVal = value;
    return result;
}

Variant::Variant(float value) noexcept
{
    VariantInit(this);
    vt = VT_R4;
    fltVal = value;
}

Variant::Variant(double value, VARTYPE type) noexcept
{
    VariantInit(this);
    vt = type == VT_DATE ? VT_DATE : VT_R8;
    dblVal = value;
}

Variant::Variant(const CY& value) noexcept
{
    VariantInit(this);
    vt = VT_CY;
    cyVal = value;
}

Variant::Variant(const DECIMAL& value) noexcept
{
    VariantInit(this);
    vt = VT_DECIMAL;
    decVal = value;
}

Variant::Variant(const OLECHAR* text)
{
    VariantInit(this);
    BStr value(text);
    vt = VT_BSTR;
    bstrVal = value.Detach();
}

Variant::Variant(std::u16string_view text)
{
    VariantInit(this);
    BStr value(text);
    vt = VT_BSTR;
    bstrVal = value.Detach();
}

Variant::Variant(IUnknown* object) noexcept
{
    VariantInit(this);
    // A null object still gives VT_UNKNOWN with a null pointer, not VT_EMPTY.
    vt = VT_UNKNOWN;
    punkVal = object;
    if (object)
        object->AddRef();
}

Variant::Variant(IDispatch* object) noexcept
{
    VariantInit(this);
    vt = VT_DISPATCH;
    pdispVal = object;
    if (object)
        object->AddRef();
}

Variant& Variant::operator=(const VARIANT& other)
{
    if (this != &other)
    {
        // Copying before anything is cleared keeps the old value if the copy throws.
        Variant copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Variant& Variant::operator=(Variant&& other) noexcept
{
    // In a self-move, Clear would destroy the very value to be kept.
    if (this != &other)
    {
        Clear();
        static_cast<VARIANT&>(*this) = other;
        VariantInit(&other);
    }
    return *this;
}

void Variant::Clear() noexcept
{
    if (FAILED(VariantClear(this)))
        VariantInit(this); // a locked array or a bad type code: drop it rather than keep a stale value
}

void Variant::Attach(VARIANT& source) noexcept
{
    Clear();
    static_cast<VARIANT&>(*this) = source;
    VariantInit(&source);
}

VARIANT Variant::Detach() noexcept
{
    // The caller owns the returned contents and must pass them to VariantClear.
    VARIANT result = *this;
    VariantInit(this);
    return result;
}

VARIANT* Variant::GetAddress() noexcept
{
    // A callee filling an out parameter does not free the old value, so it must go first.
    Clear();
    return this;
}

void Variant::ChangeType(VARTYPE type, USHORT flags)
{
    ComCheck(VariantChangeType(this, this, flags, type));
}

Variant Variant::As(VARTYPE type, USHORT flags) const
{
    Variant result;
    ComCheck(VariantChangeType(&result, this, flags, type));
    return result;
}

LONG Variant::ToLong() const
{
    return As(VT_I4).lVal;
}

bool Variant::ToBool() const
{
    return As(VT_BOOL).boolVal != VARIANT_FALSE;
}

double Variant::ToDouble() const
{
    return As(VT_R8).dblVal;
}

std::u16string Variant::ToText(USHORT flags) const
{
    Variant text = As(VT_BSTR, flags);
    // The length comes from the BSTR's prefix, so embedded nulls survive. A null BSTR has length 0
    // and gives an empty string.
    return std::u16string(text.bstrVal ? text.bstrVal : u"", SysStringLen(text.bstrVal));
}
