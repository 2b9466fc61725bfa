/*
 * Receives pictures from local senders on a Unix socket and hands each complete one to the sink,
 * driven by socket notifiers and timers rather than blocking reads. Listen opens the socket,
 * OnAccept makes a Connection for each sender of the permitted user, and OnReadable reads the
 * bytes of the connection's current phase. Once a phase has all its bytes, PayloadStep acts on
 * them and chooses the next phase. Drop is the one way a connection ends, and it also gives back
 * the copy slot counted in m_copies. After HeaderDone or PayloadStep returns false the Connection
 * is gone and must not be touched.
 */
#include "plenwick/images/hot/HotSourceServer.h"

#include "plenwick/images/hot/HotDib.h"
#include "plenwick/images/hot/HotLogInternal.h"
#include "plenwick/images/hot/HotProtocol.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace hotsource
{
QString SocketPath()
{
    const QByteArray dir = qgetenv("XDG_RUNTIME_DIR");
    if (dir.isEmpty())
        return QString();
    return QFile::decodeName(dir) + QLatin1Char('/') + QLatin1String(kSocketName);
}

// The first test must come first because the others read what stat filled in. Modes 0700 and 0755
// pass; 0775 fails for its group write bit.
QString CheckRuntimeDirectory(const QString& directory)
{
    struct stat st = {};
    if (directory.isEmpty() || ::stat(QFile::encodeName(directory).constData(), &st) != 0 ||
        !S_ISDIR(st.st_mode))
        return QStringLiteral("the runtime directory %1 does not exist").arg(directory);
    if (st.st_uid != ::getuid())
        return QStringLiteral("the runtime directory %1 belongs to another user").arg(directory);
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return QStringLiteral("others may write to the runtime directory %1").arg(directory);
    return QString();
}
} // namespace hotsource

using namespace hotsource;

namespace
{
uint32_t Le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A number message goes Header, Number, Header. A picture goes Header, DibHead, DibBody, DibTail,
// Header, passing straight through DibTail when nothing is framed behind the DIB.
enum class Phase
{
    Header,  // the 12 bytes of a message's header
    Number,  // BitmapNo's 4 bytes
    DibHead, // the first 40 bytes of a DIB, checked before anything is copied
    DibBody, // the rest of the DIB, into its block
    DibTail, // bytes framed behind the DIB, read and dropped
};
} // namespace

// Held in m_connections under its descriptor. The notifier and timers have the server as parent,
// but Drop deletes them together with the connection.
struct HotSourceServer::Connection
{
    int fd = -1;
    uid_t uid = 0;
    QSocketNotifier* notifier = nullptr;
    QTimer* idle = nullptr;
    QTimer* deadline = nullptr; // runs while a message is under way
    Phase phase = Phase::Header;
    // Serves the three short phases in turn, so it has the size of the largest: 12, 4 and 40
    // bytes.
    uint8_t small[kDibHeaderBytes] = {};
    size_t have = 0; // bytes of the current phase read so far
    uint32_t type = 0;
    uint32_t length = 0;
    // The DIB's size by its own header; tail is what the message's length holds beyond it.
    uint64_t packed = 0;
    uint64_t tail = 0;
    QElapsedTimer startedAt; // the message's first byte
    int number = -1;         // from this connection's BitmapNo
    bool copying = false;    // a picture of this connection is coming in
    std::vector<uint8_t> block;
};

HotSourceServer::HotSourceServer(HotSourceSink& sink, QObject* parent)
    : QObject(parent), m_sink(sink), m_allowedUid(::getuid())
{
}

HotSourceServer::~HotSourceServer()
{
    Close();
}

