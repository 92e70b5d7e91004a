// The real Tarnwell.exe, copied into a program folder of its own, started
// with settings-file fixtures and command lines, and driven from outside.
#include "HelpWindow.h"
#include "MainWindow.h"
#include "installed_program.h"

#include "fw_base.h"
#include "inifile.h"
#include "sysinfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace {

constexpr const char* kInvalidCaption = "Invalid Command Line Options";
constexpr const char* kHelpClass = "FORM_TARNWELL_HELPTWL_CLASS:";
constexpr DWORD kNoBoxWait = 5000;  // how long a box that does not come is waited for
// The sandbox mounts a 4 MiB disk here, for the tests that fill it.
constexpr const char* kSmallDisk = "Z:\\tmp\\tw-small-disk";

std::string settingsFolder(const std::string& file) { return file.substr(0, file.rfind('\\') + 1); }

std::string userFolder() { return specialFolderPath(CSIDL_APPDATA) + "\\Kestrova\\Tarnwell\\"; }

// The command-line help: the help window on "Command Line Mode", closed
// after its text was read. The selected topic's title, a line end and the
// text; "" when no help window came.
std::string takeCommandLineHelp(const DriverProcess& p)
{
    HWND help = driverWaitWindow(p.pid(), kHelpClass, "Tarnwell Help", kWait);
    if (!help)
        return "";
    HWND pane = driverFindChild(help, IDC_HELP_TEXT);
    driverWaitFor([&] { return !driverText(pane).empty(); });
    std::string shown = driverTreeSelection(driverFindChild(help, IDC_HELP_TREE)).text + "\n" + driverText(pane);
    driverClose(help);
    return shown;
}

std::string invalidText(const std::string& lines)
{
    return "Some Command Line Options are invalid...          \r\n\r\n" + lines + "\r\nPlease fix your command line.";
}

// What the main window shows of the settings.
struct Shown {
    std::vector<std::string> targets;
    std::string target, count, packetSize, countLabel, timeLabel;
    int units = -2;
    bool logResults = false, average = false, maximum = false, averageEnabled = false;
};

Shown readMain(HWND form)
{
    Shown s;
    HWND target = driverFindChild(form, IDC_MAIN_TARGET);
    s.targets = driverComboItems(target);
    s.target = driverText(target);
    s.count = driverText(driverFindChild(form, IDC_MAIN_COUNT));
    s.packetSize = driverText(driverFindChild(form, IDC_MAIN_PACKET_SIZE));
    s.countLabel = driverText(driverFindChild(form, IDC_MAIN_COUNT_LABEL));
    s.timeLabel = driverText(driverFindChild(form, IDC_MAIN_TIME_LABEL));
    s.units = driverComboSelection(driverFindChild(form, IDC_MAIN_UNITS));
    s.logResults = driverIsChecked(driverFindChild(form, IDC_MAIN_LOG_RESULTS));
    s.average = driverIsChecked(driverFindChild(form, IDC_MAIN_AVERAGE));
    s.maximum = driverIsChecked(driverFindChild(form, IDC_MAIN_MAXIMUM));
    s.averageEnabled = driverIsEnabled(driverFindChild(form, IDC_MAIN_AVERAGE));
    return s;
}

// A graphical start: the main window's contents, then the close box.
Shown graphicalRun(const Install& in, const std::string& expectBoxCaption = "", std::string* boxText = nullptr)
{
    DriverProcess p = start(in);
    if (!expectBoxCaption.empty()) {
        std::string text = takeBox(p, expectBoxCaption);
        if (boxText)
            *boxText = text;
    }
    HWND form = driverWaitWindow(p.pid(), kMainClass, "Tarnwell", kWait);
    EXPECT_NE(form, nullptr);
    Shown s = form ? readMain(form) : Shown{};
    if (form)
        driverClose(form);
    EXPECT_EQ(driverWaitExit(p, kWait), 0);
    return s;
}

const std::string kFirstRun =
    "[Default Settings]\r\n"
    "Delete Test File=1\r\n"
    "TestFolder=\r\n"
    "PacketSize(KB)=1000\r\n"
    "Packets=10\r\n"
    "PrinterTips=1\r\n"
    "BinaryDisplay=0\r\n"
    "DisplaySpeed=1\r\n"
    "LogFile=0\r\n"
    "SimTests=0\r\n"
    "ContTests=0\r\n"
    "DiskCache=0\r\n"
    "UpdateCheck=0\r\n"
    "WaitTime=10\r\n"
    "[Registration Information]\r\n"
    "Version=3.5.0\r\n";

} // namespace

// ---- settings file -------------------------------------------------------------

// What stands in the way of writing the settings file.
enum class Blocked {
    Nothing,
    ProgramFolder,  // a folder takes the file's name: nothing can be created there
    Everywhere,     // that, and a file where the per-user folders would be made
    HeldOpen,       // the file is held open for reading only: it can be read, not appended to
};
enum class Where { ProgramFolder, UserFolder };

