#include "folidex/mobile/Tftp.h"

#include "folidex/mobile/MobileText.h"
#include "folidex/mobile/TftpReply.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <vector>

namespace
{
enum Opcode : uint16_t
{
    kWrq = 2,
    kData = 3,
    kError = 5,
};
constexpr size_t kReplyBuffer = 1024;
// While an answer is awaited, the source is asked this often whether the user cancelled.
constexpr std::chrono::milliseconds kCancelPoll{200};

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

bool SameHost(const sockaddr_in& a, const sockaddr_in& b)
{
    return a.sin_addr.s_addr == b.sin_addr.s_addr;
}

// What a datagram means to the packet waiting for its answer.
enum class Verdict
{
    Ignore,
    Accept,
    // The peer asks for the packet again.
    Resend,
};

class Transfer
{
public:
    Transfer(const sockaddr_in& server, const std::string& fileName, Tftp::Callback& source,
             const Tftp::Options& options)
        : m_fileName(fileName), m_source(source), m_server(server), m_options(options)
    {
        m_requested = options.blockSize ? options.blockSize : TftpReply::kDefaultBlock;
        m_requested = std::clamp(m_requested, TftpReply::kMinBlock, TftpReply::kMaxBlock);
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
        if (!exchange(m_server, writeRequest(),
                      [this](const uint8_t* data, size_t size, const sockaddr_in& from)
                      { return firstReply(data, size, from); }))
            return false;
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
            if (!exchange(m_peer, packet,
                          [this, block](const uint8_t* data, size_t length, const sockaddr_in& from)
                          { return dataReply(data, length, from, block); }))
            {
                cancel();
                return false;
            }
            if (size < m_blockSize)
                return true;
        }
    }

private:
    using Check = std::function<Verdict(const uint8_t*, size_t, const sockaddr_in&)>;

    std::vector<uint8_t> writeRequest() const
    {
        std::vector<uint8_t> packet;
        Put16(packet, kWrq);
        PutText(packet, m_fileName);
        PutText(packet, m_options.netascii ? "netascii" : "octet");
        PutText(packet, "timeout");
        PutText(packet, std::to_string(waitSeconds()));
        if (m_requested != TftpReply::kDefaultBlock)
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

    Verdict firstReply(const uint8_t* data, size_t size, const sockaddr_in& from)
    {
        // The server answers from a port of its own for the transfer: only the host must match.
        if (!SameHost(from, m_server))
            return Verdict::Ignore;
        const TftpReply reply = TftpReply::parse(data, size);
        switch (reply.kind)
        {
        case TftpReply::Kind::Ack:
            if (reply.number != 0)
                return stray();
            m_blockSize = TftpReply::kDefaultBlock;
            break;
        case TftpReply::Kind::OptionAck:
        {
            std::string refused;
            const std::optional<unsigned> agreed = reply.blockSize(m_requested, refused);
            if (!agreed)
            {
                sendError(from, 8, "Unacceptable block size");
                throw Tftp::BlockSizeError(refused);
            }
            m_blockSize = *agreed;
            break;
        }
        case TftpReply::Kind::Error:
            throw Tftp::AckError(int(reply.number), reply.message);
        default:
            return stray();
        }
        m_peer = from;
        m_connected = true;
        return Verdict::Accept;
    }

    // Before the first answer any port of the server's host may send it: a datagram that is no
    // answer is passed over (a stray packet must not end the upload), and only when nothing
    // else came is the upload said to have had malformed answers.
    Verdict stray()
    {
        m_malformedOnly = true;
        return Verdict::Ignore;
    }

    Verdict dataReply(const uint8_t* data, size_t size, const sockaddr_in& from, unsigned block)
    {
        if (!SameHost(from, m_peer) || from.sin_port != m_peer.sin_port)
        {
            unknownTransfer(data, size, from);
            return Verdict::Ignore;
        }
        const TftpReply reply = TftpReply::parse(data, size);
        switch (reply.kind)
        {
        case TftpReply::Kind::Ack:
            return reply.number == uint16_t(block) ? Verdict::Accept : Verdict::Ignore;
        case TftpReply::Kind::Error:
            throw Tftp::AckError(int(reply.number), reply.message);
        case TftpReply::Kind::OptionAck:
            // A server repeats its option acknowledgement while the first block has not come;
            // later it is a late copy of the one already taken.
            return block == 1 ? Verdict::Resend : Verdict::Ignore;
        default:
            throw Tftp::IllegalAck();
        }
    }

    // A packet from another transfer identifier is told so (error 5) and left; error packets
    // are never answered, so that two such peers cannot keep each other busy.
    void unknownTransfer(const uint8_t* data, size_t size, const sockaddr_in& from)
    {
        if (size >= 2 && data[0] == 0 && data[1] == kError)
            return;
        sendError(from, 5, "Unknown transfer ID");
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

    // Sends the packet and waits for its answer, sending it again after every wait without one;
    // false when the source cancelled while the answer was awaited.
    bool exchange(const sockaddr_in& to, const std::vector<uint8_t>& packet, const Check& check)
    {
        using Clock = std::chrono::steady_clock;
        using std::chrono::milliseconds;
        uint8_t reply[kReplyBuffer];
        for (unsigned sends = 1; sends <= Tftp::kSends; ++sends)
        {
            send(to, packet);
            const Clock::time_point deadline = Clock::now() + m_options.replyWait;
            for (;;)
            {
                // A zero timeout would make the socket wait for ever.
                const milliseconds left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
                receiveTimeout(std::clamp(left, milliseconds(1), kCancelPoll));
                sockaddr_in from{};
                socklen_t fromSize = sizeof from;
                const ssize_t n = ::recvfrom(m_socket, reply, sizeof reply, 0,
                                             reinterpret_cast<sockaddr*>(&from), &fromSize);
                if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                    throw Tftp::SocketError(errno);
                if (n >= 0)
                {
                    const Verdict verdict = check(reply, size_t(n), from);
                    if (verdict == Verdict::Accept)
                        return true;
                    if (verdict == Verdict::Resend)
                        send(to, packet);
                }
                if (m_source.cancelled())
                    return false;
                // What did not count leaves only the rest of the same wait.
                if (Clock::now() >= deadline)
                    break;
            }
        }
        if (m_malformedOnly)
            throw Tftp::IllegalAck();
        throw Tftp::AckTimeout(Tftp::kSends, waitSeconds());
    }

    std::string m_fileName;
    Tftp::Callback& m_source;
    sockaddr_in m_server;
    sockaddr_in m_peer{};
    Tftp::Options m_options;
    unsigned m_requested = TftpReply::kDefaultBlock;
    unsigned m_blockSize = TftpReply::kDefaultBlock;
    bool m_connected = false;
    bool m_malformedOnly = false;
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
