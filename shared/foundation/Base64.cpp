// Base64 encoding and the lenient decoder that accepts both alphabets at once.
#include "shared/foundation/Base64.h"

namespace
{
// Turns bytes into Base64 text and back. The encoder indexes one of these two tables, while the
// decoder goes through DigitValue, which maps by character range and so needs no alphabet
// argument. The 16-byte helpers sit on top of the encoder and drop its padding, which the decoder
// accepts either way.
const char kStandard[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const char kUrlSafe[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// The value of a Base64 character of either alphabet; "=" inside the text counts as 0.
int DigitValue(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    switch (c)
    {
    case '+':
    case '-':
        return 62;
    case '/':
    case '_':
        return 63;
    case '=':
        return 0;
    default:
        return -1;
    }
}
} // namespace

QByteArray Base64Encode(const void* data, std::size_t length, Base64Alphabet alphabet)
{
    const char* table = alphabet == Base64Alphabet::UrlSafe ? kUrlSafe : kStandard;
    const auto* p = static_cast<const uint8_t*>(data);
    QByteArray out;
    // Rounds up to whole groups of three bytes: 4 bytes reserve 6 / 3 * 4 = 8 characters.
    out.reserve(static_cast<int>((length + 2) / 3 * 4));
    std::size_t i = 0;
    for (; i + 3 <= length; i += 3)
    {
        uint32_t v = (uint32_t(p[i]) << 16) | (uint32_t(p[i + 1]) << 8) | p[i + 2];
        out.append(table[(v >> 18) & 63])
            .append(table[(v >> 12) & 63])
            .append(table[(v >> 6) & 63])
            .append(table[v & 63]);
    }
    std::size_t rest = length - i;
    if (rest == 1)
    {
        // The last two bits move to the top of a second digit: 0xFF gives digits 63 and 48, "/w=="
        // in the standard alphabet.
        out.append(table[p[i] >> 2]).append(table[(p[i] & 3) << 4]).append("==");
    }
    else if (rest == 2)
    {
        out.append(table[p[i] >> 2])
            .append(table[((p[i] & 3) << 4) | (p[i + 1] >> 4)])
            .append(table[(p[i + 1] & 15) << 2])
            .append('=');
    }
    return out;
}

bool Base64Decode(const char* text, std::size_t length, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    if (length == 0)
        return true;
    std::size_t n = length;
    // Padding is optional and its amount is not checked: "QQ" and "QQ==" both give the byte 0x41.
    while (n > 0 && text[n - 1] == '=')
        --n;
    // Checking everything first lets the loops below use DigitValue without testing for -1.
    for (std::size_t i = 0; i < n; ++i)
        if (DigitValue(text[i]) < 0)
            return false;
    // A single left-over character carries only 6 bits, too few for a byte.
    if (n == 0 || n % 4 == 1)
        return false;
    // For n = 6 this is 6 - 9 / 4 = 4: three bytes from the full group and one from the remaining
    // two characters.
    std::size_t count = n - (n + 3) / 4;
    bytes.reserve(count);
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4)
    {
        uint32_t v = (uint32_t(DigitValue(text[i])) << 18) | (uint32_t(DigitValue(text[i + 1])) << 12) |
                     (uint32_t(DigitValue(text[i + 2])) << 6) | uint32_t(DigitValue(text[i + 3]));
        bytes.push_back(uint8_t(v >> 16));
        bytes.push_back(uint8_t(v >> 8));
        bytes.push_back(uint8_t(v));
    }
    std::size_t rest = n - i;
    if (rest >= 2)
    {
        uint32_t v = (uint32_t(DigitValue(text[i])) << 18) | (uint32_t(DigitValue(text[i + 1])) << 12);
        if (rest == 3)
            v |= uint32_t(DigitValue(text[i + 2])) << 6;
        bytes.push_back(uint8_t(v >> 16));
        if (rest == 3)
            bytes.push_back(uint8_t(v >> 8));
    }
    return true;
}

QByteArray DigestToBase64Url(const uint8_t (&digest)[16])
{
    return BytesToBase64Url(digest);
}

QByteArray BytesToBase64Url(const void* bytes16)
{
    QByteArray text = Base64Encode(bytes16, 16, Base64Alphabet::UrlSafe);
    text.chop(2); // 16 bytes always end in "=="
    return text;
}