bool HotSourceServer::Listen(const QString& path, QString* error)
{
    Close();
    // Leaves m_fd at -1, so that a later Close does not take the failed attempt for a listening
    // socket and unlink anything.
    const auto fail = [&](const QString& why)
    {
        if (error)
            *error = why;
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        return false;
    };
    const QString dirProblem = CheckRuntimeDirectory(QFileInfo(path).absolutePath());
    if (!dirProblem.isEmpty())
        return fail(dirProblem);
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // The path must be shorter than the array, which leaves room for the terminating NUL.
    if (size_t(native.size()) >= sizeof(address.sun_path))
        return fail(QStringLiteral("the socket path %1 is too long").arg(path));
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));

    struct stat st = {};
    // lstat does not follow a symbolic link, so a link at this path is reported as not being a
    // socket.
    if (::lstat(native.constData(), &st) == 0)
    {
        if (!S_ISSOCK(st.st_mode))
            return fail(QStringLiteral("%1 exists and is not a socket").arg(path));
        // A socket that answers belongs to a running program: it is left alone.
        const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool live =
            probe >= 0 && ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        if (probe >= 0)
            ::close(probe);
        // The file of a program that has ended refuses the connection. It is removed below,
        // because bind fails on a path that exists.
        if (live)
            return fail(QStringLiteral("another program receives hot-source pictures on %1").arg(path));
        ::unlink(native.constData());
    }
    m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_fd < 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    // The mask makes bind create the file with mode 0600 (0777 without 0177), so others have no
    // access even before the chmod. It applies to the whole process and is therefore put back at
    // once, whether or not bind succeeded.
    const mode_t old = ::umask(0177);
    const int bound = ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::umask(old);
    if (bound != 0 || ::chmod(native.constData(), 0600) != 0 || ::listen(m_fd, 16) != 0)
        return fail(QStringLiteral("cannot listen on %1: %2")
                        .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    m_path = path;
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { OnAccept(); });
    return true;
}

void HotSourceServer::Close()
{
    // Each Drop erases its entry, which ends the loop; the empty reason keeps the sink from being
    // told.
    while (!m_connections.empty())
        Drop(m_connections.begin()->first, QString());
    if (m_fd < 0)
        return;
    // The notifier goes before its descriptor is closed, so it never watches a closed or reused
    // number.
    delete m_notifier;
    m_notifier = nullptr;
    ::close(m_fd);
    m_fd = -1;
    ::unlink(QFile::encodeName(m_path).constData());
    m_path.clear();
}

void HotSourceServer::OnAccept()
{
    // Takes every waiting connection in one turn; the socket does not block, so accept4 fails once
    // the queue is empty.
    for (;;)
    {
        const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        ucred peer = {};
        socklen_t size = sizeof(peer);
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof(peer) ||
            peer.uid != m_allowedUid)
        {
            ::close(fd);
            m_sink.Problem(
                QStringLiteral("Refused a connection of user %1: pictures are taken from this user only.")
                    .arg(qlonglong(peer.uid)));
            continue;
        }
        auto c = std::make_unique<Connection>();
        c->fd = fd;
        c->uid = peer.uid;
        c->notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        c->idle = new QTimer(this);
        c->idle->setSingleShot(true);
        // The handlers capture the descriptor, not the Connection, and look it up again when they
        // run. Neither timer starts here: a connection that has sent nothing yet is not timed.
        connect(c->notifier, &QSocketNotifier::activated, this, [this, fd] { OnReadable(fd); });
        connect(c->idle, &QTimer::timeout, this,
                [this, fd]
                { Drop(fd, QStringLiteral("A sender sent nothing more in the middle of a message.")); });
        c->deadline = new QTimer(this);
        c->deadline->setSingleShot(true);
        connect(c->deadline, &QTimer::timeout, this,
                [this, fd]
                {
                    Drop(fd, QStringLiteral("A sender took too long over one message; nothing of it was "
                                            "taken."));
                });
        m_connections[fd] = std::move(c);
    }
}

// The entry leaves the map first, so a second Drop for the same descriptor finds nothing. The
// descriptor is closed only after that, so a new connection given the same number cannot meet the
// old entry. The sink is told last, and only when there is a reason.
void HotSourceServer::Drop(int fd, const QString& why)
{
    auto it = m_connections.find(fd);
    if (it == m_connections.end())
        return;
    std::unique_ptr<Connection> c = std::move(it->second);
    m_connections.erase(it);
    if (c->copying)
        --m_copies;
    delete c->notifier;
    delete c->idle;
    delete c->deadline;
    ::close(c->fd);
    if (!why.isEmpty())
        m_sink.Problem(why);
}

void HotSourceServer::Answer(Connection& c, bool yes)
{
    const char answer = yes ? 1 : 0;
    // Only an interrupted call is repeated. MSG_NOSIGNAL keeps a sender that has already left from
    // raising SIGPIPE in the program.
    while (::send(c.fd, &answer, 1, MSG_NOSIGNAL) < 0 && errno == EINTR)
    {
    }
}

