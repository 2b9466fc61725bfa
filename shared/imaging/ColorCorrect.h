// ColorCorrect: an image's colour balance, intensity, contrast and saturation, with the engine
// parameters made from it (tone table and saturation factor) and its Archive form.
#pragma once

#include <array>
#include <cstdint>

class Archive;
struct VARIANT;

/// Six small integers; all zero is the neutral record (no tone table, no saturation step).
class ColorCorrect
{
public:
    static constexpr int32_t BalanceMin = -40, BalanceMax = 40; // red, green, blue, intensity
    static constexpr int32_t ContrastMin = -20, ContrastMax = 20;
    static constexpr int32_t SaturationMin = -20, SaturationMax = 40;

    /// The engine parameters of a record: red, green, blue, intensity, contrast, saturation.
    struct Factors
    {
        float red = 1.0f;
        float green = 1.0f;
        float blue = 1.0f;
        float intensity = 1.0f;
        float contrast = 0.0f;
        float saturation = 0.0f;
    };

    /// The four 256-entry curves of the correction table: slice 0 master (intensity and
    /// contrast), 1 red, 2 green, 3 blue; entry (i, k) lies at k * 256 + i.
    using Tables = std::array<uint8_t, 256 * 4>;

    int32_t red = 0;
    int32_t green = 0;
    int32_t blue = 0;
    int32_t intensity = 0;
    int32_t contrast = 0;
    int32_t saturation = 0;

    /// Stores all six only when every value lies in its range; otherwise returns false and
    /// leaves the record unchanged.
    bool Set(int32_t r, int32_t g, int32_t b, int32_t i, int32_t c, int32_t s);
    /// As Set, with out-of-range values clamped into their ranges.
    void SetClamped(int32_t r, int32_t g, int32_t b, int32_t i, int32_t c, int32_t s);

    bool IsNeutral() const
    {
        return red == 0 && green == 0 && blue == 0 && intensity == 0 && contrast == 0 && saturation == 0;
    }

    /// The relative balance factors (each channel against the other two), intensity, contrast
    /// and saturation factors.
    Factors GetFactors() const;
    /// The saturation factor alone, for the engine's saturation operation.
    float SaturationFactor() const;

    /// The inverse conversion of the intensity, contrast and saturation factors; the balance
    /// fields become 0. Results outside the ranges (and NaN, read as 0) are clamped.
    void FromFactors(float intensityFactor, float contrastFactor, float saturationFactor);

    /// The four tone curves as bytes.
    Tables BuildTables() const;
    /// The correction table as a VARIANT (VT_ARRAY | VT_UI1) over a two-dimensional 256 x 4
    /// byte array that the VARIANT owns, element (i, k) at byte k * 256 + i. `out` is cleared
    /// first. Throws std::bad_alloc when the array cannot be made; when it cannot be locked
    /// `out` is left empty.
    void BuildLut(VARIANT& out) const;

    friend bool operator==(const ColorCorrect&, const ColorCorrect&) = default;
};

/// The balance factor of one value (red, green, blue or intensity): +40 gives 3, 0 gives 1,
/// -40 gives 0.5.
float BalanceFactor(float value);

/// Reads the record (schema 1: five floats, saturation left as the caller had it; schema 2: six
/// floats) and converts the factors back to integers, clamped into their ranges.
/// Throws Archive::BadSchema for another schema, Archive::EndOfFile on a short read.
void ReadColorCorrect(Archive& ar, ColorCorrect& cc);
/// Writes schema 0x0200 and six floats when saturation is not 0, else 0x0100 and five.
void WriteColorCorrect(Archive& ar, const ColorCorrect& cc);
