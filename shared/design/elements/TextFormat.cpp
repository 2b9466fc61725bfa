/*
 * Converts the character, paragraph and unit records to and from fixed little-endian byte arrays,
 * and sizes, percentages and opacities to and from the texts of the editor. Put and Get move the
 * fields at fixed offsets; a double travels as its 64-bit pattern. The character and paragraph
 * records begin with their own length, which FromBytes checks, while the unit record has none.
 * Typed texts go through LeadingNumber, so a unit written after the number is ignored.
 */
#include "shared/design/elements/TextFormat.h"

#include "shared/foundation/NumberFunctions.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Shifting instead of copying memory gives the low byte first on every host: 96 as 32 bits becomes
// 60 00 00 00 in hex. The caller keeps at + sizeof(T) within N, as nothing checks it here.
template <class T, size_t N> void Put(std::array<uint8_t, N>& bytes, size_t at, T value)
{
    for (size_t i = 0; i < sizeof(T); ++i)
        bytes[at + i] = uint8_t((uint64_t(value) >> (8 * i)) & 0xFF);
}
template <class T, size_t N> T Get(const std::array<uint8_t, N>& bytes, size_t at)
{
    uint64_t value = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        value |= uint64_t(bytes[at + i]) << (8 * i);
    return T(value);
}
// The format must hold exactly one conversion for a double; a literal percent sign is doubled.
QString CFormat(const char* format, double value)
{
    return QString::asprintf(format, value);
}
std::optional<double> LeadingNumber(const QString& text)
{
    // Anchored at the start only, so "12.5mm" gives 12.5 and ".5" gives 0.5, while "mm5" has no
    // match.
    static const QRegularExpression number(
        QStringLiteral("^\\s*[-+]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?"));
    const QRegularExpressionMatch match = number.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = match.captured(0).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}
} // namespace

std::array<uint8_t, 96> CharFormat::ToBytes() const
{
    // Starting from raw keeps the bytes that have no field here; the known fields are then written
    // over it.
    std::array<uint8_t, 96> bytes = raw;
    Put<uint32_t>(bytes, 0, 96);
    Put<uint32_t>(bytes, 4, mask);
    uint64_t sizeBits = 0;
    std::memcpy(&sizeBits, &size, sizeof size);
    Put<uint64_t>(bytes, 8, sizeBits);
    Put<uint32_t>(bytes, 16, effects);
    Put<uint32_t>(bytes, 20, colour);
    Put<uint16_t>(bytes, 30, opacity);
    // 31 units at most, so the last of the 32 places is always the terminating zero.
    const QString cut = face.left(31);
    for (int i = 0; i < 32; ++i)
        Put<uint16_t>(bytes, 32 + 2 * size_t(i), i < cut.size() ? cut.at(i).unicode() : 0);
    // Byte 27 has no field of its own and would otherwise keep the value from raw.
    if (mask & TextFormatMask::Face)
        bytes[27] = 0;
    return bytes;
}

std::optional<CharFormat> CharFormat::FromBytes(const std::array<uint8_t, 96>& bytes)
{
    if (Get<uint32_t>(bytes, 0) != 96)
        return std::nullopt;
    CharFormat format;
    format.raw = bytes;
    format.mask = Get<uint32_t>(bytes, 4);
    const uint64_t sizeBits = Get<uint64_t>(bytes, 8);
    std::memcpy(&format.size, &sizeBits, sizeof sizeBits);
    format.effects = Get<uint32_t>(bytes, 16);
    format.colour = Get<uint32_t>(bytes, 20);
    format.opacity = Get<uint16_t>(bytes, 30);
    for (int i = 0; i < 32; ++i)
    {
        // The face ends at the first zero unit, or after 32 units when there is none.
        const uint16_t c = Get<uint16_t>(bytes, 32 + 2 * size_t(i));
        if (!c)
            break;
        format.face.append(QChar(c));
    }
    return format;
}

std::array<uint8_t, 16> ParaFormat::ToBytes() const
{
    std::array<uint8_t, 16> bytes{};
    Put<uint32_t>(bytes, 0, 16);
    Put<uint32_t>(bytes, 4, mask);
    Put<uint32_t>(bytes, 8, alignment);
    return bytes;
}

std::optional<ParaFormat> ParaFormat::FromBytes(const std::array<uint8_t, 16>& bytes)
{
    // The alignment is not checked here; ReadParagraphRanges and Apply turn away values above 2.
    if (Get<uint32_t>(bytes, 0) != 16)
        return std::nullopt;
    return ParaFormat{Get<uint32_t>(bytes, 4), Get<uint32_t>(bytes, 8)};
}

std::array<uint8_t, 16> SizeUnits::ToBytes() const
{
    std::array<uint8_t, 16> bytes{};
    Put<uint32_t>(bytes, 0, uint32_t(kind));
    Put<uint32_t>(bytes, 4, uint32_t(second));
    uint64_t factorBits = 0;
    std::memcpy(&factorBits, &factor, sizeof factor);
    Put<uint64_t>(bytes, 8, factorBits);
    return bytes;
}

SizeUnits SizeUnits::FromBytes(const std::array<uint8_t, 16>& bytes)
{
    SizeUnits units;
    units.kind = int32_t(Get<uint32_t>(bytes, 0));
    units.second = int32_t(Get<uint32_t>(bytes, 4));
    const uint64_t factorBits = Get<uint64_t>(bytes, 8);
    std::memcpy(&units.factor, &factorBits, sizeof factorBits);
    return units;
}

QString FormatSize(double size, const std::optional<SizeUnits>& units)
{
    if (units)
    {
        // With kind 2 and factor 1, size 0.85 shows as "85%"; with kind 4 and factor 25.4, size 2
        // shows as "50.8mm".
        const double value = size * units->factor;
        switch (units->kind)
        {
        case 2:
            return CFormat("%g%%", value * 100);
        case 3:
            return CFormat("%g", value) + QLatin1Char('"');
        case 4:
            return CFormat("%gmm", value);
        case 5:
            return CFormat("%gtw", value);
        default:
            break;
        }
    }
    return QString::fromLatin1(FormatDouble(size));
}

std::optional<double> ParseSize(const QString& text, const std::optional<SizeUnits>& units)
{
    const std::optional<double> typed = LeadingNumber(text);
    // The limit applies to the number as typed, before the units are taken out.
    if (!typed || *typed < 0.1)
        return std::nullopt;
    double value = *typed;
    // Undoes the scaling of FormatSize: "85%" with factor 1 is 85 / 100 = 0.85. A zero factor is
    // passed over because it cannot be divided by.
    if (units && units->factor != 0)
        value /= units->kind == 2 ? units->factor * 100 : units->factor;
    return value;
}

double StepSize(double size, double step)
{
    return std::max(size + step, 0.1);
}

QString FormatPercent(double value)
{
    return CFormat("%g%%", value * 100);
}

QString FormatOpacity(int opacity)
{
    return CFormat("%g%%", std::floor(opacity / 255.0 * 100 + 0.5));
}

std::optional<int> ParseOpacity(const QString& text)
{
    const std::optional<double> typed = LeadingNumber(text);
    if (!typed)
        return std::nullopt;
    // The fraction is cut off, so 50 % gives 127; FormatOpacity rounds 49.8 back to "50%".
    return int(std::clamp(*typed / 100, 0.0, 1.0) * 255);
}
