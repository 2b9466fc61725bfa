// ChromaKey: key hue, equality and the sample text form.
#include "shared/imaging/ChromaKey.h"

#include "shared/foundation/Archive.h"
#include "shared/foundation/ArchiveSchema.h"

#include <climits>

// Compares chroma-key settings, builds them from database columns and converts them to and from
// sample text and an archive record. Samples travel as text in both the columns and the archive,
// so FromColumns and ReadChromaKey share ParseChromaKeySamples, while WriteChromaKey uses its
// counterpart FormatChromaKeySamples. The archive record has three forms, and the reader must take
// fields in exactly the order the writer puts them. The mode itself is not stored: the reader
// derives it from the form.
int ChromaKey::KeyHue() const
{
    switch (screenColor)
    {
    case 1:
        return 120 + hueShift;
    case 2:
        return 240 + hueShift;
    default:
        return -1;
    }
}

ChromaKey ChromaKey::FromColumns(const std::optional<bool>& isOn, const std::optional<QByteArray>& profile,
                                 const std::optional<QByteArray>& opaque,
                                 const std::optional<QByteArray>& garbage)
{
    ChromaKey key;
    key.mode = 1;
    // A NULL column counts as off.
    key.enabled = isOn.value_or(false);
    key.keyerSettings = profile.value_or(QByteArray());
    if (opaque)
        key.firstSamples = ParseChromaKeySamples(*opaque);
    if (garbage)
        key.secondSamples = ParseChromaKeySamples(*garbage);
    return key;
}

bool operator==(const ChromaKey& a, const ChromaKey& b)
{
    if (a.enabled != b.enabled || a.mode != b.mode || a.firstSamples != b.firstSamples ||
        a.secondSamples != b.secondSamples)
        return false;
    // Only the active keyer's fields count, so two mode 1 keys stay equal even when their hue
    // fields differ.
    if (a.mode == 1)
        return a.keyerSettings == b.keyerSettings;
    return a.screenColor == b.screenColor && a.hueShift == b.hueShift && a.firstAngle == b.firstAngle &&
           a.secondAngle == b.secondAngle && a.firstFraction == b.firstFraction &&
           a.secondFraction == b.secondFraction;
}

QByteArray FormatChromaKeySamples(const std::vector<ChromaKeySample>& samples)
{
    QByteArray text;
    // Every number gets a leading space, so samples need no separator of their own: {1, 10, 20,
    // 30, 40} gives " 1 10 20 30 40". The parser skips the first space.
    for (const ChromaKeySample& s : samples)
        for (int32_t v : s.values)
            text += ' ' + QByteArray::number(v);
    return text;
}

namespace
{
bool IsSeparator(char c)
{
    return c == '\r' || c == '\n' || c == '\t' || c == ' ';
}

// The integer of a token's leading sign and decimal digits; 0 without digits. Saturates
// instead of overflowing.
int32_t TokenValue(const char* p, const char* end)
{
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    long long v = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p)
    {
        // The cap is one above INT_MAX so that INT_MIN stays reachable: "-9999999999" stops at
        // 2147483648 and is negated to -2147483648. Capping at each digit also keeps v far from
        // overflowing, however long the token is.
        v = v * 10 + (*p - '0');
        if (v > static_cast<long long>(INT_MAX) + 1)
            v = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        v = -v;
    // A positive token at the cap is still one too large for int32_t.
    if (v > INT_MAX)
        v = INT_MAX;
    return static_cast<int32_t>(v);
}
} // namespace

std::vector<ChromaKeySample> ParseChromaKeySamples(const QByteArray& text)
{
    std::vector<ChromaKeySample> samples;
    const char* p = text.constData();
    const char* const end = p + text.size();
    ChromaKeySample group;
    int filled = 0;
    for (;;)
    {
        while (p < end && IsSeparator(*p))
            ++p;
        const bool last = p >= end; // the text is used up: one more empty token, read as 0
        const char* tokenEnd = p;
        while (tokenEnd < end && !IsSeparator(*tokenEnd))
            ++tokenEnd;
        // The final empty token can complete a group: "1 10 20 30" gives {1, 10, 20, 30, 0}. After
        // a full group, or in empty text, it only starts a group that is dropped. filled never
        // exceeds 4 here, because a fifth value resets it or ends the loop.
        group.values[filled++] = last ? 0 : TokenValue(p, tokenEnd);
        p = tokenEnd;
        if (filled == 5)
        {
            // The unsigned cast turns negative values into large ones, so one comparison rejects
            // them together with values above 1. Samples already stored are kept.
            if (static_cast<uint32_t>(group.values[0]) > 1u)
                break;
            samples.push_back(group);
            filled = 0;
        }
        if (last)
            break;
    }
    return samples;
}

void WriteChromaKey(Archive& ar, const ChromaKey& key)
{
    const BYTE enabled = key.enabled ? 1 : 0;
    // Samples are tested before mode because only this form can hold them.
    if (!key.firstSamples.empty() || !key.secondSamples.empty())
    {
        ar.WriteSchema(0x0300);
        ar.WriteValue(enabled);
        ar.WriteStringA(key.keyerSettings);
        ar.WriteStringA(FormatChromaKeySamples(key.firstSamples));
        ar.WriteStringA(FormatChromaKeySamples(key.secondSamples));
    }
    else if (key.mode == 1)
    {
        ar.WriteSchema(0x0200);
        ar.WriteValue(enabled);
        ar.WriteStringA(key.keyerSettings);
    }
    else
    {
        ar.WriteSchema(0x0100);
        ar.WriteValue(enabled);
        ar.WriteValue(key.screenColor);
        ar.WriteValue(key.hueShift);
        ar.WriteValue(key.firstAngle);
        ar.WriteValue(key.secondAngle);
        ar.WriteValue(key.firstFraction);
        ar.WriteValue(key.secondFraction);
    }
}

void ReadChromaKey(Archive& ar, ChromaKey& target)
{
    // Read into a copy so that a short record leaves the caller's settings as they were.
    ChromaKey key = target;
    // The high byte selects the form: 0x0300 >> 8 is 3.
    const int major = ReadKnownSchema(ar, __FILE__, __LINE__, 3) >> 8;
    BYTE enabled = 0;
    if (major == 1)
    {
        ar.ReadValue(enabled);
        ar.ReadValue(key.screenColor);
        ar.ReadValue(key.hueShift);
        ar.ReadValue(key.firstAngle);
        ar.ReadValue(key.secondAngle);
        ar.ReadValue(key.firstFraction);
        ar.ReadValue(key.secondFraction);
        key.mode = 0;
    }
    else
    {
        ar.ReadValue(enabled);
        ar.ReadStringA(key.keyerSettings);
        if (major == 3)
        {
            QByteArray first, second;
            ar.ReadStringA(first);
            ar.ReadStringA(second);
            // Damaged text cannot fail here; it only yields a shorter list.
            key.firstSamples = ParseChromaKeySamples(first);
            key.secondSamples = ParseChromaKeySamples(second);
        }
        key.mode = 1;
    }
    key.enabled = enabled != 0;
    // Assigned last, after every read that can throw.
    target = std::move(key);
}
