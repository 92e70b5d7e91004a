// The real Tarnwell.exe in graphical mode, driven through its main and status
// windows: folder tests, units, result kinds, Cancel, continuous mode, Clear
// Results by the mouse and by the keyboard, a folder that does not exist, the
// boxes of a server that cannot be reached, by display mode, an empty target,
// the recent targets, the settings keys the window writes, the hour limit of
// continuous testing, chunked packets, and the toolbar's texts and tips.
#include "installed_program.h"
#include "loopback_port.h"

#include "MainWindow.h"
#include "Settings.h"
#include "StatusWindow.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <map>

namespace {

constexpr DWORD kRunWait = 120000;

// A control of a window, by its identifier.
HWND field(HWND form, int id) { return driverFindChild(form, id); }

bool toolbarEnabled(HWND form, int id)
{
    return SendMessageA(driverFindChild(form, IDC_MAIN_TOOLBAR), TB_ISBUTTONENABLED, id, 0) != 0;
}

const int kResultFields[] = {IDC_MAIN_WRITE_PER_PACKET, IDC_MAIN_READ_PER_PACKET, IDC_MAIN_WRITE_SPEED,
                             IDC_MAIN_READ_SPEED,        IDC_MAIN_WRITE_BITS,      IDC_MAIN_WRITE_BYTES,
                             IDC_MAIN_WRITE_TIME,        IDC_MAIN_READ_BYTES,      IDC_MAIN_READ_BITS,
                             IDC_MAIN_READ_TIME};

struct Running {
    DriverProcess p;
    HWND form = nullptr;
};

Running startGraphical(const Install& in, const std::string& args = "")
{
    Running r{start(in, args), nullptr};
    r.form = driverWaitWindow(r.p.pid(), kMainClass, "Tarnwell", kWait);
    return r;
}

void closeProgram(Running& r)
{
    driverClose(r.form);
    EXPECT_EQ(driverWaitExit(r.p, kWait), 0);
}

// The shown speed against the bits or bytes per second it comes from.
void expectSpeedInUnit(HWND form, int unit, double base)
{
    const double divisor = std::pow(base, 3 - unit % 3);
    const std::tuple<int, int, int> phases[] = {{IDC_MAIN_WRITE_SPEED, IDC_MAIN_WRITE_BITS, IDC_MAIN_WRITE_BYTES},
                                                {IDC_MAIN_READ_SPEED, IDC_MAIN_READ_BITS, IDC_MAIN_READ_BYTES}};
    for (auto [speedId, bitsId, bytesId] : phases) {
        double source = number(driverText(field(form, unit < 3 ? bitsId : bytesId)));
        double shown = number(driverText(field(form, speedId)));
        ASSERT_GT(source, 0) << "unit " << unit;
        EXPECT_NEAR(shown, source / divisor, source / divisor * 1e-4 + 1e-6) << "unit " << unit << " field " << speedId;
    }
}

} // namespace

