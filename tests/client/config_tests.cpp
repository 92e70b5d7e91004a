// The configuration pages' value labels and the debug window's texts, called
// directly: the two label tables and their lookups, what the dialog shows
// for stored settings and what Ok reads back, and the information and trace
// lines.
#include "ConfigLabels.h"
#include "DebugLines.h"

#include <gtest/gtest.h>

namespace {

// The unit factors the dialog uses with its binary box off and on; every case below picks one of
// the two by its binary flag.
const UnitFactors kDecimal = configUnitFactors(false);
const UnitFactors kBinary = configUnitFactors(true);

} // namespace

// Each table position and its label must map to each other both ways through one lookup, which
// takes either a position's digits or a label's text and answers with the other.
TEST(ConfigLabels, TablesAndTheirLookupsGoBothWays)
{
    // The tables start at position 1; position 0 is no entry, as the fallbacks further down show.
    for (int p = 1; p <= kPacketSizeEntries; ++p) {
        std::string label = packetSizeLabelsEntry(p);
        EXPECT_EQ(packetSizeLabel(std::to_string(p)), label) << p;
        EXPECT_EQ(packetSizeLabel(label), std::to_string(p)) << label;
    }
    for (int p = 1; p <= kAlertThresholdEntries; ++p) {
        std::string label = alertThresholdLabelsEntry(p);
        EXPECT_EQ(alertThresholdLabel(std::to_string(p)), label) << p;
        EXPECT_EQ(alertThresholdLabel(label), std::to_string(p)) << label;
    }
    // The size table runs in decades of nine: positions 1 to 9 are 1 to 9 KB, 10 to 18 go by tens
    // to 90 KB, 19 starts 100 KB, 28 is 1 MB, 55 is 1 GB and 63 ends at 9 GB; 0, negatives and 64
    // give an empty label.
    const std::pair<int, const char*> sizes[] = {
        {1, "1 KB"}, {9, "9 KB"}, {10, "10 KB"}, {19, "100 KB"}, {27, "900 KB"}, {28, "1 MB"},
        {45, "90 MB"}, {54, "900 MB"}, {55, "1 GB"}, {63, "9 GB"}, {0, ""}, {-1, ""}, {64, ""},
    };
    for (auto [n, text] : sizes)
        EXPECT_EQ(packetSizeLabelsEntry(n), text) << n;
    // The threshold table has the same steps in bits per second but stops at 55, which is 1 Gbps,
    // so 56 is already empty.
    const std::pair<int, const char*> thresholds[] = {
        {1, "1 Kbps"}, {19, "100 Kbps"}, {28, "1 Mbps"}, {54, "900 Mbps"}, {55, "1 Gbps"}, {56, ""}, {0, ""},
    };
    for (auto [n, text] : thresholds)
        EXPECT_EQ(alertThresholdLabelsEntry(n), text) << n;

    // Neither a position nor a label: the fallbacks.
    const std::pair<const char*, const char*> sizeTexts[] = {
        {"0", ""}, {"-3", ""}, {"64", "1 MB"}, {"15 MB", "1 MB"}, {" 28", "1 MB"}, {"28 ", "1 MB"},
    };
    // For sizes, digits give an empty label only when they are not positive: "64", and any text
    // that is not exactly a label, even with a blank before or after it, falls back to 1 MB.
    for (auto [text, answer] : sizeTexts)
        EXPECT_EQ(packetSizeLabel(text), answer) << "'" << text << "'";
    const std::pair<const char*, const char*> thresholdTexts[] = {
        {"150 Kbps", "100 Kbps"}, {"0 Kbps", "100 Kbps"}, {"953 Mbps", "100 Kbps"}, {"56", ""}, {"0", ""},
    };
    // Thresholds fall back to 100 Kbps for an unknown label but to empty for out-of-range digits
    // such as "56" or "0"; a label a stored value can produce, like "150 Kbps", is still no table
    // entry.
    for (auto [text, answer] : thresholdTexts)
        EXPECT_EQ(alertThresholdLabel(text), answer) << text;
}

