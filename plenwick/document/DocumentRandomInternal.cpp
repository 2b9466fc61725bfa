// Randomness of the document layer: getrandom(2) unless a test installs a source.
#include "plenwick/document/DocumentRandomInternal.h"

#include <QByteArray>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <sys/random.h>

namespace
{
std::function<void(void*, size_t)>& Source()
{
    static std::function<void(void*, size_t)> source;
    return source;
}
}  // namespace

void doc_random::SetSource(std::function<void(void*, size_t)> source)
{
    Source() = std::move(source);
}

void doc_random::GenRandomBytes(void* buffer, size_t size)
{
    if (Source())
    {
        Source()(buffer, size);
        return;
    }
    auto* p = static_cast<unsigned char*>(buffer);
    while (size > 0)
    {
        const ssize_t n = ::getrandom(p, size, 0);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            std::abort();  // no random source: the program cannot go on safely
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
}

int doc_random::RandomInt(int bound)
{
    if (bound < 1)
        return 0;
    uint32_t value = 0;
    GenRandomBytes(&value, sizeof value);
    return static_cast<int>((value & 0x7FFFFFFFu) % static_cast<uint32_t>(bound));
}

QString doc_random::NewUniqueKey()
{
    unsigned char bytes[16];
    GenRandomBytes(bytes, sizeof bytes);
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4 GUID
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    QByteArray text = QByteArray(reinterpret_cast<const char*>(bytes), 16)
                          .toBase64(QByteArray::OmitTrailingEquals);
    text.replace('/', '-');
    return QString::fromLatin1(text);
}
