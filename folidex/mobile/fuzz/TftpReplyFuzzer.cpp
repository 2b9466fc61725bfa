// Fuzz entry point of the TFTP client's reply reading: any datagram a peer sends, with the block
// size asked for taken from its first two bytes; a block size agreed to always lies between 8
// and the one asked for, and an error text never holds a zero byte.
#include "folidex/mobile/TftpReply.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const unsigned requested = 8 + (unsigned(data[0] << 8 | data[1]) % (TftpReply::kMaxBlock - 7));
    const TftpReply reply = TftpReply::parse(data + 2, size - 2);
    if (reply.message.find('\0') != std::string::npos)
        std::abort();
    if (reply.kind == TftpReply::Kind::OptionAck)
    {
        std::string refused;
        const std::optional<unsigned> agreed = reply.blockSize(requested, refused);
        if (agreed &&
            (*agreed < TftpReply::kMinBlock || *agreed > std::max(requested, TftpReply::kDefaultBlock)))
            std::abort();
    }
    return 0;
}
