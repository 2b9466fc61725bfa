/*
 * Runs Tftp::put against scripted servers on loopback sockets and checks what each side saw.
 * RunPut starts the script in a second thread while put sends from a MemorySource, and the script
 * notes what arrives in a Seen that the test examines after the threads are joined. A script takes
 * the write request on the listening socket and answers from a new socket, whose port then
 * identifies the transfer. From there ServeData usually acknowledges the data packets until a
 * short one ends the transfer. The last test sends to a real tftpd-hpa and compares the files it
 * stored.
 */
#include "folidex/mobile/Tftp.h"

#include "folidex/mobile/tests/FakeTftpServer.h"
#include "platform/testsupport/ServiceMissing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <thread>

using namespace mobiletest;

namespace
{
// Data from memory; may cancel at a given read and claim a size of its own.
class MemorySource : public Tftp::Callback
{
public:
    explicit MemorySource(Bytes data) : m_data(std::move(data)) {}
    bool read(uint8_t* buffer, size_t& size) override
    {
        // Reads count from 1, so 3 cancels the third read after two blocks were handed over, and
        // the default 0 never matches.
        if (++m_reads == m_cancelAt)
            return false;
        // `size` comes in as the room in the buffer and goes out as the bytes given. For 1300
        // bytes in 512-byte blocks that is 512, 512 and 276; once the data is used up it is 0.
        size = std::min(size, m_data.size() - m_at);
        std::copy_n(m_data.begin() + long(m_at), size, buffer);
        m_at += size;
        return true;
    }
    // A claim of 0 means no claim, and the real size is told. Only the size is affected: read
    // still gives just the bytes held.
    std::optional<uint64_t> totalSize() const override { return m_claimed ? m_claimed : m_data.size(); }
    int m_cancelAt = 0;
    uint64_t m_claimed = 0;

private:
    Bytes m_data;
    size_t m_at = 0;
    int m_reads = 0;
};

Bytes RandomBytes(size_t size, unsigned start)
{
    // A fixed start value gives the same bytes in every run, so a failure can be repeated.
    std::mt19937 random(start);
    Bytes bytes(size);
    for (uint8_t& byte : bytes)
        byte = uint8_t(random());
    return bytes;
}

// What the scripted server saw.
struct Seen
{
    Bytes request;
    // Payload sizes in order of arrival, without the header. The test of duplicate
    // acknowledgements stores block numbers here instead.
    std::vector<size_t> blockSizes;
    Bytes received;
    // The whole error packet with its 4-byte header; empty when the client sent none.
    Bytes clientError;
    int requests = 0;
};

// Acknowledges data packets on `socket` from `client` until a short one (or silence).
void ServeData(UdpSocket& socket, unsigned blockSize, Seen& seen)
{
    Bytes packet;
    sockaddr_in from{};
    while (socket.receive(packet, from, 1000))
    {
        if (Opcode(packet) == 5)
        {
            seen.clientError = packet;
            return;
        }
        // Two bytes of opcode and two of block number come before the data. Nothing filters
        // repeats here: a block sent twice is recorded twice, and `received` then differs from the
        // source.
        seen.blockSizes.push_back(packet.size() - 4);
        seen.received.insert(seen.received.end(), packet.begin() + 4, packet.end());
        socket.send(Packet(4, Number(packet)), from);
        // A full packet means more will follow. Data that is an exact multiple of the block size
        // therefore ends with an empty packet, which is short as well.
        if (packet.size() - 4 < blockSize)
            return;
    }
}

// Runs put against a server script; returns the text of the error thrown ("" on success,
// "cancelled" when put gave false).
std::string RunPut(const std::function<void(UdpSocket& listen, Seen& seen)>& script, Tftp::Callback& source,
                   Tftp::Options options, Seen& seen)
{
    // Made before the thread starts, so its address is known to put and a request sent before the
    // script listens waits in the socket.
    UdpSocket listen;
    std::thread server([&] { script(listen, seen); });
    std::string outcome;
    try
    {
        outcome = Tftp::put(listen.address(), "school.db", source, options) ? "" : "cancelled";
    }
    catch (const Tftp::Error& error)
    {
        outcome = error.what();
    }
    // Reached after success and after a Tftp::Error alike. The thread holds references to
    // `listen`, `script` and `seen`, so it has to end before they go, and `seen` is complete only
    // from here on.
    server.join();
    return outcome;
}

struct FirstReplyCase
{
    // Also becomes the last part of the test's name, so it must be unique and made of letters and
    // digits only.
    const char* name;
    unsigned asked;
    Bytes reply;
    size_t dataSize;
    std::vector<size_t> blocks; // sizes of the data packets; empty when the transfer fails
    const char* error;          // the error text, or a part of it
    unsigned clientErrorCode;   // the error packet the client sends, 0xFFFF for none
};
// GoogleTest finds this through the argument's namespace, so it must stay beside FirstReplyCase;
// without it a failing case would be printed as raw bytes.
void PrintTo(const FirstReplyCase& c, std::ostream* out)
{
    *out << c.name;
}
} // namespace

