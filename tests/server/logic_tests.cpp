// The server's texts and formats, called directly.
#include "LogLines.h"
#include "ReceivePool.h"
#include "ServerText.h"
#include "ServerWanText.h"

#include <gtest/gtest.h>

namespace {

// Builds a SYSTEMTIME from date and clock values only; the other fields stay zero from value
// initialisation, and the cases below pass values already in range.
SYSTEMTIME at(int year, int month, int day, int hour, int minute, int second)
{
    SYSTEMTIME t{};
    t.wYear = static_cast<WORD>(year);
    t.wMonth = static_cast<WORD>(month);
    t.wDay = static_cast<WORD>(day);
    t.wHour = static_cast<WORD>(hour);
    t.wMinute = static_cast<WORD>(minute);
    t.wSecond = static_cast<WORD>(second);
    return t;
}

TEST(Commands, TagIsComparedWithoutCaseAndRepeatsAreStripped)
{
    struct Case {
        const char* message;
        ServerCommand command;
        const char* parameter;
    } cases[] = {
        {"<SEND>1048576", ServerCommand::send, "1048576"},
        {"<send>10", ServerCommand::send, "10"},
        {"<SEND><SEND>100", ServerCommand::send, "100"},
        {"<TEST>5", ServerCommand::test, "5"},
        {"<NOTE>Name: PC1", ServerCommand::note, "Name: PC1"},
        {"<vErS>", ServerCommand::vers, ""},
        {"<BURS>999", ServerCommand::burs, "999"},
        {"<MISC>", ServerCommand::misc, ""},
        {"<CLOS>", ServerCommand::clos, ""},
        {"<XXXX>1", ServerCommand::unknown, "1"},
        {"", ServerCommand::unknown, ""},
        {"<SEN", ServerCommand::unknown, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Each message goes through tag extraction and then mapping. "<SEND><SEND>100" must still
        // give the parameter "100", so a repeated tag is stripped, while the cut-off "<SEN" maps
        // to unknown with an empty parameter.
        EXPECT_EQ(serverCommandOf(serverCommandTag(c.message)), c.command);
        EXPECT_EQ(serverCommandParameter(c.message), c.parameter);
    }
}

TEST(SendPacket, IsBangsAndCrLfOfTheAskedSizeAndRefusedAboveOneChunk)
{
    struct Case {
        int size;
        std::size_t length;
    } cases[] = {{1048576, 1048576}, {10, 10}, {3, 3}, {2, 2}, {1, 2}, {0, 2}, {-5, 2}, {1048577, 0}, {2000000000, 0}};
    // A size below 3 still gives two bytes, just CR LF: 1, 0 and -5 all expect length 2. Anything
    // above 1048576, such as 1048577, expects an empty view, which is how refusal shows.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        std::string_view p = serverSendPacket(c.size);
        ASSERT_EQ(p.size(), c.length);
        if (p.empty())
            continue;
        EXPECT_EQ(p.substr(p.size() - 2), "\r\n");
        // Every byte before the closing CR LF must be '!': find_first_not_of lands on the CR at
        // size minus 2. For a two-byte packet that is position 0.
        EXPECT_EQ(p.find_first_not_of('!'), p.size() - 2);
    }
}

TEST(ReceivePool, LendsAtMostItsCountAndTakesBuffersBackAtItsSize)
{
    // Two buffers of 1024 bytes each, so a third borrow while both are out must come back empty.
    ReceivePool pool(2, 1024);
    std::vector<char> a = pool.borrow(), b = pool.borrow();
    EXPECT_EQ(a.size(), 1024u);
    EXPECT_EQ(b.size(), 1024u);
    EXPECT_TRUE(pool.borrow().empty());  // all lent: the session keeps its own buffer
    EXPECT_EQ(pool.lentCount(), 2u);
    // The buffer is shrunk to 10 before it goes back, yet the next borrow gets 1024 bytes, so
    // giveBack restores the pool's size.
    a.resize(10);
    pool.giveBack(std::move(a));
    std::vector<char> again = pool.borrow();
    EXPECT_EQ(again.size(), 1024u);
    EXPECT_TRUE(pool.borrow().empty());
    pool.giveBack(std::move(again));
    pool.giveBack(std::move(b));
    EXPECT_EQ(pool.lentCount(), 0u);
    pool.giveBack(std::vector<char>(1024));  // nothing was lent: not taken
    // After the extra giveBack that was not taken, exactly two borrows succeed and the third is
    // empty, so the pool still holds only its count.
    EXPECT_EQ(pool.borrow().size(), 1024u);
    EXPECT_EQ(pool.borrow().size(), 1024u);
    EXPECT_TRUE(pool.borrow().empty());
}

// A session's lent buffer goes back when its data line ends; with none free
// the reader keeps its own.
TEST(ReceivePool, ALentBufferGoesBackAtTheEndOfItsScope)
{
    ReceivePool pool(1, 1024);
    LineReader reader(16, 16);
    {
        PoolBufferLent lent(pool, reader);
        EXPECT_EQ(pool.lentCount(), 1u);
        // The single buffer is already lent, so this second lending leaves the count at 1.
        PoolBufferLent none(pool, reader);
        EXPECT_EQ(pool.lentCount(), 1u);
    }
    // Both objects have left scope and the count is back to 0; only the one that really borrowed
    // returned a buffer.
    EXPECT_EQ(pool.lentCount(), 0u);
    EXPECT_EQ(pool.borrow().size(), 1024u);
}

TEST(Counters, StartAgainAtOneAboveTheLimit)
{
    // Starting one below kCounterLimit, the first advance returns the limit itself and the next
    // wraps to 1, never to 0.
    std::atomic<int> c{kCounterLimit - 1};
    EXPECT_EQ(serverCounterAdvance(c), kCounterLimit);
    EXPECT_EQ(serverCounterAdvance(c), 1);
    EXPECT_EQ(serverCounterAdvance(c), 2);
}

TEST(Sessions, RangeOfASimultaneousTestAndItsLimits)
{
    // With a first argument of 0 or 2 only the start number is shown. With 1 the range ends at
    // start plus count minus 1, so 2 + 4 - 1 = 5, and a count of 0 gives "5-4". In the last case
    // 1000 + 2147483647 - 1 = 2147484646 is expected, so the sum must not wrap at 32 bits.
    EXPECT_EQ(serverSessionRange(0, 3, 4), "3");
    EXPECT_EQ(serverSessionRange(2, 3, 4), "3");
    EXPECT_EQ(serverSessionRange(1, 2, 4), "2-5");
    EXPECT_EQ(serverSessionRange(1, 5, 0), "5-4");
    EXPECT_EQ(serverSessionRange(1, 1000, 2147483647), "1000-2147484646");
}

TEST(LogFile, BlocksAndCounts)
{
    // 7 March 2026 at 9:05:02 must print as "03-07-2026  09:05:02": month first, zero padded, two
    // spaces before the time.
    SYSTEMTIME t = at(2026, 3, 7, 9, 5, 2);
    std::string stars(66, '*'), dashes(66, '-');
    EXPECT_EQ(serverLogStartBlock(t), "\r\n" + stars + "\r\nSTART UP LOG FILE 03-07-2026  09:05:02\r\n" + dashes + "\r\n");
    EXPECT_EQ(serverLogStopBlock(t), "\r\n" + stars + "\r\nSTOP LOG FILE 03-07-2026  09:05:02\r\n" + dashes + "\r\n");
    // The shutdown block opens with dashes and closes with stars, the reverse of the start and
    // stop blocks.
    EXPECT_EQ(serverLogShutdownBlock(t, 0, 57), dashes + "\r\nSHUT DOWN 03-07-2026  09:05:02\r\n  Active Clients: 0\r\n"
                                                         "      Total Hits: 57\r\n" + stars + "\r\n");
    EXPECT_EQ(serverCountText(-3), "-3");
}

TEST(ResultsTable, HeaderLinesUpWithTheRow)
{
    std::string block = resultsTableStartBlock();
    std::string header = "Date          Time          Computer              Client IP        Write Speed        Read Speed";
    std::string rule = "------------  ------------  --------------------  ---------------  -----------------  -----------------";
    // The rule's columns are 12, 12, 20, 15, 17 and 17 wide with two-space gaps: 93 + 10 = 103,
    // the length of the star line.
    EXPECT_EQ(block, "\r\n" + std::string(103, '*') + "\r\n" + header + "\r\n" + rule + "\r\n");

    std::string row = resultsTableRowStart(at(2026, 12, 14, 13, 5, 9), "PC1", "127.0.0.1");
    resultsTableRowAddWrite(row, "Write: 1,234.56 Mbps");
    resultsTableRowAddRead(row, "Read: 987.65 Mbps");
    // The "Write: " and "Read: " prefixes are dropped from the row, and each value starts under
    // its header.
    EXPECT_EQ(row, "12-14-2026    13:05:09      PC1                   127.0.0.1        1,234.56 Mbps      987.65 Mbps");
    EXPECT_EQ(row.find("1,234.56"), header.find("Write Speed"));
    EXPECT_EQ(row.find("987.65"), header.find("Read Speed"));

    // A long name moves the later columns and is never cut; speeds are cut to 17.
    std::string longRow = resultsTableRowStart(at(2026, 1, 2, 3, 4, 5), std::string(30, 'N'), "192.0.2.1");
    resultsTableRowAddWrite(longRow, "Write: 123456789012345678901");
    // The 30-character name overruns its 20-character column with no gap, so the IP follows it
    // directly. Only the first 17 characters of the write value stay, padded by two spaces, and no
    // read column is added.
    EXPECT_EQ(longRow, "01-02-2026    03:04:05      " + std::string(30, 'N') + "192.0.2.1        12345678901234567  ");
}

TEST(Port, OnlyOneTo65535Listens)
{
    struct Case {
        const char* text;
        bool ok;
        int port;
    } cases[] = {{"4456", true, 4456}, {" 80x", true, 80}, {"65535", true, 65535}, {"1", true, 1},
                 {"0", false, 0},      {"abc", false, 0}, {"65536", false, 0},   {"70000", false, 0},
                 {"-1", false, 0},     {"99999999999999999999", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int port = 0;
        // " 80x" is accepted as 80, so a leading space is skipped and trailing text ignored. Zero,
        // negatives, values above 65535 and a 20-digit overflow are refused.
        EXPECT_EQ(serverPortFromText(c.text, port), c.ok);
        if (c.ok) {
            EXPECT_EQ(port, c.port);
        }
    }
}

TEST(Window, SizeFollowsTheEdition)
{
    struct Case {
        const char* edition;
        LONG cx, cy;
    } cases[] = {
        {"Microsoft Windows 7, Professional Service Pack 1", 449, 408},
        {"Microsoft Windows Vista, Professional ", 449, 408},
        {"Microsoft Windows 2000 Professional ", 440, 396},
        {"Microsoft Windows Server 2003 Family, Standard Edition ", 440, 396},
        {"Microsoft Windows XP Professional ", 440, 404},
        {"Professional ", 440, 404},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edition);
        // The default 440 by 404 is passed in. Windows 7 and Vista expect 449 by 408, 2000 and
        // Server 2003 expect 440 by 396, and XP or an edition with no known name keeps the
        // default.
        SIZE s = serverWindowSizeFor(c.edition, SIZE{440, 404});
        EXPECT_EQ(s.cx, c.cx);
        EXPECT_EQ(s.cy, c.cy);
    }
}

TEST(OnScreenLog, ALongLineIsCutForTheListWithAMark)
{
    struct Case {
        std::size_t length;
        std::string shown;
    } cases[] = {
        {0, ""},
        {399, std::string(399, 'x')},
        {400, std::string(400, 'x')},
        {401, std::string(400, 'x') + " ... [line cut: 401 characters]"},
        {60000, std::string(400, 'x') + " ... [line cut: 60000 characters]"},
    };
    // Up to 400 characters are shown whole. From 401 on, the first 400 are kept and a mark gives
    // the full original length.
    for (const Case& c : cases)
        EXPECT_EQ(serverListLine(std::string(c.length, 'x')), c.shown) << c.length;
}

TEST(OnScreenLog, TheNewest2000LinesWaitForTheWindow)
{
    LogBacklog waiting;
    for (int k = 0; k < 2500; ++k)
        waiting.push("line " + std::to_string(k));
    std::deque<std::string> shown = waiting.take();
    ASSERT_EQ(shown.size(), 2000u);
    EXPECT_EQ(shown.front(), "line 500");
    EXPECT_EQ(shown.back(), "line 2499");
    EXPECT_EQ(waiting.size(), 0u);
    waiting.push("next");
    EXPECT_EQ(waiting.take(), std::deque<std::string>{"next"});
}

} // namespace

