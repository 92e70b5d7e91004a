// Table tests of the helpers that carry logic, called directly.
#include "controls.h"
#include "form.h"
#include "fw_base.h"
#include "inifile.h"
#include "netclient.h"
#include "sysinfo.h"
#include "test_files.h"
#include "updatecheck.h"
#include "client/loopback_port.h"

#include <shlobj.h>

#include <algorithm>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// Checks the framework's logic helpers by calling them directly. Most tests walk a table of inputs
// and expected results, so a failure names its case through SCOPED_TRACE or a streamed message.
// The settings-file tests share the IniFiles fixture, which hands each test a fresh temporary
// folder. A few tests rely on things the harness sets up: a small disk and a file on Z: whose
// reads fail, a pinned Windows 7 version, and loopback sockets.
TEST(NumberReading, FollowsTheReadingRule)
{
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"", 0},        {"abc", 0},         {"  42", 42},       {"42abc", 42},     {"-7", -7},
        {"+3", 3},      {"3.25 MB", 3.25},  {".5", 0.5},        {"5.", 5},         {"1,000", 1},
        {" - 3", 0},    {"\t12", 12},       {"9663676416", 9663676416.0},          {"12 34", 12},
        {"1e3", 1},     {"--1", 0},         {"0010", 10},
    };
    // The rule the cases spell out: blanks and tabs are skipped, then come an optional sign,
    // digits and one dot, and reading stops at anything else. So "1,000" is 1, "1e3" is 1 and "5."
    // is 5, while a blank after the sign, as in " - 3", or a second sign gives 0.
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(numberRead(c.text), c.value) << '"' << c.text << '"';
}

TEST(NumberReading, IntegersRoundHalfToEvenAndSaturate)
{
    struct Case {
        const char* text;
        long long value;
    } cases[] = {
        {"2.5", 2}, {"3.5", 4}, {"-2.5", -2}, {"0.5", 0}, {"1.5", 2}, {"2.51", 3},
        {"4294967306", 4294967306LL}, {"99999999999999999999999", 9223372036854775807LL},
        {"-99999999999999999999999", static_cast<long long>(-9223372036854775807LL - 1)},
    };
    // Halves go to the even neighbour, so "2.5" is 2 and "3.5" is 4, while "2.51" is 3; values
    // past the 64-bit range saturate at its ends.
    for (const Case& c : cases)
        EXPECT_EQ(numberReadInt64(c.text), c.value) << c.text;
    // 4294967306 is 2^32 + 10: the 32-bit reader clamps it to 2147483647 instead of wrapping it to
    // 10.
    EXPECT_EQ(numberReadInt("4294967306"), 2147483647);
    EXPECT_EQ(numberReadInt("-4294967306"), -2147483647 - 1);
}

TEST(Rounding, HalvesGoToTheEvenNeighbour)
{
    const double in[] = {0.5, 1.5, 2.5, 112.5, -0.5, -1.5, 1.25 * 90, 7.5, 2.4999, 1e300};
    // 1.25 * 90 is 112.5 and goes to 112, 7.5 goes to 8, and 1e300 saturates at the largest 64-bit
    // value.
    const long long out[] = {0, 2, 2, 112, 0, -2, 112, 8, 2, 9223372036854775807LL};
    for (std::size_t i = 0; i < std::size(in); ++i)
        EXPECT_EQ(roundHalfEven(in[i]), out[i]) << in[i];
    // cwindowScale rounds the same way: 90 * 1.25 is 112.5 giving 112, 3 * 1.25 is 3.75 giving 4,
    // and 5 * 1.5 is 7.5 giving 8.
    EXPECT_EQ(cwindowScale(90, 1.25f), 112);
    EXPECT_EQ(cwindowScale(3, 1.25f), 4);
    EXPECT_EQ(cwindowScale(5, 1.5f), 8);
}