class TftpFirstReply : public testing::TestWithParam<FirstReplyCase>
{
};

TEST_P(TftpFirstReply, DecidesTheBlockSizeOrFails)
{
    const FirstReplyCase& c = GetParam();
    Seen seen;
    const Bytes data = RandomBytes(c.dataSize, 7);
    MemorySource source(data);
    Tftp::Options options;
    options.blockSize = c.asked;
    // A reply that is none is passed over until every send has waited in vain.
    options.replyWait = std::chrono::milliseconds(300);
    const std::string outcome = RunPut(
        [&](UdpSocket& listen, Seen& s)
        {
            sockaddr_in client{};
            // A failed ASSERT leaves only this lambda, which must return void for that; the test
            // itself goes on once the thread is joined.
            ASSERT_TRUE(listen.receive(s.request, client));
            UdpSocket transfer;
            transfer.send(c.reply, client);
            const std::string blksize = "blksize";
            // The size at which ServeData recognises the last packet: 512 unless an option
            // acknowledgement names another. The comparison is exact, so "BLKSIZE" keeps 512 here,
            // which still works because that case ends with an empty packet. For "12a" stoul stops
            // at the letter and gives 12 without throwing.
            unsigned size = 512;
            const std::vector<std::string> words = Words(c.reply);
            for (size_t i = 0; Opcode(c.reply) == 6 && i + 1 < words.size(); ++i)
                if (words[i] == blksize)
                    size = unsigned(std::stoul(words[i + 1]));
            ServeData(transfer, size, s);
        },
        source, options, seen);
    if (c.blocks.empty())
    {
        EXPECT_NE(outcome.find(c.error), std::string::npos) << outcome;
        // The failure must come before any data: not even the first block may have been sent.
        EXPECT_TRUE(seen.blockSizes.empty());
    }
    else
    {
        EXPECT_EQ(outcome, "");
        EXPECT_EQ(seen.blockSizes, c.blocks);
        EXPECT_EQ(seen.received, data);
    }
    // An error code sits in the same two bytes as a block number, so Number reads both.
    if (c.clientErrorCode == 0xFFFF)
        EXPECT_TRUE(seen.clientError.empty());
    else
        EXPECT_EQ(Number(seen.clientError), c.clientErrorCode);
}