// The header is complete: false when the message is refused and the connection is to close.
bool HotSourceServer::HeaderDone(Connection& c)
{
    // Unlike the refusals below, this one sends no answer byte, since the peer does not speak the
    // protocol.
    if (std::memcmp(c.small, kMagic, 4) != 0)
    {
        Drop(c.fd, QStringLiteral("A sender sent something that is not a hot-source message."));
        return false;
    }
    c.type = Le32(c.small + 4);
    c.length = Le32(c.small + 8);
    c.have = 0;
    // The whole message's deadline, from its first byte: the base and a second an 8 MiB (the
    // bytes come 64 KiB a turn of the event loop, which a busy program turns more slowly).
    const int allowance = int(std::min<uint64_t>(uint64_t(c.length) * 1000 / (8u << 20), 1u << 20));
    // For 64 MiB the allowance is 67108864 * 1000 / 8388608 = 8000 ms. The time already spent on
    // the header comes off the base, which stays at least 1 ms.
    c.deadline->setInterval(std::max(1, m_deadlineMs - int(c.startedAt.elapsed())) + allowance);
    c.deadline->start();
    // A BitmapNo of any other length passes the two Bitmap tests and is refused as unknown further
    // down.
    if (c.type == BitmapNo && c.length == 4)
    {
        c.phase = Phase::Number;
        return true;
    }
    if (c.type == Bitmap && c.length > kMaxPayload)
    {
        Answer(c, false);
        Drop(c.fd, QStringLiteral("Refused a picture of %1 bytes: it is larger than the program takes.")
                       .arg(qulonglong(c.length)));
        return false;
    }
    // With a length of 20, the DibHead phase would wait for 40 bytes and take 20 of them from the
    // next message.
    if (c.type == Bitmap && c.length < kDibHeaderBytes)
    {
        Answer(c, false);
        Drop(c.fd,
             QStringLiteral("Refused a picture: %1.").arg(QLatin1String(DibProblemText(DibProblem::Short))));
        return false;
    }
    if (c.type != Bitmap)
    {
        Answer(c, false);
        Drop(c.fd, QStringLiteral("A sender sent a message the program does not know."));
        return false;
    }
    c.phase = Phase::DibHead;
    return true;
}

bool HotSourceServer::PayloadStep(Connection& c)
{
    switch (c.phase)
    {
    case Phase::Header:
        return HeaderDone(c);
    case Phase::Number:
    {
        const int number = int32_t(Le32(c.small));
        // A refused number is not stored, and the connection stays open for the next message
        // either way.
        const bool taken = m_sink.TakeNumber(number);
        if (taken)
            c.number = number;
        Answer(c, taken);
        c.phase = Phase::Header;
        c.have = 0;
        return true;
    }
    case Phase::DibHead:
    {
        const DibCheck check = CheckDib(c.small, kDibHeaderBytes, c.length);
        if (check.problem != DibProblem::None)
        {
            Answer(c, false);
            Drop(c.fd,
                 QStringLiteral("Refused a picture: %1.").arg(QLatin1String(DibProblemText(check.problem))));
            return false;
        }
        int number = c.number;
        // Each sender's picture comes into a block of its own, so that a slow one delays no
        // other; only a crowd of copies at once is asked to send again.
        const bool crowded = m_copies >= kMaxCopies;
        if (crowded)
            ++m_busyRefusals;
        // When crowded, the sink is not even asked. The connection closes because the rest of the
        // payload may still be coming and would be read as a new header; the empty reason keeps an
        // ordinary busy moment from being reported as a problem.
        if (crowded || !m_sink.MayCopy(number))
        {
            Answer(c, false);
            Drop(c.fd, QString());
            return false;
        }
        // From here the connection holds one of the kMaxCopies slots, until the picture is
        // complete or Drop runs.
        c.copying = true;
        ++m_copies;
        c.number = number;
        c.packed = check.packedSize;
        // CheckDib made sure that packedSize does not exceed the length, so this cannot wrap: 100
        // framed bytes with a DIB of 88 leave 12.
        c.tail = uint64_t(c.length) - check.packedSize;
        // The block grows with the bytes that really arrive: a picture announced but trickled
        // holds no more memory than it sent.
        c.block.assign(c.small, c.small + kDibHeaderBytes);
        // Counts from the start of the DIB, whose first 40 bytes are already in the block.
        c.have = kDibHeaderBytes;
        c.phase = Phase::DibBody;
        if (c.have < c.packed)
            return true;
        [[fallthrough]];
    }
    case Phase::DibBody:
        if (c.have < c.packed)
            return true;
        c.phase = Phase::DibTail;
        c.have = 0;
        // Without a tail the picture must be finished in this same call: the sender is waiting for
        // its answer and sends nothing that would wake OnReadable again.
        if (c.tail > 0)
            return true;
        [[fallthrough]];
    case Phase::DibTail:
    {
        if (c.have < c.tail)
            return true;
        std::vector<uint8_t> block = std::move(c.block);
        c.block = {};
        const int number = c.number;
        // A number serves one picture; the next one on this connection needs its own BitmapNo.
        c.number = -1;
        c.copying = false;
        --m_copies;
        // The slot is already free when the sink gets the block, and the sink's result becomes the
        // sender's answer.
        Answer(c, m_sink.Copied(std::move(block), number));
        c.phase = Phase::Header;
        c.have = 0;
        return true;
    }
    }
    return true;
}