TEST(MainWindow, FolderTestShowsResultsInEveryUnitLogsAndClears)
{
    struct Case {
        const char* name;
        bool optionList;  // /D1 with Log Results on; otherwise a graphical start with the box clicked
        const char* packetSize;
        double base;
    } cases[] = {
        {"graphical, decimal", false, "1,000,000", 1000.0},
        {"/D1, binary", true, "1,048,576", 1024.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Install in = install("gui_run");
        std::string folder = testTempFolder("twc_gui_target");
        Running r = startGraphical(in, c.optionList ? "/D1 (" + noSlash(folder) + ",0,1048576,3,0,10,0,1,0,1)" : "");
        ASSERT_NE(r.form, nullptr);
        HWND target = field(r.form, IDC_MAIN_TARGET);
        if (!c.optionList) {
            ASSERT_TRUE(driverClick(field(r.form, IDC_MAIN_LOG_RESULTS)));
            ASSERT_TRUE(driverSetText(target, noSlash(folder)));
        }
        ASSERT_TRUE(driverWaitFor([&] { return driverIsChecked(field(r.form, IDC_MAIN_LOG_RESULTS)); }));
        EXPECT_EQ(driverText(field(r.form, IDC_MAIN_PACKET_SIZE)), c.packetSize);
        std::string shownTarget = driverText(target);
        if (!c.optionList) {
            ASSERT_TRUE(driverClick(field(r.form, IDC_MAIN_START)));  // /D1 starts by itself
        }
        // A run that starts by itself can be over, and its Status window gone,
        // before a loaded machine lets the test look for it.
        if (!c.optionList) {
            ASSERT_TRUE(driverWaitWindow(r.p.pid(), kStatusClass, "Status", kWait));
        }
        ASSERT_TRUE(driverWaitText(field(r.form, IDC_MAIN_STATUS), "Finished", kRunWait));

        for (int id : kResultFields)
            EXPECT_FALSE(driverText(field(r.form, id)).empty()) << id;
        EXPECT_FALSE(driverText(field(r.form, IDC_MAIN_DATE)).empty());
        EXPECT_TRUE(driverIsEnabled(field(r.form, IDC_MAIN_CLEAR_RESULTS)));
        EXPECT_TRUE(driverIsEnabled(field(r.form, IDC_MAIN_LOG)));
        EXPECT_TRUE(toolbarEnabled(r.form, IDC_MAIN_TB_SAVE));
        std::vector<std::string> recent = driverComboItems(target);
        ASSERT_FALSE(recent.empty());
        EXPECT_EQ(recent[0], shownTarget);
        EXPECT_FALSE(anyTestFile(folder));

        // The units re-express the same run.
        HWND units = field(r.form, IDC_MAIN_UNITS);
        for (int unit = 0; unit < 6; ++unit) {
            ASSERT_TRUE(driverComboSelect(units, unit));
            // The change reaches the window as a posted notice.
            ASSERT_TRUE(driverAfterPosted(field(r.form, IDC_MAIN_COMPUTER)));
            EXPECT_EQ(driverComboSelection(units), unit);
            expectSpeedInUnit(r.form, unit, c.base);
        }
        ASSERT_TRUE(driverComboSelect(units, 1));
        ASSERT_TRUE(driverAfterPosted(field(r.form, IDC_MAIN_COMPUTER)));
        std::vector<std::string> average;
        for (int id : kResultFields)
            average.push_back(driverText(field(r.form, id)));

        // Each result kind recomputes the figures from the same run. Its packets
        // took different times, so the fastest one lies above the average and
        // the slowest below it; Average gives the first figures back.
        auto bits = [&] {
            return std::array{number(driverText(field(r.form, IDC_MAIN_WRITE_BITS))),
                              number(driverText(field(r.form, IDC_MAIN_READ_BITS)))};
        };
        const auto averageBits = bits();
        std::map<int, std::array<double, 2>> bitsOf;
        for (int kind : {IDC_MAIN_MAXIMUM, IDC_MAIN_MINIMUM, IDC_MAIN_AVERAGE}) {
            SCOPED_TRACE(kind);
            ASSERT_TRUE(driverClick(field(r.form, kind)));
            EXPECT_TRUE(driverWaitFor([&] {
                return driverIsChecked(field(r.form, kind)) && (bits() == averageBits) == (kind == IDC_MAIN_AVERAGE);
            }));
            expectSpeedInUnit(r.form, 1, c.base);
            bitsOf[kind] = bits();
        }
        for (std::size_t i : {0, 1}) {
            SCOPED_TRACE(i == 0 ? "write" : "read");
            EXPECT_GE(bitsOf[IDC_MAIN_MAXIMUM][i], averageBits[i]);
            EXPECT_GE(averageBits[i], bitsOf[IDC_MAIN_MINIMUM][i]);
            EXPECT_GT(bitsOf[IDC_MAIN_MAXIMUM][i], bitsOf[IDC_MAIN_MINIMUM][i]);
        }
        for (std::size_t i = 0; i < average.size(); ++i)
            EXPECT_EQ(driverText(field(r.form, kResultFields[i])), average[i]) << kResultFields[i];
        EXPECT_EQ(driverText(field(r.form, IDC_MAIN_STATUS)), "Finished");

        auto rows = logRows(in.dir + "TWL Log.csv");
        EXPECT_EQ(readFile(in.dir + "TWL Log.csv").substr(0, kHeaderRow.size()), kHeaderRow);
        ASSERT_EQ(rows.size(), 2u);
        ASSERT_EQ(rows[1].size(), 18u);
        EXPECT_EQ(rows[1][5], shownTarget);
        EXPECT_EQ(rows[1][6], c.packetSize);
        EXPECT_EQ(rows[1][10], average[2]);
        EXPECT_EQ(rows[1][12], average[3]);
        EXPECT_NE(rows[1][16].find(" (Average)"), std::string::npos) << rows[1][16];

        ASSERT_TRUE(driverClick(field(r.form, IDC_MAIN_CLEAR_RESULTS)));
        ASSERT_TRUE(driverWaitText(field(r.form, IDC_MAIN_STATUS), ""));
        for (int id : kResultFields)
            EXPECT_EQ(driverText(field(r.form, id)), "") << id;
        EXPECT_EQ(driverText(field(r.form, IDC_MAIN_DATE)), "");
        EXPECT_FALSE(driverIsEnabled(field(r.form, IDC_MAIN_CLEAR_RESULTS)));
        EXPECT_FALSE(driverIsEnabled(field(r.form, IDC_MAIN_LOG)));
        EXPECT_FALSE(toolbarEnabled(r.form, IDC_MAIN_TB_SAVE));
        closeProgram(r);
    }
}

// Tab to Clear Results and Space: the results go, and so does the button, which
// leaves the keyboard's focus on Start Test, where Enter starts the next test.
TEST(MainWindow, ClearResultsByKeyboardLeavesTheFocusOnStartTest)
{
    Install in = install("gui_keys");
    std::string folder = testTempFolder("twc_gui_keys");
    writeFile(in.ini(), "[Default Settings]\r\nPackets=1\r\nPacketSize(KB)=1000\r\nLogFile=0\r\n"
                        "[Registration Information]\r\nVersion=3.5.0\r\n");
    Running r = startGraphical(in);
    ASSERT_NE(r.form, nullptr);
    HWND start = field(r.form, IDC_MAIN_START), clear = field(r.form, IDC_MAIN_CLEAR_RESULTS);
    HWND status = field(r.form, IDC_MAIN_STATUS);
    ASSERT_TRUE(driverSetText(field(r.form, IDC_MAIN_TARGET), noSlash(folder)));
    ASSERT_TRUE(driverClick(start));
    ASSERT_TRUE(driverWaitText(status, "Finished", kRunWait));
    ASSERT_TRUE(driverWaitFor([&] { return driverIsEnabled(clear) && driverIsEnabled(start); }));

    ASSERT_TRUE(driverForeground(r.form));
    for (int tabs = 0; tabs < 30 && driverFocus(r.form) != clear; ++tabs) {
        const HWND before = driverFocus(r.form);
        ASSERT_TRUE(driverKey(VK_TAB));
        driverWaitFor([&] { return driverFocus(r.form) != before; });
    }
    ASSERT_EQ(driverFocus(r.form), clear);
    ASSERT_TRUE(driverKey(VK_SPACE));
    ASSERT_TRUE(driverWaitText(status, ""));
    EXPECT_FALSE(driverIsEnabled(clear));
    EXPECT_EQ(driverFocus(r.form), start);

    ASSERT_TRUE(driverKey(VK_RETURN));
    ASSERT_TRUE(driverWaitWindow(r.p.pid(), kStatusClass, "Status", kWait));
    EXPECT_TRUE(driverWaitText(status, "Finished", kRunWait));
    closeProgram(r);
    removeTree(noSlash(folder));
}

TEST(StatusWindow, CancelOrCloseEndsThePassWithoutResultsAndLogsIt)
{
    struct Case {
        const char* name;
        bool closeBox;  // the main window's close box instead of the status window's Cancel
    } cases[] = {{"Cancel", false}, {"close box", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Install in = install("gui_cancel");
        std::string folder = testTempFolder("twc_gui_cancel");
        writeFile(in.ini(), "[Default Settings]\r\nPackets=1000\r\nPacketSize(KB)=1000\r\nLogFile=0\r\n"
                            "Delete Test File=1\r\n[Registration Information]\r\nVersion=3.5.0\r\n");
        Running r = startGraphical(in);
        ASSERT_NE(r.form, nullptr);
        EXPECT_FALSE(driverIsChecked(field(r.form, IDC_MAIN_LOG_RESULTS)));
        ASSERT_TRUE(driverSetText(field(r.form, IDC_MAIN_TARGET), noSlash(folder)));
        ASSERT_TRUE(driverClick(field(r.form, IDC_MAIN_START)));
        HWND status = driverWaitWindow(r.p.pid(), kStatusClass, "Status", kWait);
        ASSERT_NE(status, nullptr);
        EXPECT_FALSE(toolbarEnabled(r.form, IDC_MAIN_TB_OPEN));
        EXPECT_FALSE(toolbarEnabled(r.form, IDC_MAIN_TB_CONFIG));

        // Enter and Esc neither start a second test nor end this one.
        ASSERT_TRUE(driverForeground(r.form));
        driverKey(VK_RETURN);
        driverKey(VK_ESCAPE);
        EXPECT_FALSE(driverWaitFor(
            [&] {
                return driverFindWindow(r.p.pid(), kStatusClass) != status || driverFindMessageBox(r.p.pid()) ||
                       driverText(field(r.form, IDC_MAIN_STATUS)) == "Cancelled...";
            },
            2000));

        if (c.closeBox)
            ASSERT_TRUE(driverClose(r.form));
        else
            ASSERT_TRUE(driverClick(driverFindChild(status, IDC_STATUS_CANCEL)));
        if (c.closeBox) {
            EXPECT_EQ(driverWaitExit(r.p, kRunWait), 0);
        } else {
            ASSERT_TRUE(driverWaitText(field(r.form, IDC_MAIN_STATUS), "Cancelled...", kRunWait));
            for (int id : kResultFields)
                EXPECT_EQ(driverText(field(r.form, id)), "") << id;
            EXPECT_TRUE(driverWaitFor([&] { return !driverFindWindow(r.p.pid(), kStatusClass); }));
            // The buttons come back just after the Status window goes.
            EXPECT_TRUE(driverWaitFor([&] { return toolbarEnabled(r.form, IDC_MAIN_TB_OPEN); }));
            EXPECT_TRUE(driverWaitFor([&] { return toolbarEnabled(r.form, IDC_MAIN_TB_CONFIG); }));
            EXPECT_EQ(driverWaitExit(r.p, 1000), driverNoExit);
        }
        // Logging is off: the row goes into a new log, without a header.
        auto rows = logRows(in.dir + "TWL Log.csv");
        ASSERT_EQ(rows.size(), 1u);
        ASSERT_EQ(rows[0].size(), 18u);
        EXPECT_EQ(rows[0][16], "Cancelled...");
        for (int i : {10, 12, 14, 15})
            EXPECT_EQ(rows[0][i], "") << i;
        if (!c.closeBox) {
            // Without a test, the same Esc ends the program.
            ASSERT_TRUE(driverForeground(r.form));
            driverKey(VK_ESCAPE);
            EXPECT_EQ(driverWaitExit(r.p, kWait), 0);
        }
        removeTree(noSlash(folder));
    }
}

namespace {

// A status window of the process in its countdown layout, or null. Each
// countdown opens a window of its own, so a new handle is a new countdown.
HWND countdownWindow(DWORD pid)
{
    for (HWND w : driverTopWindows(pid))
        if (driverClassName(w).rfind(kStatusClass, 0) == 0 &&
            driverIsVisible(driverFindChild(w, IDC_STATUS_COUNTDOWN)))
            return w;
    return nullptr;
}

} // namespace

TEST(StatusWindow, ContinuousModeCountsDownAndStopsOnEndTesting)
{
    struct Case {
        const char* name;
        bool optionList;  // /D1 starts by itself; otherwise settings with continuous testing and Start
    } cases[] = {{"/D1", true}, {"graphical, test file kept", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Install in = install("gui_cont");
        std::string folder = testTempFolder("twc_gui_cont");
        std::string log = in.dir + "TWL Log.csv";
        Running r;
        if (c.optionList) {
            r = startGraphical(in, "/D1 (" + noSlash(folder) + ",0,1000000,2,1,2,0,1,0,1)");
        } else {
            writeFile(in.ini(), "[Default Settings]\r\nDelete Test File=0\r\nPackets=2\r\nLogFile=1\r\n"
                                "ContTests=1\r\nWaitTime=2\r\n[Registration Information]\r\nVersion=3.5.0\r\n");
            r = startGraphical(in);
            ASSERT_NE(r.form, nullptr);
            ASSERT_TRUE(driverSetText(field(r.form, IDC_MAIN_TARGET), noSlash(folder)));
            ASSERT_TRUE(driverClick(field(r.form, IDC_MAIN_START)));
        }
        ASSERT_NE(r.form, nullptr);

        // The countdown layout of a status window: its label and End Testing shown, Cancel hidden.
        HWND first = nullptr;
        ASSERT_TRUE(driverWaitFor([&] { return (first = countdownWindow(r.p.pid())) != nullptr; }, kRunWait));
        HWND countdownText = driverFindChild(first, IDC_STATUS_COUNTDOWN);
        EXPECT_TRUE(driverWaitText(countdownText, "Begin new test in 2 seconds...", 3000));
        EXPECT_TRUE(driverIsVisible(driverFindChild(first, IDC_STATUS_END_TESTING)));
        EXPECT_FALSE(driverIsVisible(driverFindChild(first, IDC_STATUS_CANCEL)));
        // The last whole second stays on screen for a second; the 0 that follows goes with the window.
        EXPECT_TRUE(driverWaitText(countdownText, "Begin new test in 1 seconds...", 5000));

        // The countdown after the second pass. The log is read only once the
        // Start has ended: a pass appends to it without sharing, and its row
        // would be lost while the test had the file open.
        HWND again = nullptr;
        ASSERT_TRUE(driverWaitFor([&] { return (again = countdownWindow(r.p.pid())) && again != first; }, kRunWait));
        // The window's focus is on End Testing, which Space presses.
        HWND endTesting = driverFindChild(again, IDC_STATUS_END_TESTING);
        if (c.optionList) {
            ASSERT_TRUE(driverClick(endTesting));
        } else {
            ASSERT_TRUE(driverForeground(again));
            EXPECT_EQ(driverFocus(again), endTesting);
            driverKey(VK_SPACE);
        }
        ASSERT_TRUE(driverWaitFor([&] { return !driverFindWindow(r.p.pid(), kStatusClass); }, kRunWait));
        // No further pass follows: no row, and no status window.
        std::size_t rows = logRows(log).size();
        EXPECT_GE(rows, 3u);
        EXPECT_FALSE(driverWaitFor(
            [&] { return logRows(log).size() != rows || driverFindWindow(r.p.pid(), kStatusClass); }, 5000));
        EXPECT_TRUE(driverIsEnabled(field(r.form, IDC_MAIN_START)));
        for (const auto& row : logRows(log))
            EXPECT_EQ(row.size(), 18u);
        if (!c.optionList) {
            // The kept test file holds one pass, however many passes ran.
            WIN32_FIND_DATAA fd;
            HANDLE found = FindFirstFileA((folder + "TWL_*_1.dat").c_str(), &fd);
            ASSERT_NE(found, INVALID_HANDLE_VALUE);
            FindClose(found);
            EXPECT_EQ(fd.nFileSizeLow, 2000000u);
        } else {
            EXPECT_FALSE(anyTestFile(folder));
        }
        closeProgram(r);
        removeTree(noSlash(folder));
    }
}

TEST(MainWindow, MissingFolderShowsTheFileErrorBoxAndStatus)
{
    Install in = install("gui_missing");
    std::string folder = testTempFolder("twc_gui_missing") + "No\\Such";
    Running r = startGraphical(in);
    ASSERT_NE(r.form, nullptr);
    ASSERT_TRUE(driverSetText(field(r.form, IDC_MAIN_TARGET), folder));
    ASSERT_TRUE(driverClick(field(r.form, IDC_MAIN_START)));
    std::string text = takeBox(r.p, "File Error");
    EXPECT_EQ(text.rfind("Error creating test file...(", 0), 0u) << text;
    EXPECT_NE(text.find(") Path not found"), std::string::npos) << text;
    EXPECT_TRUE(driverWaitText(field(r.form, IDC_MAIN_STATUS), text));
    for (int id : kResultFields)
        EXPECT_EQ(driverText(field(r.form, id)), "") << id;
    closeProgram(r);
}

TEST(MainWindow, LogRowThatCannotBeWrittenIsShownInTheStatus)
{
    Install in = install("gui_locked");
    std::string folder = testTempFolder("twc_gui_locked");
    writeFile(in.ini(), "[Default Settings]\r\nPackets=2\r\nLogFile=1\r\n[Registration Information]\r\nVersion=3.5.0\r\n");
    writeFile(in.dir + "TWL Log.csv", kHeaderRow);
    HANDLE held = CreateFileA((in.dir + "TWL Log.csv").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    Running r = startGraphical(in);
    ASSERT_NE(r.form, nullptr);
    ASSERT_TRUE(driverIsChecked(field(r.form, IDC_MAIN_LOG_RESULTS)));
    ASSERT_TRUE(driverSetText(field(r.form, IDC_MAIN_TARGET), noSlash(folder)));
    ASSERT_TRUE(driverClick(field(r.form, IDC_MAIN_START)));
    HWND statusField = field(r.form, IDC_MAIN_STATUS);
    EXPECT_TRUE(driverWaitFor([&] { return driverText(statusField).rfind("Error writing to log file...(", 0) == 0; },
                              kRunWait))
        << driverText(statusField);
    EXPECT_FALSE(driverText(field(r.form, IDC_MAIN_WRITE_SPEED)).empty());
    CloseHandle(held);
    EXPECT_EQ(readFile(in.dir + "TWL Log.csv"), kHeaderRow);
    closeProgram(r);
}

namespace {

// A port on 127.0.0.1 that refuses every connection (bound, never listening),
// or a listener that takes each connection and closes it at once, before any
// greeting.
class LoopbackPort {
public:
    explicit LoopbackPort(bool acceptAndClose)
    {
        socket_ = loopbackListener(acceptAndClose ? 8 : 0, port_);
        if (acceptAndClose)
            thread_ = CreateThread(nullptr, 0, closeEach, this, 0, nullptr);
    }
    ~LoopbackPort()
    {
        closesocket(socket_);  // ends the accept loop
        if (thread_) {
            WaitForSingleObject(thread_, 5000);
            CloseHandle(thread_);
        }
    }
    int port() const { return port_; }

private:
    static DWORD WINAPI closeEach(LPVOID p)
    {
        auto* self = static_cast<LoopbackPort*>(p);
        for (;;) {
            SOCKET s = accept(self->socket_, nullptr, nullptr);
            if (s == INVALID_SOCKET)
                return 0;
            closesocket(s);
        }
    }
    SOCKET socket_;
    HANDLE thread_ = nullptr;
    int port_ = 0;
};

} // namespace

// 57 and 633 show their boxes in graphical mode and in /D1 without continuous
// testing only; otherwise the pass is logged and the countdown (or the end)
// follows without a box.
TEST(ServerFailures, BoxesByDisplayMode)
{
    struct Case {
        const char* name;
        const char* mode;  // "" for graphical: settings, the target typed, Start
        int contTests;
        bool acceptAndClose;  // false: the port refuses
        const char* box;      // nullptr: none
        DWORD exitCode;       // of an unattended run that ends by itself
    } cases[] = {
        {"graphical, refused", "", 0, false, "Error Opening Channel To TWL Server", 0},
        {"graphical, no greeting", "", 0, true, "Error Communicating With TWL Server", 0},
        {"graphical continuous, refused", "", 1, false, nullptr, 0},
        {"/D1 continuous, no greeting", "/D1", 1, true, nullptr, 0},
        {"/D1, no greeting", "/D1", 0, true, "Error Communicating With TWL Server", 0},
        {"/D2, no greeting", "/D2", 0, true, nullptr, 633},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackPort port(c.acceptAndClose);
        const std::string target = "127.0.0.1:" + std::to_string(port.port());
        Install in = install("gui_server_fail");
        const std::string log = in.dir + "TWL Log.csv";
        const std::string options = target + ",0,1048576,1," + std::to_string(c.contTests) + ",2,0,1,0,1";
        Running r;
        if (std::string(c.mode) == "/D2") {
            r.p = start(in, "/D2 (" + options + ")");
            // A box would hold the run: ending by itself shows there was none.
            EXPECT_EQ(driverWaitExit(r.p, kRunWait), c.exitCode);
        } else {
            if (*c.mode) {
                r = startGraphical(in, std::string(c.mode) + " (" + options + ")");
            } else {
                writeFile(in.ini(), "[Default Settings]\r\nPackets=1\r\nLogFile=1\r\nContTests=" +
                                        std::to_string(c.contTests) +
                                        "\r\nWaitTime=2\r\n[Registration Information]\r\nVersion=3.5.0\r\n");
                r = startGraphical(in);
                ASSERT_NE(r.form, nullptr);
                ASSERT_TRUE(driverSetText(field(r.form, IDC_MAIN_TARGET), target));
                ASSERT_TRUE(driverClick(field(r.form, IDC_MAIN_START)));
            }
            ASSERT_NE(r.form, nullptr);
            if (c.box) {
                EXPECT_NE(takeBox(r.p, c.box), "");
            } else {
                // The countdown comes only after the pass has ended: no box held it.
                HWND countdown = nullptr;
                ASSERT_TRUE(driverWaitFor(
                    [&] {
                        countdown = driverFindWindow(r.p.pid(), kStatusClass);
                        return countdown && driverIsVisible(driverFindChild(countdown, IDC_STATUS_COUNTDOWN));
                    },
                    kRunWait));
                EXPECT_EQ(driverFindMessageBox(r.p.pid()), nullptr);
                ASSERT_TRUE(driverClick(driverFindChild(countdown, IDC_STATUS_END_TESTING)));
            }
            ASSERT_TRUE(driverWaitFor([&] { return driverIsEnabled(field(r.form, IDC_MAIN_START)); }, kRunWait));
        }
        auto rows = logRows(log);
        ASSERT_GE(rows.size(), 2u);
        EXPECT_EQ(rows.back()[16], "Error Connecting to Server...");
        EXPECT_EQ(rows.back()[9], "");
        if (r.form)
            closeProgram(r);
    }
}

namespace {

struct WindowSearch {
    DWORD pid;
    const std::string* prefix;
    HWND found;
};

BOOL CALLBACK windowSearchStep(HWND w, LPARAM p)
{
    auto* s = reinterpret_cast<WindowSearch*>(p);
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    if (owner == s->pid && driverClassName(w).rfind(*s->prefix, 0) == 0) {
        s->found = w;
        return FALSE;
    }
    return TRUE;
}

// The first top-level window of the process whose class begins with the prefix, shown or not.
HWND hiddenWindowOf(DWORD pid, const std::string& classPrefix)
{
    WindowSearch search{pid, &classPrefix, nullptr};
    EnumWindows(windowSearchStep, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

} // namespace

// An unattended run asked to close mid-pass ends as a cancelled run, and says so in its exit code.
TEST(Unattended, CloseDuringAPassEndsCancelled)
{
    Install in = install("d3_close");
    std::string folder = testTempFolder("twc_d3_close");
    // A thousand flushed packets: far longer than the close takes to arrive.
    DriverProcess p = start(in, "/D3 (" + noSlash(folder) + ",0,1000000,1000,0,0,1,1,0,1)");
    HWND main = nullptr;
    ASSERT_TRUE(driverWaitFor([&] { return (main = hiddenWindowOf(p.pid(), kMainClass)) && anyTestFile(folder); },
                              kRunWait));
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(driverWaitExit(p, kRunWait), 1u);
    auto rows = logRows(in.dir + "TWL Log.csv");
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows.back()[16], "Cancelled...");
    EXPECT_FALSE(anyTestFile(folder));
    removeTree(noSlash(folder));
}

// A log that cannot be created switches logging off, in memory (the next tick
// tries again) and in the settings file (the next start finds it off).
TEST(MainWindow, ALogFileThatCannotBeCreatedSwitchesLoggingOff)
{
    Install in = install("gui_nolog");
    writeFile(in.ini(), "[Default Settings]\r\nLogFile=0\r\n[Registration Information]\r\nVersion=3.5.0\r\n");
    // A folder where the log would be: it cannot be created, and is no log file either.
    const std::string log = in.dir + "TWL Log.csv";
    ASSERT_TRUE(CreateDirectoryA(log.c_str(), nullptr));
    Running r = startGraphical(in);
    ASSERT_NE(r.form, nullptr);
    HWND box = field(r.form, IDC_MAIN_LOG_RESULTS);
    for (int tick = 1; tick <= 2; ++tick) {
        SCOPED_TRACE(tick);
        ASSERT_TRUE(driverClick(box));
        EXPECT_EQ(takeBox(r.p, "Error Creating Log File"), "Unable to create log file. Error = 70");
        EXPECT_TRUE(driverWaitFor([&] { return !driverIsChecked(box); }));
        EXPECT_EQ(iniRead(in.ini(), "Default Settings", "LogFile", ""), "0");
    }
    closeProgram(r);
    r = startGraphical(in);
    ASSERT_NE(r.form, nullptr);
    EXPECT_FALSE(driverIsChecked(field(r.form, IDC_MAIN_LOG_RESULTS)));
    closeProgram(r);
    RemoveDirectoryA(log.c_str());
}

// ---- paths a person takes through the main window ------------------------------

namespace {

// What a Start would change in the main window, besides the settings and the log.
struct MainState {
    std::vector<std::string> targets;
    std::vector<std::string> texts;
    std::vector<bool> enabled;
};

MainState mainStateOf(HWND form)
{
    MainState s;
    s.targets = driverComboItems(field(form, IDC_MAIN_TARGET));
    for (int id : kResultFields)
        s.texts.push_back(driverText(field(form, id)));
    for (int id : {IDC_MAIN_STATUS, IDC_MAIN_DATE, IDC_MAIN_COUNT, IDC_MAIN_PACKET_SIZE})
        s.texts.push_back(driverText(field(form, id)));
    for (int id : {IDC_MAIN_START, IDC_MAIN_EXIT, IDC_MAIN_CLEAR_RESULTS, IDC_MAIN_VIEW_LOG, IDC_MAIN_LOG})
        s.enabled.push_back(driverIsEnabled(field(form, id)));
    for (int id : {IDC_MAIN_TB_OPEN, IDC_MAIN_TB_SAVE, IDC_MAIN_TB_CONFIG})
        s.enabled.push_back(toolbarEnabled(form, id));
    return s;
}

// A box's icon: a shown static picture that holds one.
bool boxHasIcon(HWND box)
{
    for (HWND child : driverChildren(box))
        if (lstrcmpiA(driverClassName(child).c_str(), "Static") == 0 &&
            (GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON && driverIsVisible(child) &&
            SendMessageA(child, STM_GETICON, 0, 0))
            return true;
    return false;
}

// A Start that runs to its end; the fields cleared first, so that "Finished" is this run's.
void runToFinished(const Running& r)
{
    if (driverIsEnabled(field(r.form, IDC_MAIN_CLEAR_RESULTS))) {
        ASSERT_TRUE(driverClick(field(r.form, IDC_MAIN_CLEAR_RESULTS)));
        ASSERT_TRUE(driverWaitText(field(r.form, IDC_MAIN_STATUS), ""));
    }
    ASSERT_TRUE(driverClick(field(r.form, IDC_MAIN_START)));
    ASSERT_TRUE(driverWaitText(field(r.form, IDC_MAIN_STATUS), "Finished", kRunWait));
    ASSERT_TRUE(driverWaitFor([&] { return driverIsEnabled(field(r.form, IDC_MAIN_START)); }, kRunWait));
}

std::string registered(const std::string& sections)
{
    return sections + "[Registration Information]\r\nVersion=3.5.0\r\n";
}

// A start with the settings file held open for reading while the program
// decides whether it may write it (its box taken), then let go: afterwards
// only the program's own verdict keeps the file unwritten.
Running startWithSettingsHeld(const Install& in, bool held, const std::string& args = "")
{
    HANDLE hold = INVALID_HANDLE_VALUE;
    if (held)
        hold = CreateFileA(in.ini().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    Running r{start(in, args), nullptr};
    if (held) {
        EXPECT_NE(hold, INVALID_HANDLE_VALUE);
        EXPECT_NE(takeBox(r.p, "Error writing to .ini file"), "");
    }
    r.form = driverWaitWindow(r.p.pid(), kMainClass, "Tarnwell", kWait);
    if (hold != INVALID_HANDLE_VALUE)
        CloseHandle(hold);
    return r;
}

} // namespace

// An empty target box: the box says so, and neither the window, the settings
// file, the log nor the folder of the last test changes.
TEST(MainWindow, EmptyTargetShowsTheNoFolderBoxAndNothingElse)
{
    struct Case {
        const char* name;
        bool afterATest;  // a completed test first, then the target's text cleared
    } cases[] = {{"first start", false}, {"after a test", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Install in = install("gui_nofolder");
        std::string folder = testTempFolder("twc_gui_nofolder");
        if (c.afterATest)
            writeFile(in.ini(), registered("[Default Settings]\r\nTestFolder=" + noSlash(folder) +
                                           "\r\nPackets=1\r\nLogFile=1\r\nDelete Test File=0\r\n"));
        Running r = startGraphical(in);
        ASSERT_NE(r.form, nullptr);
        HWND target = field(r.form, IDC_MAIN_TARGET);
        if (c.afterATest) {
            runToFinished(r);
            ASSERT_TRUE(driverSetText(target, ""));
        }
        ASSERT_EQ(driverText(target), "");
        const MainState before = mainStateOf(r.form);
        const std::string settings = readFile(in.ini()), log = readFile(in.dir + "TWL Log.csv");
        const bool testFile = anyTestFile(folder);

        ASSERT_TRUE(driverClick(field(r.form, IDC_MAIN_START)));
        HWND box = driverWaitMessageBox(r.p.pid(), "No Folder Selected", kWait);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(driverMessageBoxText(box), "Please select a destination folder first");
        EXPECT_TRUE(boxHasIcon(box));
        std::vector<DriverButton> buttons = driverDialogButtons(box);
        ASSERT_EQ(buttons.size(), 1u);
        EXPECT_EQ(buttons[0].id, IDOK);
        EXPECT_EQ(driverFindWindow(r.p.pid(), kStatusClass), nullptr);
        ASSERT_TRUE(driverPressButton(box, IDOK));
        ASSERT_TRUE(driverWaitFor([&] { return !IsWindow(box); }));

        ASSERT_TRUE(driverAfterPosted(field(r.form, IDC_MAIN_COMPUTER)));
        EXPECT_EQ(driverFindMessageBox(r.p.pid()), nullptr);
        EXPECT_EQ(driverFindWindow(r.p.pid(), kStatusClass), nullptr);
        const MainState after = mainStateOf(r.form);
        EXPECT_EQ(after.targets, before.targets);
        EXPECT_EQ(after.texts, before.texts);
        EXPECT_EQ(after.enabled, before.enabled);
        EXPECT_EQ(driverText(target), "");
        EXPECT_EQ(readFile(in.ini()), settings);
        EXPECT_EQ(readFile(in.dir + "TWL Log.csv"), log);
        EXPECT_EQ(anyTestFile(folder), testFile);
        closeProgram(r);
        removeTree(noSlash(folder));
    }
}

// The recent targets at Start: the typed one first, an older one typed again
// (in any letter case) moved up, at most nine kept, and the nine written as
// TestFolder and TestFolder1 to TestFolder8 only while the file may be written.
TEST(MainWindow, RecentTargetsMoveUpDropOffAndAreSavedAtStart)
{
    struct Case {
        const char* name;
        int saved;               // folders T0, T1, ... in the settings file, newest first
        int typed;               // the folder typed in the target box
        bool lowerCase;          // typed in small letters
        bool notWritable;        // the settings file could not be written at start
        std::vector<int> after;  // the list after Start; -1 is the text as typed
    } cases[] = {
        {"typed again in another case", 9, 4, true, false, {-1, 0, 1, 2, 3, 5, 6, 7, 8}},
        {"the tenth distinct target", 9, 9, false, false, {-1, 0, 1, 2, 3, 4, 5, 6, 7}},
        {"fewer than nine", 2, 2, false, false, {-1, 0, 1}},
        {"settings file not writable", 9, 9, false, true, {-1, 0, 1, 2, 3, 4, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Install in = install("gui_recent");
        auto folderOf = [&](int i) { return in.dir + "T" + std::to_string(i); };
        for (int i = 0; i < 10; ++i)
            CreateDirectoryA(folderOf(i).c_str(), nullptr);
        std::string saved = "[Default Settings]\r\n";
        for (int i = 0; i < c.saved; ++i)
            saved += "TestFolder" + (i ? std::to_string(i) : "") + "=" + folderOf(i) + "\r\n";
        writeFile(in.ini(), registered(saved + "Packets=1\r\nLogFile=0\r\n"));
        const std::string before = readFile(in.ini());

        Running r = startWithSettingsHeld(in, c.notWritable);
        ASSERT_NE(r.form, nullptr);
        HWND target = field(r.form, IDC_MAIN_TARGET);
        ASSERT_EQ(driverComboItems(target).size(), static_cast<std::size_t>(c.saved));

        std::string typed = folderOf(c.typed);
        if (c.lowerCase)
            for (char& ch : typed)
                ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        ASSERT_TRUE(driverSetText(target, typed));
        runToFinished(r);

        std::vector<std::string> expected;
        for (int i : c.after)
            expected.push_back(i < 0 ? typed : folderOf(i));
        EXPECT_EQ(driverComboItems(target), expected);
        EXPECT_EQ(driverText(target), typed);
        if (c.notWritable) {
            EXPECT_EQ(readFile(in.ini()), before);
        } else {
            for (int i = 0; i < 9; ++i) {
                const std::string key = "TestFolder" + (i ? std::to_string(i) : "");
                EXPECT_TRUE(iniKeyExists(in.ini(), "Default Settings", key)) << key;
                EXPECT_EQ(iniRead(in.ini(), "Default Settings", key, "?"),
                          i < static_cast<int>(expected.size()) ? expected[static_cast<std::size_t>(i)] : "")
                    << key;
            }
            EXPECT_FALSE(iniKeyExists(in.ini(), "Default Settings", "TestFolder9"));
        }
        closeProgram(r);
    }
}

// The units box writes DisplaySpeed while the settings file may be written;
// the Log Results box writes LogFile at every click, in /D1 too, keeps it in
// step with its tick and starts a log with the header row only where none is.
TEST(SettingsWriters, UnitsAndLogResultsWriteTheirKeys)
{
    struct Case {
        const char* name;
        bool optionList;    // /D1 with Log Results 0: the box starts ticked, logging off
        bool notWritable;   // the settings file could not be written at start
        bool logThere;      // a log with its header row and one row before the clicks
        bool unitsWritten;  // DisplaySpeed follows the units box
    } cases[] = {
        {"graphical", false, false, false, true},
        {"graphical, log already there", false, false, true, true},
        {"settings file not writable at start", false, true, false, false},
        {"/D1", true, false, false, false},
    };
    const std::string aRow = "\"2024-01-05\",\"09:07:03\",\"PC\",\"\",\"\",\"C:\\\\X\",\"1,000,000\",\"1\",\"\","
                             "\"\",\"1\",\"Mbps\",\"1\",\"Mbps\",\"1\",\"1\",\" (Average)\",\"\"\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Install in = install("gui_writers");
        std::string folder = testTempFolder("twc_gui_writers");
        const std::string log = in.dir + "TWL Log.csv";
        writeFile(in.ini(), registered("[Default Settings]\r\nTestFolder=" + noSlash(folder) +
                                       "\r\nDisplaySpeed=1\r\nLogFile=0\r\nPackets=1\r\n"));
        if (c.logThere)
            writeFile(log, kHeaderRow + aRow);
        Running r = startWithSettingsHeld(in, c.notWritable,
                                          c.optionList ? "/D1 (" + noSlash(folder) + ",0,1000000,1,0,0,0,1,0,0)" : "");
        ASSERT_NE(r.form, nullptr);
        HWND box = field(r.form, IDC_MAIN_LOG_RESULTS), units = field(r.form, IDC_MAIN_UNITS);
        if (c.optionList) {
            ASSERT_TRUE(driverWaitText(field(r.form, IDC_MAIN_STATUS), "Finished", kRunWait));
            ASSERT_TRUE(driverWaitFor([&] { return driverIsEnabled(field(r.form, IDC_MAIN_START)); }, kRunWait));
        }
        const bool tickedAtStart = driverIsChecked(box);
        EXPECT_EQ(tickedAtStart, c.optionList);

        bool ticked = tickedAtStart;
        for (int unit : {4, 0}) {
            SCOPED_TRACE("unit " + std::to_string(unit));
            const std::string logBefore = readFile(log);
            ASSERT_TRUE(driverClick(box));
            ASSERT_TRUE(driverComboSelect(units, unit));
            ASSERT_TRUE(driverAfterPosted(field(r.form, IDC_MAIN_COMPUTER)));
            ticked = !ticked;
            EXPECT_EQ(driverIsChecked(box), ticked);
            EXPECT_EQ(iniRead(in.ini(), "Default Settings", "DisplaySpeed", "?"),
                      c.unitsWritten ? std::to_string(unit) : "1");
            EXPECT_EQ(iniRead(in.ini(), "Default Settings", "LogFile", "?"), ticked ? "1" : "0");
            EXPECT_EQ(driverFocus(r.form), field(r.form, IDC_MAIN_START));
            // A log that is there gets no second header; switching on without one starts it.
            EXPECT_EQ(readFile(log), logBefore.empty() && ticked ? kHeaderRow : logBefore);

            // The tick decides whether the next test is logged.
            const std::size_t rows = logRows(log).size();
            runToFinished(r);
            EXPECT_EQ(logRows(log).size(), rows + (ticked ? 1 : 0));
        }
        closeProgram(r);
        removeTree(noSlash(folder));
    }
}

// A units change that cannot be written (another program holds the settings
// file now) is told, and the file keeps its value.
TEST(SettingsWriters, AUnitsChangeThatCannotBeWrittenIsTold)
{
    Install in = install("gui_units_held");
    writeFile(in.ini(), registered("[Default Settings]\r\nDisplaySpeed=1\r\nLogFile=0\r\n"));
    Running r = startGraphical(in);
    ASSERT_NE(r.form, nullptr);
    HANDLE hold = CreateFileA(in.ini().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(hold, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(driverComboSelect(field(r.form, IDC_MAIN_UNITS), 4));
    EXPECT_NE(takeBox(r.p, kSettingsNotWritableCaption), "");
    CloseHandle(hold);
    EXPECT_EQ(iniRead(in.ini(), "Default Settings", "DisplaySpeed", "?"), "1");
    closeProgram(r);
}

namespace {

// Advances the continuous mode's clock as its minute timer would.
void minutesPass(HWND form, int minutes)
{
    for (int i = 0; i < minutes; ++i)
        ASSERT_TRUE(PostMessageA(form, WM_TIMER, IDT_MAIN_MINUTE, 0));
}

// Held still for the length of any test: only minutesPass advances the clock.
class HeldClock {
public:
    HeldClock() { SetEnvironmentVariableA("TW_MINUTE_MS", "86400000"); }
    ~HeldClock() { SetEnvironmentVariableA("TW_MINUTE_MS", nullptr); }
};

} // namespace

// ContTests 1 to 24 is an hour limit, looked at between passes: a pass that
// ends one minute short of it is followed by another, and the pass after the
// limit is reached is the last. A new Start counts its hours anew.
TEST(ContinuousMode, HourLimitEndsTheStartBetweenPasses)
{
    struct Case {
        const char* name;
        bool optionList;  // /D1 with continuous testing in the list; otherwise settings and Start
        int hours;
    } cases[] = {{"graphical, one hour", false, 1}, {"/D1, 24 hours", true, 24}};
    HeldClock clock;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Install in = install("gui_hours", "TarnwellTestBuild.exe");
        std::string folder = testTempFolder("twc_gui_hours");
        const std::string log = in.dir + "TWL Log.csv";
        Running r;
        if (c.optionList) {
            r = startGraphical(in, "/D1 (" + noSlash(folder) + ",0,1000000,1," + std::to_string(c.hours) +
                                       ",2,0,1,0,1)");
        } else {
            writeFile(in.ini(), registered("[Default Settings]\r\nTestFolder=" + noSlash(folder) +
                                           "\r\nPackets=1\r\nLogFile=1\r\nWaitTime=2\r\nContTests=" +
                                           std::to_string(c.hours) + "\r\n"));
            r = startGraphical(in);
            ASSERT_NE(r.form, nullptr);
            ASSERT_TRUE(driverClick(field(r.form, IDC_MAIN_START)));
        }
        ASSERT_NE(r.form, nullptr);
        const DWORD pid = r.p.pid();
        HWND start = field(r.form, IDC_MAIN_START);
        // The Start under way: its button stays disabled until it ends.
        auto startBegun = [&] { return driverWaitFor([&] { return !driverIsEnabled(start); }, kRunWait); };
        // The countdown after the next pass, whose check of the limit has been
        // made; null when the Start ended instead. The log is read only once
        // the Start has ended: a pass appends to it without sharing, and its
        // row would be lost while the test had the file open.
        auto countdownAfter = [&](HWND last) {
            HWND w = nullptr;
            driverWaitFor([&] { return ((w = countdownWindow(pid)) && w != last) || driverIsEnabled(start); },
                          kRunWait);
            return w == last ? nullptr : w;
        };

        ASSERT_TRUE(startBegun());
        HWND first = countdownAfter(nullptr);
        ASSERT_NE(first, nullptr);
        minutesPass(r.form, 60 * c.hours - 1);
        HWND second = countdownAfter(first);
        ASSERT_NE(second, nullptr) << "a minute short of the limit, the Start went no further";
        minutesPass(r.form, 1);
        ASSERT_EQ(countdownAfter(second), nullptr) << "the limit reached, the Start went on";
        ASSERT_TRUE(driverIsEnabled(start));
        EXPECT_EQ(logRows(log).size(), 4u);
        EXPECT_EQ(driverFindWindow(pid, kStatusClass), nullptr);
        for (const auto& row : logRows(log))
            EXPECT_EQ(row.size(), 18u);

        if (!c.optionList) {
            ASSERT_TRUE(driverClick(start));
            ASSERT_TRUE(startBegun());
            HWND again = countdownAfter(nullptr);
            ASSERT_NE(again, nullptr) << "a new Start kept the hours of the last";
            ASSERT_TRUE(driverClick(driverFindChild(again, IDC_STATUS_END_TESTING)));
            ASSERT_TRUE(driverWaitFor([&] { return driverIsEnabled(start); }, kRunWait));
            EXPECT_EQ(logRows(log).size(), 5u);
        }
        closeProgram(r);
        removeTree(noSlash(folder));
    }
}

// Packets larger than a chunk go as whole chunks: a packet that is no whole
// multiple of the chunk writes and reads back its whole chunks only, and the
// speeds are those of the bytes that moved.
TEST(FolderRuns, ChunkedPacketsMoveWholeChunksAndTheSpeedsCountThem)
{
    struct Case {
        const char* name;
        const char* settings;
        const char* packetField;
        int streams;
        long long fileBytes;  // each stream's test file
        double unitBits;      // one "Mbps"
    } cases[] = {
        {"three whole chunks", "PacketSize(KB)=3000\r\nPackets=2\r\n", "3,000,000", 1, 6000000, 1e6},
        {"two and a half chunks", "PacketSize(KB)=2500\r\nPackets=2\r\n", "2,500,000", 1, 4000000, 1e6},
        {"two and a half binary chunks", "PacketSize(KB)=2560\r\nBinaryDisplay=1\r\nPackets=2\r\n", "2,621,440", 1,
         4 * 1048576, 1048576},
        {"two streams of two and a half chunks", "PacketSize(KB)=2500\r\nSimTests=1\r\nPackets=2\r\n", "2,500,000",
         2, 2000000, 1e6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Install in = install("gui_chunks");
        std::string folder = testTempFolder("twc_gui_chunks");
        writeFile(in.ini(), registered("[Default Settings]\r\nTestFolder=" + noSlash(folder) +
                                       "\r\nDelete Test File=0\r\nLogFile=1\r\nDisplaySpeed=1\r\n" + c.settings));
        Running r = startGraphical(in);
        ASSERT_NE(r.form, nullptr);
        EXPECT_EQ(driverText(field(r.form, IDC_MAIN_PACKET_SIZE)), c.packetField);
        runToFinished(r);

        long long written = 0;
        WIN32_FIND_DATAA fd;
        HANDLE found = FindFirstFileA((folder + "TWL_*.dat").c_str(), &fd);
        ASSERT_NE(found, INVALID_HANDLE_VALUE);
        int files = 0;
        do {
            ++files;
            EXPECT_EQ(fd.nFileSizeLow, static_cast<DWORD>(c.fileBytes)) << fd.cFileName;
            written += fd.nFileSizeLow;
        } while (FindNextFileA(found, &fd));
        FindClose(found);
        EXPECT_EQ(files, c.streams);

        auto rows = logRows(in.dir + "TWL Log.csv");
        ASSERT_EQ(rows.size(), 2u);
        ASSERT_EQ(rows[1].size(), 18u);
        EXPECT_EQ(rows[1][6], c.packetField);
        EXPECT_EQ(rows[1][16], c.streams > 1 ? " (Maximum)" : " (Average)");
        EXPECT_EQ(rows[1][11], "Mbps");
        // Speed times time to complete gives back the bytes every stream moved.
        for (auto [speed, time] : {std::pair{10, 14}, std::pair{12, 15}}) {
            double bytes = number(rows[1][speed]) * c.unitBits * number(rows[1][time]) / 8;
            EXPECT_NEAR(bytes, static_cast<double>(written), written * 0.005) << "field " << speed;
        }
        closeProgram(r);
        removeTree(noSlash(folder));
    }
}

// The toolbar sits in the rebar's band; its buttons show their texts, and the
// tips the main window gives them reach the pointer through the rebar.
TEST(MainWindow, ToolbarTextsAndTipsThroughTheRebar)
{
    struct Tool {
        int id;
        const char* text;
        const char* tip;
        bool enabled;
    } tools[] = {
        {IDC_MAIN_TB_OPEN, "Open", "Open Previous Results", true},
        {IDC_MAIN_TB_SAVE, "Save", "Save Results", false},
        {IDC_MAIN_TB_PRINT, "Print", "Print Results", true},
        {IDC_MAIN_TB_CONFIG, "Config", "Change Test Settings", true},
        {IDC_MAIN_TB_NETWORK, "Network", "Network Scan - view all devices on your network", true},
        {IDC_MAIN_TB_TYPICAL, "Typical", "What are typical results?", true},
        {IDC_MAIN_TB_HELP, "Help", "Help", true},
    };
    Install in = install("gui_toolbar");
    Running r = startGraphical(in);
    ASSERT_NE(r.form, nullptr);
    HWND rebar = field(r.form, IDC_MAIN_REBAR);
    ASSERT_NE(rebar, nullptr);
    EXPECT_EQ(driverClassName(rebar), "ReBarWindow32");
    HWND toolbar = driverFindChild(rebar, IDC_MAIN_TOOLBAR);
    ASSERT_NE(toolbar, nullptr);
    EXPECT_EQ(GetParent(toolbar), rebar);

    std::vector<DriverToolbarButton> buttons = driverToolbarButtons(toolbar);
    ASSERT_EQ(buttons.size(), std::size(tools));
    ASSERT_TRUE(driverForeground(r.form));
    RECT away;
    GetWindowRect(field(r.form, IDC_MAIN_STATUS), &away);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        SCOPED_TRACE(tools[i].text);
        EXPECT_EQ(buttons[i].id, tools[i].id);
        EXPECT_EQ(buttons[i].text, tools[i].text);
        EXPECT_EQ(buttons[i].enabled, tools[i].enabled);
        // Off the toolbar until no tip shows, then onto the button.
        ASSERT_TRUE(driverMouseMove({away.left + 5, away.top + 5}));
        ASSERT_TRUE(driverWaitFor([&] { return driverWaitToolTip(r.p.pid(), 0).empty(); }));
        const RECT& b = buttons[i].rect;
        EXPECT_EQ(driverHoverToolTip(r.p.pid(), {(b.left + b.right) / 2, (b.top + b.bottom) / 2}), tools[i].tip);
    }
    closeProgram(r);
}