// The expected blocks follow from the agreed size: 20000 bytes at 8192 give 8192, 8192 and 3616,
// while 20480 at 10240 give two full blocks and an empty one. An empty file is still one empty
// block. Only an unusable block size is answered with an error packet, code 8; an error or a
// malformed reply gets none.
INSTANTIATE_TEST_SUITE_P(
    Cases, TftpFirstReply,
    testing::Values(
        FirstReplyCase{"Ack0FallsBackTo512", 10240, Packet(4, 0), 1300, {512, 512, 276}, "", 0xFFFF},
        FirstReplyCase{"Oack8192",
                       10240,
                       Oack({"blksize", "8192", "timeout", "3"}),
                       20000,
                       {8192, 8192, 3616},
                       "",
                       0xFFFF},
        FirstReplyCase{"OackOptionNameInAnyCase",
                       10240,
                       Oack({"timeout", "3", "BLKSIZE", "1024"}),
                       1024,
                       {1024, 0},
                       "",
                       0xFFFF},
        FirstReplyCase{"ExactMultipleEndsWithEmptyBlock",
                       10240,
                       Oack({"blksize", "10240"}),
                       20480,
                       {10240, 10240, 0},
                       "",
                       0xFFFF},
        FirstReplyCase{
            "OackWithoutBlksizeMeans512", 10240, Oack({"timeout", "3"}), 600, {512, 88}, "", 0xFFFF},
        FirstReplyCase{"EmptyFile", 10240, Packet(4, 0), 0, {0}, "", 0xFFFF},
        FirstReplyCase{"Error1",
                       10240,
                       Packet(5, 1, std::string("File not found") + '\0'),
                       100,
                       {},
                       "Mobile device returned error [#1]: File not found",
                       0xFFFF},
        FirstReplyCase{
            "BlksizeZeroRefused", 10240, Oack({"blksize", "0"}), 100, {}, "unusable block size (0)", 8},
        FirstReplyCase{"BlksizeAboveAskedRefused",
                       10240,
                       Oack({"blksize", "20000"}),
                       100,
                       {},
                       "unusable block size (20000)",
                       8},
        FirstReplyCase{"BlksizeNotANumberRefused",
                       10240,
                       Oack({"blksize", "12a"}),
                       100,
                       {},
                       "unusable block size (12a)",
                       8},
        FirstReplyCase{"AckOfBlock1IsIllegal",
                       10240,
                       Packet(4, 1),
                       100,
                       {},
                       "Malformed response received from mobile device!",
                       0xFFFF},
        FirstReplyCase{"DataAsReplyIsIllegal",
                       10240,
                       Packet(3, 1),
                       100,
                       {},
                       "Malformed response received from mobile device!",
                       0xFFFF},
        FirstReplyCase{"ShortReplyIsIllegal",
                       10240,
                       Bytes{0, 4, 0},
                       100,
                       {},
                       "Malformed response received from mobile device!",
                       0xFFFF}),
    [](const testing::TestParamInfo<FirstReplyCase>& caseInfo) { return std::string(caseInfo.param.name); });

TEST(Tftp, WriteRequestCarriesNameModeTimeoutAndBlockSize)
{
    // Asking for 0 must leave the blksize option out of the request altogether, while the timeout
    // option stays.
    for (unsigned asked : {10240u, 0u})
    {
        Seen seen;
        // Ten bytes fit in one short block, so the transfer ends after a single acknowledgement.
        MemorySource source(Bytes(10));
        Tftp::Options options;
        options.blockSize = asked;
        const std::string outcome = RunPut(
            [](UdpSocket& listen, Seen& s)
            {
                sockaddr_in client{};
                ASSERT_TRUE(listen.receive(s.request, client));
                UdpSocket transfer;
                transfer.send(Packet(4, 0), client);
                ServeData(transfer, 512, s);
            },
            source, options, seen);
        EXPECT_EQ(outcome, "");
        EXPECT_EQ(Opcode(seen.request), 2u);
        const std::vector<std::string> expected =
            asked ? std::vector<std::string>{"school.db", "octet", "timeout", "3", "blksize", "10240"}
                  : std::vector<std::string>{"school.db", "octet", "timeout", "3"};
        EXPECT_EQ(Words(seen.request), expected);
    }
}

TEST(Tftp, RepliesFromAnotherPortOrHostAreIgnored)
{
    Seen seen;
    const Bytes data = RandomBytes(1500, 3);
    MemorySource source(data);
    const std::string outcome = RunPut(
        [](UdpSocket& listen, Seen& s)
        {
            sockaddr_in client{};
            ASSERT_TRUE(listen.receive(s.request, client));
            // Another host on the loopback net answers first with an error: not the server.
            UdpSocket otherHost("127.0.0.2");
            otherHost.send(Packet(5, 2, std::string("Access violation") + '\0'), client);
            UdpSocket transfer;
            transfer.send(Packet(4, 0), client);
            // During the data, an error from another port of the server's host is no answer.
            Bytes packet;
            sockaddr_in from{};
            ASSERT_TRUE(transfer.receive(packet, from));
            UdpSocket otherPort;
            // Both false answers go out before the true acknowledgement. Taking the error would
            // end the transfer with "Go away", and the acknowledgement even carries the right
            // block number, so only its port gives it away.
            otherPort.send(Packet(5, 0, std::string("Go away") + '\0'), from);
            otherPort.send(Packet(4, 1), from);
            // Block 1 was taken from the socket here, so it is noted by hand; ServeData sees only
            // the rest. 1500 bytes give 512, 512 and 476.
            s.blockSizes.push_back(packet.size() - 4);
            s.received.assign(packet.begin() + 4, packet.end());
            transfer.send(Packet(4, Number(packet)), from);
            ServeData(transfer, 512, s);
        },
        source, Tftp::Options{}, seen);
    EXPECT_EQ(outcome, "");
    EXPECT_EQ(seen.received, data);
    EXPECT_EQ(seen.blockSizes, (std::vector<size_t>{512, 512, 476}));
}

