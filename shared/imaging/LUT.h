// Lookup tables: the named LUTs and their lists, and the handing of a correction table to an
// engine bitmap.
#pragma once

#include "shared/imaging/LutList.h"
#include "shared/imaging/LutRef.h"

struct VARIANT;
namespace jvxImage
{
struct IBitmap;
}

/// Hands a correction table (VT_ARRAY | VT_UI1 over 256 x 4 bytes, as ColorCorrect::BuildLut
/// makes it) to the bitmap's lookup-table interface. An empty VARIANT gives true at once; a
/// bitmap without the interface gives false. A failing engine call raises _com_error with its
/// HRESULT (E_INVALIDARG for a table of another shape or type).
bool ApplyLut(const VARIANT& table, jvxImage::IBitmap* bitmap);
