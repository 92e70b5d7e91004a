// The result arithmetic, the number pictures and the CSV rows.
#include "CsvLog.h"
#include "NumberPicture.h"
#include "ResultsMath.h"
#include "test_files.h"

#include <gtest/gtest.h>

namespace {

// Ticks of 1 microsecond: 1,000,000 ticks a second, shown with 6 decimals.
double micro(long long ticks) { return static_cast<double>(ticks) / 1e6; }

PassShape successive(int packets, ResultKind kind = ResultKind::Average)
{
    PassShape s;
    s.packetsPerStream = packets;
    s.packetSize = 1048576;
    s.kind = kind;
    return s;
}

} // namespace

// pictureText drops a lone leading zero (.25) and trailing zeros, while pictureFixed keeps every
// decimal place and left-pads to the picture's width. A value too wide for its picture, such as
// 9,663,676,416, spills past the width rather than being cut. 1.005 is stored as a double just
// below 1.005, so it rounds to 1 and 1.00. The forced "00" places keep their zeros even in the
// text form (.50).
TEST(NumberPictures, TextAndFixed)
{
    struct Case {
        double value;
        const char* picture;
        const char* text;
        const char* fixed;
    } cases[] = {
        {0.25, "##,###.#######", ".25", "     0.2500000"},
        {2.5, "##,###.#######", "2.5", "     2.5000000"},
        {3, "##,###.#######", "3", "     3.0000000"},
        {12345.6789, "##,###.#######", "12,345.6789", "12,345.6789000"},
        {123456.789, "##,###.#######", "123,456.789", "123,456.7890000"},
        {4194304, "###,###,###", "4,194,304", "  4,194,304"},
        {1048576, "###,###,###", "1,048,576", "  1,048,576"},
        {9663676416.0, "###,###,###", "9,663,676,416", "9,663,676,416"},
        {0, "###,###,###", "0", "          0"},
        {2.5, "####.00", "2.50", "   2.50"},
        {0.5, "##.00", ".50", " 0.50"},
        {1.005, "####.##", "1", "   1.00"},
        {1.52, "####.##", "1.52", "   1.52"},
        {33554432, "###,###,###,###", "33,554,432", "     33,554,432"},
        {0.00000004, "##,###.#######", "0", "     0.0000000"},
        {-2.5, "####.##", "-2.5", "  -2.50"},
    };
    // The trace labels each failure with its picture and value, since every case runs in the same
    // test.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.picture) + " " + std::to_string(c.value));
        EXPECT_EQ(pictureText(c.value, c.picture), c.text);
        EXPECT_EQ(pictureFixed(c.value, c.picture), c.fixed);
    }
    // The trimmed form drops the fixed form's left padding.
    EXPECT_EQ(pictureFixedTrimmed(1048576, "###,###,###"), "1,048,576");
}

TEST(ResultsMath, SuccessiveAverageMaximumMinimum)
{
    // Ten packets of 1 MiB, 2.5 s in all; the fastest 0.20 s, the slowest 0.30 s.
    std::vector<StreamTicks> t(1);
    t[0].writeTotal = 2500000;
    t[0].writeMin = 200000;
    t[0].writeMax = 300000;
    // Average over ten packets: 2,500,000 ticks are 2.5 s and 0.25 s a packet, so 1,048,576 / 0.25
    // = 4,194,304 bytes/s and ×8 = 33,554,432 bits/s. In binary units that is 33,554,432 /
    // 1,048,576 = 32; in decimal units it is 33,554,432 / 1,000,000 = 33.554432.
    PhaseFigures avg = resultsPhaseFigures(successive(10), t, 0, true, 10, false, micro);
    EXPECT_DOUBLE_EQ(avg.timeToComplete, 2.5);
    EXPECT_DOUBLE_EQ(avg.timePerPacket, 0.25);
    EXPECT_EQ(avg.bytesPerSecond, 4194304);
    EXPECT_EQ(avg.bitsPerSecond, 33554432);
    EXPECT_EQ(unitSpeedText(avg.bitsPerSecond, avg.bytesPerSecond, 1, true), "32.0000000");
    EXPECT_EQ(unitSpeedText(avg.bitsPerSecond, avg.bytesPerSecond, 1, false), "33.5544320");

    // The Maximum speed comes from the fastest packet: 1,048,576 / 0.20 s = 5,242,880 bytes/s. The
    // Minimum speed comes from the slowest packet.
    PhaseFigures max = resultsPhaseFigures(successive(10, ResultKind::Maximum), t, 0, true, 10, false, micro);
    EXPECT_DOUBLE_EQ(max.timePerPacket, 0.20);
    EXPECT_EQ(max.bytesPerSecond, 5242880);
    PhaseFigures min = resultsPhaseFigures(successive(10, ResultKind::Minimum), t, 0, true, 10, false, micro);
    EXPECT_DOUBLE_EQ(min.timePerPacket, 0.30);
    EXPECT_EQ(min.bytesPerSecond, 3495253);  // 1,048,576 / 0.3 = 3,495,253.33
}