TEST(Tftp, DuplicateAcknowledgementsDoNotCountForTheNextBlock)
{
    Seen seen;
    const Bytes data = RandomBytes(1100, 4);
    MemorySource source(data);
    const std::string outcome = RunPut(
        [](UdpSocket& listen, Seen& s)
        {
            sockaddr_in client{};
            ASSERT_TRUE(listen.receive(s.request, client));
            UdpSocket transfer;
            transfer.send(Packet(4, 0), client);
            Bytes packet;
            sockaddr_in from{};
            std::vector<unsigned> numbers;
            // The wait of 2000 ms is ten times the client's replyWait, so the script is still
            // listening when block 2 is sent again.
            while (transfer.receive(packet, from, 2000))
            {
                numbers.push_back(Number(packet));
                // Block 2 is answered with the old acknowledgement of block 1 first.
                if (Number(packet) == 2 && std::count(numbers.begin(), numbers.end(), 2u) == 1)
                {
                    transfer.send(Packet(4, 1), from);
                    continue;
                }
                transfer.send(Packet(4, Number(packet)), from);
                if (packet.size() - 4 < 512)
                    break;
            }
            s.blockSizes.assign(numbers.begin(), numbers.end());
        },
        source,
        []
        {
            Tftp::Options o;
            o.replyWait = std::chrono::milliseconds(200);
            return o;
        }(),
        seen);
    EXPECT_EQ(outcome, "");
    // Block 2 is sent again after its wait, since the stale acknowledgement did not count.
    EXPECT_EQ(seen.blockSizes, (std::vector<size_t>{1, 2, 2, 3}));
}

TEST(Tftp, SilenceGivesUpAfterFourSends)
{
    Seen seen;
    MemorySource source(Bytes(100));
    Tftp::Options options;
    options.replyWait = std::chrono::milliseconds(150);
    const auto start = std::chrono::steady_clock::now();
    const std::string outcome = RunPut(
        [](UdpSocket& listen, Seen& s)
        {
            Bytes packet;
            sockaddr_in client{};
            // Never answers, only counts. Each wait is longer than the 150 ms between sends, so
            // the loop ends only after the client has given up.
            while (listen.receive(packet, client, 1000))
                ++s.requests;
        },
        source, options, seen);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // The text says 1sec even though the wait is 150 ms here.
    EXPECT_EQ(outcome, "Mobile device is not responding (no answer after 4x1sec retries)");
    EXPECT_EQ(seen.requests, 4);
    EXPECT_GE(elapsed, std::chrono::milliseconds(600));
}

TEST(Tftp, MoreBlocksThanTheNumberCountsAreRefusedBeforeSending)
{
    Seen seen;
    MemorySource source(Bytes(10));
    // 65535 blocks of 512 are 33553920 bytes, all of them full, and block numbers have 16 bits.
    // The source holds only ten bytes, so the refusal must rest on the claimed size.
    source.m_claimed = uint64_t(Tftp::kMaxBlocks) * 512; // needs block 65536 for its empty end
    const std::string outcome = RunPut(
        [](UdpSocket& listen, Seen& s)
        {
            sockaddr_in client{};
            ASSERT_TRUE(listen.receive(s.request, client));
            UdpSocket transfer;
            // Acknowledging block 0 without options settles on 512-byte blocks. The limit depends
            // on that size, so the refusal can come only after this reply.
            transfer.send(Packet(4, 0), client);
            ServeData(transfer, 512, s);
        },
        source, Tftp::Options{}, seen);
    EXPECT_EQ(outcome,
              "The database (33553920 bytes) is too large to send to the mobile device in 512-byte blocks");
    EXPECT_TRUE(seen.blockSizes.empty());
    EXPECT_EQ(Opcode(seen.clientError), 5u);
}