// A stored byte or bit count becomes the label the dialog shows, and that label becomes the bar
// position; a label with no entry gets the thumb of the nearest entry below it.
TEST(ConfigLabels, StoredSizeAndThresholdOpenAsLabelAndThumb)
{
    struct Size {
        long long bytes;
        bool binary;
        const char* label;
        int thumb;
    } sizes[] = {
        {1500000, false, "1 MB", 28},
        {15000000, false, "15 MB", 37},   // no entry: the thumb on 10 MB, one click from 20 MB
        {1000, false, "1 KB", 1},
        {1001, true, "1 KB", 1},          // a /D1 size below one binary kilo never shows "0 KB"
        {1023, true, "1 KB", 1},
        {1048576, true, "1 MB", 28},
        {999999, false, "999 KB", 27},
        {9000000000LL, false, "9 GB", 63},
        {9663676416LL, true, "9 GB", 63},
        {12000000000LL, false, "12 GB", 63},
    };
    // Worked cases: 1,048,576 bytes in binary units divide to exactly 1 MB, position 28; 999,999
    // decimal bytes truncate to 999 KB and sit on 900 KB, position 27; 12 GB is past the table and
    // sits on its last position, 63.
    for (const Size& c : sizes) {
        SCOPED_TRACE(c.bytes);
        std::string label = packetSizeLabelFor(c.bytes, c.binary ? kBinary : kDecimal);
        EXPECT_EQ(label, c.label);
        EXPECT_EQ(packetSizeThumbFor(label), c.thumb);
    }
    struct Threshold {
        long long bps;
        bool binary;
        const char* label;
        int thumb;
    } thresholds[] = {
        {1000, false, "1 Kbps", 1},
        {999, false, "0 Kbps", 1},
        {150000, false, "150 Kbps", 19},
        {500000000, false, "500 Mbps", 50},
        {1000000000, false, "1 Gbps", 55},
        {1000000000, true, "953 Mbps", 54},
        {2147483647, false, "2 Gbps", 55},
    };
    // Thresholds truncate too: 999 bps shows "0 Kbps" yet sits on position 1, and 1,000,000,000
    // bps in binary units is 953.67 Mbps, shown as 953 and placed on 900 Mbps at 54; the int
    // maximum shows 2 Gbps on the last position, 55.
    for (const Threshold& c : thresholds) {
        SCOPED_TRACE(c.bps);
        std::string label = alertThresholdLabelFor(c.bps, c.binary ? kBinary : kDecimal);
        EXPECT_EQ(label, c.label);
        EXPECT_EQ(alertThresholdThumbFor(label), c.thumb);
    }
}

// Ok turns a label back into a count in whichever units the binary box holds when Ok is pressed,
// and returns the given fallback, 777 or 55 here, for a label it cannot read.
TEST(ConfigLabels, OkReadsTheLabelsInTheUnitsOfTheBinaryBox)
{
    const struct {
        const char* label;
        bool binary;
        long long bytes;
    } sizes[] = {
        {"1 MB", false, 1000000}, {"1 MB", true, 1048576}, {"15 MB", false, 15000000}, {"1 KB", true, 1024},
        {"9 GB", true, 9663676416LL}, {"9 GB", false, 9000000000LL}, {"1 XB", false, 777},
    };
    // A label opened in one unit and read in the other scales by the new factor: "9 GB" in binary
    // is 9 × 1,073,741,824 = 9,663,676,416 bytes, past 32 bits, so the size comes back as a long
    // long.
    for (const auto& c : sizes)
        EXPECT_EQ(packetSizeFromLabel(c.label, c.binary ? kBinary : kDecimal, 777), c.bytes) << c.label;

    const struct {
        const char* label;
        bool binary;
        int bps;
    } thresholds[] = {
        {"1 Kbps", true, 1024},  {"1 Kbps", false, 1000}, {"0 Kbps", false, 0}, {"953 Mbps", true, 999292928},
        {"1 Gbps", true, 1073741824},
        // Opened in decimal units, read in binary: more than 32 bits hold; held, never negative.
        {"2 Gbps", true, 2147483647}, {"2 Gbps", false, 2000000000}, {"9 Gbps", false, 2147483647},
        {"fast", false, 55},
    };
    // The threshold comes back as an int: "953 Mbps" in binary is 953 × 1,048,576 = 999,292,928,
    // while "2 Gbps" in binary would be 2,147,483,648 and "9 Gbps" in decimal 9,000,000,000, and
    // both are held at 2,147,483,647.
    for (const auto& c : thresholds)
        EXPECT_EQ(alertThresholdFromLabel(c.label, c.binary ? kBinary : kDecimal, 55), c.bps) << c.label;

    EXPECT_EQ(packetCountFromLabel("105"), 105);
    EXPECT_EQ(packetCountFromLabel("25"), 25);
    // Continuous mode maps "Off" to 0 and "Infinite" to 25, reads "N Hrs" as N, and returns the
    // fallback, here 7, for anything else.
    EXPECT_EQ(continuousModeFromLabel("Off", 7), 0);
    EXPECT_EQ(continuousModeFromLabel("Infinite", 7), 25);
    EXPECT_EQ(continuousModeFromLabel("3 Hrs", 7), 3);
    EXPECT_EQ(continuousModeFromLabel("soon", 7), 7);
    EXPECT_EQ(waitTimeFromLabel("45 Secs"), 45);
    // A wait label in minutes may carry a fraction: "1.5 Mins" is 90 seconds.
    EXPECT_EQ(waitTimeFromLabel("1.5 Mins"), 90);
    EXPECT_EQ(waitTimeFromLabel("60 Mins"), 3600);
    // Every wait the settings allow comes back unchanged from its label.
    for (int s = 1; s <= 3600; ++s)
        ASSERT_EQ(waitTimeFromLabel(waitTimeLabelFor(s)), s) << waitTimeLabelFor(s);
}

