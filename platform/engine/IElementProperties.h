// IElementProperties: named values a caller attaches to a layout element (the colour space of a
// job's picture, for one), kept with the element while it lives and never used by the engine.
#pragma once

#include "platform/com/Unknown.h"
#include "platform/com/Variant.h"

namespace jvxImage
{
struct IElementProperties : IUnknown
{
    PW_INTERFACE(IUnknown, 0x5c0e7a31, 0x2b6d, 0x4f58, 0x9a, 0x1e, 0x37, 0xc4, 0x80, 0x6b, 0x12, 0xd9);

    /// A copy of the property's value; VT_EMPTY when the element does not carry it.
    virtual HRESULT GetProperty(const OLECHAR* name, VARIANT* value) = 0;
    /// Sets the property to a copy of `value`; null or VT_EMPTY removes it.
    virtual HRESULT SetProperty(const OLECHAR* name, const VARIANT* value) = 0;

protected:
    ~IElementProperties() = default;
};
} // namespace jvxImage
