// The seam through which the chroma keyer keys engine bitmaps: the keyer library installs its
// backend at registration, and bitmaps answer IKeyerSettings and IKeyerSamples only while one is
// installed (QueryInterface gives E_NOINTERFACE otherwise).
#pragma once

#include "platform/engine/PixelBuffer.h"

#include <memory>

namespace jvxImage
{
class KeyerBackend
{
public:
    virtual ~KeyerBackend() = default;
    /// Computes the matte into the mask plane and suppresses spill in the pixels.
    virtual HRESULT ApplySettings(PixelBuffer& buffer, const char* settings) = 0;
    /// Applies protect and garbage areas to the mask plane.
    virtual HRESULT ApplySamples(PixelBuffer& buffer, const char* opaque, const char* garbage,
                                 float turn) = 0;
};

/// Installs (or, with null, removes) the process-wide keyer backend. Thread-safe.
void SetKeyerBackend(std::shared_ptr<KeyerBackend> backend);
std::shared_ptr<KeyerBackend> GetKeyerBackend();
} // namespace jvxImage