TEST(SettingsFixtures, StartUpFindsCreatesMigratesAndLoads)
{
    struct Case {
        const char* name;
        const char* before;  // nullptr: no file
        Blocked blocked;
        bool box;            // "Error writing to .ini file" for the folder of `where`
        Where where;
        const char* after;   // the resulting bytes; nullptr: none (or as before when blocked)
        std::vector<std::string> targets;
        const char* count;
        const char* packetSize;
        int units;
        const char* countLabel;
        bool logResults;
    } cases[] = {
        {"fresh install", nullptr, Blocked::Nothing, false, Where::ProgramFolder, kFirstRun.c_str(), {""}, "10",
         "1,000,000", 1, "Packets:", false},
        {"program folder not writable", nullptr, Blocked::ProgramFolder, false, Where::UserFolder, kFirstRun.c_str(),
         {""}, "10", "1,000,000", 1, "Packets:", false},
        {"older file",
         "[Default Settings]\r\nTestFolder=C:\\OLD\r\n\r\nPacketSize(MB)=2\r\nDisplaySpeed=2\r\n"
         "ReportedProcSpeed=1800\r\nDelete_File=0\r\nPackets=5\r\n\r\n[Email Settings]\r\nServer=127.0.0.1\r\n\r\n"
         "[Network Scan]\r\n00-11-22-33-44-55_Name=printer\r\n[Old Stuff]\r\nx=1\r\n",
         Blocked::Nothing, false, Where::ProgramFolder,
         "[Default Settings]\r\nTestFolder=C:\\OLD\r\nDisplaySpeed=4\r\nPackets=5\r\nPacketSize(KB)=2000\r\n"
         "[Network Scan]\r\n00-11-22-33-44-55_Name=printer\r\n[Registration Information]\r\nVersion=3.5.0\r\n",
         {"C:\\OLD"}, "5", "2,000,000", 4, "Packets:", false},
        {"older file, section in another case",
         "[default settings]\r\nPackets=7\r\nSimTests=1\r\n[email settings]\r\nServer=x\r\n", Blocked::Nothing, false,
         Where::ProgramFolder,
         "[default settings]\r\nPackets=7\r\nSimTests=1\r\nDisplaySpeed=1\r\n[Registration Information]\r\n"
         "Version=3.5.0\r\n",
         {""}, "7", "1,000,000", 1, "Streams:", false},
        {"file that cannot be written", "[Default Settings]\r\nPackets=7\r\nDisplaySpeed=3\r\nLogFile=1\r\n",
         Blocked::HeldOpen, true, Where::ProgramFolder, nullptr, {""}, "7", "1,000,000", 3, "Packets:", true},
        {"nowhere to write", nullptr, Blocked::Everywhere, true, Where::UserFolder, nullptr, {""}, "10", "1,000,000", 1,
         "Packets:", false},
        {"hand-edited values out of range",
         "[Default Settings]\r\nPackets=100\r\nSimTests=1\r\nBinaryDisplay=1\r\nPacketSize(KB)=0.5\r\n"
         "DisplaySpeed=9\r\nWaitTime=0\r\nContTests=99\r\n[Registration Information]\r\nVersion=3.5.0\r\n",
         Blocked::Nothing, false, Where::ProgramFolder, nullptr, {""}, "10", "1,024", -1, "Streams:", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Install in = install("fixture");
        const std::string kestrova = specialFolderPath(CSIDL_APPDATA) + "\\Kestrova";
        if (c.before)
            writeFile(in.ini(), c.before);
        if (c.blocked == Blocked::ProgramFolder || c.blocked == Blocked::Everywhere) {
            ASSERT_TRUE(CreateDirectoryA(in.ini().c_str(), nullptr));
        }
        if (c.blocked == Blocked::Everywhere)
            writeFile(kestrova, "a file where the folder would be");
        HANDLE hold = INVALID_HANDLE_VALUE;
        if (c.blocked == Blocked::HeldOpen)
            hold = CreateFileA(in.ini().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);

        std::string boxText;
        Shown s = graphicalRun(in, c.box ? "Error writing to .ini file" : "", &boxText);
        if (hold != INVALID_HANDLE_VALUE)
            CloseHandle(hold);

        const std::string file = c.where == Where::ProgramFolder ? in.ini() : userFolder() + "TWL_Settings.ini";
        if (c.box) {
            EXPECT_EQ(boxText, "The Folder '" + settingsFolder(file) + "' is not writable.\r\n\r\n"
                               "If you want your settings saved you must have read/write access to this folder.");
        }
        if (c.after) {
            EXPECT_EQ(readFile(file), c.after);
        } else if (c.before) {
            EXPECT_EQ(readFile(file), c.before);
        } else {
            EXPECT_FALSE(fileExists(file));
        }
        if (c.where == Where::ProgramFolder) {
            EXPECT_FALSE(fileExists(userFolder() + "TWL_Settings.ini"));
        }
        EXPECT_EQ(s.targets, c.targets);
        EXPECT_EQ(s.count, c.count);
        EXPECT_EQ(s.packetSize, c.packetSize);
        EXPECT_EQ(s.units, c.units);
        EXPECT_EQ(s.countLabel, c.countLabel);
        EXPECT_EQ(s.maximum, std::string(c.countLabel) == "Streams:");
        EXPECT_EQ(s.averageEnabled, std::string(c.countLabel) == "Packets:");
        EXPECT_EQ(s.logResults, c.logResults);
        // The log is prepared beside the settings file when logging is on.
        EXPECT_EQ(readFile(settingsFolder(file) + "TWL Log.csv"), c.logResults ? kHeaderRow : "");

        if (c.blocked == Blocked::Everywhere)
            DeleteFileA(kestrova.c_str());
        if (c.blocked == Blocked::ProgramFolder || c.blocked == Blocked::Everywhere)
            RemoveDirectoryA(in.ini().c_str());
    }
}

// ---- command line ----------------------------------------------------------------

// An older file on a disk with no room, or one page, left. The file is a
// little short of a page: a step that adds to it needs a second page, one
// that takes from it does not. Each start runs on the whole upgrade (the
// packet size in its new key, the units renumbered once) and leaves the file
// as it was, saying why, or upgraded whole; never a step of it, and never a
// step twice.
TEST(SettingsFixtures, AnUpgradeOnANearlyFullDiskIsWholeOrNotAtAll)
{
    const std::string disk = std::string(kSmallDisk) + "\\";
    ASSERT_NE(GetFileAttributesA(disk.c_str()), INVALID_FILE_ATTRIBUTES) << "run the tests through scripts/test";
    const std::string oldDefaults = "[Default Settings]\r\nPacketSize(MB)=2\r\nDisplaySpeed=2\r\nPackets=7\r\n";
    std::string devices = "[Network Scan]\r\n00-11-22-33-44-55_Note=";
    devices += std::string(4090 - oldDefaults.size() - devices.size() - 2, 'n') + "\r\n";
    const std::string before = oldDefaults + devices;
    ASSERT_EQ(before.size(), 4090u);
    const std::string upgraded = "[Default Settings]\r\nDisplaySpeed=4\r\nPackets=7\r\nPacketSize(KB)=2000\r\n" +
                                 devices + "[Registration Information]\r\nVersion=3.5.0\r\n";
    for (DWORD room : {DWORD{0}, DWORD{4096}}) {
        SCOPED_TRACE(std::to_string(room) + " bytes free");
        Install in = installIn(disk + "upgrade\\");
        ASSERT_NE(in.exe, "");
        writeFile(in.ini(), before);
        {
            FullDisk full(disk, room);
            for (int run = 1; run <= 2; ++run) {
                SCOPED_TRACE("start " + std::to_string(run));
                DriverProcess p = start(in);
                HWND box = nullptr, form = nullptr;
                ASSERT_TRUE(driverWaitFor(
                    [&] {
                        box = driverFindMessageBox(p.pid(), "Error writing to .ini file");
                        form = driverFindWindow(p.pid(), kMainClass, "Tarnwell");
                        return box || (form && driverIsVisible(form));
                    },
                    kWait));
                if (box) {
                    EXPECT_EQ(driverMessageBoxText(box), "The settings could not be written to '" + in.ini() +
                                                             "'.\r\n\r\n(112) " + systemErrorText(ERROR_DISK_FULL));
                    EXPECT_EQ(readFile(in.ini()), before);
                    driverPressButton(box, IDOK);
                    form = driverWaitWindow(p.pid(), kMainClass, "Tarnwell", kWait);
                } else {
                    EXPECT_EQ(readFile(in.ini()), upgraded);
                }
                ASSERT_NE(form, nullptr);
                const Shown s = readMain(form);
                EXPECT_EQ(s.packetSize, "2,000,000");
                EXPECT_EQ(s.units, 4);
                EXPECT_EQ(s.count, "7");
                driverClose(form);
                EXPECT_EQ(driverWaitExit(p, kWait), 0);
                const std::string now = readFile(in.ini());
                EXPECT_TRUE(now == before || now == upgraded) << now;
                if (room == 0)
                    EXPECT_EQ(now, before);
            }
        }
        // With room, one start upgrades it whole.
        graphicalRun(in);
        EXPECT_EQ(readFile(in.ini()), upgraded);
        removeTree(noSlash(in.dir));
    }
}

TEST(CommandLine, InvalidListsShowEveryFailureThenTheHelp)
{
    struct Case {
        const char* args;
        const char* lines;
    } cases[] = {
        {"/D3 (,0,500,2000)",
         "'Folder or Server IP' cannot be empty\r\n'Packet Size' has to be 1000-9663676416\r\n"
         "'Number of Test Packets' has to be 1-1000\r\n"},
        {"/D3 (C:\\X,0,999,0)", "'Packet Size' has to be 1000-9663676416\r\n'Number of Test Packets' has to be 1-1000\r\n"},
        {"/D3 (C:\\X,0,9663676417,1001)",
         "'Packet Size' has to be 1000-9663676416\r\n'Number of Test Packets' has to be 1-1000\r\n"},
        {"/D3 (C:\\X,0,1000000,4294967306)", "'Number of Test Packets' has to be 1-1000\r\n"},
        {"/D3 (C:\\X,1,1000000,26)", "'Number of Test Packets' has to be 1-25 when doing 'Simultaneous' test\r\n"},
        {"/D3 (C:\\X,0,1000000,10,26,10)", "'Continuous Tests' has to be 0-25\r\n"},
        {"/D3 (C:\\X,0,1000000,10,26)", "'Continuous Tests' has to be 0-25\r\n'Wait Time' has to be 1-3600\r\n"},
        {"/D3 (C:\\X,0,1000000,10,1,0)", "'Wait Time' has to be 1-3600\r\n"},
        {"/D3 (C:\\X,0,1000000,10,24,3601)", "'Wait Time' has to be 1-3600\r\n"},
        {"/D3 (C:\\X,0,1000000,10,0,0,2)", "'Bypass Disk Cache' has to be 0 (No) or 1 (Yes)\r\n"},
        {"/D3 (C:\\X,0,1000000,10,0,0,0,1,999)", "'Email' has to be (0-1) or (1000-1000000000)\r\n"},
        {"/D3 (C:\\X,0,1000000,10,0,0,0,1,1000000001)", "'Email' has to be (0-1) or (1000-1000000000)\r\n"},
        {"/D3 (C:\\X,0,1000000,10,0,0,0,1,4)", "'Email' has to be (0-1) or (1000-1000000000)\r\n"},
        {"/D3 (C:\\X,0,1000000,10,0,0,0,1,0,5)",
         "'Log' has to be 0 (None), 1 (Avg), 2 (Max), 3 (Min), or 4 (All)\r\n"},
        {"/D3 (C:\\X,0,1000000,10,0,0,0,1,0,-1,C:\\NO\\SUCH\\FOLDER)",
         "'Log' has to be 0 (None), 1 (Avg), 2 (Max), 3 (Min), or 4 (All)\r\n"},
        {"/D3 (C:\\X,0,1000000,0,0,0,0,1,0,1,C:\\NO\\SUCH\\FOLDER)",
         "Error with Log Folder\r\n'Number of Test Packets' has to be 1-1000\r\n"},
        {"/D3 (,1,5,30,30,0,3,1,7,9)",
         "'Folder or Server IP' cannot be empty\r\n'Packet Size' has to be 1000-9663676416\r\n"
         "'Number of Test Packets' has to be 1-25 when doing 'Simultaneous' test\r\n"
         "'Continuous Tests' has to be 0-25\r\n'Wait Time' has to be 1-3600\r\n"
         "'Bypass Disk Cache' has to be 0 (No) or 1 (Yes)\r\n'Email' has to be (0-1) or (1000-1000000000)\r\n"
         "'Log' has to be 0 (None), 1 (Avg), 2 (Max), 3 (Min), or 4 (All)\r\n"},
        {"/D2 (C:\\X,0,1000000)", "'Number of Test Packets' has to be 1-1000\r\n"},
        {"/D1 (C:\\X)", "'Packet Size' has to be 1000-9663676416\r\n'Number of Test Packets' has to be 1-1000\r\n"},
    };
    Install in = install("invalid");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        DriverProcess p = start(in, c.args);
        EXPECT_EQ(takeBox(p, kInvalidCaption), invalidText(c.lines)) << driverProcessState(p);
        EXPECT_EQ(driverFindWindow(p.pid(), kMainClass), nullptr);
        EXPECT_EQ(takeCommandLineHelp(p).substr(0, 36), "Command Line Mode\nCommand Line Mode\r");
        EXPECT_EQ(driverWaitExit(p, kWait), 87) << driverProcessState(p);
    }
    // Nothing of the test settings reaches the settings file in these modes.
    EXPECT_EQ(readFile(in.ini()), "");
}

