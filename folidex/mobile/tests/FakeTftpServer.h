// A scripted TFTP server on loopback for the client's tests: it answers from a port of its own
// for the transfer, as servers do, and records every packet it receives.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

namespace mobiletest
{
using Bytes = std::vector<uint8_t>;

class UdpSocket
{
public:
    // The port is left at 0, so the kernel picks a free one; getsockname reads it back for
    // address(), and several sockets can be open side by side.
    explicit UdpSocket(const char* address = "127.0.0.1")
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, address, &local.sin_addr);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
        socklen_t size = sizeof m_address;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&m_address), &size);
    }
    ~UdpSocket() { ::close(m_fd); }
    // The destructor closes the descriptor, so a copy would close it a second time.
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    const sockaddr_in& address() const { return m_address; }
    /// One datagram within `timeoutMs`; false when none came.
    bool receive(Bytes& packet, sockaddr_in& from, int timeoutMs = 5000)
    {
        pollfd fd{m_fd, POLLIN, 0};
        if (::poll(&fd, 1, timeoutMs) <= 0)
            return false;
        // Larger than any UDP datagram over IPv4 can be, so nothing is cut off; the packet is
        // shrunk to the received length below.
        packet.resize(70000);
        socklen_t size = sizeof from;
        const ssize_t n =
            ::recvfrom(m_fd, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&from), &size);
        if (n < 0)
            return false;
        packet.resize(size_t(n));
        return true;
    }
    // Sends from the bound port, so the receiver sees address() as the sender.
    void send(const Bytes& packet, const sockaddr_in& to)
    {
        ::sendto(m_fd, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }

private:
    int m_fd = -1;
    sockaddr_in m_address{};
};

inline unsigned Opcode(const Bytes& packet)
{
    // A packet too short for the field gives 0, which is no TFTP opcode.
    return packet.size() >= 2 ? unsigned(packet[0] << 8 | packet[1]) : 0;
}
inline unsigned Number(const Bytes& packet)
{
    return packet.size() >= 4 ? unsigned(packet[2] << 8 | packet[3]) : 0;
}
// Packet(3, 1, "ab") gives the bytes 0, 3, 0, 1, 'a', 'b'. Only the low 16 bits of the number are
// sent, so 65536 goes out as 0.
inline Bytes Packet(unsigned opcode, unsigned number, const std::string& tail = std::string())
{
    Bytes packet{uint8_t(opcode >> 8), uint8_t(opcode), uint8_t(number >> 8), uint8_t(number)};
    packet.insert(packet.end(), tail.begin(), tail.end());
    return packet;
}
inline Bytes Oack(const std::vector<std::string>& words)
{
    // The words "blksize" and "512" become 0, 6, "blksize", 0, "512", 0.
    Bytes packet{0, 6};
    for (const std::string& word : words)
    {
        packet.insert(packet.end(), word.begin(), word.end());
        packet.push_back(0);
    }
    return packet;
}
/// The zero-terminated words of a request after its opcode.
inline std::vector<std::string> Words(const Bytes& packet)
{
    std::vector<std::string> words;
    std::string word;
    for (size_t i = 2; i < packet.size(); ++i)
    {
        if (packet[i])
            word.push_back(char(packet[i]));
        else
        {
            words.push_back(word);
            word.clear();
        }
    }
    // Text after the last zero byte is dropped, so a word the client failed to end is missing from
    // the result.
    return words;
}
} // namespace mobiletest
