// IDesignElement: an element of a design that the editor draws itself (a text, a barcode, an
// image hole, a fill, ...): its kind and its named text properties, kept in the layout's stream
// form. Its picture is the content of its IImage side, which the editor renders from the
// properties; the content is not stored.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/engine/IGraphic.h"

namespace jvxImage
{
struct IDesignElement : IUnknown
{
    PW_INTERFACE(IUnknown, 0x3b8f4c21, 0x9d6e, 0x4a57, 0x8e, 0x12, 0x6a, 0x0d, 0xc4, 0x3e, 0x71, 0x5b);
    virtual HRESULT GetKind(LONG* kind) = 0;
    virtual HRESULT SetKind(LONG kind) = 0;
    /// The property's text; S_FALSE with an empty text when the property is not set.
    virtual HRESULT GetProperty(const OLECHAR* name, BSTR* value) = 0;
    /// Sets the property (null removes it) and drops the rendered content.
    virtual HRESULT SetProperty(const OLECHAR* name, const OLECHAR* value) = 0;

protected:
    ~IDesignElement() = default;
};
} // namespace jvxImage
