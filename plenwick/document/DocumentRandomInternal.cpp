// Keys and ids of the document layer, drawn from the platform's random bytes.
#include "plenwick/document/DocumentRandomInternal.h"

#include "platform/win/Random.h"

#include <QByteArray>

#include <cstdint>

// Turns the platform's random bytes into bounded numbers and text keys, keeping no state between
// calls.
int doc_random::RandomInt(int bound)
{
    if (bound < 1)
        return 0;
    uint32_t value = 0;
    GenRandomBytes(&value, sizeof value);
    // Clearing the top bit keeps the value in int's non-negative range: 0x80000007 with bound 10
    // gives 7.
    return static_cast<int>((value & 0x7FFFFFFFu) % static_cast<uint32_t>(bound));
}

QString doc_random::NewUniqueKey()
{
    unsigned char bytes[16];
    GenRandomBytes(bytes, sizeof bytes);
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40); // version 4 GUID
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    // 16 bytes encode to 24 characters, two of them padding.
    QByteArray text =
        QByteArray(reinterpret_cast<const char*>(bytes), 16).toBase64(QByteArray::OmitTrailingEquals);
    text.replace('/', '-');
    return QString::fromLatin1(text);
}
