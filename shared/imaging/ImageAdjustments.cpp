// Applying an image's extra adjustments to an engine bitmap, and the process-wide defaults of
// new images.
#include "shared/imaging/ImageAdjustments.h"

#include "platform/com/ComError.h"
#include "platform/engine/IBitmap.h"
#include "shared/imaging/ImageDefaults.h"

bool ApplyImageAdjustments(jvxImage::IBitmap* bitmap, const ImageAdjustments& adj)
{
    if (!bitmap || adj.rotation < 0 || adj.rotation > 3)
        return false;
    ComPtr<jvxImage::IBitmap> b(bitmap);
    const bool needsBitmap2 = adj.flipY || adj.flipX || adj.sharpen.on;
    ComPtr<jvxImage::IBitmap2> b2 = b.As<jvxImage::IBitmap2>();
    if (needsBitmap2 && !b2)
        return false;
    if (adj.flipY && FAILED(b2->FlipY()))
        return false;
    if (adj.flipX && FAILED(b2->FlipX()))
        return false;
    // The engine turns clockwise: a quarter turn counter-clockwise is three quarters clockwise.
    if (adj.rotation != 0 && FAILED(b->Rotate(static_cast<float>(4 - adj.rotation) * 0.25f)))
        return false;
    if (adj.lut.HasLut())
    {
        try
        {
            adj.lut.ApplyTo(bitmap);
        }
        catch (const _com_error&)
        {
            return false;
        }
    }
    if (adj.sharpen.on && FAILED(b2->Sharpen(static_cast<USHORT>(adj.sharpen.kernel),
                                             static_cast<USHORT>(adj.sharpen.strength))))
        return false;
    return true;
}

ImageDefaults& GetImageDefaults()
{
    static ImageDefaults defaults;
    return defaults;
}
