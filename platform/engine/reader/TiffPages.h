// One page of a multi-page TIFF file held in memory, as an engine bitmap.
#pragma once

#include "platform/com/Unknown.h"
#include "platform/engine/IBitmap.h"

#include <cstddef>
#include <cstdint>

namespace jvxImage
{
/// Decodes page `page` (0-based) as 24-bit BGR. E_NOT_A_PICTURE for a missing page, corrupt
/// data, a page above the reader's pixel cap or one whose data in the file cannot hold the
/// pixels it announces (checked before anything of its size is allocated), E_OUTOFMEMORY when
/// allocation fails.
HRESULT DecodeTiffPage(const uint8_t* data, size_t size, int page, ComPtr<IBitmap>& out);
} // namespace jvxImage
