// The network tools' lookups and rules apart from their windows: the ICMP
// status texts, the reading of dotted addresses, reverse and forward lookups
// against the sandbox's hosts file (tests/harness/sandbox-hosts), also from
// 254 threads at once, the status of an echo that failed, and the scan's
// completion, entries, Ping box texts, device settings and neighbour lookups.
#include "NameLookup.h"
#include "NetScanLogic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <latch>
#include <string>
#include <thread>
#include <vector>

namespace {

struct StatusCase {
    int code;
    const char* text;
};

const StatusCase statusCases[] = {
    {0, "Success"},
    {11001, "Buffer too small"},
    {11002, "Dest net unreachable"},
    {11003, "Dest host unreachable"},
    {11004, "Dest prot unreachable"},
    {11005, "Dest port unreachable"},
    {11006, "No resources"},
    {11007, "Bad option"},
    {11008, "HW Error"},
    {11009, "Packet too big"},
    {11010, "Req timed out"},
    {11011, "Bad req"},
    {11012, "Bad route"},
    {11013, "TTL expired transit"},
    {11014, "TTL expired reassem"},
    {11015, "Param problem"},
    {11016, "Source quench"},
    {11017, "Option too big"},
    {11018, "Bad destination"},
    {11019, "Addr deleted"},
    {11020, "Spec MTU change"},
    {11021, "MTU change"},
    {11022, "Unload"},
    {11023, "Addr added"},
    {11050, "General failure"},
    {11255, "Pending"},
    {3000, "Ping timeout"},
    {42, "Unknown Err 42"},
    {-5, "Unknown Err -5"},
    {11024, "Unknown Err 11024"},
    {-1, "Unknown Err -1"},
};

// A name per address of the sandbox's hosts file; the seventh has none.
std::string reverseName(int host)
{
    static const char* names[] = {"reverse-one.test",  "reverse-two.test", "reverse-three.test", "reverse-four.test",
                                  "reverse-five.test", "reverse-six.test", ""};
    return names[host - 1];
}

} // namespace

TEST(IcmpStatusText, EveryCodeAndAnyOther)
{
    for (const StatusCase& c : statusCases)
        EXPECT_EQ(icmpStatusText(c.code), c.text) << c.code;
}

TEST(PingReply, StatusTextIsCutOrFilledToTwentyFour)
{
    PingReply reply{};
    pingSetStatusText(reply, "DNS Resolution Failure");
    EXPECT_EQ(pingStatusText(reply), "DNS Resolution Failure  ");
    pingSetStatusText(reply, "a status text of thirty chars");
    EXPECT_EQ(pingStatusText(reply), "a status text of thirty ");
    pingSetStatusText(reply, "");
    EXPECT_EQ(pingStatusText(reply), std::string(24, ' '));
}

// An echo that was never sent, or failed without a word in its reply buffer,
// is no "Success".
TEST(IcmpEchoStatus, APingNeverSentIsNoSuccess)
{
    struct Case {
        bool opened;
        DWORD replies;
        ULONG bufferStatus;
        DWORD lastError;
        int status;
    } cases[] = {
        {false, 0, 0, 0, 11050},        // no ICMP handle: nothing was sent
        {false, 0, 0, 5, 11050},
        {true, 1, 0, 0, 0},             // an answer
        {true, 1, 11003, 0, 11003},     // an answer of another host: unreachable
        {true, 0, 11010, 11010, 11010}, // the system wrote the time-out into the buffer
        {true, 0, 0, 11010, 11010},     // it did not: its error code counts
        {true, 0, 0, 0, 11050},         // a failure without any code
    };
    for (const Case& c : cases)
        EXPECT_EQ(icmpEchoStatus(c.opened, c.replies, c.bufferStatus, c.lastError), c.status)
            << c.opened << " " << c.replies << " " << c.bufferStatus << " " << c.lastError;
}