TEST(Tftp, CancelTellsThePhoneAndReturnsFalse)
{
    Seen seen;
    MemorySource source(RandomBytes(5000, 5));
    source.m_cancelAt = 3;
    const std::string outcome = RunPut(
        [](UdpSocket& listen, Seen& s)
        {
            sockaddr_in client{};
            ASSERT_TRUE(listen.receive(s.request, client));
            UdpSocket transfer;
            transfer.send(Packet(4, 0), client);
            ServeData(transfer, 512, s);
        },
        source, Tftp::Options{}, seen);
    EXPECT_EQ(outcome, "cancelled");
    EXPECT_EQ(seen.blockSizes, (std::vector<size_t>{512, 512}));
    // Fatal, because the lines below read past the 4-byte header and need a packet to be there.
    ASSERT_EQ(Opcode(seen.clientError), 5u);
    EXPECT_EQ(Number(seen.clientError), 0u);
    EXPECT_EQ(std::string(seen.clientError.begin() + 4, seen.clientError.end()),
              std::string("Transfer cancelled by user") + '\0');
}

// What a real server and a busy network do: a stray datagram before the first reply, the option
// acknowledgement sent again while the first block has not come, a second answer from another
// port (the server's answer to the request sent again), and junk from yet another port all along.
TEST(Tftp, ArrivesIdenticalPastRepeatedOptionAcknowledgementsOtherPortsAndJunk)
{
    Seen seen;
    const Bytes data = RandomBytes(60000, 11);
    MemorySource source(data);
    // Written by the script's thread and compared after RunPut has joined it, as is `junkAnswers`.
    Bytes thirdPortAnswer;
    size_t junkAnswers = 0;
    const std::string outcome = RunPut(
        [&](UdpSocket& listen, Seen& s)
        {
            sockaddr_in client{};
            ASSERT_TRUE(listen.receive(s.request, client));
            UdpSocket junk;
            // None of the four can pass for a first reply: a single byte, an acknowledgement of
            // block 0x7777, a data packet, and an unknown opcode.
            for (const Bytes& stray :
                 {Bytes{0xFF}, Bytes{0, 4, 0x77, 0x77}, Packet(3, 1, "zz"), Bytes{1, 2, 3, 4}})
                junk.send(stray, client);
            std::atomic<bool> stop{false};
            std::atomic<int> flooded{0};
            // Waits until the flood thread has sent `count` more packets. Counting them rather
            // than sleeping a fixed time makes sure that junk really went out before the next
            // step.
            const auto floodFor = [&](int count)
            {
                for (const int until = flooded + count; flooded < until;)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            };
            std::thread flood(
                [&]
                {
                    std::mt19937 random(99);
                    while (!stop)
                    {
                        // Between 0 and 39 bytes, so empty datagrams and ones shorter than a
                        // header occur too.
                        Bytes packet(random() % 40);
                        for (uint8_t& byte : packet)
                            byte = uint8_t(random());
                        // No opcode: before the first reply nothing may tell it from the real one.
                        if (!packet.empty())
                            packet[0] = 0xEE;
                        junk.send(packet, client);
                        ++flooded;
                        std::this_thread::sleep_for(std::chrono::microseconds(300));
                    }
                });
            floodFor(20);
            UdpSocket transfer;
            const Bytes oack = Oack({"blksize", "1024"});
            transfer.send(oack, client);
            // The first block is lost on its way: the server repeats its acknowledgement.
            Bytes packet;
            sockaddr_in from{};
            // Taken but neither acknowledged nor recorded. The client has to send block 1 again,
            // and ServeData then notes it once, so `received` can equal the data exactly.
            ASSERT_TRUE(transfer.receive(packet, from));
            EXPECT_EQ(Opcode(packet), 3u);
            EXPECT_EQ(Number(packet), 1u);
            floodFor(20);
            transfer.send(oack, from);
            UdpSocket third;
            // The same valid option acknowledgement, but from a port that is not the transfer's.
            // It must be refused with an error and must not disturb the transfer under way.
            third.send(oack, client);
            ServeData(transfer, 1024, s);
            stop = true;
            // The flood thread uses the `junk` socket, so it has to end before the answers are
            // read from it below.
            flood.join();
            third.receive(thirdPortAnswer, from, 1000);
            Bytes answer;
            // Collects answers until 200 ms pass without one, and counts only error packets with
            // code 5, the unknown transfer identifier.
            while (junk.receive(answer, from, 200))
                junkAnswers += Opcode(answer) == 5 && Number(answer) == 5;
        },
        source,
        []
        {
            Tftp::Options o;
            o.blockSize = 10240;
            return o;
        }(),
        seen);
    EXPECT_EQ(outcome, "");
    // Compared inside EXPECT_TRUE so that a failure prints the number of bytes and not 60000 of
    // them.
    EXPECT_TRUE(seen.received == data) << seen.received.size() << " bytes arrived";
    EXPECT_EQ(seen.blockSizes.front(), 1024u);
    // The other transfer identifiers were told so (error 5), the stray packets and the junk too.
    EXPECT_EQ(Opcode(thirdPortAnswer), 5u);
    EXPECT_EQ(Number(thirdPortAnswer), 5u);
    EXPECT_GT(junkAnswers, 0u);
}