TEST(CommandLine, HelpModeShowsTheHelpAndEnds)
{
    Install in = install("help");
    for (const char* args : {"/?", "/X (C:\\X,0,1000000,10)", "hello"}) {
        SCOPED_TRACE(args);
        DriverProcess p = start(in, args);
        ASSERT_TRUE(driverWaitWindow(p.pid(), kHelpClass, "Tarnwell Help", kWait));
        EXPECT_EQ(driverFindWindow(p.pid(), kMainClass), nullptr);
        std::string help = takeCommandLineHelp(p);
        EXPECT_EQ(help.substr(0, 36), "Command Line Mode\nCommand Line Mode\r");
        EXPECT_NE(help.find("/Mode (Folder or Server IP,Test Type,Packet Size,# of Test Packets/Streams,"), std::string::npos);
        EXPECT_NE(help.find("Tarnwell /D1 (N:\\Test,0,1000000,10,0,0,0,1,1,1,,Test)"), std::string::npos);
        EXPECT_EQ(driverWaitExit(p, kWait), 0);
    }
}

TEST(CommandLine, UnattendedValidListsRunAndEndWithoutAWindow)
{
    Install in = install("valid");
    writeFile(in.ini(), "[Default Settings]\r\nPackets=7\r\n");
    const std::string before = readFile(in.ini());
    const std::string folder = in.dir.substr(0, in.dir.size() - 1);
    // A folder named in the ANSI code page's own letters (1252: "Café").
    const std::string accented = "Caf\xE9";
    CreateDirectoryA((in.dir + accented).c_str(), nullptr);
    struct Case {
        std::string args;
        long long exitCode;
        const char* logStatus;  // the status of the row the run appends, "" for none
        // The row's target and notes, byte for byte, where the case looks at them.
        std::string target = "", notes = "";
    } cases[] = {
        // Enough flushed packets that a window shown during the pass would be seen.
        {"/D3 (" + folder + ",0,1000000,100,0,0,1)", 0, ""},
        {"/D3 (" + folder + ",0,1000000,3,0,0,0,1,0,1)", 0, " (Average)"},
        // Nothing listens there: a failed connection is logged in /D3 and ends the run with its status.
        {"/D3 127.0.0.1:9,0,1000000,10", 57, "Error Connecting to Server..."},
        {"/d2 (" + folder + ",1,1048576,2,0,0,1,5,-3,3)", 0, " (Maximum)"},
        {"/D3 (" + folder + "\\Missing,0,1000000,10,0,0,0,0,1000000000,0,,Notes)", 7,
         "Error creating test file...(76) Path not found"},
        // The target in upper case by the code page's letters, the notes as they were typed.
        {"/D3 (" + folder + "\\" + accented + ",0,1000000,2,0,0,0,1,0,1,,Notes " + accented + ")", 0, " (Average)",
         upperCase(in.dir) + "CAF\xC9", "Notes " + accented},
    };
    std::string expectedStatuses;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        DriverProcess p = start(in, c.args);
        // Neither mode shows the main window; /D3 shows no status window either.
        bool mainShown = false, statusShown = false;
        long long exitCode = driverNoExit;
        driverWaitFor(
            [&] {
                mainShown = mainShown || driverFindWindow(p.pid(), kMainClass);
                statusShown = statusShown || driverFindWindow(p.pid(), kStatusClass);
                return (exitCode = driverWaitExit(p, 0)) != driverNoExit;
            },
            kWait);
        EXPECT_EQ(exitCode, c.exitCode);
        EXPECT_FALSE(mainShown);
        if (c.args.rfind("/D3", 0) == 0) {
            EXPECT_FALSE(statusShown);
        }
        if (*c.logStatus)
            expectedStatuses += std::string(c.logStatus) + "\n";
        if (!c.target.empty()) {
            const auto rows = logRows(in.dir + "TWL Log.csv");
            ASSERT_FALSE(rows.empty());
            ASSERT_EQ(rows.back().size(), 18u);
            EXPECT_EQ(rows.back()[5], c.target);
            EXPECT_EQ(rows.back()[17], c.notes);
        }
    }
    EXPECT_EQ(readFile(in.ini()), before);
    // Every run prepares the default log beside the settings file; the rows carry their statuses.
    std::string log = readFile(in.dir + "TWL Log.csv");
    ASSERT_EQ(log.substr(0, kHeaderRow.size()), kHeaderRow);
    std::string statuses;
    for (std::size_t at = kHeaderRow.size(); at < log.size();) {
        std::size_t end = log.find("\r\n", at);
        std::string row = log.substr(at, end - at);
        std::size_t last = row.rfind("\",\"");
        std::size_t before = row.rfind("\",\"", last - 1);
        statuses += row.substr(before + 3, last - before - 3) + "\n";
        at = end + 2;
    }
    EXPECT_EQ(statuses, expectedStatuses);
    // No test file is left behind.
    EXPECT_FALSE(anyTestFile(in.dir));
    EXPECT_FALSE(anyTestFile(in.dir + accented + "\\"));
}

