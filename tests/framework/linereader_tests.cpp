// The line reader that the client's test link and the server's sessions share,
// over a real loopback connection in this process.
#include "../client/loopback_port.h"
#include "linereader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Both ends of one loopback connection; the reading end waits at most waitMs.
struct Connection {
    SOCKET writer = INVALID_SOCKET;
    SOCKET reader = INVALID_SOCKET;

    explicit Connection(DWORD waitMs = 10000)
    {
        int port = 0;
        SOCKET listener = loopbackListener(1, port);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<u_short>(port));
        writer = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (connect(writer, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
            reader = accept(listener, nullptr, nullptr);
        closesocket(listener);
        setsockopt(reader, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&waitMs), sizeof waitMs);
    }
    ~Connection()
    {
        closesocket(writer);
        closesocket(reader);
    }
    bool send(const std::string& bytes)
    {
        std::size_t done = 0;
        while (done < bytes.size()) {
            int n = ::send(writer, bytes.data() + done, static_cast<int>(bytes.size() - done), 0);
            if (n <= 0)
                return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }
    void endSending() { shutdown(writer, SD_SEND); }
};

using Read = LineReader::Read;

struct Step {
    Read read;
    const char* text;   // what the read kept
    long long counted;
    bool endedAtLf;
};

} // namespace