// The packet count bar is linear up to 100 and then steps by ten, so position 101 is 110 and 190
// is 1000; a count between two steps rounds, with 105 landing on 100 but 115 on 102.
TEST(ConfigLabels, BarsAndTheirLabels)
{
    const std::pair<int, int> packetThumbs[] = {{1, 1}, {100, 100}, {105, 100}, {115, 102}, {110, 101}, {1000, 190}};
    for (auto [count, thumb] : packetThumbs)
        EXPECT_EQ(packetCountThumbFor(count), thumb) << count;
    const std::pair<int, const char*> packetLabels[] = {{1, "1"}, {100, "100"}, {101, "110"}, {150, "600"}, {190, "1000"}};
    for (auto [position, label] : packetLabels)
        EXPECT_EQ(packetCountLabel(position), label) << position;

    const struct {
        int seconds;
        const char* label;
        int thumb;
    } waits[] = {{10, "10 Secs", 10}, {59, "59 Secs", 59}, {60, "1 Mins", 60}, {90, "1.5 Mins", 60},
                 {100, "1.66666666666667 Mins", 61}, {7200, "120 Mins", 179}};
    // Waits up to 59 seconds sit on their own position; from 60 seconds the label is in minutes,
    // with up to fifteen significant digits, and the thumb is 59 plus the rounded minutes, so 90 s
    // stays on 60, 100 s goes to 61 and 7200 s to 179.
    for (const auto& c : waits) {
        EXPECT_EQ(waitTimeLabelFor(c.seconds), c.label) << c.seconds;
        EXPECT_EQ(waitTimeThumbFor(c.seconds), c.thumb) << c.seconds;
    }
    // Label positions mirror the thumbs: 2 to 59 are seconds, 60 is 1 minute and 119 is 60
    // minutes.
    const std::pair<int, const char*> waitLabels[] = {{2, "2 Secs"}, {59, "59 Secs"}, {60, "1 Mins"}, {119, "60 Mins"}};
    for (auto [position, label] : waitLabels)
        EXPECT_EQ(waitTimeLabel(position), label) << position;
    // The values 1 to 24, and also 30, read as hours; only 0 and 25 have words of their own.
    const std::pair<int, const char*> continuous[] = {{0, "Off"}, {1, "1 Hrs"}, {24, "24 Hrs"}, {25, "Infinite"}, {30, "30 Hrs"}};
    for (auto [value, label] : continuous)
        EXPECT_EQ(continuousModeLabel(value), label) << value;

    // Codes: 0 line left, 1 line right, 2 page left, 3 page right, 4 thumb let go, 5 thumb dragged, 8 end.
    const struct {
        int code, position, thumb, result;
    } scrolls[] = {{0, 5, 0, 4}, {1, 5, 0, 6}, {2, 5, 0, 4}, {3, 5, 0, 6}, {4, 5, 40, 5}, {5, 5, 40, 40},
                   {6, 5, 40, 5}, {7, 5, 40, 5}, {8, 5, 40, 5}};
    // With a step of 1 and position 5, line and page moves both go one down or one up, a drag
    // takes the thumb's 40, and every other code, 4 and 6 to 8, keeps 5.
    for (const auto& c : scrolls)
        EXPECT_EQ(scrollNewPosition(c.code, c.position, 1, c.thumb), c.result) << c.code;
}