TEST(CommandLine, CustomLogFolderGetsTheHeaderRow)
{
    Install in = install("logfolder");
    const std::string folder = in.dir + "Logs";
    CreateDirectoryA(folder.c_str(), nullptr);
    DriverProcess p = start(in, "/D3 (" + in.dir.substr(0, in.dir.size() - 1) + ",0,1000000,3,0,0,0,1,0,2," + folder +
                                    "\\,My Notes)");
    EXPECT_EQ(driverWaitExit(p, kWait), 0);
    std::string log = readFile(folder + "\\TWL Log.csv");
    EXPECT_EQ(log.substr(0, kHeaderRow.size()), kHeaderRow);
    // One row of the kind the list asked for, with the notes in their own letter case.
    EXPECT_NE(log.find("\" (Maximum)\",\"My Notes\"\r\n"), std::string::npos);
    EXPECT_FALSE(fileExists(in.dir + "TWL Log.csv"));
}

TEST(CommandLine, D1ShowsTheOptionsAndStaysOpen)
{
    Install in = install("d1");
    // Target folders that exist, so that each run's test completes; the option list is upper-cased.
    std::string lower = in.dir;
    for (char& ch : lower)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    const std::string upper = upperCase(in.dir);
    for (const char* sub : {"test", "a", "b"})
        CreateDirectoryA((in.dir + sub).c_str(), nullptr);
    struct Case {
        std::string args;
        std::string target;
        const char* count;
        const char* packetSize;
        int units;
        const char* countLabel;
        bool logResults;
        bool emailed;  // e-mail after every test, with no server in the settings
    } cases[] = {
        {"/D1 (" + lower + "test,0,1048576,10,0,0,0,4,1,1,,Test)", upper + "TEST", "10", "1,048,576", 4, "Packets:", true, true},
        {"/D10 (" + lower + "a,1,2000000,2,0,0,0,0,0,0)", upper + "A", "2", "2,000,000", 0, "Streams:", true, false},
        {"/D1 (" + lower + "a,0,1000000,3) " + lower + "b,0,1000000,4", upper + "A", "3", "1,000,000", 0, "Packets:", true, false},
        {"/D1 " + lower + "b,0,1000000,4", upper + "B", "4", "1,000,000", 0, "Packets:", true, false},
        {"/D1 (" + lower + "a,0,1000000,3,0,0,0,6)", upper + "A", "3", "1,000,000", -1, "Packets:", true, false},
    };
    writeFile(in.ini(), "[Default Settings]\r\nTestFolder=C:\\FROMFILE\r\nSimTests=1\r\nPackets=9\r\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        DriverProcess p = start(in, c.args);
        HWND form = driverWaitWindow(p.pid(), kMainClass, "Tarnwell", kWait);
        ASSERT_NE(form, nullptr);
        // The run ends with the status "Finished" and the Start button back,
        // once the box of an e-mail that found no server is dismissed.
        ASSERT_TRUE(driverWaitText(driverFindChild(form, IDC_MAIN_STATUS), "Finished", kWait));
        if (c.emailed) {
            HWND box = driverWaitMessageBox(p.pid(), "TWL Emailer", kWait);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(driverMessageBoxText(box), "Error sending E-mail! Cannot connect to E-mail server: ");
            driverPressButton(box, IDOK);
        }
        ASSERT_TRUE(driverWaitFor([&] { return driverIsEnabled(driverFindChild(form, IDC_MAIN_START)); }, kWait));
        Shown s = readMain(form);
        EXPECT_EQ(s.targets, (std::vector<std::string>{c.target}));
        EXPECT_EQ(s.target, c.target);
        EXPECT_EQ(s.count, c.count);
        EXPECT_EQ(s.packetSize, c.packetSize);
        EXPECT_EQ(s.units, c.units);
        EXPECT_EQ(s.countLabel, c.countLabel);
        EXPECT_EQ(s.logResults, c.logResults);
        // The window stays after the run until it is closed.
        EXPECT_EQ(driverWaitExit(p, 500), driverNoExit);
        driverClose(form);
        EXPECT_EQ(driverWaitExit(p, kWait), 0);
    }
}