TEST(FontTexts, ShortAndLongForms)
{
    struct Case {
        const char* fontText;
        int logPixelsY;
        const char* face;
        int size, weight;
        bool italic, underline, strike;
    } cases[] = {
        {"Tahoma,8,4", 96, "Tahoma", 8, 400, false, true, false},
        {"Tahoma,9,1", 96, "Tahoma", 9, 700, false, false, false},
        {"Arial,10,15", 96, "Arial", 10, 700, true, true, true},
        {"MS Sans Serif,8,0", 120, "MS Sans Serif", 8, 400, false, false, false},
        {"Tahoma,-12,0,0,0,700,0,0,0,0,3,2,1,34", 96, "Tahoma", 9, 700, false, false, false},
        {"Tahoma,-12,0,0,0,700,0,0,0,0,3,2,1,34", 144, "Tahoma", 6, 700, false, false, false},
        {"MS Sans Serif,-11,0,0,0,400,0,0,0,0,1,2,1,34", 96, "MS Sans Serif", 8, 400, false, false, false},
        {"Courier,-16,0,0,0,400,1,1,1,0,1,2,1,34", 96, "Courier", 12, 400, true, true, true},
        {"", 96, "", 0, 400, false, false, false},
    };
    // The short form face,size,flags takes the size in points as it stands; flag 1 gives weight
    // 700 and 15 sets bold, italic, underline and strike. The long form's negative height turns
    // into points through logPixelsY, so -12 at 96 is 12 * 72 / 96 = 9 and at 144 is 6, and its
    // sixth field is the weight.
    for (const Case& c : cases) {
        FontSpec f = fontSpecParse(c.fontText, c.logPixelsY);
        SCOPED_TRACE(c.fontText);
        EXPECT_EQ(f.face, c.face);
        EXPECT_EQ(f.size, c.size);
        EXPECT_EQ(f.weight, c.weight);
        EXPECT_EQ(f.italic, c.italic);
        EXPECT_EQ(f.underline, c.underline);
        EXPECT_EQ(f.strikeOut, c.strike);
    }
    EXPECT_EQ(fontFromSpec(""), nullptr);
    // The expected height assumes a 96-dpi screen: MulDiv(10, 96, 72) is 13, so lfHeight should be
    // -13.
    HFONT bold = fontFromSpec("Tahoma,10,1");
    ASSERT_NE(bold, nullptr);
    LOGFONTA lf{};
    GetObjectA(bold, sizeof lf, &lf);
    EXPECT_STREQ(lf.lfFaceName, "Tahoma");
    EXPECT_EQ(lf.lfWeight, 700);
    EXPECT_EQ(lf.lfHeight, -MulDiv(10, 96, 72));
    DeleteObject(bold);
}

TEST(Anchors, EdgeRules)
{
    // A parent grows from 200 to 300 wide.
    EXPECT_DOUBLE_EQ(anchorEdge("FL", 10, 200, 300), 10);
    // FR keeps the distance from the right edge: 190 is 10 short of 200, so it lands 10 short of
    // 300.
    EXPECT_DOUBLE_EQ(anchorEdge("FR", 190, 200, 300), 290);
    EXPECT_DOUBLE_EQ(anchorEdge("F50", 190, 200, 300), 240);
    // S scales in proportion, 50 * 300 / 200 = 75, and an unknown code gives 0.
    EXPECT_DOUBLE_EQ(anchorEdge("S", 50, 200, 300), 75);
    EXPECT_DOUBLE_EQ(anchorEdge("X", 50, 200, 300), 0);
    EXPECT_DOUBLE_EQ(anchorEdge("S", 50, 0, 300), 50);  // captured at size 0: left alone
}

TEST(ErrorNumbers, SystemAndSocketCodes)
{
    struct Case {
        DWORD code;
        int number;
    } cases[] = {{0, 0},   {2, 53},  {18, 53}, {3, 76},  {4, 67},  {5, 70},  {32, 70}, {36, 70}, {6, 51},
                 {24, 51}, {8, 7},   {14, 7},  {15, 68}, {20, 68}, {16, 75}, {37, 75}, {17, 74}, {21, 71},
                 {23, 72}, {25, 72}, {31, 72}, {34, 72}, {35, 72}, {38, 62}, {39, 61}, {112, 61}, {87, 5},
                 {40, 75}, {183, 75}, {1224, 75}};
    // System codes fold into a smaller set of numbers: file-not-found codes such as 2 give 53, 3
    // gives 76, and access and sharing failures such as 5 and 32 give 70; errorText then names
    // each number.
    for (const Case& c : cases)
        EXPECT_EQ(errorNumberFromSystem(c.code), c.number) << c.code;
    // Refused and timed-out connections, 10061 and 10060, both give 57, the number tcpOpenBy
    // returns in the network test.
    EXPECT_EQ(errorNumberFromSocket(10061), 57);
    EXPECT_EQ(errorNumberFromSocket(10060), 57);
    EXPECT_EQ(errorNumberFromSocket(10036), 70);
    EXPECT_STREQ(errorText(53), "File not found");
    EXPECT_STREQ(errorText(0), "No Error");
    EXPECT_EQ(errorNumberAndText(53), "(53) File not found");
    EXPECT_EQ(errorNumberAndText(76), "(76) Path not found");
}

