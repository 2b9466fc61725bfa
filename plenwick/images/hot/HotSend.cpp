/*
 * Hands one picture to the listening program over a local stream socket and reports how that went.
 * SendPicture connects, makes sure the other end runs as the same user, then passes the optional
 * number and the picture through Exchange, which frames a payload, sends it and waits for the
 * one-byte answer. When there is a number, the picture goes out only after the number was answered
 * with 1. ReadDibFile prepares the bytes that SendPicture expects.
 */
#include "plenwick/images/hot/HotSend.h"

#include "plenwick/images/hot/HotProtocol.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace hotsource
{
namespace
{
void PutLe32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// Owns the descriptor, so that each return of SendPicture closes it; -1 means there is none to
// close.
class Socket
{
public:
    ~Socket()
    {
        if (fd >= 0)
            ::close(fd);
    }
    int fd = -1;
};

// One send may take fewer bytes than offered, so the loop moves on by what really went.
// MSG_NOSIGNAL turns a closed connection into an error return instead of a SIGPIPE, which would
// end the process by default.
bool SendAll(int fd, const uint8_t* data, size_t size)
{
    while (size > 0)
    {
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += sent;
        size -= size_t(sent);
    }
    return true;
}

// The answer byte; -1 when the connection ended without one.
int ReadAnswer(int fd)
{
    uint8_t answer = 0;
    for (;;)
    {
        const ssize_t got = ::recv(fd, &answer, 1, 0);
        // Any byte other than 1 counts as a refusal.
        if (got == 1)
            return answer == 1 ? 1 : 0;
        if (got < 0 && errno == EINTR)
            continue;
        return -1;
    }
}

// Sends one message and reads its answer. A refusal may come before the payload has gone (the
// program then closes the connection): the answer is read all the same.
int Exchange(int fd, uint32_t type, const uint8_t* payload, size_t size)
{
    uint8_t header[kHeaderBytes];
    std::memcpy(header, kMagic, 4);
    PutLe32(header + 4, type);
    PutLe32(header + 8, uint32_t(size));
    if (SendAll(fd, header, sizeof(header)))
        SendAll(fd, payload, size);
    return ReadAnswer(fd);
}
} // namespace

SendResult SendPicture(const std::string& socketPath, const std::vector<uint8_t>& dib, int number,
                       std::string* error)
{
    const auto why = [&](SendResult result, const std::string& text)
    {
        if (error)
            *error = text;
        return result;
    };
    // This limit also keeps the size within the 32-bit length field that Exchange writes.
    if (dib.size() > kMaxPayload)
        return why(SendResult::Refused, "the picture is larger than the program takes");
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // A path exactly as long as sun_path is turned away too, so that the zeroed array keeps a
    // terminating NUL after the copy.
    if (socketPath.empty() || socketPath.size() >= sizeof(address.sun_path))
        return why(SendResult::NoProgram, "no socket path (is XDG_RUNTIME_DIR set?)");
    std::memcpy(address.sun_path, socketPath.data(), socketPath.size());
    Socket s;
    s.fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s.fd < 0 || ::connect(s.fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
        return why(SendResult::NoProgram,
                   "the program does not listen on " + socketPath + ": " + std::strerror(errno));
    // Pictures go to a program of the same user only.
    ucred peer = {};
    socklen_t size = sizeof(peer);
    // Asked before the first byte goes out, so another user's program receives neither the number
    // nor the picture.
    if (::getsockopt(s.fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::getuid())
        return why(SendResult::NoProgram, "the socket " + socketPath + " belongs to another user");
    // Both messages use one connection, because the receiver keeps the number with the connection
    // it came on.
    if (number >= 0)
    {
        uint8_t payload[4];
        PutLe32(payload, uint32_t(number));
        const int answer = Exchange(s.fd, BitmapNo, payload, sizeof(payload));
        if (answer < 0)
            return why(SendResult::Failed, "the connection broke before the number was answered");
        if (answer == 0)
            return why(SendResult::Refused, "the program did not take the image number");
    }
    const int answer = Exchange(s.fd, Bitmap, dib.data(), dib.size());
    if (answer < 0)
        return why(SendResult::Failed, "the connection broke before the picture was answered");
    if (answer == 0)
        return why(SendResult::Refused, "the program did not take the picture");
    return SendResult::Taken;
}

bool ReadDibFile(const std::string& path, std::vector<uint8_t>& dib, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        if (error)
            *error = "cannot read " + path;
        return false;
    }
    dib.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A file that starts with BM loses its first 14 bytes, so 102 bytes become 88. Other content
    // passes unchanged; the receiver judges it.
    if (dib.size() >= 14 && dib[0] == 'B' && dib[1] == 'M')
        dib.erase(dib.begin(), dib.begin() + 14);
    return true;
}
} // namespace hotsource