// ---- timer -------------------------------------------------------------------------

TEST(CompatibleClock, GraphicalStartShowsTheNotice)
{
    Install in = install("compat", "TarnwellTestBuild.exe");
    SetEnvironmentVariableA("TW_COMPATIBLE_CLOCK", "1");
    std::string text;
    graphicalRun(in, "Compatibility Mode", &text);
    EXPECT_EQ(text, "Tarnwell is running in compatibility mode.  This computer\r\n"
                    "does not support Windows high resolution timer.  We will use the\r\n"
                    "compatibility timer, but the results could be less accurate than a\r\n"
                    "computer with high resolution timing support.");
    // A command-line run shows no notice. The notice would come just after the
    // window: a while with no box of any caption shows there is none.
    DriverProcess p = start(in, "/D1 (" + in.dir.substr(0, in.dir.size() - 1) + ",0,1000000,3)");
    HWND form = driverWaitWindow(p.pid(), kMainClass, "Tarnwell", kWait);
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(driverWaitText(driverFindChild(form, IDC_MAIN_STATUS), "Finished", kWait));
    EXPECT_EQ(driverWaitMessageBox(p.pid(), "", kNoBoxWait), nullptr);
    driverClose(form);
    EXPECT_EQ(driverWaitExit(p, kWait), 0);
    SetEnvironmentVariableA("TW_COMPATIBLE_CLOCK", nullptr);

    // Without the counter hook the same build shows no notice.
    DriverProcess q = start(in);
    HWND normal = driverWaitWindow(q.pid(), kMainClass, "Tarnwell", kWait);
    ASSERT_NE(normal, nullptr);
    EXPECT_EQ(driverWaitMessageBox(q.pid(), "", kNoBoxWait), nullptr);
    driverClose(normal);
    EXPECT_EQ(driverWaitExit(q, kWait), 0);
}

// ---- folder runs -------------------------------------------------------------------

namespace {

double fieldNumber(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), ','), text.end());
    return numberRead(text);
}

} // namespace

TEST(FolderRuns, RowsKindsStreamsAndHonestSpeeds)
{
    Install in = install("folderruns");
    const std::string folder = in.dir.substr(0, in.dir.size() - 1);
    const std::string log = in.dir + "TWL Log.csv";

    // Ten packets of 1,000,000 bytes, Mbps in decimal units, logged once.
    const ULONGLONG started = GetTickCount64();
    DriverProcess a = start(in, "/D3 (" + folder + ",0,1000000,10,0,0,0,1,0,1)");
    ASSERT_EQ(driverWaitExit(a, kWait), 0);
    const double wallSeconds = static_cast<double>(GetTickCount64() - started) / 1000;
    auto rows = logRows(log);
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_EQ(rows[1].size(), 18u);
    EXPECT_EQ(rows[1][7], "10");
    EXPECT_EQ(rows[1][16], " (Average)");
    // The reported speed over the reported time carries exactly the bytes written,
    // and both timed phases lie within the run as this test's own clock saw it.
    double timed = 0;
    for (int write = 0; write < 2; ++write) {
        SCOPED_TRACE(write ? "write" : "read");
        const double seconds = fieldNumber(rows[1][write ? 14 : 15]);
        double bits = fieldNumber(rows[1][write ? 10 : 12]) * 1e6 * seconds;
        EXPECT_NEAR(bits / 8, 10e6, 10e6 * 0.005);
        EXPECT_GT(seconds, 0);
        timed += seconds;
    }
    EXPECT_LE(timed, wallSeconds);

    // LogFile 4: one row of each kind, in the order Average, Maximum, Minimum,
    // each with its own figures: packets that took different times put the
    // fastest above the average and the slowest below it.
    DriverProcess b = start(in, "/D3 (" + folder + ",0,1000000,5,0,0,0,1,0,4)");
    ASSERT_EQ(driverWaitExit(b, kWait), 0);
    rows = logRows(log);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[2][16] + rows[3][16] + rows[4][16], " (Average) (Maximum) (Minimum)");
    for (int speedField : {10, 12}) {
        SCOPED_TRACE(speedField == 10 ? "write" : "read");
        const double average = fieldNumber(rows[2][speedField]), maximum = fieldNumber(rows[3][speedField]),
                     minimum = fieldNumber(rows[4][speedField]);
        EXPECT_GE(maximum, average);
        EXPECT_GE(average, minimum);
        EXPECT_GT(maximum, minimum);
    }

    // Five simultaneous streams to a folder: the notice, then two streams.
    DriverProcess c = start(in, "/D3 (" + folder + ",1,1000000,5,0,0,0,1,0,1)");
    EXPECT_EQ(takeBox(c, "Attention"), "Tarnwell currently supports up to two simultaneous streams\r\n"
                                       "when testing to a folder.  This test will execute with two\r\n"
                                       "simultaneous streams.");
    ASSERT_EQ(driverWaitExit(c, kWait), 0);
    rows = logRows(log);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[5][7], "");
    EXPECT_EQ(rows[5][8], "2");
    EXPECT_FALSE(anyTestFile(in.dir));
}

