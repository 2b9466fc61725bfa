// Thumbnails of image pictures within a byte budget.
#include "plenwick/document/ImageThumbnails.h"

#include "plenwick/document/DocumentRuntime.h"
#include "shared/imaging/ImageAdjustments.h"

BitmapPtr MakeAdjustedThumbnail(jvxImage::IBitmap* picture, uint64_t budget,
                                const ImageAdjustments* adjustments, bool* adjusted)
{
    // Set before the early returns, so a null result also reports true; only a failed application
    // below reports false.
    if (adjusted)
        *adjusted = true;
    if (!picture)
        return nullptr;
    BitmapPtr thumbnail = ConvertBitmapToRgb24(picture, budget, true);
    if (!thumbnail || !adjustments)
        return thumbnail;
    // A copy, because the caller's adjustments are const and must keep their sharpening.
    ImageAdjustments unsharpened = *adjustments;
    unsharpened.sharpen.on = false;
    // IsSet is asked after sharpening is off, so it judges only what is left to apply. On failure
    // the thumbnail is still returned.
    if (unsharpened.IsSet() && !ApplyImageAdjustments(thumbnail.Get(), unsharpened) && adjusted)
        *adjusted = false;
    return thumbnail;
}