// Makes one recv per activation, of at most 64 KiB, so that a large picture leaves turns to other
// senders and the rest of the program. It never asks for more than the current phase lacks, so
// bytes of the next phase stay in the socket.
void HotSourceServer::OnReadable(int fd)
{
    auto it = m_connections.find(fd);
    if (it == m_connections.end())
        return;
    Connection& c = *it->second;
    uint8_t* into = nullptr;
    size_t want = 0;
    // Shared by all connections, which works because the dropped bytes are never looked at.
    static uint8_t scratch[kCopyStep];
    switch (c.phase)
    {
    case Phase::Header:
        into = c.small + c.have;
        want = kHeaderBytes - c.have;
        break;
    case Phase::Number:
        into = c.small + c.have;
        want = 4 - c.have;
        break;
    case Phase::DibHead:
        into = c.small + c.have;
        want = kDibHeaderBytes - c.have;
        break;
    case Phase::DibBody:
        want = size_t(std::min<uint64_t>(kCopyStep, c.packed - c.have));
        if (c.block.size() < c.have + want)
        {
            try
            {
                // Doubles the block, but never past the DIB's size. For 200000 bytes arriving in
                // full steps it grows from 40 to 65576, 131152 and 200000, so a complete picture
                // fills its block exactly.
                c.block.resize(size_t(std::min<uint64_t>(
                    c.packed, std::max<uint64_t>(c.have + want, 2 * uint64_t(c.block.size())))));
            }
            catch (const std::bad_alloc&)
            {
                Answer(c, false);
                Drop(fd, QStringLiteral("Refused a picture: there is not enough memory for it."));
                return;
            }
        }
        into = c.block.data() + c.have;
        break;
    case Phase::DibTail:
        into = scratch;
        want = size_t(std::min<uint64_t>(kCopyStep, c.tail - c.have));
        break;
    }
    const ssize_t got = ::recv(fd, into, want, 0);
    if (got < 0)
    {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
            return;
        Drop(fd, QStringLiteral("A sender's connection failed: %1.")
                     .arg(QString::fromLocal8Bit(std::strerror(errno))));
        return;
    }
    if (got == 0)
    {
        // An end between two messages is the normal way to finish and is not reported.
        const bool between = c.phase == Phase::Header && c.have == 0;
        Drop(fd, between ? QString()
                         : QStringLiteral(
                               "A sender stopped in the middle of a message; nothing of it was taken."));
        return;
    }
    if (c.phase == Phase::Header && c.have == 0)
    {
        // A message begins.
        c.startedAt.start();
        // Covers the header only; HeaderDone sets the deadline anew once the length is known.
        c.deadline->start(m_deadlineMs);
    }
    c.have += size_t(got);
    // These sizes must agree with the amounts asked for in the switch above, or a phase would end
    // early or never.
    const size_t needed = c.phase == Phase::Header    ? kHeaderBytes
                          : c.phase == Phase::Number  ? 4
                          : c.phase == Phase::DibHead ? kDibHeaderBytes
                          : c.phase == Phase::DibBody ? size_t(c.packed)
                                                      : size_t(c.tail);
    if (c.have >= needed && !PayloadStep(c))
        return;
    // The idle timer runs only while a message is under way.
    if (c.phase == Phase::Header && c.have == 0)
    {
        // Between messages neither timer runs, so a sender may keep its connection open. Within a
        // message each read restarts the idle timer but not the deadline, which therefore still
        // stops a sender that trickles its bytes.
        c.idle->stop();
        c.deadline->stop();
    }
    else
        c.idle->start(m_idleMs);
}
