// ChromaKey: the chroma-key settings of an image (hue keyer or outside keyer with its samples),
// their equality, the sample text form and the Archive form.
#pragma once

#include "shared/imaging/ChromaKeySample.h"

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <vector>

class Archive;

class ChromaKey
{
public:
    int32_t mode = 0;        // 0 the engine's hue keyer, 1 the outside keyer component
    bool enabled = false;    // chroma keying is on for the image
    int32_t screenColor = 0; // 1 green screen, 2 blue screen, other values none
    int16_t hueShift = 0;    // added to the screen colour's hue
    int16_t firstAngle = 10; // hue keyer parameters
    int16_t secondAngle = 3;
    float firstFraction = 0.05f;
    float secondFraction = 0.2f;
    QByteArray keyerSettings;                   // settings text of the outside keyer (mode 1)
    std::vector<ChromaKeySample> firstSamples;  // outside keyer: the protected (opaque) samples
    std::vector<ChromaKeySample> secondSamples; // outside keyer: the garbage samples

    /// The settings of an image row's four chroma-key columns (a missing optional is a NULL
    /// column): mode 1, enabled when IsOn is set and true, the keyer settings from Profile, and
    /// the two sample lists parsed from Opaque and Garbage when they are not NULL.
    static ChromaKey FromColumns(const std::optional<bool>& isOn, const std::optional<QByteArray>& profile,
                                 const std::optional<QByteArray>& opaque,
                                 const std::optional<QByteArray>& garbage);

    /// The key colour's hue in degrees: 120 + hueShift for green, 240 + hueShift for blue,
    /// -1 for no screen colour.
    int KeyHue() const;

    /// Equal when enabled, mode and both sample lists match; then, for mode 1, the settings
    /// texts (case-sensitive); for any other mode, the hue-keyer fields.
    friend bool operator==(const ChromaKey& a, const ChromaKey& b);
    friend bool operator!=(const ChromaKey& a, const ChromaKey& b) { return !(a == b); }
};

/// Each sample as " %i %i %i %i %i", concatenated.
QByteArray FormatChromaKeySamples(const std::vector<ChromaKeySample>& samples);
/// Reads integers five at a time; a complete group whose first value is 0 or 1 is a sample, an
/// incomplete group or another first value ends the list. Never fails.
std::vector<ChromaKeySample> ParseChromaKeySamples(const QByteArray& text);

/// Reads schema 1 (mode 0 and the hue-keyer fields), 2 (mode 1, enabled, settings text) or 3
/// (as 2 plus both sample lists); fields a form lacks keep the caller's values.
/// Throws Archive::BadSchema for another schema, Archive::EndOfFile on a short read.
void ReadChromaKey(Archive& ar, ChromaKey& key);
/// Writes schema 0x0300 when a sample list is not empty, else 0x0200 for mode 1, else 0x0100.
void WriteChromaKey(Archive& ar, const ChromaKey& key);
