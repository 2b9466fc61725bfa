// Text forms of GUIDs.
#include "platform/win/Types.h"

#include <cstdio>

std::string GuidToString(const GUID& g)
{
    // The text form takes 38 characters and the terminator one more.
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1,
                  g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5],
                  g.Data4[6], g.Data4[7]);
    return buffer;
}

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads the 32 digits in pairs into 16 bytes and fills `guid` only after all checks, so a failed
// parse leaves it unchanged.
bool GuidFromString(const std::string& input, GUID& guid)
{
    std::string text = input;
    // Braces come off only as a pair around text of full length; a single brace fails the length
    // test below.
    if (text.size() == 38 && text.front() == '{' && text.back() == '}')
        text = text.substr(1, 36);
    if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
        return false;
    uint8_t bytes[16];
    int n = 0;
    for (size_t i = 0; i < text.size();)
    {
        if (text[i] == '-')
        {
            ++i;
            continue;
        }
        int hi = HexDigitValue(text[i]);
        // A hyphen inside a pair gives -1 and fails. Extra hyphens between pairs are skipped, but
        // they leave fewer than 16 bytes, which the count after the loop catches.
        int lo = i + 1 < text.size() ? HexDigitValue(text[i + 1]) : -1;
        if (hi < 0 || lo < 0 || n >= 16)
            return false;
        bytes[n++] = static_cast<uint8_t>(hi * 16 + lo);
        i += 2;
    }
    if (n != 16)
        return false;
    // The text shows the first three fields with the high byte first, so they are built by shifts,
    // whatever the byte order of the machine. The last eight bytes are copied in text order.
    guid.Data1 =
        (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
    guid.Data2 = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
    guid.Data3 = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
    std::memcpy(guid.Data4, bytes + 8, 8);
    return true;
}
