// Unique keys: GUIDs in the key text form.
#include "plenwick/details/values/UniqueKey.h"

#include "platform/win/Random.h"
#include "shared/foundation/Base64.h"

QString GuidToKeyText(const uint8_t (&bytes)[16])
{
    QByteArray text = Base64Encode(bytes, 16, Base64Alphabet::Standard);
    text.replace("=", "");
    text.replace('/', '-');
    return QString::fromLatin1(text);
}

QString GuidToKeyText(const GUID& guid)
{
    uint8_t bytes[16];
    // Data1..Data3 little-endian, whatever the host's byte order.
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(guid.Data1 >> (8 * i));
    for (int i = 0; i < 2; ++i)
    {
        bytes[4 + i] = static_cast<uint8_t>(guid.Data2 >> (8 * i));
        bytes[6 + i] = static_cast<uint8_t>(guid.Data3 >> (8 * i));
    }
    for (int i = 0; i < 8; ++i)
        bytes[8 + i] = guid.Data4[i];
    return GuidToKeyText(bytes);
}

QString NewUniqueKey()
{
    uint8_t bytes[16];
    GenRandomBytes(bytes, sizeof bytes);
    // A version 4 GUID: Data3's high nibble 4 (byte 7 in memory), the variant bits 10 in Data4[0].
    bytes[7] = static_cast<uint8_t>((bytes[7] & 0x0F) | 0x40);
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
    return GuidToKeyText(bytes);
}
