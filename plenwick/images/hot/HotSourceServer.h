// HotSourceServer: the listening end of the hand-over. It accepts connections of the same user
// only (the peer's uid is read from the socket), reads each message in steps of at most 64 KiB
// between turns of the event loop, checks a DIB's header against the length framed with it
// before anything is copied, and answers each message 0 or 1 once its sink has dealt with it.
#pragma once

#include <QObject>
#include <QString>

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class QSocketNotifier;
class QTimer;

/// What the server asks of the intake; every call comes on the main thread.
class HotSourceSink
{
public:
    virtual ~HotSourceSink() = default;
    /// BitmapNo: true when the number is taken (answer 1).
    virtual bool TakeNumber(int number) = 0;
    /// A Bitmap is arriving: true when a picture may be copied now; `number` is the number the
    /// picture's own connection gave (-1 when it gave none) and may be changed to the one the
    /// picture goes with. False answers 0 at once.
    virtual bool MayCopy(int& number) = 0;
    /// The picture's bytes have all arrived: true when it is taken (answer 1), false when it can
    /// no longer be (the job was closed or importing paused meanwhile: answer 0).
    virtual bool Copied(std::vector<uint8_t> dib, int number) = 0;
    /// A message was refused or dropped, or a connection refused; for the status line.
    virtual void Problem(const QString& text) = 0;
};

class HotSourceServer : public QObject
{
public:
    /// `allowedUid`: the only user whose connections are taken (the program's own by default).
    explicit HotSourceServer(HotSourceSink& sink, QObject* parent = nullptr);
    ~HotSourceServer() override;

    /// Listens on `path`, made with mode 0600. A stale socket left there is replaced; one that a
    /// running program listens on is not. False with the reason in `error`.
    bool Listen(const QString& path, QString* error);
    void Close();
    bool IsListening() const { return m_fd >= 0; }
    QString Path() const { return m_path; }
    /// A copy is in progress.
    bool Busy() const { return m_copies > 0; }
    /// How many pictures come in at once at most; one more is answered 0, to be sent again.
    static constexpr int kMaxCopies = 16;
    /// How many pictures were answered 0 because as many as kMaxCopies were being copied.
    int BusyRefusals() const { return m_busyRefusals; }
    /// For the tests: the uid whose connections are taken.
    void SetAllowedUid(uid_t uid) { m_allowedUid = uid; }
    /// A connection that sends nothing for this long in the middle of a message is dropped.
    void SetIdleTimeout(int ms) { m_idleMs = ms; }
    /// A message must arrive whole within this long from its first byte, plus a second for
    /// every 8 MiB it announces; a sender that trickles is dropped then (the others are served
    /// meanwhile, each picture into its own block).
    void SetMessageDeadline(int ms) { m_deadlineMs = ms; }

private:
    struct Connection;
    void OnAccept();
    void OnReadable(int fd);
    void Drop(int fd, const QString& why);
    void Answer(Connection& c, bool yes);
    bool HeaderDone(Connection& c);
    bool PayloadStep(Connection& c);

    HotSourceSink& m_sink;
    int m_fd = -1;
    QString m_path;
    QSocketNotifier* m_notifier = nullptr;
    std::map<int, std::unique_ptr<Connection>> m_connections;
    int m_copies = 0;
    uid_t m_allowedUid;
    int m_idleMs = 10000;
    int m_deadlineMs = 10000;
    int m_busyRefusals = 0;
};
