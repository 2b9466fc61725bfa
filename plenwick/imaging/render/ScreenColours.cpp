/*
 * Recolours a picture's pixels for display, pairing the document's colour space as source with a
 * device made from the caller's DC.
 */
#include "plenwick/imaging/render/ScreenColours.h"

#include "plenwick/document/color/IcmSourceSpace.h"
#include "plenwick/imaging/render/RenderLogInternal.h"
#include "shared/imaging/render/RenderDevice.h"

#include <exception>

void ConvertToScreen(CDC* dc, CTheDocument& document, QImage& picture)
{
    if (picture.isNull())
        return;
    // Both constructors stand inside the try, so a std::exception from either is logged and does
    // not reach the caller.
    try
    {
        DisplayDevice device(dc);
        DocSourceSpace job(&document);
        const HRESULT hr = device.ConvertPicture(job, picture);
        // Success codes other than S_OK, such as S_FALSE, pass without a log line.
        if (FAILED(hr))
            qCDebug(RenderBitmapLog()) << "a picture is shown without colour management:" << Qt::hex << hr;
    }
    catch (const std::exception& e)
    {
        qCDebug(RenderBitmapLog()) << "a picture is shown without colour management:" << e.what();
    }
}
