// The chroma keyer's interfaces and class identifier (this project's own).
#pragma once

#include "platform/engine/IBitmap.h"
#include "platform/engine/IBitmapSample.h"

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
    /// and sets the core past the backing's own spread there and the soft edge at its default
    /// width. The two factors (-1 to 1, 0 as measured) move the result: a positive foreground
    /// factor narrows the soft edge (more of the subject opaque), a positive background factor
    /// widens the core (more of the backing taken out). S_FALSE when the border has no coloured
    /// backing (the settings stay), E_INVALIDARG for factors outside the range.
    virtual HRESULT AutoCompute(IBitmap* source, float foreground, float background) = 0;
    /// Whether removed spill is replaced by the key colour's complement.
    virtual HRESULT SetSpillComplement(BOOL complement) = 0;
    /// 0-100; E_INVALIDARG otherwise.
    virtual HRESULT SetSpillDefocus(LONG defocus) = 0;

    // The sample operations: each takes a sample of IBitmapSample::GetSample and moves the
    // setup so that the sampled colour is keyed as the operation says. E_INVALIDARG for a
    // VARIANT that is not such a sample; S_FALSE when the setup already does what is asked.
    /// The sampled colour becomes the key colour (S_FALSE for a colour without chroma).
    virtual HRESULT SelectBackground(const VARIANT& sample) = 0;
    /// The sampled backing becomes fully transparent: the core reaches past it.
    virtual HRESULT CleanBackground(const VARIANT& sample) = 0;
    /// The sampled foreground becomes fully opaque: core and soft edge end before it.
    virtual HRESULT CleanForeground(const VARIANT& sample) = 0;
    /// Less transparency in the sampled foreground: the soft edge shrinks half way toward it.
    virtual HRESULT MatteSponge(const VARIANT& sample) = 0;
    /// No spill suppression of the sampled colour: the spill zone ends before it.
    virtual HRESULT SpillSponge(const VARIANT& sample) = 0;
    /// The sampled colour becomes transparent, its spread included.
    virtual HRESULT MakeForegroundTransparent(const VARIANT& sample) = 0;
    /// Fine detail like the sample comes back: the soft edge widens by the sample's spread.
    virtual HRESULT RestoreDetail(const VARIANT& sample) = 0;
    /// A step of 25 thousandths more (TRUE) or less: the core, the spill zone, the soft edge.
    virtual HRESULT MatteAdjust(BOOL more) = 0;
    virtual HRESULT SpillAdjust(BOOL more) = 0;
    virtual HRESULT DetailAdjust(BOOL more) = 0;

protected:
    ~IChromaKeyer() = default;
};

struct IChromaKeyer2 : IUnknown
{
    PW_INTERFACE(IUnknown, 0x87039132, 0x42e0, 0x4b97, 0xa1, 0xde, 0x18, 0x6e, 0x6e, 0x25, 0x09, 0xb5);

    /// Takes a settings text as IChromaKeyer::SetSettings does (one operation, spelled
    /// SetSettings by the images view's callers).
    virtual HRESULT LoadSettings(const char* settings) = 0;
    /// The backing colour of the setup (0x00BBGGRR): the fill that keys away.
    virtual HRESULT GetBackgroundColor(COLORREF* color) = 0;

protected:
    ~IChromaKeyer2() = default;
};

/// The chroma-key palette's fine tuning and spill-replacement mode.
struct IChromaKeyerTune : IUnknown
{
    PW_INTERFACE(IUnknown, 0x4b7d2a19, 0x6c3e, 0x4f05, 0x9d, 0x21, 0x7a, 0x3c, 0x55, 0xe8, 0x10, 0x6b);

    /// Moves the setup by `l` (spill zone), `m` (transparency: the core) and `s` (detail: the
    /// soft edge), each -1 to 1 (a full step is the key's own chroma), then gives the colour and
    /// opacity (0 to 1) the sample colour (VT_I4, 0x00BBGGRR) is keyed to. (0, 0, 0) keeps the
    /// settings. E_INVALIDARG for a sample that is no VT_I4 or a value outside -1 to 1.
    virtual HRESULT FineTune(const VARIANT& sample, float l, float m, float s, COLORREF* result,
                             float* opacity) = 0;
    /// 0 complement, 1 solid colour, 2 defocus.
    virtual HRESULT GetSpillReplacement(LONG* mode) = 0;

protected:
    ~IChromaKeyerTune() = default;
};
} // namespace jvxImage
