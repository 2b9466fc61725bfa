#include "folidex/mobile/Tftp.h"

#include "folidex/mobile/MobileText.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <strings.h>
#include <vector>

namespace
{
enum Opcode : uint16_t
{
    kWrq = 2,
    kData = 3,
    kAck = 4,
    kError = 5,
    kOack = 6,
};
constexpr unsigned kDefaultBlock = 512;
constexpr unsigned kMinBlock = 8;
constexpr unsigned kMaxBlock = 65464;
constexpr size_t kReplyBuffer = 1024;

uint16_t Get16(const uint8_t* p)
{
    return uint16_t(p[0] << 8 | p[1]);
}

void Put16(std::vector<uint8_t>& packet, unsigned value)
{
    packet.push_back(uint8_t(value >> 8));
    packet.push_back(uint8_t(value));
}

void PutText(std::vector<uint8_t>& packet, const std::string& text)
{
    packet.insert(packet.end(), text.begin(), text.end());
    packet.push_back(0);
}

// The text of an error packet after its code: up to the first zero byte or the end.
std::string ErrorText(const uint8_t* data, size_t size)
{
    const uint8_t* end = std::find(data + 4, data + size, uint8_t(0));
    return std::string(reinterpret_cast<const char*>(data + 4), size_t(end - (data + 4)));
}

bool SameHost(const sockaddr_in& a, const sockaddr_in& b)
{
    return a.sin_addr.s_addr == b.sin_addr.s_addr;
}

class Transfer
{
public:
    Transfer(const sockaddr_in& server, const std::string& fileName, Tftp::Callback& source,
             const Tftp::Options& options)
        : m_fileName(fileName), m_source(source), m_server(server), m_options(options)
    {
        m_requested = options.blockSize ? options.blockSize : kDefaultBlock;
        m_requested = std::clamp(m_requested, kMinBlock, kMaxBlock);
        m_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (m_socket < 0)
            throw Tftp::SocketError(errno);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_ANY);
        local.sin_port = 0;
        if (::bind(m_socket, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
        {
            const int error = errno;
            ::close(m_socket);
            throw Tftp::SocketError(error);
        }
    }
    ~Transfer() { ::close(m_socket); }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    bool run()
    {
        exchange(m_server, writeRequest(),
                 [this](const uint8_t* data, size_t size, const sockaddr_in& from)
                 { return firstReply(data, size, from); });
        checkBlockCount();
        std::vector<uint8_t> packet;
        for (unsigned block = 1;; ++block)
        {
            if (block > Tftp::kMaxBlocks)
                fail(Tftp::TooManyBlocks(m_delivered, m_blockSize));
            packet.assign(4 + size_t(m_blockSize), 0);
            packet[0] = 0;
            packet[1] = kData;
            packet[2] = uint8_t(block >> 8);
            packet[3] = uint8_t(block);
            size_t size = m_blockSize;
            if (!m_source.read(packet.data() + 4, size))
            {
                cancel();
                return false;
            }
            size = std::min<size_t>(size, m_blockSize);
            m_delivered += size;
            packet.resize(4 + size);
            exchange(m_peer, packet,
                     [this, block](const uint8_t* data, size_t length, const sockaddr_in& from)
                     { return dataReply(data, length, from, block); });
            if (size < m_blockSize)
                return true;
        }
    }

private:
    using Check = std::function<bool(const uint8_t*, size_t, const sockaddr_in&)>;

    std::vector<uint8_t> writeRequest() const
    {
        std::vector<uint8_t> packet;
        Put16(packet, kWrq);
        PutText(packet, m_fileName);
        PutText(packet, m_options.netascii ? "netascii" : "octet");
        PutText(packet, "timeout");
        PutText(packet, std::to_string(waitSeconds()));
        if (m_requested != kDefaultBlock)
        {
            PutText(packet, "blksize");
            PutText(packet, std::to_string(m_requested));
        }
        if (m_options.transferSize)
        {
            PutText(packet, "tsize");
            PutText(packet, std::to_string(m_options.transferSize));
        }
        return packet;
    }

    unsigned waitSeconds() const
    {
        return unsigned(std::max<long long>(1, (m_options.replyWait.count() + 999) / 1000));
    }

    bool firstReply(const uint8_t* data, size_t size, const sockaddr_in& from)
    {
        // The server answers from a port of its own for the transfer: only the host must match.
        if (!SameHost(from, m_server))
            return false;
        if (size <= 3)
            throw Tftp::IllegalAck();
        switch (Get16(data))
        {
        case kAck:
            if (Get16(data + 2) != 0)
                throw Tftp::IllegalAck();
            m_blockSize = kDefaultBlock;
            break;
        case kOack:
            m_blockSize = kDefaultBlock;
            readOptions(data, size, from);
            break;
        case kError:
            throw Tftp::AckError(Get16(data + 2), ErrorText(data, size));
        default:
            throw Tftp::IllegalAck();
        }
        m_peer = from;
        m_connected = true;
        return true;
    }

    void readOptions(const uint8_t* data, size_t size, const sockaddr_in& from)
    {
        std::vector<std::string> words;
        std::string word;
        for (size_t i = 2; i < size; ++i)
        {
            if (data[i])
                word.push_back(char(data[i]));
            else
            {
                words.push_back(word);
                word.clear();
            }
        }
        if (!word.empty())
            words.push_back(word);
        for (size_t i = 0; i + 1 < words.size(); ++i)
        {
            if (strcasecmp(words[i].c_str(), "blksize") != 0)
                continue;
            const std::string& value = words[i + 1];
            unsigned long number = 0;
            const bool digits =
                !value.empty() && value.size() <= 9 &&
                std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
            if (digits)
                number = std::stoul(value);
            // The server may only lower the size asked for, and never below the least the
            // option allows: anything else would send empty or oversized packets.
            if (!digits || number < kMinBlock || number > m_requested)
            {
                sendError(from, 8, "Unacceptable block size");
                throw Tftp::BlockSizeError(value);
            }
            m_blockSize = unsigned(number);
        }
    }

    bool dataReply(const uint8_t* data, size_t size, const sockaddr_in& from, unsigned block)
    {
        if (!SameHost(from, m_peer) || from.sin_port != m_peer.sin_port)
            return false;
        if (size <= 3)
            throw Tftp::IllegalAck();
        switch (Get16(data))
        {
        case kAck:
            return Get16(data + 2) == uint16_t(block);
        case kError:
            throw Tftp::AckError(Get16(data + 2), ErrorText(data, size));
        default:
            throw Tftp::IllegalAck();
        }
    }

    void checkBlockCount()
    {
        const std::optional<uint64_t> total = m_source.totalSize();
        // Every block up to the last, short (or empty) one carries a number of its own.
        if (total && *total / m_blockSize + 1 > Tftp::kMaxBlocks)
            fail(Tftp::TooManyBlocks(*total, m_blockSize));
    }

    [[noreturn]] void fail(const Tftp::Error& error)
    {
        sendError(m_peer, 0, error.what());
        throw error;
    }

    void cancel()
    {
        if (m_connected)
            sendError(m_peer, 0, MobileTr("Transfer cancelled by user"));
    }

    void sendError(const sockaddr_in& to, unsigned code, const std::string& text)
    {
        std::vector<uint8_t> packet;
        Put16(packet, kError);
        Put16(packet, code);
        PutText(packet, text);
        ::sendto(m_socket, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                 sizeof to);
    }

    void send(const sockaddr_in& to, const std::vector<uint8_t>& packet)
    {
        const ssize_t sent = ::sendto(m_socket, packet.data(), packet.size(), 0,
                                      reinterpret_cast<const sockaddr*>(&to), sizeof to);
        if (sent < 0)
            throw Tftp::SocketError(errno);
        if (size_t(sent) != packet.size())
            throw Tftp::SocketError(-1);
    }

    // The socket's receive timeout; a change costs a system call, so it is set only when a wait
    // must end earlier than a whole one (after a datagram that did not count).
    void receiveTimeout(std::chrono::milliseconds wait)
    {
        if (wait == m_receiveTimeout)
            return;
        timeval tv{};
        tv.tv_sec = wait.count() / 1000;
        tv.tv_usec = (wait.count() % 1000) * 1000;
        if (::setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0)
            throw Tftp::SocketError(errno);
        m_receiveTimeout = wait;
    }

    void exchange(const sockaddr_in& to, const std::vector<uint8_t>& packet, const Check& check)
    {
        using Clock = std::chrono::steady_clock;
        uint8_t reply[kReplyBuffer];
        for (unsigned sends = 1; sends <= Tftp::kSends; ++sends)
        {
            send(to, packet);
            const Clock::time_point deadline = Clock::now() + m_options.replyWait;
            // A zero timeout would make the socket wait for ever.
            std::chrono::milliseconds wait = std::max(m_options.replyWait, std::chrono::milliseconds(1));
            for (;;)
            {
                receiveTimeout(wait);
                sockaddr_in from{};
                socklen_t fromSize = sizeof from;
                const ssize_t n = ::recvfrom(m_socket, reply, sizeof reply, 0,
                                             reinterpret_cast<sockaddr*>(&from), &fromSize);
                if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                    break;
                if (n < 0 && errno != EINTR)
                    throw Tftp::SocketError(errno);
                if (n >= 0 && check(reply, size_t(n), from))
                    return;
                // What did not count leaves only the rest of the same wait.
                wait = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
                if (wait.count() <= 0)
                    break;
            }
        }
        throw Tftp::AckTimeout(Tftp::kSends, waitSeconds());
    }

    std::string m_fileName;
    Tftp::Callback& m_source;
    sockaddr_in m_server;
    sockaddr_in m_peer{};
    Tftp::Options m_options;
    unsigned m_requested = kDefaultBlock;
    unsigned m_blockSize = kDefaultBlock;
    bool m_connected = false;
    uint64_t m_delivered = 0;
    int m_socket = -1;
    std::chrono::milliseconds m_receiveTimeout{0};
};
} // namespace

Tftp::AckError::AckError(int code, const std::string& message)
    : Error(MobileFormat(MobileTr("Mobile device returned error [#%i]: %s").c_str(), code, message.c_str())),
      m_code(code), m_message(message)
{
}

Tftp::AckTimeout::AckTimeout(unsigned sends, unsigned seconds)
    : Error(
          MobileFormat(MobileTr("Mobile device is not responding (no answer after %ux%usec retries)").c_str(),
                       sends, seconds))
{
}

Tftp::IllegalAck::IllegalAck() : Error(MobileTr("Malformed response received from mobile device!")) {}

Tftp::BlockSizeError::BlockSizeError(const std::string& value)
    : Error(
          MobileFormat(MobileTr("Mobile device proposed an unusable block size (%s)").c_str(), value.c_str()))
{
}

Tftp::TooManyBlocks::TooManyBlocks(uint64_t size, unsigned blockSize)
    : Error(MobileFormat(
          MobileTr("The database (%llu bytes) is too large to send to the mobile device in %u-byte blocks")
              .c_str(),
          static_cast<unsigned long long>(size), blockSize))
{
}

Tftp::SocketError::SocketError(int code)
    : Error(code == EIO ? MobileTr("Socket I/O error")
                        : MobileTr("Unexpected socket error") + " [" + std::to_string(code) + "]"),
      m_code(code)
{
}

bool Tftp::put(const sockaddr_in& server, const std::string& fileName, Callback& callback,
               const Options& options)
{
    Transfer transfer(server, fileName, callback, options);
    return transfer.run();
}