TEST(FolderRuns, AFullDiskGivesAFailureRowNeverASpeed)
{
    // The sandbox mounts a 4 MiB disk here; ten packets of 1 MB cannot fit.
    const std::string disk = "Z:\\tmp\\tw-small-disk";
    ASSERT_NE(GetFileAttributesA(disk.c_str()), INVALID_FILE_ATTRIBUTES) << "run the tests through scripts/test";
    Install in = install("fulldisk");
    DriverProcess p = start(in, "/D3 (" + disk + ",0,1000000,10,0,0,0,1,0,1)");
    EXPECT_EQ(driverWaitExit(p, kWait), 3);
    auto rows = logRows(in.dir + "TWL Log.csv");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][16], "Error Writing to Server...");
    EXPECT_EQ(rows[1][10] + rows[1][12] + rows[1][14] + rows[1][15], "");
}

TEST(FolderRuns, AFullDiskWhileCreatingTheTestFilesLeavesNoneBehind)
{
    ASSERT_NE(GetFileAttributesA(kSmallDisk), INVALID_FILE_ATTRIBUTES) << "run the tests through scripts/test";
    const std::string disk = kSmallDisk;
    Install in = install("createfull");
    FullDisk full(disk);
    for (const char* kind : {"0", "1"}) {  // one stream, then two side by side
        SCOPED_TRACE(kind);
        DriverProcess p = start(in, "/D3 (" + disk + "," + kind + ",1000000,2,0,0,0,1,0,1)");
        EXPECT_EQ(driverWaitExit(p, kWait), 7);
        auto rows = logRows(in.dir + "TWL Log.csv");
        ASSERT_GE(rows.size(), 2u);
        EXPECT_EQ(rows.back()[16], "Error creating test file...(61) Disk full");
        EXPECT_FALSE(anyTestFile(disk + "\\"));
    }
}

// The test build lets the target folder go away between the write and the
// read phase, as a share that is lost would: the run ends without a log row,
// with exit code 2, or with the write phase's own failure when it came first.
TEST(FolderRuns, AShareLostBetweenThePhasesEndsTheRunWithItsFirstFailure)
{
    ASSERT_NE(GetFileAttributesA(kSmallDisk), INVALID_FILE_ATTRIBUTES) << "run the tests through scripts/test";
    struct Case {
        const char* name;
        std::string folder;
        const char* packets;
        DWORD exitCode;
    } cases[] = {
        {"lost after a clean write phase", noSlash(testTempFolder("twc_lost")), "3", 2},
        // Ten packets of 1 MB fill the 4 MiB disk: the write phase fails first.
        {"lost after the disk filled up", std::string(kSmallDisk) + "\\lost", "10", 3},
    };
    Install in = install("lostshare", "TarnwellTestBuild.exe");
    SetEnvironmentVariableA("TW_LOSE_FOLDER_BETWEEN_PHASES", "1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CreateDirectoryA(c.folder.c_str(), nullptr);
        DriverProcess p = start(in, "/D3 (" + c.folder + ",0,1000000," + c.packets + ",0,0,0,1,0,1)");
        EXPECT_EQ(driverWaitExit(p, kWait), c.exitCode);
        EXPECT_EQ(GetFileAttributesA(c.folder.c_str()), INVALID_FILE_ATTRIBUTES) << "the folder was not lost";
        // Prepared with its header, and no row: a pass that lost its files is never logged.
        EXPECT_EQ(readFile(in.dir + "TWL Log.csv"), kHeaderRow);
        removeTree(c.folder);
    }
    SetEnvironmentVariableA("TW_LOSE_FOLDER_BETWEEN_PHASES", nullptr);
}

TEST(FolderRuns, AShareLostBetweenThePhasesShowsTheFileErrorBox)
{
    Install in = install("lostbox", "TarnwellTestBuild.exe");
    const std::string folder = testTempFolder("twc_lostbox_target");
    SetEnvironmentVariableA("TW_LOSE_FOLDER_BETWEEN_PHASES", "1");
    DriverProcess p = start(in);
    HWND form = driverWaitWindow(p.pid(), kMainClass, "Tarnwell", kWait);
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(driverSetText(driverFindChild(form, IDC_MAIN_TARGET), noSlash(folder)));
    ASSERT_TRUE(driverClick(driverFindChild(form, IDC_MAIN_START)));
    EXPECT_EQ(takeBox(p, "File Error"), "Error opening test file...(76) Path not found");
    EXPECT_TRUE(driverWaitText(driverFindChild(form, IDC_MAIN_STATUS), "Error Opening Test File..."));
    EXPECT_TRUE(driverWaitFor([&] { return driverIsEnabled(driverFindChild(form, IDC_MAIN_START)); }, kWait));
    for (int id : {1030, 1031, 1040, 1043})
        EXPECT_EQ(driverText(driverFindChild(form, id)), "") << id;
    EXPECT_FALSE(fileExists(in.dir + "TWL Log.csv"));
    driverClose(form);
    EXPECT_EQ(driverWaitExit(p, kWait), 0);
    SetEnvironmentVariableA("TW_LOSE_FOLDER_BETWEEN_PHASES", nullptr);
    removeTree(noSlash(folder));
}

