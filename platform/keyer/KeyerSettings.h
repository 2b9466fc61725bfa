// KeyerSettings: every setting of the chroma keyer, kept as a versioned ASCII text.
#pragma once

#include <cstdint>
#include <string>

namespace jvxImage
{
/// The text form, one setting a line after the version line:
///   ChromaKeyer 1
///   algorithm=1          0, 1 or 2 (labels of three matte curves, see MatteKeyer)
///   key=00B140           key (backing) colour, RRGGBB hexadecimal
///   core=150             distance below which the backing is fully transparent, thousandths
///   soft=700             width of the soft edge above the core, thousandths
///   spill=300            width of the spill zone above the soft edge, thousandths
///   spillstrength=1000   how much of the spill is taken out, thousandths
///   spillcolor=auto      auto, or RRGGBB: the colour that replaces the removed spill
///   complement=1         (only when set) the removed spill is replaced by the complement of
///                        the key colour, added to the pixel
///   defocus=N            (only when not 0) 0-100: how far the spill zone's removal is eased
///                        toward the soft edge
/// Distances are measured in the key colour's own chroma (1000 = as far as the key from grey).
struct KeyerSettings
{
    int algorithm = 1;
    uint32_t keyRgb = 0x00B140;
    int core = 150;
    int soft = 700;
    int spill = 300;
    int spillStrength = 1000;
    /// -1: spill is removed toward neutral; else the RRGGBB colour it becomes.
    int32_t spillRgb = -1;
    bool spillComplement = false;
    int spillDefocus = 0;

    /// Reads a settings text. A text that is not a settings text of this version (wrong first
    /// line, longer than 64 KiB, bytes outside printable ASCII and line ends, a line without
    /// "=") gives the defaults; a known setting with a malformed or out-of-range value keeps its
    /// default; unknown settings are ignored. Never throws. `wellFormed`, when given, tells
    /// whether the text was a settings text (false when the defaults were taken for all of it).
    static KeyerSettings Parse(const std::string& text, bool* wellFormed = nullptr);
    /// The text form; Parse(Format()) gives the same settings back.
    std::string Format() const;
    /// The key colour as 0x00BBGGRR.
    uint32_t KeyColorRef() const;

    friend bool operator==(const KeyerSettings&, const KeyerSettings&) = default;
};
} // namespace jvxImage
