// The results file's lines and their reading back, and the printed report's
// lines, columns and pages.
#include "ResultsFile.h"
#include "ResultsReport.h"

#include <gtest/gtest.h>

namespace {

// A two-stream simultaneous result as the main window shows it.
ShownResults simultaneous()
{
    // Every field is held as the text the window shows, separators and leading points included,
    // and kSimultaneousFile below repeats these strings exactly, so a change here must be made
    // there too.
    ShownResults s;
    // The two labels become the first field of the count line and the time line in the saved file,
    // so "Streams:" and "Time / Stream:" appear in the file text as they stand.
    s.countLabel = "Streams:";
    s.timeLabel = "Time / Stream:";
    s.computerName = "BENCH-7";
    s.ipAddress = "127.0.0.1";
    s.macAddress = "00-1A-2B-3C-4D-5E";
    s.packetSize = "1,048,576";
    s.count = "2";
    // The C++ escape leaves one backslash in the value, and the file text carries that single
    // backslash unchanged.
    s.target = "C:\\Shared Tests";
    s.writePerPacket = ".0040185";
    s.readPerPacket = ".0012";
    s.writeTime = ".008037";
    s.readTime = ".0024";
    s.writeBytes = "260,932,716";
    s.readBytes = "873,813,333";
    s.writeBits = "2,087,461,728";
    s.readBits = "6,990,506,664";
    // The saved file uses this text as the first field of the speed line, while the report's speed
    // line reads "Mbps (Maximum):", so the report does not print it whole.
    s.unitText = "Mbps (Default)";
    s.writeSpeed = "1,990.7480";
    s.readSpeed = "6,666.6666";
    s.resultKind = "Maximum";
    s.status = "Finished";
    // The date is the file's last value and also goes into the report's title line.
    s.date = "2026-12-15 16:36:36";
    return s;
}

// The expected save: fifteen lines, each ended by CR LF, each field quoted. The machine and test
// values come first, then a heading row with an empty first field, then four rows that each hold
// the write value and then the read value, the speed row labelled by the unit text, and lastly the
// kind, status and date.
const char* const kSimultaneousFile =
    "\"Computer Name:\",\"BENCH-7\"\r\n"
    "\"IP Address:\",\"127.0.0.1\"\r\n"
    "\"MAC Address:\",\"00-1A-2B-3C-4D-5E\"\r\n"
    "\"Packet Size (Bytes):\",\"1,048,576\"\r\n"
    "\"Streams:\",\"2\"\r\n"
    "\"Folder or Server IP:\",\"C:\\Shared Tests\"\r\n"
    "\"\",\"Writing (Upload)\",\"Reading (Download)\"\r\n"
    "\"Time / Stream:\",\".0040185\",\".0012\"\r\n"
    "\"Time to complete:\",\".008037\",\".0024\"\r\n"
    "\"Bytes per second:\",\"260,932,716\",\"873,813,333\"\r\n"
    "\"Bits per second:\",\"2,087,461,728\",\"6,990,506,664\"\r\n"
    "\"Mbps (Default)\",\"1,990.7480\",\"6,666.6666\"\r\n"
    "\"Throughput:\",\"Maximum\"\r\n"
    "\"Status:\",\"Finished\"\r\n"
    "\"Date:\",\"2026-12-15 16:36:36\"\r\n";

// What the window shows before an Open: a successive layout, KBps, Average.
ShownResults beforeOpen()
{
    // Each field set here can show whether an Open replaced, emptied or kept it. The unit and the
    // kind are kept when the file does not name them, and the count and status are emptied. The
    // count label is not set, yet the Open cases expect "Packets:" where the file names no count,
    // so that value comes from the read or from the type's own default.
    ShownResults s;
    s.computerName = "OLD";
    s.count = "10";
    s.writeSpeed = "1.5";
    s.unitText = "KBps (Kilo-Bytes)";
    s.resultKind = "Average";
    s.status = "Finished";
    return s;
}

} // namespace

TEST(ResultsFile, FifteenQuotedLines)
{
    // Comparing the whole text checks the line order, the quoting and the CR LF ends together.
    EXPECT_EQ(resultsFileText(simultaneous()), kSimultaneousFile);

    // The labels are the window's captions; a quote inside a value stays as it is.
    ShownResults s = simultaneous();
    s.countLabel = "Packets:";
    s.timeLabel = "Time / Packet:";
    // The value holds quotes and a comma. The writer neither doubles nor escapes them, which is
    // why the reader in FieldsOfALine must tell a closing quote by what follows it.
    s.target = "say \"hi\", then";
    const std::string text = resultsFileText(s);
    // Each search starts with the previous line's "\r\n", so it can only match a whole line, not
    // the tail of a longer one.
    EXPECT_NE(text.find("\r\n\"Packets:\",\"2\"\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\n\"Time / Packet:\",\".0040185\",\".0012\"\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\n\"Folder or Server IP:\",\"say \"hi\", then\"\r\n"), std::string::npos);
}