TEST(WanAddress, ExtractionBetweenTheMarkers)
{
    struct Case {
        const char* reply;
        int service;
        const char* address;
    } cases[] = {
        {"<body>Current IP Address: 203.0.113.7</body>", 0, "203.0.113.7"},
        {"IPADDR=203.0.113.7--", 1, "203.0.113.7"},
        {"Internet Connection  198.51.100.3 --x--", 2, "198.51.100.3"},
        {"IP Address: 1.2.3<", 0, "1.2.3"},
        {"ip address: 203.0.113.7<", 0, ""},          // markers match byte for byte
        {"IPADDR=203.0.113.7", 1, "203.0.113.7"},     // no end marker: the rest
        {"IP Address: a<IP Address: b<", 0, "a"},     // the first start marker
        {"IP Address:\r\n203.0.113.7\r\n<", 0, "203.0.113.7"},  // the address on a line of its own
        {"IPADDR=\t\n 203.0.113.7 \r--", 1, "203.0.113.7"},
        {"IPADDR=\r\n--", 1, ""},
        {"", 2, ""},
    };
    for (const Case& c : cases) {
        const WanAddressService& s = wanAddressServices()[c.service];
        // The cases index the service table 0 to 2. Blanks, tabs and line ends around the address
        // are trimmed, and a reply holding only those between the markers yields an empty address.
        EXPECT_EQ(wanAddressFrom(c.reply, s.startMarker, s.endMarker), c.address) << c.reply;
    }
    // A value with three dotted parts is refused and one with four is accepted.
    EXPECT_FALSE(wanAddressAccepted("1.2.34"));
    EXPECT_TRUE(wanAddressAccepted("1.2.3.4"));
    // The request asks for "/" over HTTP/1.0 with a Host header and ends with an empty line.
    EXPECT_EQ(wanServiceRequest("h.example"), "GET / HTTP/1.0\r\nHost: h.example\r\n\r\n");
    EXPECT_EQ(wanLabelText("203.0.113.7"), "WAN IP: 203.0.113.7");
}
