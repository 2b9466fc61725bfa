// ChromaKeyer: the keyer object (class ChromaKeyer) holding one keying setup.
#pragma once

#include "platform/keyer/IChromaKeyer.h"
#include "platform/keyer/KeyerSettings.h"

#include <functional>

namespace jvxImage
{
class ChromaKeyer : public ComObject<IChromaKeyer, IChromaKeyer2, IChromaKeyerTune>
{
public:
    HRESULT SetSettings(const char* settings) override;
    HRESULT GetSettings(std::string* settings) override;
    HRESULT SetAlgorithm(LONG algorithm) override;
    HRESULT SetSpillSolidColor(LONG color) override;
    HRESULT AutoCompute(IBitmap* source, float foreground, float background) override;
    HRESULT SetSpillComplement(BOOL complement) override;
    HRESULT SetSpillDefocus(LONG defocus) override;
    HRESULT SelectBackground(const VARIANT& sample) override;
    HRESULT CleanBackground(const VARIANT& sample) override;
    HRESULT CleanForeground(const VARIANT& sample) override;
    HRESULT MatteSponge(const VARIANT& sample) override;
    HRESULT SpillSponge(const VARIANT& sample) override;
    HRESULT MakeForegroundTransparent(const VARIANT& sample) override;
    HRESULT RestoreDetail(const VARIANT& sample) override;
    HRESULT MatteAdjust(BOOL more) override;
    HRESULT SpillAdjust(BOOL more) override;
    HRESULT DetailAdjust(BOOL more) override;
    HRESULT LoadSettings(const char* settings) override;
    HRESULT GetBackgroundColor(COLORREF* color) override;
    HRESULT FineTune(const VARIANT& sample, float l, float m, float s, COLORREF* result,
                     float* opacity) override;
    HRESULT GetSpillReplacement(LONG* mode) override;

private:
    /// Reads the sample and its distance from the key colour; false for a VARIANT that is not
    /// a sample.
    bool SampleDistance(const VARIANT& sample, int& distance, int& spread, uint32_t& rgb) const;
    /// Stores `next` and answers S_OK, or S_FALSE when nothing changed.
    HRESULT Change(const KeyerSettings& next);
    /// A sample operation: E_INVALIDARG for a VARIANT that is not a sample; else `move` makes the
    /// next settings from a copy of the current ones and the sample's colour, distance and spread
    /// (SampleDistance), and Change stores them. S_FALSE, nothing changed, where `move` declines.
    HRESULT MoveBySample(
        const VARIANT& sample,
        const std::function<bool(KeyerSettings& next, int distance, int spread, uint32_t rgb)>& move);
    /// An adjust operation: `field` one step up or down, within 0 to 2000.
    HRESULT Adjust(int KeyerSettings::*field, BOOL more);

    KeyerSettings m_settings;
};

/// Registers the keyer's class with the engine and installs the keyer that engine bitmaps use
/// for IKeyerSettings and IKeyerSamples (idempotent). The programs call it once at start.
void RegisterKeyerClasses();
} // namespace jvxImage