TEST(ResultsFile, FieldsOfALine)
{
    // Traced for "\"a \"b\",c\"": the first field opens with a quote, and the quote before 'b' is
    // kept because no comma follows it. The quote before ',' closes the field. "c\"" does not open
    // with a quote, so it is taken raw, quote and all. A trailing comma adds an empty field, an
    // empty line is one empty field, and an unclosed quote runs to the line's end.
    struct Case {
        const char* line;
        std::vector<std::string> fields;
    } cases[] = {
        {"\"Packet Size (Bytes):\",\"1,048,576\"", {"Packet Size (Bytes):", "1,048,576"}},
        {"\"Bits per second:\",\"2,087,461,728\",\"6,990,506,664\"",
         {"Bits per second:", "2,087,461,728", "6,990,506,664"}},
        {"\"\",\"Writing (Upload)\",\"Reading (Download)\"", {"", "Writing (Upload)", "Reading (Download)"}},
        {"COMPUTER NAME:,X", {"COMPUTER NAME:", "X"}},
        {"\"a,b\",c,\"d\"", {"a,b", "c", "d"}},
        // A quote that Save wrote as it stood ends the field only before a "," or the line's end.
        {"\"Folder or Server IP:\",\"say \"hi\" then\"", {"Folder or Server IP:", "say \"hi\" then"}},
        {"\"a \"b\",c\"", {"a \"b", "c\""}},
        {"\"Status:\",", {"Status:", ""}},
        {"\"Status:\"", {"Status:"}},
        {"", {""}},
        {"\"open", {"open"}},
    };
    // Streaming the line into the failure message names the failing case, since a loop gives no
    // other way to tell which one failed.
    for (const Case& c : cases)
        EXPECT_EQ(resultsFileFields(c.line), c.fields) << c.line;
}

TEST(ResultsFile, LinesEndAtEachKindOfLineEnd)
{
    using Lines = std::vector<std::string>;
    // A final line end does not add an empty line after it.
    EXPECT_EQ(resultsFileLines("a\r\nb\r\n"), (Lines{"a", "b"}));
    EXPECT_EQ(resultsFileLines("a\nb"), (Lines{"a", "b"}));
    EXPECT_EQ(resultsFileLines("a\r\n\r\nb"), (Lines{"a", "", "b"}));
    // An empty text has no lines, unlike resultsFileFields(""), which gives one empty field.
    EXPECT_EQ(resultsFileLines(""), Lines{});
    // CR alone, as older spreadsheets export.
    EXPECT_EQ(resultsFileLines("a\rb\r"), (Lines{"a", "b"}));
    // Two CRs in a row are two line ends, so the empty line between them is kept.
    EXPECT_EQ(resultsFileLines("a\r\rb"), (Lines{"a", "", "b"}));
    // Only CR followed by LF counts as one end. LF followed by CR is two ends, so an empty line
    // falls between "a" and "b".
    EXPECT_EQ(resultsFileLines("a\n\rb\r\n"), (Lines{"a", "", "b"}));
}

TEST(ResultsFile, OpenReadsBackWhatSaveWrote)
{
    // The read starts from the window's current values and returns nothing when the file is
    // refused.
    const std::optional<ShownResults> r = resultsFileRead(kSimultaneousFile, beforeOpen());
    ASSERT_TRUE(r);
    ShownResults expected = simultaneous();
    // The speeds wait for the unit shown now; the unit stays the window's.
    expected.writeSpeed = expected.readSpeed = "";
    expected.unitText = "KBps (Kilo-Bytes)";
    // Comparing through resultsFileText checks every field the writer emits in one expectation.
    EXPECT_EQ(resultsFileText(*r), resultsFileText(expected));
    EXPECT_EQ(r->countLabel, "Streams:");
    EXPECT_EQ(r->timeLabel, "Time / Stream:");
    EXPECT_EQ(r->resultKind, "Maximum");
}

