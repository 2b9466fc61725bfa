// The chroma keyer's interfaces and class identifier (this project's own).
#pragma once

#include "platform/engine/IBitmap.h"

#include <string>

namespace jvxImage
{
inline constexpr CLSID CLSID_ChromaKeyer{
    0x5250789e, 0x30d1, 0x42e8, {0xb1, 0x2a, 0x0d, 0xfa, 0xe5, 0x46, 0xe9, 0x35}};

/// A keying setup that the keyer holds and edits; its whole state is its settings text.
struct IChromaKeyer : IUnknown
{
    PW_INTERFACE(IUnknown, 0x1ed3236a, 0xf153, 0x4569, 0x98, 0x14, 0xb9, 0x66, 0x83, 0x3a, 0x37, 0x71);

    /// Takes a settings text; a bad text gives the defaults (S_FALSE then, S_OK otherwise).
    virtual HRESULT SetSettings(const char* settings) = 0;
    virtual HRESULT GetSettings(std::string* settings) = 0;
    /// 0, 1 or 2; E_INVALIDARG otherwise.
    virtual HRESULT SetAlgorithm(LONG algorithm) = 0;
    /// 0x00BBGGRR, or -1 for the keyer's own choice (spill taken toward neutral).
    virtual HRESULT SetSpillSolidColor(LONG color) = 0;
    /// Finds the key colour from the border of `source` (the backing usually reaches the edges)
    /// and sets core and soft edge from `core` and `soft` (fractions, 0 to 2).
    virtual HRESULT AutoCompute(IBitmap* source, float core, float soft) = 0;

protected:
    ~IChromaKeyer() = default;
};

struct IChromaKeyer2 : IUnknown
{
    PW_INTERFACE(IUnknown, 0x87039132, 0x42e0, 0x4b97, 0xa1, 0xde, 0x18, 0x6e, 0x6e, 0x25, 0x09, 0xb5);

    /// Takes a settings text as IChromaKeyer::SetSettings does.
    virtual HRESULT LoadSettings(const char* settings) = 0;
    /// The backing colour of the setup (0x00BBGGRR): the fill that keys away.
    virtual HRESULT GetBackgroundColor(COLORREF* color) = 0;

protected:
    ~IChromaKeyer2() = default;
};
} // namespace jvxImage