// A side-by-side phase waits up to 3 s for the timer probe; the test build
// holds the probe, so both phases wait that long. The window must answer
// all the while.
TEST(TimerProbe, TheWindowAnswersWhileAPhaseWaitsForTheProbe)
{
    Install in = install("probewait", "TarnwellTestBuild.exe");
    const std::string folder = testTempFolder("twc_probewait_target");
    const std::string log = in.dir + "TWL Log.csv";
    SetEnvironmentVariableA("TW_HOLD_TIMER_PROBE", "1");
    DriverProcess p = start(in, "/D1 (" + noSlash(folder) + ",1,1000000,2,0,0,0,1,0,1)");
    SetEnvironmentVariableA("TW_HOLD_TIMER_PROBE", nullptr);
    HWND form = driverWaitWindow(p.pid(), kMainClass, "Tarnwell", kWait);
    ASSERT_NE(form, nullptr);
    // A window that dispatches its messages answers at once; one that waits
    // without them answers only when its wait is over, and a 3 s wait
    // outlasts the 2 s allowed here.
    const DWORD begun = GetTickCount();
    bool answered = true;
    ASSERT_TRUE(driverWaitFor(
        [&] {
            DWORD_PTR result = 0;
            answered = SendMessageTimeoutA(form, WM_NULL, 0, 0, SMTO_NORMAL, 2000, &result) != 0;
            return !answered || logRows(log).size() >= 2;
        },
        120000));
    EXPECT_TRUE(answered) << "the window did not answer within 2 s";
    ASSERT_TRUE(driverWaitText(driverFindChild(form, IDC_MAIN_STATUS), "Finished", kWait));
    // The pass did wait for the held probe: the read phase's 3 s at least came after the start.
    EXPECT_GE(GetTickCount() - begun, 3000u);
    EXPECT_EQ(logRows(log).size(), 2u);
    driverClose(form);
    EXPECT_EQ(driverWaitExit(p, kWait), 0);
    removeTree(noSlash(folder));
}

// ---- long targets, a held or full log, and runs side by side ------------------------

namespace {

// The Status field of every row after the header.
std::vector<std::string> logStatuses(const std::string& log)
{
    std::vector<std::string> statuses;
    auto rows = logRows(log);
    for (std::size_t i = 1; i < rows.size(); ++i)
        statuses.push_back(rows[i].size() == 18 ? rows[i][16] : "(a row of " + std::to_string(rows[i].size()) + " fields)");
    return statuses;
}

struct LongTarget {
    std::string text;
    long long exitCode;
    const char* status;
    const char* box;  // the box a graphical Start shows
};

// Server names and folders of 300 to 5000 characters, far past what a DNS
// name (253) or a path (260) can be.
std::vector<LongTarget> longTargets(const Install& in)
{
    std::vector<LongTarget> targets;
    for (std::size_t length : {300u, 600u, 2000u, 5000u}) {
        targets.push_back({std::string(length, 'a'), 57, "Error Connecting to Server...",
                           "Error Opening Channel To TWL Server"});
        targets.push_back({in.dir + std::string(length - in.dir.size(), 'b'), 7,
                           "Error creating test file...(76) Path not found", "File Error"});
    }
    return targets;
}

} // namespace

// A target longer than any name or path ends its pass with the error of a
// server that cannot be found or a folder that cannot be reached, its row and
// its code: from the command line, from the settings file and typed.
TEST(LongTargets, EveryLengthEndsWithItsErrorRowAndCode)
{
    Install in = install("longtargets");
    const std::vector<LongTarget> targets = longTargets(in);
    const std::string log = in.dir + "TWL Log.csv";
    for (const LongTarget& t : targets) {
        SCOPED_TRACE(t.text.size());
        DriverProcess p = start(in, "/D3 (" + t.text + ",0,1000,1,0,1,0,1,0,1)");
        EXPECT_EQ(driverWaitExit(p, 60000), t.exitCode);
        auto rows = logRows(log);
        ASSERT_GE(rows.size(), 2u);
        ASSERT_EQ(rows.back().size(), 18u);
        EXPECT_EQ(rows.back()[16], t.status);
        EXPECT_EQ(upperCase(rows.back()[5]), upperCase(t.text));
    }

    // Graphical: the longest server from the settings file, with every other
    // target among the recent ones; then each of those typed and started.
    DeleteFileA(log.c_str());
    const std::size_t order[] = {6, 0, 1, 2, 3, 4, 5, 7};
    std::string saved = "[Default Settings]\r\n";
    for (std::size_t i = 0; i < std::size(order); ++i)
        saved += "TestFolder" + (i ? std::to_string(i) : "") + "=" + targets[order[i]].text + "\r\n";
    writeFile(in.ini(), saved + "Packets=1\r\nPacketSize(KB)=1\r\nLogFile=1\r\n"
                                "[Registration Information]\r\nVersion=3.5.0\r\n");
    DriverProcess p = start(in);
    HWND form = driverWaitWindow(p.pid(), kMainClass, "Tarnwell", kWait);
    ASSERT_NE(form, nullptr);
    HWND target = driverFindChild(form, IDC_MAIN_TARGET), status = driverFindChild(form, IDC_MAIN_STATUS);
    std::vector<std::string> expected;
    for (std::size_t i : order) {
        const LongTarget& t = targets[i];
        SCOPED_TRACE("graphical " + std::to_string(t.text.size()));
        if (i != order[0]) {
            ASSERT_TRUE(driverSetText(target, t.text));
        }
        ASSERT_TRUE(driverClick(driverFindChild(form, IDC_MAIN_START)));
        EXPECT_NE(takeBox(p, t.box), "");
        EXPECT_TRUE(driverWaitText(status, t.status, kWait)) << driverText(status);
        ASSERT_TRUE(driverWaitFor([&] { return driverIsEnabled(driverFindChild(form, IDC_MAIN_START)); }, kWait));
        expected.push_back(t.status);
    }
    driverClose(form);
    EXPECT_EQ(driverWaitExit(p, kWait), 0);
    EXPECT_EQ(logStatuses(log), expected);
}

