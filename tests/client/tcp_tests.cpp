// The protocol texts, and the client's connection against a scripted peer
// in this process on 127.0.0.1.
#include "Protocol.h"
#include "Settings.h"
#include "TcpClient.h"
#include "TestState.h"
#include "Timer.h"
#include "Transfer.h"
#include "loopback_port.h"
#include "scripted_peer.h"

#include "sysinfo.h"

#include <gtest/gtest.h>

#include <ws2tcpip.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

TEST(Protocol, PacketLayout)
{
    struct Case {
        long long size;
        bool binary;
        int chunk, k;
        long long line;
    } cases[] = {
        {1048576, true, 1048576, 0, 1048576},    {10485760, true, 1048576, 10, 1048576},
        {1000000, false, 1000000, 0, 1000000},   {1048576, false, 1000000, 1, 1000000},
        {1000, true, 1048576, 0, 1000},          {9663676416LL, true, 1048576, 9216, 1048576},
        {2500000, false, 1000000, 2, 1000000},
    };
    for (const Case& c : cases) {
        PacketLayout p = packetLayoutFor(c.size, c.binary);
        EXPECT_EQ(p.chunkSize, c.chunk) << c.size;
        EXPECT_EQ(p.chunksPerPacket, c.k) << c.size;
        EXPECT_EQ(p.lineLength, c.line) << c.size;
    }
    std::string line = dataLine(1048576);
    EXPECT_EQ(line.size(), 1048576u);
    EXPECT_EQ(line.find_first_not_of('!'), 1048574u);
    EXPECT_EQ(line.substr(1048574), "\r\n");
    EXPECT_EQ(commandLine("<TEST>", "10"), "<TEST>10\r\n");
    EXPECT_EQ(commandLine("<CLOS>"), "<CLOS>\r\n");
}

TEST(Protocol, VersionsAndTargets)
{
    EXPECT_EQ(protocolVersionFromReply("1.3"), 13);
    EXPECT_EQ(protocolVersionFromReply("1.2"), 12);
    EXPECT_EQ(protocolVersionFromReply("garbage"), 0);
    EXPECT_TRUE(greetingIsOld("Welcome! to TWL Server"));
    EXPECT_FALSE(greetingIsOld("Connected to TWL Server v1.3.  Your IP address is 127.0.0.1."));

    struct Case {
        const char* text;
        bool server;
    } kinds[] = {{"192.0.2.20", true},   {"serverpc", true},           {"serverpc:5000", true},
                 {"host.example:4456", true}, {"F:\\Public Files", false}, {"\\\\server\\share", false},
                 {"C:\\my.folder", false},   {"http://127.0.0.1", true},  {"D:\\Tests\\", false},
                 {"C:/temp", false}};
    for (const Case& c : kinds)
        EXPECT_EQ(targetIsServer(c.text), c.server) << c.text;

    std::string host;
    int port = 0;
    ASSERT_TRUE(targetServerAndPort("192.0.2.5:4457", host, port));
    EXPECT_EQ(host, "192.0.2.5");
    EXPECT_EQ(port, 4457);
    ASSERT_TRUE(targetServerAndPort("serverpc", host, port));
    EXPECT_EQ(port, 4456);
    for (const char* bad : {"h:0", "h:65536", "h:70000", "h:-5", "h:abc", "h:4294967297"})
        EXPECT_FALSE(targetServerAndPort(bad, host, port)) << bad;
}

