// Creation of the engine's objects by class identifier, the classes' identifiers (this
// project's own) and the registration the programs call at start.
#pragma once

#include "platform/com/ClassRegistry.h"
#include "platform/com/Unknown.h"
#include "platform/engine/IBitmap.h"

#include <cstdint>
#include <vector>

namespace jvxImage
{
struct IGraphic;

inline constexpr CLSID CLSID_Bitmap{
    0x461cf34a, 0x10fd, 0x4fd7, {0x88, 0xf1, 0xa2, 0x88, 0x4b, 0x16, 0xbc, 0x48}};
inline constexpr CLSID CLSID_Graphic{
    0x6a8f98cd, 0xa029, 0x4e24, {0xad, 0x08, 0xc9, 0x5b, 0xad, 0x88, 0xb1, 0xbd}};
inline constexpr CLSID CLSID_ImageElement{
    0x826af1d6, 0x6d37, 0x438d, {0x8f, 0xf1, 0x41, 0xa2, 0x3b, 0x0f, 0x2d, 0x2b}};

/// Registers the engine's classes with the process's class registry, so that CoCreateInstance
/// makes them (idempotent, thread-safe). The programs call it once at start.
void RegisterEngineClasses();

/// A new, empty engine bitmap (works without registration).
ComPtr<IBitmap> CreateBitmap();

/// Makes `target` what `target->CopyFrom (source)` and then `Resize` (smooth false) or
/// `ResizeAlt` (smooth true) to width × height at `depth` make it, with the same results; an
/// engine bitmap is scaled straight from the source's pixels, without copying them first.
HRESULT CopyScaled(IBitmap* target, IBitmap* source, LONG width, LONG height, LONG depth, bool smooth);

/// The picture file kinds EncodeBitmapFile writes.
enum class EncodedFileKind
{
    Png,
    Jpeg,
};

/// The bitmap as the bytes of a picture file: PNG (its mask, when it has one, as the alpha
/// channel) or JPEG at `quality` (1-100, the mask left out). Works on any bitmap through its
/// pixel access. E_INVALIDARG for an empty bitmap or a bad quality, E_POINTER for null.
HRESULT EncodeBitmapFile(IBitmap* bitmap, EncodedFileKind kind, int quality, std::vector<uint8_t>& out);
} // namespace jvxImage
