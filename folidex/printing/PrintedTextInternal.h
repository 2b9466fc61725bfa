// A template's text as the viewer prints it: drawn as characters straight onto the page, so
// that the printed page holds text a reader can search and copy.
#pragma once

#include "platform/com/Unknown.h"
#include "platform/engine/IDesignElement.h"

namespace folidex
{
/// A layout item (an image element that draws itself) showing the text element's characters in
/// its frame, rotated with it, clipped to the drawing's clip. It keeps the element.
ComPtr<IUnknown> MakePrintedText(jvxImage::IDesignElement* text);
} // namespace folidex
