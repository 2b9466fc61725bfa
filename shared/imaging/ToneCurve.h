// ToneCurve: the description of one 256-entry tone curve, and the function that builds it.
#pragma once

#include <array>
#include <cstdint>

/// A ramp from `start` to `end` mapping to `low`..`high` with a gamma exponent, plus an offset.
struct ToneCurve
{
    float gammaMid = 1.0f;   // exponent at the middle of the input range
    float gammaStart = 1.0f; // exponent at the start of the input range
    float gammaEnd = 1.0f;   // exponent at the end of the input range
    int16_t start = 0;       // first input level of the ramp
    int16_t end = 255;       // last input level of the ramp
    int16_t low = 0;         // output level at the start of the ramp
    int16_t high = 255;      // output level at the end of the ramp
    int16_t offset = 0;      // added to every output level
};

/// Builds the 256 levels of `curve` into `table`; levels are clamped to 0..255. An empty or
/// one-level ramp and zero or non-finite exponents give a finite table, never a fault.
void BuildToneCurve(const ToneCurve& curve, std::array<uint8_t, 256>& table);
