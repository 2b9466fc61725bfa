// ChromaKeyer: the keyer object (class ChromaKeyer) holding one keying setup.
#pragma once

#include "platform/keyer/IChromaKeyer.h"
#include "platform/keyer/KeyerSettings.h"

namespace jvxImage
{
class ChromaKeyer : public ComObject<IChromaKeyer, IChromaKeyer2>
{
public:
    HRESULT SetSettings(const char* settings) override;
    HRESULT GetSettings(std::string* settings) override;
    HRESULT SetAlgorithm(LONG algorithm) override;
    HRESULT SetSpillSolidColor(LONG color) override;
    HRESULT AutoCompute(IBitmap* source, float core, float soft) override;
    HRESULT LoadSettings(const char* settings) override;
    HRESULT GetBackgroundColor(COLORREF* color) override;

private:
    KeyerSettings m_settings;
};

/// Registers the keyer's class with the engine and installs the keyer that engine bitmaps use
/// for IKeyerSettings and IKeyerSamples (idempotent). The programs call it once at start.
void RegisterKeyerClasses();
} // namespace jvxImage