TEST(ResultsFile, OpenMatchesLabels)
{
    // The default member initializers leave the expected fields empty for refused cases, which
    // list only name, text and false.
    struct Case {
        const char* name;
        std::string text;
        bool accepted;
        // Expected after the Open, when accepted.
        const char* computer = "";
        const char* packetSize = "";
        const char* countLabel = "";
        const char* count = "";
        const char* ip = "";
        const char* kind = "";
    } cases[] = {
        {"only the first label ignores case", "\"COMPUTER NAME:\",\"X\"\r\n\"ip address:\",\"127.0.0.9\"\r\n", true,
         "X", "", "Packets:", "", "", "Average"},
        {"the packet length label fills the packet size",
         "\"Computer Name:\",\"Y\"\r\n\"Packet length (Bytes):\",\"1,048,576\"\r\n", true, "Y", "1,048,576",
         "Packets:", "", "", "Average"},
        {"a count label line sets the label, then the count",
         "\"Computer Name:\",\"Z\"\r\n\"Streams:\",\"4\"\r\n\"IP Address:\",\"127.0.0.9\"\r\n", true, "Z", "",
         "Streams:", "4", "127.0.0.9", "Average"},
        {"lines ended by CR alone",
         "\"Computer Name:\",\"V\"\r\"Streams:\",\"4\"\r\"IP Address:\",\"127.0.0.9\"\r", true, "V", "",
         "Streams:", "4", "127.0.0.9", "Average"},
        {"any line's second field picks the kind",
         "Computer Name:,W\r\nPackets:,3\r\nThroughput:,Minimum\r\n", true, "W", "", "Packets:", "3", "",
         "Minimum"},
        {"another first label", "\"Computer:\",\"X\"\r\n\"Packets:\",\"3\"\r\n", false},
        {"a first label without its colon", "\"Computer Name\",\"X\"\r\n", false},
        {"a first line that is not the first", "\r\n\"Computer Name:\",\"X\"\r\n", false},
        {"an empty file", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<ShownResults> r = resultsFileRead(c.text, beforeOpen());
        // ASSERT returns from the whole test, so a wrong acceptance stops here before r is used,
        // and the cases after it are not run.
        ASSERT_EQ(r.has_value(), c.accepted);
        if (!r)
            continue;
        EXPECT_EQ(r->computerName, c.computer);
        EXPECT_EQ(r->packetSize, c.packetSize);
        EXPECT_EQ(r->countLabel, c.countLabel);
        EXPECT_EQ(r->count, c.count);
        EXPECT_EQ(r->ipAddress, c.ip);
        EXPECT_EQ(r->resultKind, c.kind);
        // Values the file does not carry are emptied, the old speed with them.
        EXPECT_EQ(r->status, "");
        EXPECT_EQ(r->writeSpeed, "");
    }
}

TEST(ResultsFile, RefusalText)
{
    // The path goes inside the parentheses as given. The literal's doubled backslashes are single
    // ones in the text.
    EXPECT_EQ(resultsFileRefusedText("C:\\r\\x.csv"),
              "Error reading file (C:\\r\\x.csv)... This file is not a Tarnwell file.");
}

namespace {

struct ExpectedLine {
    std::string text;
    std::vector<std::string> boldRuns;  // the runs in bold, in order
    int points = kReportPoints;
};

// Bold runs are collected in order, and a run with empty text still counts, so the {""} expected
// for blank lines means each one carries a single bold run with no text.
std::vector<std::string> boldRuns(const ReportLine& line)
{
    std::vector<std::string> bold;
    for (const ReportRun& r : line.runs)
        if (r.bold)
            bold.push_back(r.text);
    return bold;
}

} // namespace

TEST(ResultsReport, LinesWeightsAndColumns)
{
    // The title is indented 18 spaces and built from the date field.
    const std::string title = std::string(18, ' ') + "Tarnwell Results (2026-12-15 16:36:36)";
    // The headings start in column 24, the write value's column. "------Writing------" takes 19
    // characters, and four spaces bring the reading heading to column 47.
    const std::string writing = std::string(24, ' ') + "------Writing------    ------Reading------";
    const std::string rule = std::string(24, ' ') + "-------------------    -------------------";
    // Labels are bold and values are not, but the speed line is bold throughout. On the packet
    // size line the value starts in column 16 and, at 9 characters, is padded to column 33 for "
    // Streams: ". The time row reads "Time / Packet" even though timeLabel here says Stream.
    const std::vector<ExpectedLine> expected = {
        {"", {""}},
        {title, {title}},
        {"", {""}},
        {"", {""}},
        {" Computer Name: BENCH-7", {" Computer Name: "}},
        {" IP Address   : 127.0.0.1", {" IP Address   : "}},
        {" MAC Address  : 00-1A-2B-3C-4D-5E", {" MAC Address  : "}},
        {" Packet Size  : 1,048,576        Streams: 2", {" Packet Size  : ", " Streams: "}},
        {" Folder       : C:\\Shared Tests", {" Folder       : "}},
        {" Status       : Finished", {" Status       : "}},
        {"", {""}},
        {"", {""}},
        {writing, {writing}},
        {" Time / Packet        : .0040185               .0012", {" Time / Packet        : "}},
        {" Time to complete     : .008037                .0024", {" Time to complete     : "}},
        {" Bytes per second     : 260,932,716            873,813,333", {" Bytes per second     : "}},
        {" Bits per second      : 2,087,461,728          6,990,506,664", {" Bits per second      : "}},
        {rule, {rule}},
        {" Mbps (Maximum):        1,990.7480             6,666.6666",
         {" Mbps (Maximum):        1,990.7480             6,666.6666"}},
    };
    const std::vector<ReportLine> lines = reportLines(simultaneous(), false);
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].text(), expected[i].text) << "line " << i;
        EXPECT_EQ(boldRuns(lines[i]), expected[i].boldRuns) << "line " << i;
        EXPECT_EQ(lines[i].points, kReportPoints) << "line " << i;
    }
    // The write values start in column 24 and the read values in column 47, however long.
    ShownResults s = simultaneous();
    s.writeTime = "12,345.6789012";
    s.readTime = "";
    s.packetSize = "999,999,999,999,999";
    const std::vector<ReportLine> wide = reportLines(s, false);
    // The empty read value still leaves padding: 24 + 14 = 38, and 9 spaces reach column 47.
    EXPECT_EQ(wide[14].text(), " Time to complete     : 12,345.6789012" + std::string(9, ' '));
    // At 19 characters the value ends in column 35, past column 33, so " Streams: " follows at
    // once and its leading space keeps the two apart.
    EXPECT_EQ(wide[7].text(), " Packet Size  : 999,999,999,999,999 Streams: 2");
    EXPECT_EQ(wide[16].text().find("6,990,506,664"), 47u);
    EXPECT_EQ(wide[18].text().find("6,666.6666"), 47u);
}

