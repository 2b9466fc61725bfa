// The TFTP client that sends the phone copy of the school database: one write transfer over UDP
// with the block-size, timeout and transfer-size options, stop-and-wait, four sends of every
// packet three seconds apart.
#pragma once

#include <netinet/in.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

class Tftp
{
public:
    /// Every failure of a transfer.
    class Error : public std::runtime_error
    {
    public:
        using std::runtime_error::runtime_error;
    };
    /// The phone answered with an error packet.
    class AckError : public Error
    {
    public:
        AckError(int code, const std::string& message);
        int code() const noexcept { return m_code; }
        const std::string& message() const noexcept { return m_message; }

    private:
        int m_code;
        std::string m_message;
    };
    /// No accepted answer after every send of a packet.
    class AckTimeout : public Error
    {
    public:
        AckTimeout(unsigned sends, unsigned seconds);
    };
    /// A malformed or unexpected answer.
    class IllegalAck : public Error
    {
    public:
        IllegalAck();
    };
    /// The phone named a block size outside 8 to the size asked for (it is told with error 8).
    class BlockSizeError : public Error
    {
    public:
        explicit BlockSizeError(const std::string& value);
    };
    /// The data needs more blocks than the 16-bit block number counts.
    class TooManyBlocks : public Error
    {
    public:
        TooManyBlocks(uint64_t size, unsigned blockSize);
    };
    class SocketError : public Error
    {
    public:
        explicit SocketError(int code);
        int code() const noexcept { return m_code; }

    private:
        int m_code;
    };

    /// The source of the data sent.
    class Callback
    {
    public:
        virtual ~Callback() = default;
        /// Fills at most `size` bytes and sets `size` to the bytes written (0 at the end); false
        /// cancels the transfer.
        virtual bool read(uint8_t* buffer, size_t& size) = 0;
        /// The number of bytes the source will give, when it knows it.
        virtual std::optional<uint64_t> totalSize() const { return std::nullopt; }
        /// Asked while an answer is awaited (at least five times a second): true ends the
        /// transfer as a cancel.
        virtual bool cancelled() const { return false; }
    };

    struct Options
    {
        bool netascii = false;
        /// 0 means 512.
        unsigned blockSize = 0;
        /// 0 sends no "tsize" option.
        unsigned transferSize = 0;
        /// How long one send waits for its answer.
        std::chrono::milliseconds replyWait{3000};
    };

    static constexpr unsigned kSends = 4;
    /// The largest block number: a transfer may send at most this many data packets.
    static constexpr unsigned kMaxBlocks = 65535;

    /// Sends the data of `callback` as `fileName` to `server`: true when the whole of it was
    /// acknowledged, false when the source cancelled (the phone is told); errors throw.
    static bool put(const sockaddr_in& server, const std::string& fileName, Callback& callback,
                    const Options& options);
};