TEST(Edition, TextFromVersionRecords)
{
    struct Case {
        DWORD platform, major, minor;
        BYTE product;
        WORD suite;
        const char* csd;
        bool win8;
        const char* text;
    } cases[] = {
        {2, 6, 1, VER_NT_WORKSTATION, 0, "Service Pack 1", true, "Microsoft Windows 7, Professional Service Pack 1"},
        {2, 6, 1, VER_NT_WORKSTATION, 0x200, "", true, "Microsoft Windows 7, Home Edition "},
        {2, 6, 2, VER_NT_WORKSTATION, 0, "", true, "Microsoft Windows 8, Professional "},
        {2, 6, 3, VER_NT_WORKSTATION, 0, "", true, "Microsoft Windows 8, Professional "},
        {2, 6, 2, VER_NT_WORKSTATION, 0, "", false, "Professional "},
        {2, 6, 0, VER_NT_WORKSTATION, 0, "Service Pack 2", true, "Microsoft Windows Vista, Professional Service Pack 2"},
        {2, 10, 0, VER_NT_WORKSTATION, 0, "", true, "Professional "},
        {2, 5, 1, VER_NT_WORKSTATION, 0, "Service Pack 3", true, "Microsoft Windows XP Professional Service Pack 3"},
        {2, 5, 2, VER_NT_SERVER, 0x80, "", true, "Microsoft Windows Server 2003 Family, Datacenter Edition "},
        {2, 5, 2, VER_NT_SERVER, 0x2, "", true, "Microsoft Windows Server 2003 Family, Enterprise Edition "},
        {2, 5, 2, VER_NT_DOMAIN_CONTROLLER, 0x400, "", true, "Microsoft Windows Server 2003 Family, Web Edition "},
        {2, 5, 2, VER_NT_SERVER, 0, "", true, "Microsoft Windows Server 2003 Family, Standard Edition "},
        {2, 5, 0, VER_NT_SERVER, 0, "", true, "Microsoft Windows 2000  Server "},
        {2, 5, 0, VER_NT_SERVER, 0x2, "", true, "Microsoft Windows 2000 Advanced Server "},
        {2, 6, 1, VER_NT_SERVER, 0x2, "", true, "Microsoft Windows 7, Server, Enterprise Edition "},
        {2, 4, 0, VER_NT_WORKSTATION, 0, "Service Pack 6", true, "Microsoft Windows NT 4.0Workstation Service Pack 6"},
        {1, 4, 0, 0, 0, " C", true, "Microsoft Windows 95 OSR2 "},
        {1, 4, 10, 0, 0, " A ", true, "Microsoft Windows 98 Second Edition"},
        {1, 4, 90, 0, 0, "", true, "Microsoft Windows Millennium Edition "},
        {0, 3, 1, 0, 0, "", true, ""},
    };
    // The version record is filled by hand, so editionTextFrom is tested on each Windows family
    // without asking the running system; the win8 flag decides whether 6.2 is named, and trailing
    // blanks are part of the expected text.
    for (const Case& c : cases) {
        OSVERSIONINFOEXA v{};
        v.dwOSVersionInfoSize = sizeof v;
        v.dwPlatformId = c.platform;
        v.dwMajorVersion = c.major;
        v.dwMinorVersion = c.minor;
        v.wProductType = c.product;
        v.wSuiteMask = c.suite;
        copyCut(v.szCSDVersion, sizeof v.szCSDVersion, c.csd);
        EXPECT_EQ(editionTextFrom(v, c.win8), c.text);
    }
}

// ---- settings files ---------------------------------------------------------------

class IniFiles : public ::testing::Test {
protected:
    std::string dir;
    // Each test gets a fresh folder; names are appended to dir with no separator added, so its
    // value is taken to end in one.
    void SetUp() override { dir = testTempFolder("tw_ini"); }
    std::string write(const std::string& name, const std::string& text)
    {
        std::string path = dir + name;
        writeFile(path, text);
        return path;
    }
};

