// The hand-over socket on its own: the socket's mode, the peer's uid, answers 0 and 1, a copy in
// progress refusing a second picture, and senders that lie, send too much or stop half-way.
#include "plenwick/images/hot/HotSourceServer.h"
#include "plenwick/images/hot/HotProtocol.h"
#include "plenwick/images/hot/HotSend.h"
#include "plenwick/images/hot/tests/HotTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cstring>
#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace hotsource;

namespace
{
// Stands in for the program behind the server: the flags decide the answers and the vectors keep
// what was asked. Arguments are recorded before the flag is returned, so a refused call leaves its
// trace too.
struct RecordingSink : HotSourceSink
{
    bool TakeNumber(int number) override
    {
        numbers.push_back(number);
        return takeNumbers;
    }
    bool MayCopy(int& number) override
    {
        asked.push_back(number);
        return mayCopy;
    }
    bool Copied(std::vector<uint8_t> dib, int number) override
    {
        copied.push_back({std::move(dib), number});
        return takeCopies;
    }
    void Problem(const QString& text) override { problems << text; }

    bool takeNumbers = true;
    bool mayCopy = true;
    // Changes the answer alone: Copied still stores the picture when this is false, so a test that
    // counts copies has to remove the refused one itself.
    bool takeCopies = true;
    std::vector<int> numbers, asked;
    std::vector<std::pair<std::vector<uint8_t>, int>> copied;
    QStringList problems;
};

// Runs the event loop of the calling thread until `done` holds or `ms` have passed. `done` is
// called once more for the return value, even after it has held, so a condition that reads from a
// socket must stand being repeated.
template <class F> bool PumpUntil(F done, int ms = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
    {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return done();
}

// Runs `send` on a thread while the main thread pumps the server's events.
template <class F> auto OffThread(F send)
{
    // The async policy is needed: a deferred future would not start the sender, and its status
    // would be `deferred`, not `ready`. The sender waits for an answer which the server can give
    // only while this thread pumps events.
    auto future = std::async(std::launch::async, send);
    PumpUntil([&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    return future.get();
}

// A raw connection for the tests that send broken messages.
int Connect(const QString& path)
{
    // The zeroed structure also supplies the null that ends the path, as the copy below takes the
    // characters alone.
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // On a local stream socket the connection completes once it is queued at the listener, so this
    // may run on the main thread before the server has handled any event.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
    {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Builds the frame put in front of a payload: the magic at byte 0, the type at 4 and the payload
// length at 8, both numbers with the low byte first. `length` is free to differ from what is
// really sent, which the bad-message cases use.
std::vector<uint8_t> Header(uint32_t type, uint32_t length)
{
    std::vector<uint8_t> h(kHeaderBytes, 0);
    std::memcpy(h.data(), kMagic, 4);
    hottest::Put32(h, 4, type);
    hottest::Put32(h, 8, length);
    return h;
}

// Gives each test a server already listening in a fresh private directory. Sender and server share
// one process, so the peer's uid is the test's own.
class HotSourceServerTest : public ::testing::Test
{
protected:
    HotSourceServerTest()
    {
        int argc = 1;
        static char name[] = "test";
        static char* argv[] = {name, nullptr};
        // Qt allows one application object in a process, so one made by the test runner is used
        // where it exists. Listen comes after this, when the event loop has its application.
        if (!QCoreApplication::instance())
            app = std::make_unique<QCoreApplication>(argc, argv);
        QString error;
        // A fatal ASSERT returns from the function it stands in and cannot be used in a
        // constructor, hence EXPECT.
        EXPECT_TRUE(server.Listen(runtime.Socket(), &error)) << error.toStdString();
    }
    std::string Path() const { return runtime.Socket().toStdString(); }

    std::unique_ptr<QCoreApplication> app;
    hottest::RuntimeDir runtime;
    RecordingSink sink;
    // Declared last and so destroyed first: the server holds a reference to `sink`, and its socket
    // lies in the directory that `runtime` removes.
    HotSourceServer server{sink};
};
} // namespace

TEST_F(HotSourceServerTest, APictureWithItsNumberIsCopiedAndAnsweredOnTheUsersOwnSocket)
{
    struct stat st = {};
    ASSERT_EQ(::stat(QFile::encodeName(runtime.Socket()).constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    // Read and write for the owner and nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A row takes 300 × 3 = 900 bytes, already a multiple of 4, so the size is 40 + 900 × 200.
    const std::vector<uint8_t> dib = hottest::Dib24(300, 200, 77); // 180,040 bytes: several steps
    const SendResult result = OffThread([&] { return SendPicture(Path(), dib, 12, nullptr); });
    EXPECT_EQ(result, SendResult::Taken);
    EXPECT_EQ(sink.numbers, std::vector<int>{12});
    EXPECT_EQ(sink.asked, std::vector<int>{12}); // the number this connection gave
    ASSERT_EQ(sink.copied.size(), 1u);
    EXPECT_EQ(sink.copied[0].first, dib);
    EXPECT_EQ(sink.copied[0].second, 12);
    EXPECT_TRUE(sink.problems.isEmpty());

    // Bytes framed behind the DIB are read and not kept; a refusing sink answers 0.
    std::vector<uint8_t> padded = dib;
    // The frame now announces 180,140 bytes while the DIB's own header still describes 180,040;
    // the copy must end where the DIB does.
    padded.resize(dib.size() + 100, 0xEE);
    EXPECT_EQ(OffThread([&] { return SendPicture(Path(), padded, -1, nullptr); }), SendResult::Taken);
    ASSERT_EQ(sink.copied.size(), 2u);
    EXPECT_EQ(sink.copied[1].first, dib);
    // A picture sent with -1 arrives with -1, so the 12 of the earlier connection is not carried
    // over to this one.
    EXPECT_EQ(sink.copied[1].second, -1);
    // A picture that can no longer be taken once its bytes are in is answered 0, never 1.
    sink.takeCopies = false;
    EXPECT_EQ(OffThread([&] { return SendPicture(Path(), dib, -1, nullptr); }), SendResult::Refused);
    // The sink stored the picture although it answered false. Taking it out brings the count back
    // to 2, so the last check shows that neither of the next two sends reached Copied.
    sink.copied.pop_back();
    sink.mayCopy = false;
    EXPECT_EQ(OffThread([&] { return SendPicture(Path(), dib, -1, nullptr); }), SendResult::Refused);
    // The flags add up: from here the sink refuses the number as well as the copy.
    sink.takeNumbers = false;
    EXPECT_EQ(OffThread([&] { return SendPicture(Path(), dib, 3, nullptr); }), SendResult::Refused);
    EXPECT_EQ(sink.copied.size(), 2u);
}

TEST_F(HotSourceServerTest, AConnectionOfAnotherUserIsRefusedBeforeItIsRead)
{
    // The test cannot change its own uid, so it moves the allowed one; its own connection then
    // counts as the stranger's.
    server.SetAllowedUid(::getuid() + 1);
    const std::vector<uint8_t> dib = hottest::Dib24(8, 8);
    const SendResult result = OffThread([&] { return SendPicture(Path(), dib, 5, nullptr); });
    // The sender may meet a closed connection instead of an answer 0, so the test asks just that
    // the picture was not taken.
    EXPECT_NE(result, SendResult::Taken);
    EXPECT_TRUE(sink.numbers.empty());
    EXPECT_TRUE(sink.copied.empty());
    ASSERT_EQ(sink.problems.size(), 1);
    // The report names the uid of the peer, not the allowed one.
    EXPECT_TRUE(sink.problems[0].contains(QStringLiteral("Refused a connection of user %1").arg(::getuid())));
}

// Senders are served side by side: pictures sent while another sender trickles one are taken at
// once, and the trickled one still comes in whole when its bytes are all there.
TEST_F(HotSourceServerTest, PicturesWhileAnotherTricklesAreTakenAtOnceAndItsPictureGoesOn)
{
    const std::vector<uint8_t> dib = hottest::Dib24(200, 100);
    const int first = Connect(runtime.Socket());
    ASSERT_GE(first, 0);
    std::vector<uint8_t> head = Header(Bitmap, uint32_t(dib.size()));
    // The frame announces the whole DIB of 40 + 600 × 100 = 60,040 bytes, but the first 1,000 are
    // all that follow for now.
    head.insert(head.end(), dib.begin(), dib.begin() + 1000);
    ASSERT_EQ(::send(first, head.data(), head.size(), 0), ssize_t(head.size()));
    // The send merely filled the socket's buffer; the server must be pumped until it has begun the
    // message, or the other pictures would not overlap with it.
    ASSERT_TRUE(PumpUntil([&] { return server.Busy(); }));

    std::vector<std::vector<uint8_t>> others;
    // Width and shade differ from picture to picture, so the comparison by index below also proves
    // the order of arrival.
    for (int i = 0; i < 3; ++i)
        others.push_back(hottest::Dib24(60 + i, 40, uint8_t(i + 1)));
    QElapsedTimer timer;
    timer.start();
    for (const auto& other : others)
        EXPECT_EQ(OffThread([&] { return SendPicture(Path(), other, -1, nullptr); }), SendResult::Taken);
    EXPECT_LT(timer.elapsed(), 2000);
    ASSERT_EQ(sink.copied.size(), others.size());
    for (size_t i = 0; i < others.size(); ++i)
        EXPECT_EQ(sink.copied[i].first, others[i]);
    EXPECT_EQ(server.BusyRefusals(), 0);
    EXPECT_TRUE(server.Busy()) << "the first picture is still coming";

    // This blocking send runs without pumping, so the remaining 59,040 bytes have to fit into the
    // socket's buffer; the server reads them in the loop that follows.
    ASSERT_EQ(::send(first, dib.data() + 1000, dib.size() - 1000, 0), ssize_t(dib.size() - 1000));
    // 9 means no answer yet, since the server answers 0 or 1.
    char answer = 9;
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            char a = 0;
            if (::recv(first, &a, 1, MSG_DONTWAIT) == 1)
                answer = a;
            return answer != 9;
        }));
    EXPECT_EQ(answer, 1);
    // The picture begun first is stored last: Copied is called when a message is complete, not
    // when it starts.
    ASSERT_EQ(sink.copied.size(), others.size() + 1);
    EXPECT_EQ(sink.copied.back().first, dib);
    EXPECT_FALSE(server.Busy());
    ::close(first);
}

TEST_F(HotSourceServerTest, BadMessagesAreAnsweredZeroOrDroppedWithAStatusAndNothingIsCopied)
{
    std::vector<uint8_t> lying = hottest::Dib24(50, 50);
    // Byte 8 holds the height. A row of 50 pixels is padded from 150 to 152 bytes, so 5,000 rows
    // would need 760,040 bytes where 7,640 are sent.
    hottest::Put32(lying, 8, 5000); // announces 5000 rows
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        // An answer of 0 means the server understood enough to refuse; data without the magic gets
        // no answer byte at all.
        int answer; // -1: the connection closes without one
        const char* status;
    };
    auto join = [](std::vector<uint8_t> a, const std::vector<uint8_t>& b)
    {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const Case cases[] = {
        {"a DIB that lies about its rows", join(Header(Bitmap, uint32_t(lying.size())), lying), 0,
         "fewer bytes than its header announces"},
        {"a message larger than the cap", Header(Bitmap, kMaxPayload + 1), 0,
         "larger than the program takes"},
        {"a picture shorter than a header", join(Header(Bitmap, 20), std::vector<uint8_t>(20, 0)), 0,
         "shorter than its header"},
        {"a 16-bit picture",
         join(Header(Bitmap, 40),
              []
              {
                  // A DIB of 1 × 1 has 44 bytes; with the bit count at byte 14 changed to 16 it is
                  // cut to its bare header, matching the 40 announced.
                  auto d = hottest::Dib24(1, 1);
                  d[14] = 16;
                  d.resize(40);
                  return d;
              }()),
         0, "bit count"},
        {"a picture above the engine's pixel limit, answered before its bytes come",
         join(Header(Bitmap, 40 + 1024 + 20000u * 20000u),
              []
              {
                  // The announced length fits the picture: header, 256 palette entries of 4 bytes
                  // and 20,000 rows of 20,000 bytes. So the size in pixels is what must be
                  // refused, and 40 bytes have to be enough for it.
                  auto d = hottest::Dib24(1, 1);
                  d[14] = 8;
                  hottest::Put32(d, 4, 20000);
                  hottest::Put32(d, 8, 20000);
                  d.resize(40);
                  return d;
              }()),
         0, "larger than the program takes"},
        {"not a hot-source message", std::vector<uint8_t>(12, 'x'), -1, "not a hot-source message"},
        {"an unknown type", Header(7, 0), 0, "does not know"},
    };
    // All cases run against the same server, so each one also shows that the message before it did
    // not stop the service.
    for (const Case& c : cases)
    {
        sink.problems.clear();
        const int fd = Connect(runtime.Socket());
        ASSERT_GE(fd, 0);
        ::send(fd, c.bytes.data(), c.bytes.size(), MSG_NOSIGNAL);
        // -2 stands for nothing seen, which keeps a timeout apart from a connection closed without
        // an answer, -1.
        int answer = -2;
        PumpUntil(
            [&]
            {
                char a = 0;
                // Must not block: the server that is to answer runs on this very thread. With
                // nothing to read the result is -1 and pumping goes on.
                const ssize_t got = ::recv(fd, &a, 1, MSG_DONTWAIT);
                if (got == 1)
                    answer = a;
                else if (got == 0)
                    answer = answer == -2 ? -1 : answer;
                // PumpUntil calls this again after success. That second read can find the
                // connection closed, which is why an answer already received is kept above.
                return got >= 0;
            });
        ::close(fd);
        EXPECT_EQ(answer, c.answer) << c.what;
        ASSERT_FALSE(sink.problems.isEmpty()) << c.what;
        EXPECT_TRUE(sink.problems.back().contains(QLatin1String(c.status)))
            << c.what << ": " << sink.problems.back().toStdString();
    }
    EXPECT_TRUE(sink.copied.empty());
}

TEST_F(HotSourceServerTest, ASenderThatStopsHalfWayOrFallsSilentIsDroppedAndTheNextIsTaken)
{
    const std::vector<uint8_t> dib = hottest::Dib24(200, 100);
    std::vector<uint8_t> half = Header(Bitmap, uint32_t(dib.size()));
    // Half of 60,040 bytes, so the announced length is still 30,020 bytes away when the sender
    // goes.
    half.insert(half.end(), dib.begin(), dib.begin() + long(dib.size() / 2));
    int fd = Connect(runtime.Socket());
    ::send(fd, half.data(), half.size(), 0);
    ASSERT_TRUE(PumpUntil([&] { return server.Busy(); }));
    ::close(fd);
    // The idle timeout has not been shortened yet, so it is the closed connection that ends this
    // message.
    ASSERT_TRUE(PumpUntil([&] { return !server.Busy(); }));
    ASSERT_EQ(sink.problems.size(), 1);
    EXPECT_TRUE(sink.problems[0].contains(QStringLiteral("in the middle of a message")));

    // Set after the first sender is gone. The second one keeps its connection open, so the 50 ms
    // of silence are what drops it.
    server.SetIdleTimeout(50);
    fd = Connect(runtime.Socket());
    ::send(fd, half.data(), half.size(), 0);
    ASSERT_TRUE(PumpUntil([&] { return server.Busy(); }));
    ASSERT_TRUE(PumpUntil([&] { return !server.Busy(); }));
    EXPECT_TRUE(sink.problems.back().contains(QStringLiteral("sent nothing more")));
    ::close(fd);
    EXPECT_TRUE(sink.copied.empty());

    // The short timeout still applies here and must not hurt a sender that keeps its bytes coming.
    EXPECT_EQ(OffThread([&] { return SendPicture(Path(), dib, -1, nullptr); }), SendResult::Taken);
    EXPECT_EQ(sink.copied.size(), 1u);
}

TEST_F(HotSourceServerTest, ASocketARunningProgramListensOnIsLeftAloneAndAStaleOneReplaced)
{
    RecordingSink other;
    HotSourceServer second(other);
    QString error;
    // The fixture's server holds the path, and a second server must not take it away from a live
    // listener.
    EXPECT_FALSE(second.Listen(runtime.Socket(), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("another program")));
    // Must remove the socket file too: the bind below fails when something already exists at that
    // path.
    server.Close();
    // A socket file nobody listens on.
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(runtime.Socket());
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    // Binding creates the file, and closing the descriptor does not remove it, which leaves what a
    // crashed program would.
    ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(stale);
    EXPECT_TRUE(second.Listen(runtime.Socket(), &error)) << error.toStdString();
    // A runtime directory others may write to is not used.
    QFile::setPermissions(runtime.dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner | QFileDevice::WriteOther |
                                                  QFileDevice::ExeOther);
    HotSourceServer third(other);
    // The name is a new one, so the refusal comes from the directory's permissions and not from a
    // socket already there.
    EXPECT_FALSE(third.Listen(runtime.dir.filePath(QStringLiteral("x.sock")), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("others may write")));
}

TEST_F(HotSourceServerTest, ASenderThatTricklesIsDroppedAtTheMessagesDeadlineAndTheOthersAreServed)
{
    // A byte every 40 ms keeps the idle timer of 200 ms from firing, but not the deadline.
    server.SetIdleTimeout(200);
    // Three times the idle timeout, so the two limits can be told apart by the time at which the
    // sender is dropped.
    server.SetMessageDeadline(600);
    const std::vector<uint8_t> dib = hottest::Dib24(200, 100);
    std::vector<uint8_t> bytes = Header(Bitmap, uint32_t(dib.size()));
    bytes.insert(bytes.end(), dib.begin(), dib.end());
    const int slow = Connect(runtime.Socket());
    ASSERT_GE(slow, 0);
    QElapsedTimer timer;
    timer.start();
    size_t sent = 0;
    bool dropped = false;
    while (!dropped && timer.elapsed() < 5000)
    {
        // MSG_NOSIGNAL turns a connection closed by the server into an error return instead of a
        // signal that would end the test program.
        if (::send(slow, bytes.data() + sent, 1, MSG_NOSIGNAL) != 1)
            break;
        ++sent;
        // Serves as the pause between two bytes and lets the server run meanwhile. At this pace
        // about 15 bytes are out by the deadline, where the whole message would take some 40
        // minutes.
        PumpUntil([&] { return !sink.problems.isEmpty(); }, 40);
        dropped = !sink.problems.isEmpty();
    }
    const qint64 took = timer.elapsed();
    ::close(slow);
    ASSERT_TRUE(dropped) << "still served after " << took << " ms";
    EXPECT_TRUE(sink.problems[0].contains("took too long")) << sink.problems[0].toStdString();
    // Well above the 200 ms of the idle timer, with 100 ms of tolerance below the deadline of 600.
    EXPECT_GE(took, 500);
    EXPECT_LT(took, 2000);
    EXPECT_LT(sent, bytes.size());
    EXPECT_FALSE(server.Busy());

    // The copy it held is free: another sender's picture is taken.
    EXPECT_EQ(OffThread([&] { return SendPicture(Path(), dib, -1, nullptr); }), SendResult::Taken);
    ASSERT_EQ(sink.copied.size(), 1u);
    EXPECT_EQ(sink.copied[0].first, dib);
}
