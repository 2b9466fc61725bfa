// KeyerSettings: the bounded, total parser and the writer of the settings text.
#include "platform/keyer/KeyerSettings.h"

#include <optional>
#include <string_view>

namespace jvxImage
{
namespace
{
// Converts the keyer's settings to and from their line-based text. Parse first turns away a whole
// text by size, bytes and version line, then walks the lines and hands values to ParseInt and
// ParseRgb, whose empty result makes a field fall back to its default. Format writes the same
// names, with Hex as the counterpart of ParseRgb. A name or range changed on one side has to
// change on the other, or written settings no longer read back equal.
constexpr std::string_view kVersionLine = "ChromaKeyer 1";
constexpr size_t kMaxText = 64 * 1024;

std::optional<int> ParseInt(std::string_view v, int lo, int hi)
{
    // Nine digits reach at most 999999999, which fits a 32-bit int, so the sum below cannot
    // overflow. Leading zeros count toward the nine.
    if (v.empty() || v.size() > 9)
        return std::nullopt;
    int x = 0;
    for (char c : v)
    {
        if (c < '0' || c > '9')
            return std::nullopt;
        x = x * 10 + (c - '0');
    }
    if (x < lo || x > hi)
        return std::nullopt;
    return x;
}

std::optional<uint32_t> ParseRgb(std::string_view v)
{
    // Exactly six digits keep the result within 24 bits; a short form or a # prefix is refused.
    if (v.size() != 6)
        return std::nullopt;
    uint32_t x = 0;
    for (char c : v)
    {
        int d = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                       : -1;
        if (d < 0)
            return std::nullopt;
        x = x << 4 | uint32_t(d);
    }
    return x;
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

std::string Hex(uint32_t rgb)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string s(6, '0');
    // Fills from the last digit: 0x00B140 gives 0, 4, 1, B, 0, 0 from right to left. Bits above
    // the low 24 are dropped.
    for (int i = 5; i >= 0; --i, rgb >>= 4)
        s[size_t(i)] = digits[rgb & 15];
    return s;
}
} // namespace

KeyerSettings KeyerSettings::Parse(const std::string& text, bool* wellFormed)
{
    const KeyerSettings defaults;
    // Cleared up front so that the early returns below report failure without setting it again.
    if (wellFormed)
        *wellFormed = false;
    if (text.size() > kMaxText)
        return defaults;
    for (unsigned char c : text)
        if ((c < 0x20 || c > 0x7E) && c != '\n' && c != '\r' && c != '\t')
            return defaults;
    std::string_view rest(text);
    size_t eol = rest.find('\n');
    // With no newline eol is npos and substr takes the whole text, so a lone version line is
    // accepted and yields the defaults.
    if (Trim(rest.substr(0, eol)) != kVersionLine)
        return defaults;
    KeyerSettings s;
    while (eol != std::string_view::npos)
    {
        rest.remove_prefix(eol + 1);
        eol = rest.find('\n');
        std::string_view line = Trim(rest.substr(0, eol));
        if (line.empty())
            continue;
        size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            return defaults;
        // The split is at the first =, and a repeated name overwrites the earlier value: core=200
        // followed by core=x ends at the default 150, not 200.
        std::string_view name = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
        if (name == "algorithm")
            s.algorithm = ParseInt(value, 0, 2).value_or(defaults.algorithm);
        else if (name == "key")
            s.keyRgb = ParseRgb(value).value_or(defaults.keyRgb);
        else if (name == "core")
            s.core = ParseInt(value, 0, 2000).value_or(defaults.core);
        else if (name == "soft")
            s.soft = ParseInt(value, 0, 2000).value_or(defaults.soft);
        else if (name == "spill")
            s.spill = ParseInt(value, 0, 2000).value_or(defaults.spill);
        else if (name == "spillstrength")
            s.spillStrength = ParseInt(value, 0, 1000).value_or(defaults.spillStrength);
        else if (name == "complement")
            s.spillComplement = ParseInt(value, 0, 1).value_or(0) == 1;
        else if (name == "defocus")
            s.spillDefocus = ParseInt(value, 0, 100).value_or(defaults.spillDefocus);
        else if (name == "spillcolor")
        {
            if (value == "auto")
                s.spillRgb = -1;
            else
                s.spillRgb = ParseRgb(value).has_value() ? int32_t(*ParseRgb(value)) : defaults.spillRgb;
        }
    }
    // A key colour without chroma cannot be keyed against; such settings are not usable.
    uint32_t r = s.keyRgb >> 16, g = (s.keyRgb >> 8) & 255, b = s.keyRgb & 255;
    // key=808080 becomes 00B140 here, while the other settings stay as read and the text still
    // counts as well formed.
    if (r == g && g == b)
        s.keyRgb = defaults.keyRgb;
    if (wellFormed)
        *wellFormed = true;
    return s;
}

std::string KeyerSettings::Format() const
{
    std::string out(kVersionLine);
    out += "\nalgorithm=" + std::to_string(algorithm);
    out += "\nkey=" + Hex(keyRgb);
    out += "\ncore=" + std::to_string(core);
    out += "\nsoft=" + std::to_string(soft);
    out += "\nspill=" + std::to_string(spill);
    out += "\nspillstrength=" + std::to_string(spillStrength);
    out += "\nspillcolor=" + (spillRgb < 0 ? std::string("auto") : Hex(uint32_t(spillRgb)));
    // The later settings are written only when set, so that older texts stay as they were.
    if (spillComplement)
        out += "\ncomplement=1";
    if (spillDefocus != 0)
        out += "\ndefocus=" + std::to_string(spillDefocus);
    out += "\n";
    return out;
}

uint32_t KeyerSettings::KeyColorRef() const
{
    // Swaps red and blue: 0x00B140 becomes 0x0040B100.
    return (keyRgb >> 16 & 0xFF) | (keyRgb & 0xFF00) | (keyRgb & 0xFF) << 16;
}
} // namespace jvxImage
