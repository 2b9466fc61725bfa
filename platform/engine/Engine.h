// Creation of the engine's objects by class identifier, the classes' identifiers (this
// project's own) and the registration the programs call at start.
#pragma once

#include "platform/com/Unknown.h"
#include "platform/engine/IBitmap.h"

namespace jvxImage
{
struct IGraphic;

inline constexpr CLSID CLSID_Bitmap{0x461cf34a, 0x10fd, 0x4fd7, {0x88, 0xf1, 0xa2, 0x88, 0x4b, 0x16, 0xbc, 0x48}};
inline constexpr CLSID CLSID_Graphic{0x6a8f98cd, 0xa029, 0x4e24, {0xad, 0x08, 0xc9, 0x5b, 0xad, 0x88, 0xb1, 0xbd}};
inline constexpr CLSID CLSID_ImageElement{0x826af1d6, 0x6d37, 0x438d, {0x8f, 0xf1, 0x41, 0xa2, 0x3b, 0x0f, 0x2d, 0x2b}};

/// Makes a new object of a class and hands out `riid` of it.
using ClassCreator = HRESULT (*)(REFIID riid, void** object);

/// Registers the engine's classes (idempotent). The programs call it once at start.
void RegisterEngineClasses();
/// Adds a class that CreateInstance can make (the keyer registers its class here). A class
/// registered twice keeps the later creator.
void RegisterClass(REFCLSID clsid, ClassCreator creator);
/// Makes an object of a registered class: REGDB_E_CLASSNOTREG for an unknown class,
/// E_NOINTERFACE when the object lacks `riid`, E_POINTER for a null out pointer.
HRESULT CreateInstance(REFCLSID clsid, REFIID riid, void** object);

/// A new, empty engine bitmap (works without registration).
ComPtr<IBitmap> CreateBitmap();
} // namespace jvxImage
