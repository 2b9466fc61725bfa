// The engine's colour-management callback of element drawing: the program is asked before each
// element of a layout is drawn, so that every picture of a layout gets its own source space.
#pragma once

#include "platform/com/Unknown.h"
#include "platform/engine/ITextImage.h"

namespace jvxImage
{
/// A plain interface (not a COM one): the engine calls OnRenderIcm with the drawing's device
/// and the element about to be drawn; a failure ends the drawing with that result.
struct IRenderIcmCallback
{
    virtual HRESULT OnRenderIcm(TextDevice dc, IUnknown* element) = 0;
    virtual ~IRenderIcmCallback() = default;
};
} // namespace jvxImage
