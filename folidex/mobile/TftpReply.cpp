/*
 * Turns one datagram into a TftpReply, chosen by its opcode, and then works out the block size
 * that an option acknowledgement settles. parse fills just the members its kind uses, and
 * blockSize later searches the words parse collected, so a reply without words yields the default
 * size.
 */
#include "folidex/mobile/TftpReply.h"

#include <strings.h>

#include <algorithm>

namespace
{
enum Opcode : unsigned
{
    kAck = 4,
    kError = 5,
    kOack = 6,
};

unsigned Get16(const uint8_t* p)
{
    // High byte first, the order TFTP sends: bytes 2 and 0 give 512.
    return unsigned(p[0] << 8 | p[1]);
}
} // namespace

TftpReply TftpReply::parse(const uint8_t* data, size_t size)
{
    TftpReply reply;
    // Past this check bytes 0 to 3 exist, so both two-byte reads stay inside the datagram.
    if (size <= 3)
        return reply;
    switch (Get16(data))
    {
    case kAck:
        reply.kind = Kind::Ack;
        reply.number = Get16(data + 2);
        break;
    case kError:
    {
        reply.kind = Kind::Error;
        reply.number = Get16(data + 2);
        const uint8_t* end = std::find(data + 4, data + size, uint8_t(0));
        reply.message.assign(reinterpret_cast<const char*>(data + 4), size_t(end - (data + 4)));
        break;
    }
    case kOack:
    {
        reply.kind = Kind::OptionAck;
        std::string word;
        for (size_t i = 2; i < size; ++i)
        {
            if (data[i])
                word.push_back(char(data[i]));
            else
            {
                // Empty words are kept too, so a name with an empty value doesn't shift the pairs
                // after it.
                reply.words.push_back(word);
                word.clear();
            }
        }
        if (!word.empty())
            reply.words.push_back(word);
        break;
    }
    default:
        reply.kind = Kind::Other;
    }
    return reply;
}

std::optional<unsigned> TftpReply::blockSize(unsigned requested, std::string& refused) const
{
    unsigned size = kDefaultBlock;
    for (size_t i = 0; i + 1 < words.size(); ++i)
    {
        if (strcasecmp(words[i].c_str(), "blksize") != 0)
            continue;
        const std::string& value = words[i + 1];
        // At most nine digits keeps the number below 1000000000, so std::stoul can't throw and the
        // cast to unsigned loses nothing.
        const bool digits =
            !value.empty() && value.size() <= 9 &&
            std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
        const unsigned long number = digits ? std::stoul(value) : 0;
        if (!digits || number < kMinBlock || number > requested)
        {
            refused = value;
            return std::nullopt;
        }
        size = unsigned(number);
    }
    return size;
}
