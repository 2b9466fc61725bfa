// UTF-8, UTF-16 and Windows-1252 conversions.
#include "platform/win/Text.h"

#include <algorithm>

namespace
{
constexpr char32_t kReplacement = 0xFFFD;

// Windows-1252 bytes 0x80 to 0x9F; the rest of the code page equals Latin-1.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Writes one unit, or a surrogate pair from U+10000 up. For U+1F600 the remainder is 0xF600: its
// upper ten bits 0x3D give 0xD83D and its lower ten bits 0x200 give 0xDE00. The value must not
// exceed 0x10FFFF, which Utf8ToUtf16 checks before it calls.
void AppendUtf16(std::u16string& out, char32_t c)
{
    if (c >= 0x10000)
    {
        c -= 0x10000;
        out.push_back(char16_t(0xD800 + (c >> 10)));
        out.push_back(char16_t(0xDC00 + (c & 0x3FF)));
    }
    else
        out.push_back(char16_t(c));
}

// The lead byte tells the length and each later byte carries six bits, so U+20AC becomes E2 82 AC.
// A surrogate would be encoded as it stands; Utf16ToUtf8 replaces unpaired ones first.
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80)
        out.push_back(char(c));
    else if (c < 0x800)
    {
        out.push_back(char(0xC0 | (c >> 6)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
    else if (c < 0x10000)
    {
        out.push_back(char(0xE0 | (c >> 12)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
    else
    {
        out.push_back(char(0xF0 | (c >> 18)));
        out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

bool IsAnsi(UINT codePage)
{
    return codePage == CP_ACP || codePage == CP_OEMCP || codePage == CP_THREAD_ACP ||
           codePage == CP_WINDOWS_1252;
}
} // namespace

std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size())
    {
        auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80)
        {
            out.push_back(lead);
            ++i;
            continue;
        }
        // Length 0 marks a continuation byte (0x80 to 0xBF) where a lead is due. Leads from 0xF5
        // up get length 4 here and are turned down by the test of `ok` below.
        size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        char32_t c = length == 4 ? lead & 0x07 : length == 3 ? lead & 0x0F : lead & 0x1F;
        size_t used = 1;
        bool ok = length != 0 && lead < 0xF5;
        for (; ok && used < length; ++used)
        {
            // A sequence cut off by the end of the text is malformed, and this test also keeps the
            // read inside the view.
            if (i + used >= text.size())
            {
                ok = false;
                break;
            }
            auto next = static_cast<unsigned char>(text[i + used]);
            if ((next & 0xC0) != 0x80)
            {
                ok = false;
                break;
            }
            c = (c << 6) | (next & 0x3F);
        }
        // Smallest value that needs each length, indexed by the length. C0 AF decodes to 0x2F,
        // which is below 0x80 and therefore overlong.
        static constexpr char32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (ok && (c < kMinimum[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)))
            ok = false;
        AppendUtf16(out, ok ? c : kReplacement);
        // After a failure only the bytes accepted so far are skipped, so the byte that broke the
        // sequence is read again as a lead: E2 41 gives U+FFFD and then "A". An overlong form has
        // been read to its end and is skipped whole.
        i += ok ? length : std::max<size_t>(used, 1);
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        char32_t c = text[i];
        // A high surrogate counts only with a low one right behind it; the increment inside the
        // expression consumes that second unit. 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 =
        // 0x1F600.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = kReplacement;
        AppendUtf8(out, c);
    }
    return out;
}

std::u16string AnsiToUtf16(std::string_view text)
{
    // One unit per byte, written in place.
    std::u16string out(text.size(), u'\0');
    for (size_t i = 0; i < text.size(); ++i)
    {
        const auto b = static_cast<unsigned char>(text[i]);
        // Only 0x80 to 0x9F need the table: byte 0x80 becomes U+20AC, while 0xE9 keeps its number
        // as U+00E9.
        out[i] = b >= 0x80 && b < 0xA0 ? kHighControls[b - 0x80] : char16_t(b);
    }
    return out;
}

std::string Utf16ToAnsi(std::u16string_view text, bool* lossy)
{
    // One byte per unit, written in place.
    std::string out(text.size(), '\0');
    bool lost = false;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char16_t c = text[i];
        // Units 0x80 to 0x9F are left out because those bytes mean other characters. U+0081 is
        // still found in the table, but U+0080 is not and becomes "?".
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        {
            out[i] = char(c);
            continue;
        }
        int found = -1;
        // The table has no duplicates, so searching on after a match cannot change the result. A
        // surrogate pair matches nothing and gives two question marks, one per unit.
        for (int k = 0; k < 32; ++k)
            if (kHighControls[k] == c)
                found = k;
        if (found >= 0)
            out[i] = char(0x80 + found);
        else
        {
            out[i] = '?';
            lost = true;
        }
    }
    if (lossy)
        *lossy = lost;
    return out;
}

bool MultiByteToWide(UINT codePage, std::string_view text, std::u16string& out)
{
    out.clear();
    if (codePage == CP_UTF8)
        out = Utf8ToUtf16(text);
    else if (IsAnsi(codePage))
        out = AnsiToUtf16(text);
    else
        return false;
    return true;
}

// True means that the code page is known, not that the text survived: characters replaced by "?"
// are not reported here. A caller that must know calls Utf16ToAnsi with `lossy`.
bool WideToMultiByte(UINT codePage, std::u16string_view text, std::string& out)
{
    out.clear();
    if (codePage == CP_UTF8)
        out = Utf16ToUtf8(text);
    else if (IsAnsi(codePage))
        out = Utf16ToAnsi(text);
    else
        return false;
    return true;
}