// Each row: what the peer sends before it stops sending, the reader's buffer
// and limits, and what each read in turn gives.
TEST(LineReader, ReadsInTurn)
{
    const std::string longLine = std::string(40, 'x') + "\r\n";
    struct Case {
        const char* name;
        std::string sent;
        std::size_t firstSize, largestSize;
        LineReader::Limits limits;
        bool keep;
        std::vector<Step> steps;
    } cases[] = {
        {"two replies, CR dropped", "OK\r\nWelcome\r\n", 64, 64, {}, true,
         {{Read::line, "OK", 2, true}, {Read::line, "Welcome", 7, true}, {Read::closed, "", 0, false}}},
        {"a CR anywhere", "a\rb\r\r\n", 64, 64, {}, true, {{Read::line, "ab", 2, true}}},
        {"an empty line", "\r\nx\n", 64, 64, {}, true, {{Read::line, "", 0, true}, {Read::line, "x", 1, true}}},
        {"a line across many small receives", longLine, 4, 16, {}, true,
         {{Read::line, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", 40, true}}},
        {"dropped bytes still counted", longLine + "OK\r\n", 8, 8, {}, false,
         {{Read::line, "", 40, true}, {Read::line, "", 2, true}}},
        {"a line cut short by the close", "abc", 64, 64, {}, true, {{Read::closed, "abc", 3, false}}},
        {"the room ends a read before the LF", "abcdefg\n", 64, 64, {.room = 4}, true,
         {{Read::line, "abcd", 4, false}, {Read::line, "efg", 3, true}}},
        {"a kept text one byte past its limit", "abcdef\r\nOK\r\n", 64, 64, {.keepMax = 3}, true,
         {{Read::tooLong, "abcd", 6, false}}},
        {"the kept limit counts CRs out", "ab\rc\r\n", 64, 64, {.keepMax = 3}, true,
         {{Read::line, "abc", 3, true}}},
        {"a count past its limit, bytes dropped", "abcdef\n", 64, 64, {.countMax = 5}, false,
         {{Read::tooLong, "", 6, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Connection link;
        ASSERT_NE(link.reader, INVALID_SOCKET);
        ASSERT_TRUE(link.send(c.sent));
        link.endSending();
        LineReader reader(c.firstSize, c.largestSize);
        reader.attach(link.reader);
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE("read " + std::to_string(i + 1));
            const Step& want = c.steps[i];
            std::string text;
            LineReader::Taken taken;
            EXPECT_EQ(reader.readLine(c.keep ? &text : nullptr, c.limits, taken), want.read);
            EXPECT_EQ(text, want.text);
            EXPECT_EQ(taken.counted, want.counted);
            EXPECT_EQ(taken.endedAtLf, want.endedAtLf);
            EXPECT_EQ(taken.any, want.read != Read::closed || want.counted > 0);
        }
    }
}

TEST(LineReader, WaitingBytesTimeOutAndNoConnection)
{
    Connection link(200);
    ASSERT_NE(link.reader, INVALID_SOCKET);
    LineReader reader(64, 64);
    reader.attach(link.reader);
    std::string text;
    LineReader::Taken taken;

    // Nothing sent: the receive wait ends, nothing taken.
    EXPECT_EQ(reader.readLine(&text, {}, taken), Read::timedOut);
    EXPECT_FALSE(taken.any);
    EXPECT_FALSE(reader.dataWaiting());

    // A byte left behind a line is waiting, in the buffer or the connection.
    ASSERT_TRUE(link.send("one\r\ntwo\r\n"));
    EXPECT_EQ(reader.readLine(&text, {}, taken), Read::line);
    EXPECT_EQ(text, "one");
    EXPECT_TRUE(reader.dataWaiting());
    text.clear();
    EXPECT_EQ(reader.readLine(&text, {}, taken), Read::line);
    EXPECT_EQ(text, "two");
    EXPECT_FALSE(reader.dataWaiting());

    // Part of a line, then silence: what came stays taken.
    ASSERT_TRUE(link.send("par"));
    text.clear();
    EXPECT_EQ(reader.readLine(&text, {}, taken), Read::timedOut);
    EXPECT_EQ(text, "par");
    EXPECT_TRUE(taken.any);

    // A reader without a connection fails at once, and a moved reader keeps the bytes.
    LineReader none(64, 64);
    EXPECT_EQ(none.readLine(&text, {}, taken), Read::failed);
    EXPECT_EQ(none.lastError(), WSAENOTSOCK);
    EXPECT_FALSE(none.dataWaiting());
    ASSERT_TRUE(link.send("a\nb\n"));
    text.clear();
    EXPECT_EQ(reader.readLine(&text, {}, taken), Read::line);
    EXPECT_EQ(text, "a");
    LineReader moved(std::move(reader));
    EXPECT_EQ(reader.connection(), INVALID_SOCKET);
    text.clear();
    EXPECT_EQ(moved.readLine(&text, {}, taken), Read::line);
    EXPECT_EQ(text, "b");
}

// The one-pass scan against the plain byte-by-byte reading, with the LF and
// the CRs on every side of the 16-byte steps.
TEST(LineReader, ScanFindsTheLfAndCountsTheCrsBeforeIt)
{
    for (std::size_t length = 0; length <= 50; ++length)
        for (std::size_t lfAt = 0; lfAt <= length; ++lfAt)
            for (std::size_t crEvery : {0u, 1u, 3u, 16u, 17u}) {
                std::string piece(length, 'x');
                for (std::size_t i = 0; crEvery && i < length; i += crEvery)
                    piece[i] = '\r';
                if (lfAt < length)
                    piece[lfAt] = '\n';
                std::size_t body = 0, crs = 0;
                while (body < length && piece[body] != '\n')
                    crs += piece[body++] == '\r';
                const LineScan scan = lineScan(piece.data(), piece.size());
                ASSERT_EQ(scan.body, body) << length << " " << lfAt << " " << crEvery;
                ASSERT_EQ(scan.crs, crs) << length << " " << lfAt << " " << crEvery;
                ASSERT_EQ(scan.endsAtLf, body < length) << length << " " << lfAt << " " << crEvery;
            }
    std::string dataLine(1 << 20, '!');
    dataLine.replace(dataLine.size() - 2, 2, "\r\n");
    const LineScan scan = lineScan(dataLine.data(), dataLine.size());
    EXPECT_EQ(scan.body, dataLine.size() - 1);
    EXPECT_EQ(scan.crs, 1u);
    EXPECT_TRUE(scan.endsAtLf);
}

TEST(LineReader, AReceiveThatFilledTheBufferAsksTheConnection)
{
    Connection link;
    ASSERT_NE(link.reader, INVALID_SOCKET);
    LineReader reader(8, 8);
    reader.attach(link.reader);
    std::string text;
    LineReader::Taken taken;
    // The line fills the buffer exactly; what follows it waits in the connection.
    ASSERT_TRUE(link.send("abcdefg\nmore\n"));
    EXPECT_EQ(reader.readLine(&text, {}, taken), Read::line);
    EXPECT_EQ(text, "abcdefg");
    EXPECT_TRUE(reader.dataWaiting());
    text.clear();
    EXPECT_EQ(reader.readLine(&text, {}, taken), Read::line);
    EXPECT_EQ(text, "more");
    EXPECT_FALSE(reader.dataWaiting());
}

// A larger buffer lent and taken back: the bytes not yet taken move along,
// even where they do not fit the buffer they move into.
TEST(LineReader, ASwappedBufferKeepsTheWaitingBytes)
{
    Connection link;
    ASSERT_NE(link.reader, INVALID_SOCKET);
    const std::string longLine(300, 'y'), lastLine(40, 'z');
    ASSERT_TRUE(link.send("one\ntwo\n" + longLine + "\n" + lastLine + "\n"));
    link.endSending();
    LineReader reader(16, 16);
    reader.attach(link.reader);
    std::string text;
    LineReader::Taken taken;
    EXPECT_EQ(reader.readLine(&text, {}, taken), Read::line);
    EXPECT_EQ(text, "one");

    std::vector<char> lent(4096);
    reader.swapBuffer(lent);
    EXPECT_EQ(lent.size(), 16u);
    for (const std::string& want : {std::string("two"), longLine}) {
        text.clear();
        EXPECT_EQ(reader.readLine(&text, {}, taken), Read::line);
        EXPECT_EQ(text, want);
    }
    ASSERT_TRUE(reader.dataWaiting());
    reader.swapBuffer(lent);
    EXPECT_EQ(lent.size(), 4096u);
    text.clear();
    EXPECT_EQ(reader.readLine(&text, {}, taken), Read::line);
    EXPECT_EQ(text, lastLine);
    EXPECT_EQ(reader.readLine(&text, {}, taken), Read::closed);
}

// A line of known length is received to its end and no further: what follows
// stays in the connection, for a receive of its own.
TEST(LineReader, AReadOfKnownLengthLeavesTheRestInTheConnection)
{
    Connection link;
    ASSERT_NE(link.reader, INVALID_SOCKET);
    ASSERT_TRUE(link.send("OK\r\nabc\r\n"));
    link.endSending();
    LineReader reader(1024, 1024);
    reader.attach(link.reader);
    std::string text;
    LineReader::Taken taken;
    LineReader::Limits okAlone;
    okAlone.receiveMost = 4;
    EXPECT_EQ(reader.readLine(&text, okAlone, taken), Read::line);
    EXPECT_EQ(text, "OK");
    char rest[16] = {};
    EXPECT_EQ(recv(link.reader, rest, sizeof rest, 0), 5);
    EXPECT_STREQ(rest, "abc\r\n");
}
