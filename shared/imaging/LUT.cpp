// Handing correction tables to engine bitmaps.
#include "shared/imaging/LUT.h"

#include "platform/com/ComError.h"
#include "platform/engine/IBitmap.h"

// Passes a finished table to the bitmap's ILutSource interface; the empty table is tested before
// the bitmap, so it succeeds even with a null bitmap.
bool ApplyLut(const VARIANT& table, jvxImage::IBitmap* bitmap)
{
    if (table.vt == VT_EMPTY)
        return true;
    if (!bitmap)
        return false;
    ComPtr<jvxImage::ILutSource> source = ComPtr<jvxImage::IBitmap>(bitmap).As<jvxImage::ILutSource>();
    if (!source)
        return false;
    ComCheck(source->ApplyTable(&table));
    return true;
}