TEST(DnsFourPartAddress, FourPartsTheirLowEightBits)
{
    struct Case {
        const char* text;
        bool four;
        unsigned char bytes[4];
    } cases[] = {
        {"1.2.3.300", true, {1, 2, 3, 44}},
        {"198.51.100.7", true, {198, 51, 100, 7}},
        {"a.b.c.d", true, {0, 0, 0, 0}},
        {"256.-1.12x.4", true, {0, 255, 12, 4}},
        {"...", true, {0, 0, 0, 0}},
        {"a.b.c", false, {}},
        {"1.2.3.4.5", false, {}},
        {"host", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        unsigned char bytes[4] = {9, 9, 9, 9};
        ASSERT_EQ(dnsFourPartAddress(c.text, bytes), c.four) << c.text;
        if (c.four) {
            EXPECT_EQ(std::vector<int>(bytes, bytes + 4), std::vector<int>(c.bytes, c.bytes + 4)) << c.text;
        }
    }
}

TEST(DnsReverseLookup, OnlyFourPartsAreLookedUp)
{
    struct Case {
        const char* text;
        const char* name;
    } cases[] = {
        {"a.b.c", "a.b.c"},             // not four parts: the text itself
        {"1.2.3.4.5", "1.2.3.4.5"},
        {"host", "host"},
        {"", ""},
        {"203.0.113.1", "reverse-one.test"},
        {"192.0.2.300", "low-bits.test"},  // 300 counts as 44
        {"203.0.113.7", ""},               // no name
    };
    for (const Case& c : cases)
        EXPECT_EQ(dnsReverseLookup(c.text), c.name) << c.text;
}

TEST(DnsReverseLookup, TwoHundredFiftyFourThreadsAtOnceEachGetTheirOwnName)
{
    constexpr int threads = 254;
    std::vector<std::string> names(threads);
    std::latch ready(threads);
    std::vector<std::thread> workers;
    for (int i = 0; i < threads; ++i)
        workers.emplace_back([&, i] {
            ready.arrive_and_wait();
            names[static_cast<std::size_t>(i)] = dnsReverseLookup("203.0.113." + std::to_string(1 + i % 7));
        });
    for (std::thread& t : workers)
        t.join();
    for (int i = 0; i < threads; ++i)
        EXPECT_EQ(names[static_cast<std::size_t>(i)], reverseName(1 + i % 7)) << i;
}

TEST(DnsResolveHost, FirstAddressOrZeros)
{
    EXPECT_EQ(dnsResolveHost("reverse-two.test"), "203.0.113.2");
    EXPECT_EQ(dnsResolveHost("no-such-host.invalid"), "0.0.0.0");
}

// The scan is over when its start loop has ended and every thread it started
// has counted: not while threads still start, and not never when one could
// not be started.
TEST(NetScanIsComplete, WhenEveryStartedThreadHasCounted)
{
    struct Case {
        bool loopEnded;
        int started, done;
        bool complete;
    } cases[] = {
        {false, 40, 40, false},    // all started so far are done, but more are coming
        {false, 254, 254, false},
        {true, 254, 253, false},
        {true, 254, 254, true},
        {true, 253, 253, true},    // one thread could not be started
        {true, 12, 12, true},      // the window was closed while they started
        {true, 0, 0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(netScanIsComplete(c.loopEnded, c.started, c.done), c.complete)
            << c.loopEnded << " " << c.started << " " << c.done;
}

TEST(NetScanHostAddress, TheComputersNetworkAndTheHost)
{
    EXPECT_EQ(netScanHostAddress("198.51.100.10", 1), "198.51.100.1");
    EXPECT_EQ(netScanHostAddress("10.1.2.3", 254), "10.1.2.254");
    EXPECT_EQ(netScanHostAddress("", 7), "0.0.0.7");        // no address: 0.0.0.0
    EXPECT_EQ(netScanHostAddress("0.0.0.0", 254), "0.0.0.254");
}

TEST(NetScanEntry, ThreeFieldsTheNameTakesTheRest)
{
    EXPECT_EQ(netScanEntry("198.51.100.20", "02-00-00-00-00-20", "nas.test"), "198.51.100.20,02-00-00-00-00-20,nas.test");
    EXPECT_EQ(netScanEntry("198.51.100.30", "02-00-00-00-00-30", ""),
              "198.51.100.30,02-00-00-00-00-30,[Unknown Device]");
    NetScanDevice d = netScanParseEntry("198.51.100.40,02-00-00-00-00-40,name, with commas");
    EXPECT_EQ(d.ip, "198.51.100.40");
    EXPECT_EQ(d.mac, "02-00-00-00-00-40");
    EXPECT_EQ(d.name, "name, with commas");
}

TEST(NetScanPingText, TimeAndStatusTexts)
{
    struct Case {
        int status;
        int roundTripMs;
        const char* statusText;
        const char* text;
    } cases[] = {
        {0, 0, "Success", "Pinging 198.51.100.20\r\nStatus: Success\r\nTime: < 1 ms"},
        {0, 7, "Success", "Pinging 198.51.100.20\r\nStatus: Success\r\nTime: 7 ms"},
        {0, 1000, "Success", "Pinging 198.51.100.20\r\nStatus: Success\r\nTime: 1000 ms"},
        {0, 1500, "Success", "Pinging 198.51.100.20\r\nStatus: Success\r\nTime: 1000 ms"},
        {11010, 0, "Req timed out", "Pinging 198.51.100.20\r\nStatus: Req timed out (Error Code:11010)\r\nTime: 1000 ms"},
        {11003, 3, "Dest host unreachable",
         "Pinging 198.51.100.20\r\nStatus: Dest host unreachable (Error Code:11003)\r\nTime: 1000 ms"},
        {-1, 0, "DNS Resolution Failure",
         "Pinging 198.51.100.20\r\nStatus: DNS Resolution Failure (Error Code:-1)\r\nTime: 1000 ms"},
    };
    for (const Case& c : cases) {
        PingReply reply{};
        reply.status = c.status;
        reply.roundTripMs = c.roundTripMs;
        pingSetStatusText(reply, c.statusText);
        EXPECT_EQ(netScanPingText("198.51.100.20", reply, 1000), c.text);
    }
    EXPECT_EQ(netScanPingCaption("198.51.100.20"), "Results for Ping Test to 198.51.100.20");
}

// A name other than the found one is stored, an empty one too; a name set
// back and an emptied note remove their keys, so that they hold next time.
TEST(NetScanDeviceSettings, StoredOrRemoved)
{
    struct Case {
        const char* name;
        const char* note;
        std::optional<std::string> nameValue, noteValue;
    } cases[] = {
        {"found.test", "", std::nullopt, std::nullopt},
        {"Office Printer", "Room 4", "Office Printer", "Room 4"},
        {"", " ", "", " "},
        {"FOUND.TEST", "", "FOUND.TEST", std::nullopt},  // compared byte for byte
    };
    for (const Case& c : cases) {
        std::vector<NetScanSetting> s = netScanDeviceSettings("02-00-00-00-00-21", c.name, "found.test", c.note);
        ASSERT_EQ(s.size(), 2u);
        EXPECT_EQ(s[0].key, "02-00-00-00-00-21_Name");
        EXPECT_EQ(s[0].value, c.nameValue) << c.name;
        EXPECT_EQ(s[1].key, "02-00-00-00-00-21_Note");
        EXPECT_EQ(s[1].value, c.noteValue) << c.note;
    }
}

// One device with two addresses shows as two rows with one MAC address: an
// edit of one row is written once, from that row, and the other row, which
// still holds what the file had, neither undoes it nor adds keys of its own.
TEST(NetScanEditedSettings, EachMacAddressOnceFromItsEditedRow)
{
    const std::vector<NetScanEditedRow> edited = {
        {"02-00-00-00-00-21", "Office Printer", "found.test", "Room 4"},
        {"02-00-00-00-00-21", "found.test", "found.test", ""},
        {"02-00-00-00-00-30", "", "[Unknown Device]", "Lobby"},
    };
    const std::vector<NetScanSetting> settings = netScanEditedSettings(edited);
    std::vector<std::string> written;
    for (const NetScanSetting& s : settings)
        written.push_back(s.key + "=" + s.value.value_or("(deleted)"));
    EXPECT_EQ(written, (std::vector<std::string>{"02-00-00-00-00-21_Name=Office Printer", "02-00-00-00-00-21_Note=Room 4",
                                                 "02-00-00-00-00-30_Name=", "02-00-00-00-00-30_Note=Lobby"}));
    EXPECT_TRUE(netScanEditedSettings({}).empty());
}

// The neighbour table as a busy computer's system answers for it during a
// scan: `start` rows at the first question, `growth` more at each further one.
TEST(NeighbourTableRows, ReadWhileTheTableGrows)
{
    struct Case {
        const char* what;
        DWORD start, growth;
        DWORD error;          // what every question is answered with, when not 0
        std::size_t rows;     // what the reading gives
    } cases[] = {
        {"a table that holds still", 4, 0, 0, 4},
        {"a /24 scan's rows added between questions", 600, 300, 0, 900},
        {"a table that outgrows every room", 600, 0, ERROR_INSUFFICIENT_BUFFER, 0},
        {"a table that cannot be read", 4, 0, ERROR_NOT_SUPPORTED, 0},
    };
    for (const Case& c : cases) {
        int questions = 0;
        DWORD answeredWith = 0;
        std::vector<MIB_IPNETROW> rows = neighbourTableRows([&](MIB_IPNETTABLE* table, ULONG* size) -> DWORD {
            if (c.error) {
                ++questions;
                *size *= 3;
                return c.error;
            }
            const DWORD n = c.start + c.growth * static_cast<DWORD>(questions++);
            const ULONG needed = static_cast<ULONG>(offsetof(MIB_IPNETTABLE, table) + n * sizeof(MIB_IPNETROW));
            if (*size < needed) {
                *size = needed;
                return ERROR_INSUFFICIENT_BUFFER;
            }
            table->dwNumEntries = n;
            for (DWORD i = 0; i < n; ++i)
                table->table[i].dwAddr = i;
            answeredWith = n;
            return NO_ERROR;
        });
        EXPECT_EQ(rows.size(), c.rows) << c.what;
        if (c.rows > 0) {
            EXPECT_EQ(answeredWith, c.rows) << c.what;
            EXPECT_EQ(rows.back().dwAddr, c.rows - 1) << c.what;
        }
        EXPECT_LE(questions, 10) << c.what;
    }
}

// Threads that wait their turn are served by the readings others took while
// they waited, from the earliest one begun since the moment they named.
TEST(SharedReadings, EachThreadGetsTheEarliestKeptReadingBegunSinceItsMoment)
{
    ULONGLONG clock = 0;
    int reads = 0;
    SharedReadings<int> readings(2);
    auto at = [&](ULONGLONG since) {
        return readings.at(since, [&] { return clock; }, [&] { return ++reads; });
    };
    for (clock = 0; clock <= 200; clock += 100)
        EXPECT_EQ(at(clock).rows, static_cast<int>(clock / 100 + 1));
    struct Case {
        ULONGLONG since;
        ULONGLONG begunAt;
        int reads;  // in all, after this one
    } cases[] = {
        {150, 200, 3},  // the newer one
        {50, 100, 3},   // not the newest
        {0, 100, 3},    // the first is no longer kept: the oldest that is
        {250, 300, 4},  // none yet: taken now
        {120, 200, 4},  // the one begun at 100 gave way to it
    };
    for (const Case& c : cases) {
        SharedReadings<int>::Reading r = at(c.since);
        EXPECT_EQ(r.begunAt, c.begunAt) << c.since;
        EXPECT_EQ(reads, c.reads) << c.since;
    }
    // The latest kept one begun before a moment: none before the oldest kept.
    EXPECT_EQ(readings.before(301).value().begunAt, 300u);
    EXPECT_EQ(readings.before(300).value().begunAt, 200u);
    EXPECT_FALSE(readings.before(200).has_value());
    EXPECT_EQ(reads, 4);

    // Many threads asking at once for a reading since one moment: one reading.
    SharedReadings<int> shared(32);
    std::atomic<int> sharedReads{0};
    std::latch ready(64);
    std::vector<std::thread> threads;
    for (int i = 0; i < 64; ++i)
        threads.emplace_back([&] {
            ready.arrive_and_wait();
            shared.at(0, [] { return ULONGLONG{5}; }, [&] { return ++sharedReads; });
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(sharedReads.load(), 1);
}

// A neighbour's address resolved by datagram and table, against a system whose
// neighbour answers some time after each datagram and may be dropped from a
// crowded table later, read by a thread whose readings may come late.
TEST(NeighbourResolvedMac, AnswersLateAndDroppedAndReadLate)
{
    constexpr long kNever = -1;
    struct Case {
        const char* what;
        long answerMs;                // after each datagram
        long dropMs;                  // after the answer
        std::vector<ULONGLONG> late;  // how late each reading begins; the last one goes on
        bool held;                    // what the reading before the first datagram tells
        bool found;
        int datagrams;
    } cases[] = {
        {"answers at once", 0, kNever, {0}, true, true, 1},
        {"answers after 1.2 s", 1200, kNever, {0}, false, true, 1},
        {"answers after 2.9 s", 2900, kNever, {0}, false, true, 1},
        {"never answers", kNever, kNever, {0}, false, false, 1},
        {"never answers, its last reading 3.5 s late", kNever, kNever, {0, 3500}, false, false, 1},
        {"never answers, readings 1.5 s apart", kNever, kNever, {0, 1500}, true, false, 1},
        {"never answers, its first reading 3.5 s late", kNever, kNever, {3500, 0}, true, false, 1},
        {"held before, its first reading 4.5 s late", kNever, kNever, {4500, 0}, true, false, 2},
        {"not held before, its first reading 4.5 s late", kNever, kNever, {4500, 0}, false, false, 1},
        {"held, dropped before a reading 7 s late", 0, 5000, {7000, 0}, true, true, 2},
        {"held, late answer dropped before a reading 8 s late", 1200, 5000, {8000, 0}, true, true, 2},
        {"held, dropped, every reading 7 s late", 0, 5000, {7000}, true, false, kNeighbourAsks},
        {"no reading before, every reading 5 s late", kNever, kNever, {5000}, true, false, kNeighbourAsks},
    };
    for (const Case& c : cases) {
        ULONGLONG clock = 1000;
        std::vector<ULONGLONG> datagrams;
        std::size_t readingsTaken = 0;
        NeighbourResolver r;
        r.send = [&] {
            datagrams.push_back(clock);
            return true;
        };
        r.now = [&] { return clock; };
        r.sleep = [&](ULONGLONG ms) { clock += ms; };
        r.heldBefore = [&](ULONGLONG moment) {
            EXPECT_LE(moment, clock) << c.what;
            return c.held;
        };
        r.read = [&](ULONGLONG since) {
            EXPECT_LE(since, clock + 100) << c.what;
            const ULONGLONG late = c.late[std::min(readingsTaken++, c.late.size() - 1)];
            const ULONGLONG begun = std::max(clock, since) + late;
            clock = begun + 50;
            bool known = false;
            for (ULONGLONG sent : datagrams) {
                if (c.answerMs == kNever)
                    continue;
                const ULONGLONG answered = sent + static_cast<ULONGLONG>(c.answerMs);
                known = known || (begun >= answered && (c.dropMs == kNever || begun < answered + c.dropMs));
            }
            return NeighbourLook{begun, known ? "02-00-00-00-D0-30" : ""};
        };
        const std::string mac = neighbourResolvedMac(r);
        EXPECT_EQ(mac, c.found ? "02-00-00-00-D0-30" : "") << c.what;
        EXPECT_EQ(static_cast<int>(datagrams.size()), c.datagrams) << c.what;
        EXPECT_LT(readingsTaken, 200u) << c.what;
    }

    NeighbourResolver noSocket;
    int readings = 0;
    noSocket.send = [] { return false; };
    noSocket.now = [] { return ULONGLONG{0}; };
    noSocket.sleep = [](ULONGLONG) {};
    noSocket.heldBefore = [](ULONGLONG) { return true; };
    noSocket.read = [&](ULONGLONG) {
        ++readings;
        return NeighbourLook{};
    };
    EXPECT_EQ(neighbourResolvedMac(noSocket), "");
    EXPECT_EQ(readings, 0);
}