TEST(ResultsMath, SimultaneousUsesGrossOrLargestTicks)
{
    std::vector<StreamTicks> t(4);
    for (int i = 0; i < 4; ++i) {
        t[static_cast<std::size_t>(i)].writeTotal = 1000000 + i * 250000;  // 1.0 .. 1.75 s
        t[static_cast<std::size_t>(i)].readTotal = 500000;
    }
    PassShape server = successive(1, ResultKind::Maximum);
    server.simultaneous = true;
    server.server = true;
    server.streams = 4;
    // A simultaneous server pass times the whole phase with the gross 2,000,000 ticks, giving 2.0
    // s. Four packets give 4 × 1,048,576 / 2.0 = 2,097,152 bytes/s.
    PhaseFigures s = resultsPhaseFigures(server, t, 2000000, true, 4, false, micro);
    EXPECT_DOUBLE_EQ(s.timeToComplete, 2.0);
    EXPECT_DOUBLE_EQ(s.timePerPacket, 0.5);  // T / S whatever the kind
    EXPECT_EQ(s.bytesPerSecond, 2097152);     // S x PacketSize / T

    PassShape folder = server;
    folder.server = false;
    folder.streams = 2;
    // For a folder target the gross ticks of 9,999,999 are ignored. The largest write total among
    // the first two streams (1.0 s and 1.25 s) is taken.
    PhaseFigures f = resultsPhaseFigures(folder, t, 9999999, true, 2, false, micro);
    EXPECT_DOUBLE_EQ(f.timeToComplete, 1.25);  // the slower of the two streams
    // Live read figures of a simultaneous test use the gross ticks.
    PhaseFigures live = resultsPhaseFigures(folder, t, 1500000, false, 2, true, micro);
    EXPECT_DOUBLE_EQ(live.timeToComplete, 1.5);
}

// A side-by-side phase takes out its staggered starts: the measured 10 ms
// sleeps, up to the time the starts really took.
TEST(ResultsMath, PhaseLessItsStaggeredStarts)
{
    // Each of the streams − 1 staggered starts takes away one measured sleep, and the total taken
    // away is capped by starts. Four streams: 3 × 10.2 = 30.6 ≤ 31, so 500 − 30.6 = 469.4. With a
    // 25 ms sleep, 3 × 25 = 75 is capped at 31, leaving 469. With starts of 45, only 30 is taken
    // away, leaving 470. A zero sleep or a single stream takes away nothing. If the subtraction
    // would leave nothing (30 − 30.6), the elapsed 30 is kept as it is.
    struct Case {
        const char* name;
        double elapsed;
        int streams;
        double sleep10, starts, left;
    } cases[] = {
        {"four streams", 500, 4, 10.2, 31, 469.4},
        {"the probe's sleep overslept", 500, 4, 25, 31, 469},
        {"the starts' sleeps overslept", 500, 4, 10, 45, 470},
        {"no probe yet", 500, 4, 0, 31, 500},
        {"one stream", 500, 1, 10, 0, 500},
        {"nothing would be left", 30, 4, 10, 31, 30},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(phaseMsLessStarts(c.elapsed, c.streams, c.sleep10, c.starts), c.left) << c.name;
}

TEST(ResultsMath, NoSpeedWithoutTime)
{
    std::vector<StreamTicks> t(1);
    // Zero ticks, negative ticks and a packet count of zero must each yield no speed rather than a
    // division by zero.
    PhaseFigures z = resultsPhaseFigures(successive(10), t, 0, true, 10, false, micro);
    EXPECT_FALSE(z.hasSpeed);
    EXPECT_EQ(z.bytesPerSecond, 0);
    t[0].writeTotal = -5;  // a clock that stepped back
    EXPECT_FALSE(resultsPhaseFigures(successive(10), t, 0, true, 10, false, micro).hasSpeed);
    EXPECT_FALSE(resultsPhaseFigures(successive(10), t, 0, true, 0, false, micro).hasSpeed);
}

TEST(ResultsMath, UnitsAndAlert)
{
    // 123,456.789 Mbps in decimal units: printed with 7 decimals, cut to 11 characters.
    EXPECT_EQ(unitSpeedText(123456789000LL, 0, 1, false), "123,456.789");
    // Units 3 and 5 take the bytes figure (2,048 gives 2.0 even with zero bits), while unit 2
    // takes the bits figure. A unit number outside the known ones has an empty short name.
    EXPECT_EQ(unitSpeedText(8LL * 1073741824, 1073741824, 3, true), "1.0000000");
    EXPECT_EQ(unitSpeedText(0, 2048, 5, true), "2.0000000");
    EXPECT_EQ(unitSpeedText(3000, 0, 2, false), "3.0000000");
    EXPECT_EQ(unitShortName(1), "Mbps");
    EXPECT_EQ(unitShortName(3), "GBps");
    EXPECT_EQ(unitShortName(7), "");
    // A 100 Kbps threshold in binary units is 102,400 bits per second.
    EXPECT_TRUE(resultsAlertRaised(3, 102400, 500000, 90000));
    EXPECT_FALSE(resultsAlertRaised(3, 102400, 500000, 102400));
    EXPECT_FALSE(resultsAlertRaised(2, 102400, 1, 1));
}

TEST(CsvLog, HeaderAndRows)
{
    EXPECT_EQ(logHeaderRow(), kHeaderRow);
    LogRecord r = {"2024-05-17", "10:11:12", "HOST", "127.0.0.1", "", "C:\\temp", "1,048,576", "10", "", "1.52 ms",
                   "32.0000000", "Mbps", "64.0000000", "Mbps", "2.5", "1.25", " (Average)", "a, \"quoted\" note"};
    // Every field is quoted, even when empty. Embedded quotes are doubled and commas stay inside
    // the quotes. Backslashes pass through unchanged, and the row ends in CRLF.
    EXPECT_EQ(logRecordRow(r),
              "\"2024-05-17\",\"10:11:12\",\"HOST\",\"127.0.0.1\",\"\",\"C:\\temp\",\"1,048,576\",\"10\",\"\","
              "\"1.52 ms\",\"32.0000000\",\"Mbps\",\"64.0000000\",\"Mbps\",\"2.5\",\"1.25\",\" (Average)\","
              "\"a, \"\"quoted\"\" note\"\r\n");
}