// Another program holds the log: the row waits for it for up to 10 s, and a
// row that still cannot go in ends the run with the log's error number.
// The row is tried only once the status window is gone, so the last look
// that still found the window came before the wait began: held past the
// wait, the run ends 10 s after that look at the earliest. Let go 6 s after
// it, the log is free while a run that waits still waits, and long after a
// run that did not wait tried it once (the window's close takes up to 2 s
// under Wine without a desktop).
TEST(LogRows, AHeldLogIsWaitedForAndARowLostEndsTheRunWithItsError)
{
    Install in = install("heldlog");
    const std::string folder = noSlash(testTempFolder("twc_heldlog_target"));
    const std::string log = in.dir + "TWL Log.csv";
    writeFile(log, kHeaderRow);
    constexpr ULONGLONG kNoLetGo = 0;
    struct Case {
        const char* name;
        ULONGLONG letGoMs;  // after the last look that found the status window
        long long exitCode;
        ULONGLONG leastMs;  // from that look to the run's end
        std::vector<std::string> statuses;
    } cases[] = {
        {"held 6 s", 6000, 0, 6000, {" (Average)"}},
        {"held past the wait", kNoLetGo, 70, 10000, {" (Average)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HANDLE hold = CreateFileA(log.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(hold, INVALID_HANDLE_VALUE);
        DriverProcess p = start(in, "/D2 (" + folder + ",0,1000000,3,0,0,0,1,0,1)");
        // The status window comes with the pass and goes with it.
        ULONGLONG lastSeen = 0;
        ASSERT_TRUE(driverWaitFor(
            [&] {
                const ULONGLONG now = GetTickCount64();
                if (!driverFindWindow(p.pid(), kStatusClass))
                    return lastSeen != 0;
                lastSeen = now;
                return false;
            },
            60000));
        long long exitCode = driverNoExit;
        if (c.letGoMs != kNoLetGo) {
            const ULONGLONG letGo = lastSeen + c.letGoMs, now = GetTickCount64();
            exitCode = driverWaitExit(p, letGo > now ? static_cast<DWORD>(letGo - now) : 0);
            CloseHandle(hold);
            hold = INVALID_HANDLE_VALUE;
        }
        if (exitCode == driverNoExit)
            exitCode = driverWaitExit(p, 60000);
        const ULONGLONG took = GetTickCount64() - lastSeen;
        if (hold != INVALID_HANDLE_VALUE)
            CloseHandle(hold);
        EXPECT_EQ(exitCode, c.exitCode);
        EXPECT_GE(took, c.leastMs);
        EXPECT_EQ(logStatuses(log), c.statuses);
    }
}

// A full disk: a row that does not fit is lost whole, the run ends with
// "Disk full", and the next row, once there is room, is whole. A last row
// that another tool left without its line break keeps its line: the next row
// brings the break, and a row lost to the full disk takes its break with it.
TEST(LogRows, ARowThatDoesNotFitLeavesNothingOfItself)
{
    ASSERT_NE(GetFileAttributesA(kSmallDisk), INVALID_FILE_ATTRIBUTES) << "run the tests through scripts/test";
    Install in = install("fulllog");
    const std::string folder = noSlash(testTempFolder("twc_fulllog_target"));
    const std::string logFolder = std::string(kSmallDisk) + "\\fulllog";
    removeTree(logFolder);
    ASSERT_TRUE(CreateDirectoryA(logFolder.c_str(), nullptr));
    const std::string log = logFolder + "\\TWL Log.csv";
    const std::string args = "/D3 (" + folder + ",0,1000000,2,0,0,0,1,0,1," + logFolder + "\\)";
    for (const char* lineEnd : {"\r\n", ""}) {
        SCOPED_TRACE(*lineEnd ? "last row ended" : "last row without its line break");
        // A header and one row that end 40 bytes short of a page of the disk:
        // once it is full, a row fits in part only.
        const std::string head = "\"2026-01-01\",\"10:00:00\",\"PC\",\"\",\"\",\"F\",\"1\",\"1\",\"\",\"\",\"1\","
                                 "\"Mbps\",\"1\",\"Mbps\",\"1\",\"1\",\" (Average)\",\"";
        const std::size_t room = 40, page = 4096;
        const std::size_t used = kHeaderRow.size() + head.size() + 3;
        const std::string before = kHeaderRow + head + std::string(2 * page - room - used, 'n') + "\"" + lineEnd;
        writeFile(log, before);
        {
            FullDisk full(kSmallDisk);
            DriverProcess p = start(in, args);
            EXPECT_EQ(driverWaitExit(p, 60000), 61);
            EXPECT_EQ(readFile(log), before);
        }
        DriverProcess p = start(in, args);
        EXPECT_EQ(driverWaitExit(p, 60000), 0);
        EXPECT_EQ(logStatuses(log), (std::vector<std::string>{" (Average)", " (Average)"}));
        // The old row as it was, then the new one on a line of its own.
        const std::string kept = before + (*lineEnd ? "" : "\r\n");
        EXPECT_EQ(readFile(log).substr(0, kept.size() + 1), kept + "\"");
    }
    removeTree(logFolder);
}

// Runs started together into one folder, with one log: each takes test files
// of its own, even where most names are taken, and every row goes in whole.
TEST(SideBySide, RunsStartedTogetherKeepTheirFilesAndRows)
{
    Install in = install("sidebyside");
    const std::string folder = testTempFolder("twc_sidebyside_target");
    const std::string log = in.dir + "TWL Log.csv";
    // Another program's files under 800 of the 900 prefixes.
    auto takenName = [&](int n) { return folder + "TWL_" + std::to_string(n) + "_1.dat"; };
    for (int n = 100; n < 900; ++n)
        writeFile(takenName(n), "kept " + std::to_string(n));
    std::vector<std::string> expected;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::vector<DriverProcess> runs;
        for (int i = 0; i < 2; ++i)
            runs.push_back(start(in, "/D3 (" + noSlash(folder) + ",0,1000000,3,0,0,0,1,0,1)"));
        for (DriverProcess& p : runs)
            EXPECT_EQ(driverWaitExit(p, 60000), 0);
        expected.insert(expected.end(), {" (Average)", " (Average)"});
    }
    EXPECT_EQ(logStatuses(log), expected);
    int changed = 0;
    for (int n = 100; n < 900; ++n)
        changed += readFile(takenName(n)) != "kept " + std::to_string(n);
    EXPECT_EQ(changed, 0);
    WIN32_FIND_DATAA found;
    int left = 0;
    HANDLE h = FindFirstFileA((folder + "TWL_9*.dat").c_str(), &found);
    if (h != INVALID_HANDLE_VALUE) {
        do
            ++left;
        while (FindNextFileA(h, &found));
        FindClose(h);
    }
    EXPECT_EQ(left, 0) << "test files left under the free prefixes";
    removeTree(noSlash(folder));
}
