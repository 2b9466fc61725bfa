// The text editor's records: the 96-byte character format, the paragraph record and the size
// units, with the size and percentage texts the editor shows and reads.
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace TextFormatMask
{
constexpr uint32_t Size = 0x1;
constexpr uint32_t Bold = 0x2;
constexpr uint32_t Italic = 0x4;
constexpr uint32_t Underline = 0x8;
constexpr uint32_t Colour = 0x20;
constexpr uint32_t Face = 0x100;
constexpr uint32_t Opacity = 0x400;
/// Every field the editor shows.
constexpr uint32_t All = 0x53F;
} // namespace TextFormatMask

/// The character format record: size 96, little-endian.
struct CharFormat
{
    uint32_t mask = 0;
    double size = 1.0;
    uint32_t effects = 0; // 1 bold, 2 italic, 4 underline
    uint32_t colour = 0;  // COLORREF: red in the low byte
    uint16_t opacity = 255;
    QString face;
    /// Bytes the editor does not read, carried through unchanged.
    std::array<uint8_t, 96> raw{};

    std::array<uint8_t, 96> ToBytes() const;
    /// The record from its bytes; nothing when the size field is not 96.
    static std::optional<CharFormat> FromBytes(const std::array<uint8_t, 96>& bytes);
};

/// The paragraph record: size 16, mask (1 = alignment), alignment 0 left, 1 center, 2 right.
struct ParaFormat
{
    uint32_t mask = 0;
    uint32_t alignment = 0;
    std::array<uint8_t, 16> ToBytes() const;
    static std::optional<ParaFormat> FromBytes(const std::array<uint8_t, 16>& bytes);
};

/// The size units of a text: 2 percent, 3 inches, 4 millimetres, 5 twips, else plain numbers.
struct SizeUnits
{
    int kind = 0;
    double factor = 1.0;
    int second = 0; // the record's second field, carried through

    /// The 16-byte record: unit kind (32-bit), the second field (32-bit), factor (64-bit float).
    std::array<uint8_t, 16> ToBytes() const;
    static SizeUnits FromBytes(const std::array<uint8_t, 16>& bytes);
};

/// The size as the editor shows it; units are used only when given (fit off).
QString FormatSize(double size, const std::optional<SizeUnits>& units);
/// The size typed, in the text's own terms; nothing when the text has no leading number or the
/// number is below 0.1.
std::optional<double> ParseSize(const QString& text, const std::optional<SizeUnits>& units);
/// One size step: never below 0.1.
double StepSize(double size, double step);
/// "%g%%" of value x 100.
QString FormatPercent(double value);
/// The opacity 0-255 shown as a whole percentage.
QString FormatOpacity(int opacity);
/// The opacity 0-255 of a typed percentage (clamped to 0..100 %); nothing without a number.
std::optional<int> ParseOpacity(const QString& text);