TEST(ConfigLabels, EmailModeNumbersAndThePageWidth)
{
    const struct {
        bool enabled;
        EmailKind kind;
        int mode;
    } modes[] = {{true, EmailKind::Manual, 1},   {true, EmailKind::Always, 2},   {true, EmailKind::Below, 3},
                 {false, EmailKind::Manual, 11}, {false, EmailKind::Always, 12}, {false, EmailKind::Below, 13},
                 {true, EmailKind::None, 0},     {false, EmailKind::None, 0}};
    // The mode number is 1 to 3 for Manual, Always and Below when e-mail is enabled and 11 to 13
    // when it is not; with no kind chosen it is 0 here either way.
    for (const auto& c : modes)
        EXPECT_EQ(emailModeFrom(c.enabled, c.kind, 0), c.mode) << c.enabled << static_cast<int>(c.kind);

    const std::pair<const char*, int> editions[] = {
        {"Microsoft Windows 7, Professional Service Pack 1", 357},
        {"Microsoft Windows 8, ", 357},
        {"Microsoft Windows 8.1, ", 357},
        {"Microsoft Windows 10, ", 350},
        {"Microsoft Windows Vista, ", 350},
        {"Microsoft Windows XP ", 350},
        {"", 350},
    };
    // Only editions naming Windows 7, 8 or 8.1 widen the general page, by 2 percent of the given
    // width, so 350 becomes 357; every other edition, and an empty one, keeps the width as given.
    for (auto [edition, width] : editions)
        EXPECT_EQ(configGeneralPageWidthFor(edition, 350), width) << edition;
    // 363 × 1.02 = 370.26, which rounds to 370.
    EXPECT_EQ(configGeneralPageWidthFor("Microsoft Windows 7", 363), 370);  // 370.26

    const std::pair<double, const char*> numbers[] = {
        {0, "0"}, {90, "90"}, {1.5, "1.5"}, {1000, "1000"}, {2147483647.0 / 1024, "2097151.99902344"}, {-5, "-5"},
    };
    // Numbers print without trailing zeros, to fifteen significant digits: 2,147,483,647 / 1024 is
    // 2097151.9990234375, shown as 2097151.99902344.
    for (auto [value, text] : numbers)
        EXPECT_EQ(configNumberText(value), text) << value;
}

// The information lines come in a fixed order; an empty network card is left out, while an empty
// MAC address still gets its line.
TEST(DebugLines, InformationLinesInOrderWithTheirExactBlanks)
{
    DebugSystemInfo info;
    info.versionText = "Version 3.5.0";
    info.editionText = "Microsoft Windows 7, Professional Service Pack 1";
    info.computerName = "BENCH";
    // Ninety-nine empty slots with three names set: only the named cards print, in slot order.
    info.networkCards.assign(99, "");
    info.networkCards[1] = "Card Two";
    info.networkCards[6] = "Card Seven";
    info.networkCards[11] = "Card Twelve";
    info.ipAddress = "127.0.0.1";
    info.macAddress = "";
    // The blanks around the processor name are cut; those inside it stay.
    info.processorName = "   Fake CPU  3 GHz  ";
    info.highResolutionTimer = 1;
    info.timerFrequency = 10000000;
    info.timerPrecisionDigits = 7;
    info.timerOverhead = 12;
    info.timerProbeText = "Timer Response = 500.12 ms     Sleep 0 = .01 ms";
    // 0 shows Decimal; the second pass below shows that only 1 gives Binary.
    info.binaryDisplay = 0;
    info.settingsWritable = 1;
    info.settingsFile = "C:\\P\\TWL_Settings.ini";
    info.logFile = "C:\\P\\TWL Log.csv";
    const std::vector<std::string> expected = {
        "Version 3.5.0",
        "OS Version: Microsoft Windows 7, Professional Service Pack 1",
        "Computer Name: BENCH",
        "Network Card: Card Two",
        "Network Card: Card Seven",
        "Network Card: Card Twelve",
        "IP Address: 127.0.0.1",
        "MAC Address: ",
        "Processor: Fake CPU  3 GHz",
        "Timer: High Precision    Frequency: 10000000    Precision: 7    Overhead: 12",
        "Timer Response = 500.12 ms     Sleep 0 = .01 ms",
        "Mode: Decimal",
        "IniFileWriteable: 1",
        "IniFile: C:\\P\\TWL_Settings.ini",
        "LogFile: C:\\P\\TWL Log.csv",
    };
    EXPECT_EQ(debugInformationLines(info), expected);

    info.binaryDisplay = 1;
    info.settingsWritable = 0;
    info.networkCards.assign(99, "");
    info.processorName = "Unknown";
    std::vector<std::string> lines = debugInformationLines(info);
    // With every card empty there are three lines fewer, fifteen become twelve, and the IP address
    // moves up to index 3.
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[3], "IP Address: 127.0.0.1");
    EXPECT_EQ(lines[5], "Processor: Unknown");
    EXPECT_EQ(lines[8], "Mode: Binary");
    EXPECT_EQ(lines[9], "IniFileWriteable: 0");
    // Only 1 is binary here, as in the configuration dialog.
    info.binaryDisplay = 2;
    EXPECT_EQ(debugInformationLines(info)[8], "Mode: Decimal");

    // A timer that is not high resolution gives the short form, with only its precision.
    EXPECT_EQ(debugTimerLine(0, 0, 3, 0), "Timer: Compatible  Precision: 3");
    // The clipboard text ends every line with CR LF, the empty one included, and an empty list
    // gives an empty text.
    EXPECT_EQ(debugClipboardText({"a", "", "b"}), "a\r\n\r\nb\r\n");
    EXPECT_EQ(debugClipboardText({}), "");
}

