// MatteKeyer: the chroma keyer's own keying: an alpha matte from a key colour with core, soft
// edge and spill regions, spill suppression, and protect and garbage areas.
#pragma once

#include "platform/engine/PixelBuffer.h"
#include "platform/keyer/KeyerSettings.h"

#include <string>
#include <vector>

namespace jvxImage
{
/// A protect or garbage area: shape 0 rectangle or 1 ellipse, corners in thousandths of the
/// picture's width and height.
struct KeyerArea
{
    int shape = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
};

class MatteKeyer
{
public:
    explicit MatteKeyer(const KeyerSettings& settings);

    /// The distance of a BGR pixel from the key colour, in thousandths of the key's chroma.
    /// Algorithms 0 and 1 measure in the chroma plane (Cb, Cr); algorithm 2 by how much the
    /// key's dominant channel exceeds the others.
    int Distance(uint8_t b, uint8_t g, uint8_t r) const;
    /// Alpha (0 backing, 255 foreground) for a distance: 0 up to the core, a ramp over the soft
    /// edge (linear for algorithms 0 and 2, smooth for 1), 255 beyond.
    uint8_t Alpha(int distance) const;

    /// Keys a BGR picture: its mask becomes the matte (combined with a mask it had by taking the
    /// smaller value) and spill is taken out of the pixels in the soft edge and spill zone.
    /// Grey pictures have no chroma and stay opaque. E_OUTOFMEMORY when allocation fails.
    HRESULT Apply(PixelBuffer& buffer) const;

    /// Reads areas from the keyer's sample text: integers separated by blanks, tabs, CR or LF,
    /// five at a time; stops at an incomplete group, a group whose shape is not 0 or 1, a
    /// non-number or a number beyond ±10^7, and after 10,000 areas.
    static std::vector<KeyerArea> ParseAreas(const std::string& text);
    /// Sets the mask to 255 inside protect areas and 0 inside garbage areas (garbage wins).
    /// A non-zero `turn` says the areas were drawn on the picture before a clockwise turn by
    /// that fraction of a turn about its centre; they are turned with it.
    static HRESULT ApplyAreas(PixelBuffer& buffer, const std::vector<KeyerArea>& protect,
                              const std::vector<KeyerArea>& garbage, double turn);

private:
    KeyerSettings m_settings;
    double m_keyCb = 0, m_keyCr = 0, m_keyChroma = 1;
    int m_dominant = 1; // 0 blue, 1 green, 2 red
    double m_keyDominance = 1;
    double m_spillCb = 0, m_spillCr = 0;
};
} // namespace jvxImage