namespace {

// The longest reply line a peer may send.
constexpr std::size_t kLongestReply = 65536;

std::string receiveUntil(SOCKET s, std::size_t bytes)
{
    std::string got;
    char buf[65536];
    while (got.size() < bytes) {
        int n = recv(s, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
}

} // namespace

TEST(TcpLink, OkThenDataLineInOneSendIsTwoReads)
{
    HANDLE sent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ScriptedPeer peer([&](SOCKET s) {
        receiveUntil(s, 12);
        sendAll(s, "OK\r\n" + dataLine(100000));
        SetEvent(sent);
        receiveUntil(s, 1);
    });
    TcpLink link;
    ASSERT_EQ(link.open("127.0.0.1", peer.port()), 0);
    ASSERT_TRUE(link.sendText("<SEND>100000\r\n"));
    std::string text;
    // The reply and the data line have gone out in one piece.
    ASSERT_EQ(WaitForSingleObject(sent, 10000), WAIT_OBJECT_0);
    CloseHandle(sent);
    EXPECT_EQ(tcpReceiveReply(link, text, 1), 2);
    EXPECT_EQ(text, "OK");
    EXPECT_EQ(tcpReceiveReply(link, text, 0), 99998);
    EXPECT_EQ(text, "");
}

TEST(TcpLink, DataLineInSlowPiecesIsReadWhole)
{
    ScriptedPeer peer([](SOCKET s) {
        std::string line = dataLine(300000);
        for (std::size_t at = 0; at < line.size(); at += 70000) {
            sendAll(s, line.substr(at, 70000));
            Sleep(60);
        }
        receiveUntil(s, 1);
    });
    TcpLink link;
    ASSERT_EQ(link.open("127.0.0.1", peer.port()), 0);
    std::string text;
    EXPECT_EQ(tcpReceiveReply(link, text, 0), 299998);
}

TEST(TcpLink, ShortOrMissingDataFails)
{
    // Past the longest line a reply is cut off at once: the client has no need
    // to wait for the rest, however long the peer keeps the connection open.
    struct Case {
        const char* name;
        std::string sent;
        bool thenClose;  // false: the peer keeps the connection until the client closes it
        int keep;
        int result;
        int error;
        std::size_t kept;  // the length of the text read
    } cases[] = {
        {"data line cut short", std::string(5000, '!'), true, 0, 0, 57, 0},
        {"reply cut short", "O", true, 1, 0, 57, 1},
        {"nothing", "", true, 1, -1, 57, 0},
        {"an empty line", "\r\n", true, 1, -1, 0, 0},
        {"longest reply line", std::string(kLongestReply, 'x') + "\r\n", false, 1, 65536, 0, kLongestReply},
        {"reply line one byte longer", std::string(kLongestReply + 1, 'x'), false, 1, 0, 57, kLongestReply + 1},
        {"endless reply line", std::string(200000, 'x'), true, 1, 0, 57, kLongestReply + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer peer([&](SOCKET s) {
            sendAll(s, c.sent);
            if (!c.thenClose)
                receiveUntil(s, 1);
        });
        TcpLink link;
        // A reader that waited for more would time out (24) within the test's time.
        ASSERT_EQ(link.open("127.0.0.1", peer.port(), 10000), 0);
        std::string text;
        EXPECT_EQ(tcpReceiveReply(link, text, c.keep), c.result);
        EXPECT_EQ(link.lastError(), c.error);
        EXPECT_EQ(text.size(), c.kept);
    }
}

// A peer that never stops sending ends the read once it has carried more than
// any reply may, without waiting for the peer to stop.
TEST(TcpLink, EndlessSendingIsCutOff)
{
    struct Case {
        const char* name;
        std::string piece;  // sent again and again until the client closes
        int keep;
    } cases[] = {
        {"data line without end", std::string(65536, '!'), 0},
        {"short lines without end", "!!!!!!!!\r\n", 0},
        {"reply lines without end", "xxxxxxxx\r\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer peer([&](SOCKET s) {
            std::string block;
            while (block.size() < 65536)
                block += c.piece;
            while (send(s, block.data(), static_cast<int>(block.size()), 0) > 0) {
            }
        });
        TcpLink link;
        ASSERT_EQ(link.open("127.0.0.1", peer.port()), 0);
        std::string text;
        int got = tcpReceiveReply(link, text, c.keep);
        if (c.piece.find('\n') == std::string::npos)
            EXPECT_EQ(got, 0);
        else  // lines may end the message whenever the reader finds nothing waiting
            EXPECT_TRUE(got == 0 || (got > 0 && got <= kMaxMessageLength)) << got;
        EXPECT_LE(text.size(), kLongestReply + 1);
        link.close();
    }
}

TEST(TcpLink, SilenceTimesOutAndAClosedPortRefuses)
{
    ScriptedPeer peer([](SOCKET s) { receiveUntil(s, 1); });
    TcpLink link;
    ASSERT_EQ(link.open("127.0.0.1", peer.port(), 300), 0);
    std::string text;
    EXPECT_EQ(tcpReceiveReply(link, text, 1), -1);
    EXPECT_EQ(link.lastError(), 24);
    link.sendText("x");
    link.close();

    // A port that was just bound and let go has no listener.
    int unused = 0;
    closesocket(loopbackListener(0, unused));
    TcpLink refused;
    EXPECT_EQ(refused.open("127.0.0.1", unused), 57);
    EXPECT_EQ(refused.open("127.0.0.1", 0), 57);
    EXPECT_FALSE(refused.sendText("x"));
}

TEST(TcpLink, SendsLargeTextWhole)
{
    std::string big = dataLine(4 * 1048576);
    std::string got;
    ScriptedPeer peer([&](SOCKET s) { got = receiveUntil(s, big.size()); });
    TcpLink link;
    ASSERT_EQ(link.open("127.0.0.1", peer.port()), 0);
    ASSERT_TRUE(link.sendText(big));
    ASSERT_TRUE(peer.finished());
    EXPECT_EQ(got.size(), big.size());
}

namespace {

// A reading of the client's own clock, so that the peer's times and the
// client's ticks compare directly.
long long clientClockNow() { return timerStop(); }

// One timed exchange as the peer saw it. The client's clock can start no
// sooner than the peer's reply that lets it go on, and stop no later than its
// next line comes in; a write's clock runs around the peer's hold as well.
struct PeerExchange {
    bool read = false;
    long long replied = 0;   // before that reply went out
    long long heldFrom = 0;  // a write: the data line was in and the hold began
    long long heldTo = 0;    // a write: the hold was over, before its "OK"
    long long nextLine = 0;  // the first bytes of the client's next line were in
    long long longest() const { return nextLine - replied; }
    long long shortest() const { return read ? 1 : heldTo - heldFrom; }
};

// A peer for many connections that holds the n-th one accepted n steps: every
// data line it takes is acknowledged that much later, and every data line it
// gives starts that much after its "OK". It keeps its own record of every
// exchange on the client's clock.
class SlowingPeer {
public:
    static constexpr int kStepMs = 80;
    explicit SlowingPeer(int connections)
    {
        listener_ = loopbackListener(connections, port_);
        for (int n = 1; n <= connections; ++n)
            connections_.push_back(Connection{INVALID_SOCKET, n * kStepMs, {}});
        accepted_ = CreateSemaphoreA(nullptr, 0, connections, nullptr);
        acceptor_ = CreateThread(nullptr, 1 << 20, acceptAll, this, 0, nullptr);
    }
    ~SlowingPeer()
    {
        finished();
        CloseHandle(acceptor_);
        for (HANDLE h : servers_)
            CloseHandle(h);
        closesocket(listener_);
        CloseHandle(accepted_);
    }
    int port() const { return port_; }
    // Waits until one more connection has been taken. Connecting the next one
    // only then keeps the peer's numbering that of the streams, however the
    // system orders a burst of connects.
    bool waitAccepted() { return WaitForSingleObject(accepted_, 30000) == WAIT_OBJECT_0; }
    // Waits until every connection has been closed by the client.
    bool finished()
    {
        if (WaitForSingleObject(acceptor_, 10000) != WAIT_OBJECT_0)
            return false;
        return servers_.empty() || WaitForMultipleObjects(static_cast<DWORD>(servers_.size()), servers_.data(),
                                                          TRUE, 10000) == WAIT_OBJECT_0;
    }
    // The n-th connection's exchanges of one direction, once it has finished.
    std::vector<PeerExchange> exchanges(int n, bool read) const
    {
        std::vector<PeerExchange> got;
        for (const PeerExchange& e : connections_[static_cast<std::size_t>(n - 1)].exchanges)
            if (e.read == read)
                got.push_back(e);
        return got;
    }

private:
    struct Connection {
        SOCKET socket;
        int delayMs;
        std::vector<PeerExchange> exchanges;
    };
    static DWORD WINAPI acceptAll(LPVOID p)
    {
        auto* self = static_cast<SlowingPeer*>(p);
        for (Connection& c : self->connections_) {
            c.socket = accept(self->listener_, nullptr, nullptr);
            if (c.socket == INVALID_SOCKET)
                return 0;
            self->servers_.push_back(CreateThread(nullptr, 1 << 20, serve, &c, 0, nullptr));
            ReleaseSemaphore(self->accepted_, 1, nullptr);
        }
        return 0;
    }
    static DWORD WINAPI serve(LPVOID p)
    {
        Connection& c = *static_cast<Connection*>(p);
        std::string buffer;
        char piece[65536];
        long long lastIn = 0;   // when the last receive returned
        long long replied = 0;  // before the last reply to a command
        bool open = false;      // the last exchange waits for the client's next line
        for (;;) {
            long long lineIn = lastIn;  // bytes already here came with that receive
            std::size_t end;
            while ((end = buffer.find('\n')) == std::string::npos) {
                int n = recv(c.socket, piece, sizeof piece, 0);
                if (n <= 0) {
                    closesocket(c.socket);
                    return 0;
                }
                lastIn = clientClockNow();
                if (buffer.empty())
                    lineIn = lastIn;
                buffer.append(piece, static_cast<std::size_t>(n));
            }
            std::string line = buffer.substr(0, end);
            buffer.erase(0, end + 1);
            if (open)
                c.exchanges.back().nextLine = lineIn;
            open = false;
            if (line.rfind("<SEND>", 0) == 0) {
                PeerExchange e;
                e.read = true;
                e.replied = clientClockNow();
                c.exchanges.push_back(e);
                open = true;
                sendAll(c.socket, "OK\r\n");
                Sleep(c.delayMs);
                sendAll(c.socket, dataLine(std::stoll(line.substr(6))));
            } else if (!line.empty() && line[0] == '!') {
                PeerExchange e;
                e.replied = replied;
                e.heldFrom = clientClockNow();
                Sleep(c.delayMs);
                e.heldTo = clientClockNow();
                c.exchanges.push_back(e);
                open = true;
                sendAll(c.socket, "OK\r\n");
            } else {
                replied = clientClockNow();
                sendAll(c.socket, "OK\r\n");
            }
        }
    }
    SOCKET listener_;
    HANDLE acceptor_;
    HANDLE accepted_;
    std::vector<Connection> connections_;  // sized once: the servers hold on to their entries
    std::vector<HANDLE> servers_;
    int port_ = 0;
};

// Runs one phase over every stream at once, as the test run does, and returns its wall-clock ticks.
long long runAllStreams(LPTHREAD_START_ROUTINE routine)
{
    std::vector<HANDLE> threads;
    long long start = timerStart();
    for (int i = 1; i <= streamCount; ++i)
        threads.push_back(CreateThread(nullptr, 1 << 20, routine, reinterpret_cast<LPVOID>(static_cast<INT_PTR>(i)),
                                       0, nullptr));
    WaitForMultipleObjects(static_cast<DWORD>(threads.size()), threads.data(), TRUE, 60000);
    long long wall = timerTicksBetween(start, timerStop());
    for (HANDLE h : threads)
        CloseHandle(h);
    return wall;
}

} // namespace

// 25 streams side by side: each stream's ticks land on its own entries, its
// packets add up to its total, and no stream outlasts the phase. Each packet
// lies within what the peer saw of it; the peer holds each stream a different
// time, so a stream that carried another's ticks would lie outside.
TEST(StreamTicks, TwentyFiveStreamsAddUp)
{
    timerSetup();
    SlowingPeer peer(kMaxStreams);
    isServerTest = 1;
    streamCount = kMaxStreams;
    packetsPerStream = 2;
    chunksPerPacket = 0;
    chunkSize = 1048576;
    chunkText = dataLine(65536);
    testSettings.SimTests = 1;
    testStatus = TestCompleted;
    packetsStarted = 0;
    writeChunksDone = readChunksDone = 0;
    for (int i = 1; i <= kMaxStreams; ++i) {  // one after another, so the peer numbers them alike
        ASSERT_EQ(streamConnections[i].open("127.0.0.1", peer.port()), 0) << i;
        ASSERT_TRUE(peer.waitAccepted()) << i;
    }

    struct Phase {
        const char* name;
        bool read;
        LPTHREAD_START_ROUTINE routine;
        const long long* total;
        const long long* fastest;
        const long long* slowest;
        const std::atomic<long long>* chunks;
        long long wall;
    } phases[] = {
        {"write", false, testWriteThread, writeTicksTotal, writeTicksMin, writeTicksMax, &writeChunksDone, 0},
        {"read", true, testReadThread, readTicksTotal, readTicksMin, readTicksMax, &readChunksDone, 0},
    };
    for (Phase& phase : phases) {
        phase.wall = runAllStreams(phase.routine);
        EXPECT_EQ(testStatus.load(), TestCompleted) << phase.name;
        EXPECT_EQ(phase.chunks->load(), 2 * kMaxStreams) << phase.name;
    }
    EXPECT_EQ(packetsStarted.load(), 4 * kMaxStreams);
    // The last read ends with the client's next line.
    for (int i = 1; i <= kMaxStreams; ++i) {
        streamConnections[i].sendText(commandLine("<CLOS>"));
        streamConnections[i].close();
    }
    ASSERT_TRUE(peer.finished());

    for (const Phase& phase : phases) {
        SCOPED_TRACE(phase.name);
        for (int i = 1; i <= kMaxStreams; ++i) {
            SCOPED_TRACE("stream " + std::to_string(i));
            std::vector<PeerExchange> seen = peer.exchanges(i, phase.read);
            ASSERT_EQ(seen.size(), 2u);
            const PeerExchange &a = seen[0], &b = seen[1];
            // Two packets: the fastest and the slowest are the two of them.
            EXPECT_LE(phase.fastest[i], phase.slowest[i]);
            EXPECT_EQ(phase.total[i], phase.fastest[i] + phase.slowest[i]);
            EXPECT_LE(phase.total[i], phase.wall);
            EXPECT_GE(phase.fastest[i], std::min(a.shortest(), b.shortest()));
            EXPECT_LE(phase.fastest[i], std::min(a.longest(), b.longest()));
            EXPECT_GE(phase.slowest[i], std::max(a.shortest(), b.shortest()));
            EXPECT_LE(phase.slowest[i], std::max(a.longest(), b.longest()));
        }
    }
}