TEST(ResultsReport, AdviceFollowsInTenPointWhenAsked)
{
    const std::vector<ReportLine> plain = reportLines(simultaneous(), false);
    const std::vector<ReportLine> tips = reportLines(simultaneous(), true);
    // More than five extra lines means the five-line head below and at least one line of advice
    // are present.
    ASSERT_GT(tips.size(), plain.size() + 5);
    for (std::size_t i = 0; i < plain.size(); ++i)
        EXPECT_EQ(tips[i].text(), plain[i].text());
    // The rule is a space and 90 dashes, 91 characters, the same width that every advice line is
    // held to below.
    const std::vector<std::string> head = {"", " " + std::string(90, '-'), "", " What Do my results mean?", ""};
    for (std::size_t i = 0; i < head.size(); ++i)
        EXPECT_EQ(tips[plain.size() + i].text(), head[i]);
    std::string advice;
    for (std::size_t i = plain.size(); i < tips.size(); ++i) {
        // The head counts as advice too: every line after the results is at kAdvicePoints and has
        // no bold.
        EXPECT_EQ(tips[i].points, kAdvicePoints) << i;
        EXPECT_TRUE(boldRuns(tips[i]).empty()) << i;
        EXPECT_LE(tips[i].text().size(), 91u) << tips[i].text();
        advice += tips[i].text() + "\n";
    }
    // Both tables of typical speeds: the folder's, then the server's.
    const std::size_t folder = advice.find("network folder:"), server = advice.find("TWL Server:");
    ASSERT_NE(folder, std::string::npos);
    ASSERT_NE(server, std::string::npos);
    ASSERT_LT(folder, server);
    struct Row {
        const char* connection;
        const char* toFolder;
        const char* toServer;
    } rows[] = {
        {"100 Mbps", "50-70 Mbps", "60-80 Mbps"},
        {"1000 Mbps (gigabit)", "400-600 Mbps", "600-800 Mbps"},
        {"802.11b (11 Mbps wireless)", "2-4 Mbps", "3-6 Mbps"},
        {"802.11g (54 Mbps wireless)", "20-30 Mbps", "30-50 Mbps"},
    };
    // The folder table is the text between the two headings and the server table runs to the end,
    // so a row found in one cannot be matched in the other.
    const std::string folderTable = advice.substr(folder, server - folder), serverTable = advice.substr(server);
    for (const Row& r : rows) {
        // Each connection is padded to 33 characters: "100 Mbps", at 8 characters, gets 25 spaces
        // before its typical speed.
        const std::string pad(33 - std::string(r.connection).size(), ' ');
        EXPECT_NE(folderTable.find(std::string(r.connection) + pad + r.toFolder + "\n"), std::string::npos)
            << r.connection;
        EXPECT_NE(serverTable.find(std::string(r.connection) + pad + r.toServer + "\n"), std::string::npos)
            << r.connection;
    }
}

