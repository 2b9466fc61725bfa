// Reading and writing the image columns' texts.
#include "plenwick/exchange/ImageColumns.h"

#include "shared/foundation/ByteCompression.h"
#include "shared/foundation/TextFunctions.h"

#include <climits>

namespace
{
// Converts the image columns of a subjects text file to crop, color, pose and chroma-key values
// and back. Numeric columns are read as runs of signs and digits, so the letters and separators
// written by the formatters are stepped over and only the order of the numbers carries meaning.
// Chroma columns wrap a zlib stream in hex digits behind a prefix, and reading undoes these layers
// in reverse. Malformed hex comes out as empty bytes. No state is kept between calls.
bool IsRunChar(QChar c)
{
    // Signs belong to a run wherever they stand, so "+5-3" is one run and gives the single number
    // 5.
    const char16_t u = c.unicode();
    return u == '+' || u == '-' || (u >= '0' && u <= '9');
}

/// The C runtime's reading of a run: an optional sign, then digits.
int ReadRun(const QChar* c, int size)
{
    int i = 0;
    bool negative = false;
    if (i < size && (c[i] == QLatin1Char('+') || c[i] == QLatin1Char('-')))
        negative = c[i++] == QLatin1Char('-');
    long long value = 0;
    for (; i < size && c[i].unicode() >= '0' && c[i].unicode() <= '9'; ++i)
    {
        // The cap below is applied after each digit, so value is at most 2^32 before this
        // multiplication and a run of any length cannot overflow long long.
        value = value * 10 + (c[i].unicode() - '0');
        if (value > 1LL << 32)
            value = 1LL << 32; // far enough past the range to clamp below
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return int(value);
}

QString Signed(int value)
{
    return value > 0 ? QStringLiteral("+%1").arg(value) : QString::number(value);
}

/// A cropping value (a fraction times 100) cut toward zero. The values are kept to hundredths,
/// so their products with 100 lie a rounding error off a whole number (0.29 * 100 is
/// 28.999999999999996): the cut allows for that error, or 0.29 would be written as 28.
int CutHundredths(double value)
{
    constexpr double kError = 1e-6;
    // The allowance points away from zero on both sides: -28.999999999999996 is cut to -29, while
    // 28.5 still gives 28.
    return int(value > 0 ? value + kError : value - kError);
}

/// A cropping value's text: its sign follows the value before it was cut toward zero.
QString SignedCut(double value)
{
    const int cut = CutHundredths(value);
    return value > 0 ? QStringLiteral("+%1").arg(cut) : QString::number(cut);
}
} // namespace

std::vector<int> ReadNumberRuns(const QString& text)
{
    std::vector<int> numbers;
    const QChar* c = text.constData();
    const int size = text.size();
    int i = 0;
    while (i < size)
    {
        if (!IsRunChar(c[i]))
        {
            ++i;
            continue;
        }
        int end = i;
        while (end < size && IsRunChar(c[end]))
            ++end;
        numbers.push_back(ReadRun(c + i, end - i));
        i = end;
    }
    return numbers;
}

// "X+12/Y-5/S100" yields the runs 12, -5 and 100, hence x 0.12, y 0.05 and scale 1. FormatCropping
// negates Y again, so both must keep the same sign rule.
CropScale CropFromText(const QString& text)
{
    const std::vector<int> n = ReadNumberRuns(text);
    const double x = n.size() > 0 ? n[0] / 100.0 : 0.0;
    const double y = n.size() > 1 ? -(n[1] / 100.0) : 0.0; // -INT_MIN is no int
    const double s = n.size() > 2 ? n[2] / 100.0 : 1.0;
    return MakeCropScale(x, y, s);
}

ColorCorrect CorrectionFromText(const QString& text)
{
    const std::vector<int> n = ReadNumberRuns(text);
    auto at = [&](size_t i) { return i < n.size() ? n[i] : 0; };
    ColorCorrect cc;
    // The text lists intensity and contrast before the colors, while SetClamped is given the
    // colors first; hence the reordered indices.
    cc.SetClamped(at(2), at(3), at(4), at(0), at(1), at(5));
    return cc;
}

QStringList PosesFromText(const QString& text)
{
    QStringList poses;
    QString rest = text;
    while (!rest.isEmpty())
    {
        // The call has to take the part and its delimiter off `rest`, as nothing else brings the
        // loop to its end. "A; ;B" gives A and B.
        const QString part = TrimSpaces(ExtractDelimitedField(rest, QLatin1Char(';')));
        if (!part.isEmpty())
            poses.append(part);
    }
    return poses;
}

QByteArray DecodeHex(const QString& text)
{
    if (text.size() % 2 != 0)
        return QByteArray();
    // The buffer may start uninitialized because the loop either fills each byte or abandons the
    // whole array for an empty one.
    QByteArray bytes(text.size() / 2, Qt::Uninitialized);
    auto digit = [](char16_t c) -> int
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    for (int i = 0; i < bytes.size(); ++i)
    {
        const int high = digit(text[2 * i].unicode());
        const int low = digit(text[2 * i + 1].unicode());
        if (high < 0 || low < 0)
            return QByteArray();
        // "4a" gives 4 * 16 + 10 = 74.
        bytes[i] = char(high * 16 + low);
    }
    return bytes;
}

QString EncodeHex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

QByteArray InflateLimited(const QByteArray& packed)
{
    if (packed.isEmpty())
        return QByteArray();
    // The bound grows with the input, so a short column cannot claim a large buffer: 100 packed
    // bytes may unpack to 1600 at most.
    const size_t limit = std::min(size_t(packed.size()) * 16, kMaxUncompressedBytes);
    const std::vector<BYTE> bytes = UncompressBytes(packed.constData(), size_t(packed.size()), limit);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
}

QByteArray Deflate(const QByteArray& bytes)
{
    const std::vector<BYTE> packed = CompressBytes(bytes.constData(), size_t(bytes.size()), -1);
    return QByteArray(reinterpret_cast<const char*>(packed.data()), int(packed.size()));
}

// No value means the column is absent. A column with the prefix but bad digits, such as "pmt%zz",
// still returns a value, holding empty bytes.
std::optional<QByteArray> ReadChromaKeyColumn(const QString& text)
{
    if (!text.startsWith(QLatin1String("pmt%")) || text.size() == 4)
        return std::nullopt;
    return InflateLimited(DecodeHex(text.mid(4)));
}

std::optional<std::pair<std::vector<ChromaKeySample>, std::vector<ChromaKeySample>>>
ReadChromaProtectColumn(const QString& text)
{
    if (!text.startsWith(QLatin1String("prt%")) || text.size() == 4)
        return std::nullopt;
    const QString rest = text.mid(4);
    // Hex digits contain no '%', so the first one found can only be the divider between the two
    // lists. Without it the second list is parsed from empty bytes.
    const int split = rest.indexOf(QLatin1Char('%'));
    const QString first = split < 0 ? rest : rest.left(split);
    const QString second = split < 0 ? QString() : rest.mid(split + 1);
    return std::make_pair(ParseChromaKeySamples(InflateLimited(DecodeHex(first))),
                          ParseChromaKeySamples(InflateLimited(DecodeHex(second))));
}

// With intensity 5, red -3 and the rest 0, format 1 gives "I+5C0R-3G0B0S0", format 2 "+5 0-3 0 0
// 0", format 4 "+5/0/-3/0/0/0" and the default "I+5/C0/R-3/G0/B0/S0". Format 3 is format 4 with
// the caller's delimiter.
QString FormatCorrections(const ColorCorrect& cc, int format, QChar delimiter)
{
    const int values[6] = {cc.intensity, cc.contrast, cc.red, cc.green, cc.blue, cc.saturation};
    static const char letters[6] = {'I', 'C', 'R', 'G', 'B', 'S'};
    QString out;
    for (int i = 0; i < 6; ++i)
    {
        switch (format)
        {
        case 1:
            out += QLatin1Char(letters[i]) + Signed(values[i]);
            break;
        case 2:
            out += (values[i] > 0    ? QStringLiteral("+")
                    : values[i] == 0 ? QStringLiteral(" ")
                                     : QString()) +
                   QString::number(values[i]);
            break;
        case 3:
            if (i > 0)
                out += delimiter;
            out += Signed(values[i]);
            break;
        case 4:
            if (i > 0)
                out += QLatin1Char('/');
            out += Signed(values[i]);
            break;
        default:
            if (i > 0)
                out += QLatin1Char('/');
            out += QLatin1Char(letters[i]) + Signed(values[i]);
            break;
        }
    }
    return out;
}

QString FormatCropping(const CropScale& crop, int format, QChar delimiter)
{
    const double x = crop.x * 100;
    const double y = -crop.y * 100;
    const int s = CutHundredths(crop.scale * 100);
    switch (format)
    {
    case 1:
        return QStringLiteral("X%1Y%2S%3").arg(SignedCut(x), SignedCut(y)).arg(s);
    case 2:
    {
        // The sign is chosen from the value before the cut, so 0.4 is written as "+0" and exactly
        // 0 as " 0".
        auto part = [](double v)
        {
            const int cut = CutHundredths(v);
            return (v > 0    ? QStringLiteral("+")
                    : v == 0 ? QStringLiteral(" ")
                             : QString()) +
                   QString::number(cut);
        };
        return part(x) + part(y) + QLatin1Char(' ') + QString::number(s);
    }
    case 3:
        return SignedCut(x) + delimiter + SignedCut(y) + delimiter + QString::number(s);
    case 4:
        return SignedCut(x) + QLatin1Char('/') + SignedCut(y) + QLatin1Char('/') + QString::number(s);
    default:
        return QStringLiteral("X%1/Y%2/S%3").arg(SignedCut(x), SignedCut(y)).arg(s);
    }
}

QString EmptyCorrections(int format, QChar delimiter)
{
    if (format == 1 || format == 2)
        return QString();
    // Six values need five delimiters. The count must follow FormatCorrections, or the columns
    // after this one shift on lines without an image.
    if (format == 3)
        return QString(5, delimiter);
    return QStringLiteral("/////");
}

QString EmptyCropping(int format, QChar delimiter)
{
    if (format == 1 || format == 2)
        return QString();
    if (format == 3)
        return QString(2, delimiter);
    return QStringLiteral("//");
}

QString FormatChromaKeyColumn(const ChromaKey& key)
{
    if (key.mode != 1)
        return QString();
    // Empty settings still deflate to a stream of some bytes, so digits follow the prefix and
    // ReadChromaKeyColumn sees the column as present.
    return QStringLiteral("pmt%") + EncodeHex(Deflate(key.keyerSettings));
}

QString FormatChromaProtectColumn(const ChromaKey& key)
{
    if (key.firstSamples.empty() && key.secondSamples.empty())
        return QString();
    // The first list is written even when empty, which keeps the second one in its place behind
    // the '%'.
    QString out = QStringLiteral("prt%") + EncodeHex(Deflate(FormatChromaKeySamples(key.firstSamples)));
    if (!key.secondSamples.empty())
        out += QLatin1Char('%') + EncodeHex(Deflate(FormatChromaKeySamples(key.secondSamples)));
    return out;
}
