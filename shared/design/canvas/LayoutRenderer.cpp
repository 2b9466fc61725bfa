/*
 * Asks each element for its effects and stops at the first drawn one; a null layout, a failed
 * count or failed effects read as none.
 */
#include "shared/design/canvas/LayoutRenderer.h"

#include "shared/engine/qt/EffectDraw.h"

using namespace jvxImage;

bool LayoutHasDrawnEffects(IComposite* layout)
{
    LONG count = 0;
    if (!layout || FAILED(layout->GetCount(&count)))
        return false;
    for (LONG i = 0; i < count; ++i)
    {
        ComPtr<IEffects> effects;
        if (SUCCEEDED(layout->GetItemEffects(i, effects.ReleaseAndGetAddressOf())) &&
            HasDrawnEffects(effects.Get()))
            return true;
    }
    return false;
}