TEST(ResultsReport, LayoutColumnsAndPages)
{
    ReportPage page;
    page.left = 100;
    page.top = 50;
    page.results = {30, 50};
    page.advice = {25, 40};
    const std::vector<ReportLine> lines = {
        {kReportPoints, {{" Label: ", true}, {"value", false}}},
        {kReportPoints, {}},
        {kAdvicePoints, {{"  advice", false}}},
        {kReportPoints, {{"", true}, {"x", false}}},
    };
    struct Case {
        const char* name;
        int bottom;
        int pages;
        std::vector<std::pair<int, int>> pageAndY;  // of each run with text
    } cases[] = {
        {"one page when all fit", 50 + 50 + 50 + 40 + 50, 1, {{0, 50}, {0, 50}, {0, 150}, {0, 190}}},
        {"a line that would end past the bottom goes over", 50 + 50 + 50 + 40 + 49, 2,
         {{0, 50}, {0, 50}, {0, 150}, {1, 50}}},
        {"a page shorter than a line still takes one", 60, 4, {{0, 50}, {0, 50}, {2, 50}, {3, 50}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        page.bottom = c.bottom;
        // The blank line has no runs with text and places nothing. The empty bold run on the last
        // line also places nothing, which leaves four placements.
        const ReportLayout layout = reportLayout(lines, page);
        EXPECT_EQ(layout.pages, c.pages);
        ASSERT_EQ(layout.runs.size(), c.pageAndY.size());
        for (std::size_t i = 0; i < layout.runs.size(); ++i) {
            EXPECT_EQ(layout.runs[i].page, c.pageAndY[i].first) << i;
            EXPECT_EQ(layout.runs[i].y, c.pageAndY[i].second) << i;
        }
        // Columns in the character width of the line's size.
        EXPECT_EQ(layout.runs[0].x, 100);
        // 8 is the length of " Label: ", set in the results width of 30.
        EXPECT_EQ(layout.runs[1].x, 100 + 8 * 30);
        EXPECT_EQ(layout.runs[1].run->text, "value");
        EXPECT_EQ(layout.runs[2].points, kAdvicePoints);
        // "x" starts at the left margin, because the empty bold run before it takes no width.
        EXPECT_EQ(layout.runs[3].x, 100);
        EXPECT_FALSE(layout.runs[3].run->bold);
    }
}

// A value too long for the page goes on in lines below, from its own column,
// and no character passes the right edge: the margins hold, whatever the value.
TEST(ResultsReport, LongValuesStayInsideTheMargins)
{
    ReportPage page;
    page.left = 100;
    page.right = 100 + 30 * 30;  // 30 columns
    page.top = 50;
    // The bottom is far enough down that everything stays on one page, so y can only grow. A new
    // page would reset it to the top.
    page.bottom = 10000;
    page.results = {30, 50};
    page.advice = {25, 40};
    ShownResults shown;
    // The value is 213 characters and starts in column 16 of 30, so at most 14 of its characters
    // fit on each line.
    shown.target = "Z:\\" + std::string(210, 'f');
    shown.status = "Finished";
    const std::vector<ReportLine> lines = reportLines(shown, false);
    const ReportLayout layout = reportLayout(lines, page);
    std::string folder;
    // Zero is above page.top, so the first piece always passes the y check.
    int lastY = 0;
    for (const ReportPlacement& p : layout.runs) {
        EXPECT_GE(p.x, page.left);
        // Every line here is at the results size, so 30 is the width of each character.
        EXPECT_LE(p.x + static_cast<int>(p.text.size()) * 30, page.right) << p.text;
        // A placement holds one slice in p.text, while p.run points to the whole run, so each
        // piece is found through its run's full text.
        if (p.run->text == shown.target) {
            EXPECT_EQ(p.x, page.left + 16 * 30);  // under the value's first character
            EXPECT_GT(p.y, lastY);
            lastY = p.y;
            folder += p.text;
        }
        if (p.run->text == "Finished") {
            EXPECT_GT(p.y, lastY) << "the status goes below the whole folder";
        }
    }
    // Joined in order, the pieces must give back the whole value, with no character lost or
    // repeated.
    EXPECT_EQ(folder, shown.target);
}