TEST_F(IniFiles, KeyAndSectionLookupsAgreeWithTheProfileFunctions)
{
    std::string f = write("a.ini",
                          "[Default Settings]\r\nPackets=10\r\nEmpty=\r\n  spaced  = 3\r\n\r\n"
                          "[Registration Information]\r\nversion=3.5.0\r\n[Later]\r\nLateKey=1\r\n"
                          "[Settings] \r\nPortNumber=9\r\n");
    struct Case {
        const char* section;
        const char* key;
        int exists;
    } cases[] = {
        {"Default Settings", "Packets", 1}, {"default settings", "PACKETS", 1}, {"Default Settings", "Empty", 1},
        {"Default Settings", "spaced", 1},  {"Default Settings", "LateKey", 0}, {"Default Settings", "Pack", 0},
        {"Registration Information", "Version", 1}, {"Later", "LateKey", 1},   {"Settings", "Port", 0},
        {"Settings", "PortNumber", 1},      {"Missing", "Packets", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        // Lookups ignore case and the blanks around a key, and match whole names only, so "Pack"
        // misses Packets. They find a key with an empty value, find no key from a later section,
        // and match the heading "[Settings] " despite its trailing blank.
        EXPECT_EQ(iniKeyExists(f, c.section, c.key), c.exists);
        // The profile functions read the same keys that the lookup finds.
        std::string viaProfile = iniRead(f, c.section, c.key, "<none>");
        // A key that exists must read as something other than the default given.
        EXPECT_EQ(viaProfile != "<none>", c.exists == 1);
    }
    EXPECT_EQ(iniSectionExists(f, "settings"), 1);
    EXPECT_EQ(iniSectionExists(f, "Default Settings"), 1);
    EXPECT_EQ(iniSectionExists(f, "Default"), 0);
    // Names come back in file order, joined by CRLF with none after the last.
    EXPECT_EQ(iniSectionNames(f), "Default Settings\r\nRegistration Information\r\nLater\r\nSettings");
    EXPECT_EQ(iniKeyExists(dir + "missing.ini", "Default Settings", "Packets"), 0);
    EXPECT_EQ(iniSectionNames(dir + "missing.ini"), "");
}

TEST_F(IniFiles, ReadWriteAndDelete)
{
    std::string f = dir + "b.ini";
    DeleteFileA(f.c_str());
    EXPECT_EQ(iniRead(f, "S", "K", "dflt"), "dflt");
    EXPECT_NE(iniWrite(f, "S", "K", "value"), 0);
    EXPECT_NE(iniWrite(f, "S", "Long", std::string(20000, 'x')), 0);
    EXPECT_EQ(iniRead(f, "S", "K", ""), "value");
    EXPECT_EQ(iniRead(f, "S", "Long", ""), std::string(20000, 'x'));
    EXPECT_EQ(iniKeyExists(f, "S", "K"), 1);
    iniDeleteKey(f, "S", "K");
    EXPECT_EQ(iniKeyExists(f, "S", "K"), 0);
    iniDeleteSection(f, "S");
    EXPECT_EQ(iniSectionExists(f, "S"), 0);

    std::string missing = dir + "never.ini";
    DeleteFileA(missing.c_str());
    // Deleting from a file that is not there reports 0 and does not create the file.
    EXPECT_EQ(iniDeleteKey(missing, "S", "K"), 0);
    EXPECT_FALSE(fileExists(missing));
}

// Values come back as written, quotes and all, while a hand-written pair of
// quotes around a value is read away as the profile functions do; a default
// comes back as given.
TEST_F(IniFiles, ValuesReadBackAsWritten)
{
    // The hand-written lines hold a pair of double quotes, a pair of single quotes, an opening
    // quote with no close, and a key and a value with blanks around them.
    std::string f = write("q.ini", "[S]\r\nHand=\"quoted\"\r\nSingle='x'\r\nOpen=\"half\r\n  Blanks  =  a b  \r\n");
    const std::string written[] = {"\"quoted\"", "'x'", "\"", "\"\"", "a \"b\" c", "plain"};
    for (const std::string& v : written) {
        SCOPED_TRACE(v);
        ASSERT_NE(iniWrite(f, "S", "W", v), 0);
        // Each written value, a lone quote and an empty pair included, must read back unchanged.
        EXPECT_EQ(iniRead(f, "S", "W", ""), v);
    }
    EXPECT_EQ(iniRead(f, "S", "Hand", ""), "quoted");
    EXPECT_EQ(iniRead(f, "S", "Single", ""), "x");
    // A quote with no partner stays; on the next line, the blanks around the key and the value go
    // while the inner blank stays.
    EXPECT_EQ(iniRead(f, "S", "Open", ""), "\"half");
    EXPECT_EQ(iniRead(f, "s", "BLANKS", ""), "a b");
    EXPECT_EQ(iniRead(f, "S", "Missing", "\"found\" "), "\"found\" ");
}

// A value that holds line breaks (put into a field by another program) is
// written on its one line, each break a blank: it can begin no key or
// section of its own, for a new key, a changed one or a new section.
TEST_F(IniFiles, ALineBreakInAValueStaysInItsValue)
{
    const std::string text = "[Email Settings]\r\nServer=mail.test\r\n[Network Scan]\r\n";
    const struct {
        const char* section;
        const char* key;
        std::string value;
        std::string reads;
        std::size_t lines;  // of the file after the write: its three and the key's one, or a heading and a key
    } cases[] = {
        {"Network Scan", "00-1A-2B-3C-4D-5E_Name", "evil\r\n[Email Settings]\r\nServer=attacker.test",
         "evil [Email Settings] Server=attacker.test", 4},
        {"Email Settings", "From", "a@b\r\n[Email Settings]\r\nServer=attacker.test", "a@b [Email Settings] Server=attacker.test", 4},
        {"Email Settings", "Server", "x\nServer=attacker.test", "x Server=attacker.test", 3},
        {"Default Settings", "TestFolder", "C:\\t\r[Email Settings]\rServer=attacker.test\r\n",
         "C:\\t [Email Settings] Server=attacker.test", 5},
        {"Email Settings", "To", "\r\n\n\r", "", 4},
        {"Email Settings", "User", "\"me\"\r\n", "\"me\"", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        // breaks.ini is rewritten from text for every case, so no case sees another's write.
        std::string f = write("breaks.ini", text);
        ASSERT_NE(iniWrite(f, c.section, c.key, c.value), 0);
        EXPECT_EQ(iniRead(f, c.section, c.key, "<none>"), c.reads);
        // Server in Email Settings keeps mail.test unless the case writes Server itself.
        EXPECT_EQ(iniRead(f, "Email Settings", "Server", "<none>"), c.key == std::string("Server") ? c.reads : "mail.test");
        const std::string names = iniSectionNames(f);
        // find equal to rfind means the heading appears once, so no second Email Settings section
        // was made.
        EXPECT_EQ(names.find("Email Settings"), names.rfind("Email Settings")) << names;
        const std::string after = readFile(f);
        // The first case ends with 4 lines, the 3 of text plus the key; the Default Settings case
        // adds a heading and a key for 5; rewriting Server in place keeps 3.
        EXPECT_EQ(static_cast<std::size_t>(std::count(after.begin(), after.end(), '\n')), c.lines) << after;
        // The file must hold as many CRs as LFs, so a lone bare CR or LF left from a value would
        // show up as a mismatch.
        EXPECT_EQ(std::count(after.begin(), after.end(), '\r'), std::count(after.begin(), after.end(), '\n')) << after;
    }
}

// Each change goes into its own section, in place or at its section's end.
TEST(IniText, ChangesKeepTheRestOfTheText)
{
    // iniTextChange edits text in memory. Section and key match in any case. A new key goes after
    // its section's last key but before a trailing blank line, and a section with no final break
    // gets one first. An unknown section is appended, and the blanks around a value are trimmed.
    const std::string text = "[A]\r\nx=1\r\n\r\n[B]\r\ny=2";
    struct Case {
        IniChange change;
        std::string result;
    } cases[] = {
        {{"a", "X", "5"}, "[A]\r\nx=5\r\n\r\n[B]\r\ny=2"},
        {{"A", "z", "3"}, "[A]\r\nx=1\r\nz=3\r\n\r\n[B]\r\ny=2"},
        {{"B", "z", "3"}, "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\nz=3\r\n"},
        {{"C", "z", "3"}, "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n[C]\r\nz=3\r\n"},
        {{"B", "z", "  blanks  "}, "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\nz=blanks\r\n"},
        {{"A", "x", std::nullopt}, "[A]\r\n\r\n[B]\r\ny=2"},
        {{"C", "x", std::nullopt}, text},
    };
    // A nullopt value deletes the key's line and keeps the blank line after it; deleting in a
    // missing section changes nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change.section + "/" + c.change.key);
        EXPECT_EQ(iniTextChange(text, c.change), c.result);
    }
    // Blank lines at the end are dropped before a new section is appended.
    EXPECT_EQ(iniTextChange("[A]\r\nx=1\r\n\r\n\r\n", {"C", "z", "3"}), "[A]\r\nx=1\r\n[C]\r\nz=3\r\n");
    // A section goes with its heading, keys and blank lines up to the next heading; deleting B,
    // the last section, leaves A's blank line.
    EXPECT_EQ(iniTextDeleteSection(text, "a"), "[B]\r\ny=2");
    EXPECT_EQ(iniTextDeleteSection(text, "B"), "[A]\r\nx=1\r\n\r\n");
}

// On a disk with no room left a write fails and the file stays whole, with
// no copy left beside it.
TEST_F(IniFiles, AFullDiskLeavesTheFileAsItWas)
{
    const std::string disk = "Z:\\tmp\\tw-small-disk\\";
    // The small disk comes from the harness; without it the test stops with a hint.
    ASSERT_NE(GetFileAttributesA(disk.c_str()), INVALID_FILE_ATTRIBUTES) << "run the tests through scripts/test";
    const std::string f = disk + "full.ini";
    std::string before = "[Registration Information]\r\nVersion=3.5.0\r\n[Default Settings]\r\n";
    // 400 lines of 27 to 29 bytes make a file of about 11.5 KB.
    for (int i = 0; i < 400; ++i)
        before += "Key" + std::to_string(i) + "=" + std::string(20, 'v') + "\r\n";
    writeFile(f, before);
    {
        // While full is in scope, both a write and a delete must fail, leave the bytes as they
        // were and leave no .new file beside them.
        FullDisk full(disk);
        EXPECT_EQ(iniWrite(f, "Default Settings", "Added", std::string(9000, 'n')), 0);
        EXPECT_EQ(iniDeleteKey(f, "Default Settings", "Key0"), 0);
        EXPECT_EQ(readFile(f), before);
        EXPECT_FALSE(fileExists(f + ".new"));
    }
    // Once full is gone, writing works again on the same file.
    EXPECT_NE(iniWrite(f, "Default Settings", "Added", "1"), 0);
    EXPECT_EQ(iniRead(f, "Default Settings", "Added", ""), "1");
    DeleteFileA(f.c_str());
}

// A file that another handle keeps from being read, or holds a lock on, is
// not written: a write goes on only from what the file holds, and says why
// it did not. A file that is not there is written new.
TEST_F(IniFiles, AFileThatCannotBeReadOrIsLockedIsNotWritten)
{
    const std::string before = "[A]\r\nkept=1\r\n[B]\r\nother=2\r\n";
    struct Case {
        const char* name;
        DWORD share;
        DWORD lockFlags;  // LockFileEx's, or ~0 for no lock
        DWORD error;
    } cases[] = {
        // Opened for writing by the other handle, not for reading: the replace alone would go through.
        {"held from reading", FILE_SHARE_WRITE | FILE_SHARE_DELETE, ~DWORD{0}, ERROR_SHARING_VIOLATION},
        {"locked whole", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, LOCKFILE_EXCLUSIVE_LOCK,
         ERROR_LOCK_VIOLATION},
        // Others may read it, none may write it.
        {"locked for reading only", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0, ERROR_LOCK_VIOLATION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string f = write("held.ini", before);
        // The other handle opens with read and write access and the case's sharing; the first case
        // leaves out FILE_SHARE_READ, so no reader can open the file.
        HANDLE other = CreateFileA(f.c_str(), GENERIC_READ | GENERIC_WRITE, c.share, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(other, INVALID_HANDLE_VALUE);
        OVERLAPPED at{};
        if (c.lockFlags != ~DWORD{0}) {
            // The lock spans bytes 0 to 999, beyond this short file's end, and
            // LOCKFILE_FAIL_IMMEDIATELY makes a failed lock fail the test rather than wait.
            ASSERT_TRUE(LockFileEx(other, c.lockFlags | LOCKFILE_FAIL_IMMEDIATELY, 0, 1000, 0, &at));
        }
        // Cleared so the check sees the error iniWrite leaves, not an older one.
        SetLastError(0);
        EXPECT_EQ(iniWrite(f, "A", "kept", "changed"), 0);
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_FALSE(fileExists(f + ".new"));
        if (c.lockFlags != ~DWORD{0})
            UnlockFileEx(other, 0, 1000, 0, &at);
        CloseHandle(other);
        EXPECT_EQ(readFile(f), before);
    }
    const std::string fresh = dir + "fresh.ini";
    DeleteFileA(fresh.c_str());
    EXPECT_NE(iniWrite(fresh, "A", "new", "1"), 0);
    EXPECT_EQ(readFile(fresh), "[A]\r\nnew=1\r\n");
}

TEST(Registry, ReadsBoundedStringsOnly)
{
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\TarnwellTest", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    std::string longValue(2000, 'r');
    // 2001 bytes: the 2000 characters and their terminator.
    RegSetValueExA(key, "Long", 0, REG_SZ, reinterpret_cast<const BYTE*>(longValue.c_str()), 2001);
    RegSetValueExA(key, "Short", 0, REG_SZ, reinterpret_cast<const BYTE*>("abc"), 4);
    // A full buffer's worth with no terminator.
    std::string raw(1023, 'u');
    RegSetValueExA(key, "Unterminated", 0, REG_SZ, reinterpret_cast<const BYTE*>(raw.data()), 1023);
    DWORD number = 5;
    RegSetValueExA(key, "Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    RegCloseKey(key);

    // A null root reaches the key made under HKEY_CURRENT_USER, and leading and trailing
    // backslashes in the path are accepted.
    EXPECT_EQ(registryReadString(nullptr, "\\Software\\TarnwellTest\\", "Short", "d"), "abc");
    EXPECT_EQ(registryReadString(HKEY_CURRENT_USER, "Software\\TarnwellTest", "Missing", "d"), "d");
    EXPECT_EQ(registryReadString(nullptr, "Software\\NoSuchKeyHere", "Short", "d"), "d");
    EXPECT_EQ(registryReadString(nullptr, "Software\\TarnwellTest", "Number", "d"), "d");
    EXPECT_EQ(registryReadString(nullptr, "Software\\TarnwellTest", "Long", "d"), "d");  // longer than the buffer
    // The 1023 unterminated bytes come back exactly, with nothing read past them.
    EXPECT_EQ(registryReadString(nullptr, "Software\\TarnwellTest", "Unterminated", "d"), raw);
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\TarnwellTest");
}

TEST(FileDialogs, FilterAndDefaultExtension)
{
    // Each '|' becomes a NUL and the list ends in two; the expected string states its length, 45,
    // because a literal with embedded NULs would stop at the first.
    EXPECT_EQ(fileDialogFilter("CSV Files (*.csv)|*.csv|All Files (*.*)|*.*|"),
              std::string("CSV Files (*.csv)\0*.csv\0All Files (*.*)\0*.*\0\0", 45));
    // The extension loses its "*." or "." and keeps at most 9 characters, as "abcdefghijkl" shows.
    EXPECT_EQ(fileDialogDefaultExtension("*.CSV"), "CSV");
    EXPECT_EQ(fileDialogDefaultExtension(".txt"), "txt");
    EXPECT_EQ(fileDialogDefaultExtension("abcdefghijkl"), "abcdefghi");
    char tmp[MAX_PATH];
    GetTempPathA(sizeof tmp, tmp);
    // Only an existing folder passes: the temp folder does, while an empty path and a missing
    // subfolder do not.
    EXPECT_TRUE(browseForFolderAcceptable(tmp));
    EXPECT_FALSE(browseForFolderAcceptable(""));
    EXPECT_FALSE(browseForFolderAcceptable(std::string(tmp) + "no_such_folder_here"));
}

TEST(System, VersionsAndFolders)
{
    // The harness pins Windows 7 for the test programs.
    EXPECT_DOUBLE_EQ(osVersionNumber(), 6.01);
    EXPECT_EQ(windowsEditionText().substr(0, 19), "Microsoft Windows 7");
    EXPECT_GT(comctlVersionNumber(), 5.0);
    EXPECT_FALSE(specialFolderPath(CSIDL_APPDATA).empty());
    HMODULE module = nullptr;
    std::string cls;
    // With no place for the module nothing is loaded and 0 comes back; with one, the library loads
    // and its class name is reported.
    EXPECT_EQ(richEditLoadLibrary(nullptr, &cls), 0);
    ASSERT_EQ(richEditLoadLibrary(&module, &cls), 1);
    EXPECT_EQ(cls, "RichEdit50W");
    FreeLibrary(module);
    EXPECT_TRUE(winsockStartup());
    EXPECT_TRUE(winsockStartup());
}

TEST(UpdateCheck, RequestReplyAndVersionRules)
{
    // The request comes in two pieces: the request line, then the blank line that ends the
    // headers.
    EXPECT_EQ(updateRequestPieces("http://127.0.0.1/files/T.ver"),
              (std::vector<std::string>{"GET  http://127.0.0.1/files/T.ver  HTTP/1.0\r\n", "\r\n"}));
    struct Case {
        const char* reply;
        const char* body;
    } replies[] = {
        {"HTTP/1.1 200 OK\r\nServer: x\r\n\r\n3.6\r\n", "3.6\r\n"},
        {"HTTP/1.0 200\r\n\r\n4", "4"},
        {"HTTP/1.1 200 OK\r\nA: b\r\n\r\n3.6\r\n\r\nmore", "3.6\r\n\r\nmore"},
        {"HTTP/1.1 200 OK\r\nA: b\r\n", ""},                           // headers only
        {"HTTP/1.1 404 Not Found\r\n\r\n404 page not found", ""},       // only a 200 counts
        {"HTTP/1.1 2000 OK\r\n\r\n3.6", ""},
        {"HTTP/2.0 200 OK\r\n\r\n3.6", ""},
        {"3.6\r\n\r\n3.6", ""},
        {"", ""},
    };
    // A body comes back only after an HTTP/1.0 or HTTP/1.1 status line with code exactly 200 and a
    // blank line; anything else, headers alone included, gives an empty body.
    for (const Case& c : replies)
        EXPECT_EQ(updateReplyBody(c.reply), c.body) << c.reply;
    struct Version {
        const char* published;
        UpdateOutcome outcome;
    } versions[] = {
        {"3.6\r\n", UpdateOutcome::newer},  {"3.51", UpdateOutcome::newer},     {"4", UpdateOutcome::newer},
        {"3.5", UpdateOutcome::latest},     {"3.5.1", UpdateOutcome::latest},   {"3.10", UpdateOutcome::latest},
        {" 3.4", UpdateOutcome::latest},    {"", UpdateOutcome::notAvailable},  {"v3.6", UpdateOutcome::notAvailable},
    };
    // Versions compare as numbers against 3.5: 3.51 and 4 are newer, 3.10 is 3.1 and 3.5.1 reads
    // as 3.5, so both count as latest, and text that reads as no number gives notAvailable.
    for (const Version& v : versions)
        EXPECT_EQ(updateOutcomeOf(v.published, "3.5"), v.outcome) << v.published;
}

namespace {

ULONGLONG msSince(ULONGLONG start) { return GetTickCount64() - start; }

} // namespace

TEST(NetClient, OneDeadlineHoldsTheConnectAndATricklingReply)
{
    ASSERT_TRUE(winsockStartup());
    {
        // Nobody accepts: once the listener's queue is full, a connect never
        // completes, and the system would retry it for two minutes.
        int port = 0;
        SOCKET listener = loopbackListener(1, port);
        std::vector<SOCKET> queued;
        SOCKET s = INVALID_SOCKET;
        // Connects until one fails within its second, up to 16 tries; the failure shows the queue
        // is full, and a run of 16 successes fails the assert below.
        while (queued.size() < 16 && tcpOpenBy("127.0.0.1", port, tcpDeadlineIn(1000), s) == 0)
            queued.push_back(s);
        ASSERT_LT(queued.size(), 16u) << "the queue never filled";
        const ULONGLONG start = GetTickCount64();
        // With the queue full, a 2-second deadline must end the connect with 57 after at least 1.5
        // s and well before the system's own retries would finish.
        EXPECT_EQ(tcpOpenBy("127.0.0.1", port, tcpDeadlineIn(2000), s), 57);
        EXPECT_GE(msSince(start), 1500u);
        EXPECT_LT(msSince(start), 20000u);
        for (SOCKET q : queued)
            closesocket(q);
        closesocket(listener);
    }
    {
        // One byte every 100 ms for 10 s: each byte would renew a wait of its own.
        int port = 0;
        SOCKET listener = loopbackListener(1, port);
        std::atomic<bool> done{false};
        std::thread host([&] {
            SOCKET c = accept(listener, nullptr, nullptr);
            // The host sends one byte every 100 ms, 100 bytes in all, until done is set or a send
            // fails.
            for (int k = 0; k < 100 && !done && send(c, "x", 1, 0) == 1; ++k)
                Sleep(100);
            closesocket(c);
        });
        SOCKET s = INVALID_SOCKET;
        const ULONGLONG start = GetTickCount64();
        // One deadline of 1.5 s is shared by the connect, the send and the receive.
        const ULONGLONG deadline = tcpDeadlineIn(1500);
        ASSERT_EQ(tcpOpenBy("127.0.0.1", port, deadline, s), 0);
        EXPECT_TRUE(tcpSendAll(s, "GET\r\n", deadline));
        std::string text;
        // The trickle keeps data arriving, yet the receive must end as timedOut well under 6 s,
        // with some bytes already in text.
        EXPECT_EQ(tcpReceiveAll(s, 4096, 64, text, deadline), TcpReceiveEnd::timedOut);
        EXPECT_LT(msSince(start), 6000u);
        EXPECT_FALSE(text.empty());
        // done stops the host's loop, and closing s makes its next send fail, so join returns
        // soon.
        done = true;
        closesocket(s);
        host.join();
        closesocket(listener);
    }
}

// An append begins on a line of its own, however the file ended; a file
// that ends in a line break, or is empty, gets only the text.
TEST(FileAppender, ATextStartsOnALineOfItsOwn)
{
    const std::string path = testTempFolder("fw_append") + "log.csv";
    struct Case {
        const char* before;
        const char* after;
    } cases[] = {
        {"", "row\r\n"},
        {"a\r\n", "a\r\nrow\r\n"},
        {"a\n", "a\nrow\r\n"},
        {"a", "a\r\nrow\r\n"},
        {"a\r", "a\r\nrow\r\n"},
        {"a\r\nb", "a\r\nb\r\nrow\r\n"},
    };
    // Each case starts from its own text. A file that is empty or ends in LF or CRLF gets the row
    // as it is, while "a" gets a CRLF first and "a\r" gets only the LF it lacks.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        writeFile(path, c.before);
        // Nothing to write: the file stays as it is, line break or not.
        EXPECT_EQ(fileAppendWholeTo(path, ""), 0u);
        EXPECT_EQ(readFile(path), c.before);
        EXPECT_EQ(fileAppendWholeTo(path, "row\r\n"), 0u);
        EXPECT_EQ(readFile(path), c.after);
    }
    DeleteFileA(path.c_str());
}

// The whole-file reader: all of a file, only the start of one past its
// bound, and a file whose read fails, which is no file read.
TEST(FileReader, WholeBoundedAndFailedRead)
{
    const std::string path = testTempFolder("fw_read") + "file.bin";
    std::string content;
    for (int i = 0; i < 200000; ++i)
        content += static_cast<char>('a' + i % 26);
    writeFile(path, content);

    std::string read;
    EXPECT_TRUE(fileReadAll(path, read));
    EXPECT_TRUE(read == content) << read.size();
    const std::size_t bounds[] = {0, 10, 65535, 65536, 199999, 200000, 300000};
    for (std::size_t most : bounds) {
        EXPECT_TRUE(fileReadAll(path, read, most)) << most;
        // With a bound of most bytes, the reader returns most + 1 of them, e.g. 11 for 10, and a
        // bound at or past the size gives the whole file, since substr stops at the end.
        EXPECT_TRUE(read == content.substr(0, most + 1)) << most << ": " << read.size();
    }
    DeleteFileA(path.c_str());

    // A file that opens but whose reads fail: this process's memory, unmapped where it starts.
    read = "left over";
    SetLastError(0);
    // The read must fail, set an error, and empty the string rather than leave its old text.
    EXPECT_FALSE(fileReadAll("Z:\\proc\\self\\mem", read));
    EXPECT_NE(GetLastError(), 0u);
    EXPECT_EQ(read, "");
}

TEST(Clipboard, ACopyWaitsOutAClipboardHeldOpenElsewhere)
{
    // This thread holds the clipboard open, as a clipboard viewer does for a
    // moment, and lets go 200 ms after another thread starts a copy: long
    // enough for the copy to find it busy, well within what the copy waits.
    ASSERT_TRUE(OpenClipboard(nullptr));
    // A manual-reset event that the copier sets as it starts, so the Sleep below begins once the
    // copy is under way.
    HANDLE copying = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE copied = nullptr;
    std::thread copier([&] {
        SetEvent(copying);
        copied = clipboardSetText("copied while held");
    });
    EXPECT_EQ(WaitForSingleObject(copying, 10000), WAIT_OBJECT_0);
    Sleep(200);
    CloseClipboard();
    copier.join();
    CloseHandle(copying);
    EXPECT_NE(copied, nullptr);
    std::string text;
    // Reading CF_TEXT back confirms the text reached the clipboard, not only that the call
    // returned.
    if (OpenClipboard(nullptr)) {
        if (HANDLE data = GetClipboardData(CF_TEXT)) {
            text = static_cast<const char*>(GlobalLock(data));
            GlobalUnlock(data);
        }
        CloseClipboard();
    }
    EXPECT_EQ(text, "copied while held");
}
