// A datagram that a TFTP server sent the client, read as a reply: an acknowledgement, an error,
// an option acknowledgement with the block size it agrees, or something the client takes no
// answer from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TftpReply
{
    enum class Kind
    {
        /// Three bytes or fewer: no opcode and number.
        Short,
        Ack,
        Error,
        OptionAck,
        /// Any other opcode (a data packet or a request, say).
        Other,
    };

    Kind kind = Kind::Short;
    /// The block number of an acknowledgement, the code of an error.
    unsigned number = 0;
    /// The text of an error: the bytes after its code up to the first zero byte or the end.
    std::string message;
    /// The zero-terminated words of an option acknowledgement, names and values in turn.
    std::vector<std::string> words;

    static TftpReply parse(const uint8_t* data, size_t size);

    /// The block size an option acknowledgement agrees to: 512 without a "blksize" option; none
    /// when its value is no number from 8 to `requested` (the value is then in `refused`). The
    /// server may only lower the size asked for: anything else would send empty or oversized
    /// packets.
    std::optional<unsigned> blockSize(unsigned requested, std::string& refused) const;

    static constexpr unsigned kDefaultBlock = 512;
    static constexpr unsigned kMinBlock = 8;
    static constexpr unsigned kMaxBlock = 65464;
};