TEST(DebugLines, TraceLinesOfATestRun)
{
    EXPECT_EQ(traceErrorLine(57), "Error: 57 - Device I/O error");
    // The server version is a count of tenths printed as a decimal: 13 is 1.3, while 20 drops its
    // zero and shows 2.
    EXPECT_EQ(traceServerVersionLine(13), "TWL Server Version = 1.3");
    EXPECT_EQ(traceServerVersionLine(11), "TWL Server Version = 1.1");
    EXPECT_EQ(traceServerVersionLine(20), "TWL Server Version = 2");
    EXPECT_EQ(traceServerRttLine("1.52 ms"), "TWL Server Response (RTT) = 1.52 ms");
    const struct {
        long long rtt, status;
        const char* text;
        const char* line;
    } pings[] = {
        {0, 0, "", "Ping response (RTT) = < 1 ms"},
        {15, 0, "", "Ping response (RTT) = 15 ms"},
        {2000, 0, "", "Ping response (RTT) = 2000 ms"},
        {2500, 0, "", "Ping response (RTT) = 2000 ms"},
        {0, 11010, "  Request Timed Out     ", "Ping response (RTT) = Request Timed Out (Error Code:11010)"},
        {0, -1, "Unknown host", "Ping response (RTT) = Unknown host (Error Code:-1)"},
    };
    // The ping line shows 0 as "< 1 ms" and caps a round trip at the limit passed last, here 2000;
    // a non-zero status shows its text trimmed and the error code instead of a time.
    for (const auto& c : pings)
        EXPECT_EQ(tracePingLine(c.rtt, c.status, c.text, 2000), c.line);
    // Gross times keep two decimals with no zero before the point, as in .25, and give the raw
    // count in parentheses.
    EXPECT_EQ(traceGrossTimeLine(true, 1.234567, 12345670), "Gross Write Time: 1.23 sec (12345670)");
    EXPECT_EQ(traceGrossTimeLine(false, 0.25, 2500000), "Gross Read Time: .25 sec (2500000)");
    // A test file error gives the action, the path, the thread number, and the error number with
    // its text.
    EXPECT_EQ(traceTestFileErrorLine(true, "C:\\T\\TWL_417_1.dat", 1, 53),
              "Error creating test file 'C:\\T\\TWL_417_1.dat' Thread 1...(53) File not found");
    EXPECT_EQ(traceTestFileErrorLine(false, "C:\\T\\TWL_417_2.dat", 2, 70),
              "Error opening test file 'C:\\T\\TWL_417_2.dat' Thread 2...(70) Permission denied");
    // A stream's rate is its last argument over the seconds, with thousands separators: 80,000,000
    // / 0.5 = 160,000,000; 8 over 1,234 seconds rounds to 0, and zero seconds gives 0 instead of a
    // division.
    EXPECT_EQ(traceStreamLine(true, 1, 0.5, 80000000), "Write 1: .5  (160,000,000 bps)");
    EXPECT_EQ(traceStreamLine(false, 2, 1234.0000001, 8), "Read 2: 1,234.0000001  (0 bps)");
    EXPECT_EQ(traceStreamLine(true, 3, 0, 8000), "Write 3: 0  (0 bps)");

    // The end-of-pass lines take the shown texts in field order, and the count's own label,
    // "Packets:" here, heads its line.
    PassShownTexts shown{"1,000,000", "Packets:", "10", "C:\\T", "94.2345678", "80.5", "Mbps", "Finished",
                         "2024-05-17 14:03:09"};
    const std::vector<std::string> end = {
        "Packet Size: 1,000,000", "Packets: 10", "Folder or Server IP: C:\\T", "Write Speed: 94.2345678 Mbps",
        "Read Speed: 80.5 Mbps", "Status: Finished", "Date: 2024-05-17 14:03:09",
    };
    EXPECT_EQ(traceEndOfPassLines(shown), end);
}
