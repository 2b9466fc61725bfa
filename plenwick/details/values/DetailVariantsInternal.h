// Small VARIANT helpers of the detail value functions: an owning holder and text values.
#pragma once

#include "platform/com/Variant.h"

#include <QString>

#include <new>

namespace details_internal
{
/// Owns one VARIANT for the length of a conversion.
struct VariantHolder
{
    VARIANT v;
    VariantHolder() { VariantInit(&v); }
    ~VariantHolder() { VariantClear(&v); }
    VariantHolder(const VariantHolder&) = delete;
    VariantHolder& operator=(const VariantHolder&) = delete;
};

/// Clears `out` and makes it a VT_BSTR copy of `text`; std::bad_alloc when out of memory.
inline void SetText(VARIANT& out, const QString& text)
{
    VariantClear(&out);
    BSTR b =
        SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.utf16()), static_cast<UINT>(text.size()));
    if (!b)
        throw std::bad_alloc();
    out.vt = VT_BSTR;
    out.bstrVal = b;
}
} // namespace details_internal