// Data whose user cancels while the phone is silent, before or after its first answer.
class CancelledWhileWaiting : public MemorySource
{
public:
    using MemorySource::MemorySource;
    // Turns true by the clock alone, with no read involved, so put can notice it only by asking
    // while it waits for an answer.
    bool cancelled() const override { return std::chrono::steady_clock::now() >= m_cancelWhen; }
    // Counted from the construction of each source, so both rounds of the test get their own 300
    // ms.
    std::chrono::steady_clock::time_point m_cancelWhen =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
};

TEST(Tftp, CancelActsWhileThePhoneIsSilent)
{
    for (bool connected : {false, true})
    {
        Seen seen;
        CancelledWhileWaiting source(RandomBytes(5000, 6));
        const std::string outcome = RunPut(
            [connected](UdpSocket& listen, Seen& s)
            {
                sockaddr_in client{};
                ASSERT_TRUE(listen.receive(s.request, client));
                s.requests = 1;
                UdpSocket transfer;
                if (connected)
                    transfer.send(Packet(4, 0), client);
                // Silent from then on, for longer than a wait for an answer; what the client
                // still sends is noted.
                Bytes packet;
                sockaddr_in from{};
                // Up to 70 rounds of two 25 ms waits, about 3.5 seconds. Both sockets are watched:
                // a request sent again would reach `listen`, data or an error would reach
                // `transfer`.
                for (int round = 0; round < 70; ++round)
                {
                    if (listen.receive(packet, from, 25))
                        ++s.requests;
                    if (transfer.receive(packet, from, 25))
                    {
                        if (Opcode(packet) == 5)
                            s.clientError = packet;
                        else
                            s.blockSizes.push_back(packet.size() - 4);
                    }
                }
            },
            source, Tftp::Options{}, seen);
        EXPECT_EQ(outcome, "cancelled") << connected;
        // The cancel ended the first wait for an answer: nothing was sent again.
        EXPECT_EQ(seen.requests, 1) << connected;
        // With a connection, block 1 was sent once and never acknowledged; without one, no data
        // may go out at all.
        EXPECT_EQ(seen.blockSizes.size(), connected ? 1u : 0u);
        // Without a reply the client never learns the transfer port, so it has nobody there to
        // tell. An error sent to the listening port would have raised `requests` above 1.
        if (connected)
            EXPECT_EQ(std::string(seen.clientError.begin() + 4, seen.clientError.end()),
                      std::string("Transfer cancelled by user") + '\0');
        else
            EXPECT_TRUE(seen.clientError.empty());
    }
}

// tftpd-hpa as the phone's receiver (started by the test script; skipped without it).
TEST(Tftp, ArrivesIdenticalAtTftpdHpa)
{
    const char* port = std::getenv("PW_TFTPD_PORT");
    const char* dir = std::getenv("PW_TFTPD_DIR");
    if (!port || !dir)
        PW_SERVICE_MISSING("no tftpd-hpa (PW_TFTPD_PORT, PW_TFTPD_DIR)");
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(uint16_t(std::atoi(port)));
    inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
    // A large block size, no blksize option at all, and the standard size asked for explicitly.
    for (unsigned asked : {10240u, 0u, 512u})
    {
        // The 17 extra bytes leave a short last block: at 512 there are 6144 full blocks and one
        // of 17. The start value differs per round, so each round sends different data.
        const Bytes data = RandomBytes(3 * 1024 * 1024 + 17, asked);
        MemorySource source(data);
        Tftp::Options options;
        options.blockSize = asked;
        // Block size and process id keep rounds and parallel runs from writing to the same file in
        // the server's folder.
        const std::string name =
            "tftp-test-" + std::to_string(asked) + "-" + std::to_string(::getpid()) + ".bin";
        ASSERT_TRUE(Tftp::put(server, name, source, options));
        std::ifstream in(std::string(dir) + "/" + name, std::ios::binary);
        const Bytes arrived((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(arrived == data) << "block size " << asked << ": " << arrived.size() << " bytes arrived";
        std::remove((std::string(dir) + "/" + name).c_str());
    }
}
