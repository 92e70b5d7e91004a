// Every text of every window of both programs against its box: each label,
// check box, radio button, push button and group box measured with its own
// font inside the program (driverLabelsCut), at the test desktop's 96 DPI.
// A failure lists every control whose text does not fit.
#include "help_driving.h"

#include "HelpWindow.h"
#include "MainWindow.h"
#include "ServerHelpWindow.h"
#include "ServerWindow.h"
#include "StatusWindow.h"
#include "ConfigGeneralPage.h"
#include "LogNoteEditor.h"
#include "LogViewer.h"

#include "updatewindow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// The maker's host on 127.0.0.1:80 announcing a version newer than both
// programs', so that their checks open the new-version windows.
class NewerVersionHost {
public:
    NewerVersionHost()
    {
        // Winsock must be started before the socket call below.
        winsockStartup();
        listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        BOOL reuse = TRUE;
        // SO_REUSEADDR lets the bind succeed again for the second test's host, right after the
        // first host's sockets close.
        setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&reuse), sizeof reuse);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(80);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // listening_ is true only when both bind and listen succeed, and each test asserts it
        // before going on.
        listening_ = bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(listener_, 4) == 0;
        thread_ = std::thread([this] {
            // The loop accepts one connection at a time and closes each before the next accept. It
            // ends when accept fails, which the destructor causes by closing the listener.
            for (SOCKET c; (c = accept(listener_, nullptr, nullptr)) != INVALID_SOCKET; closesocket(c)) {
                std::string request;
                char byte;
                // Bytes are read one at a time until the blank line that ends the request's
                // headers, or until the client stops sending. The request itself is never looked
                // at.
                while (request.find("\r\n\r\n") == std::string::npos && recv(c, &byte, 1, 0) == 1)
                    request += byte;
                // Every request, whatever its path, gets the same status line and the body "9.9".
                const std::string reply = "HTTP/1.0 200 OK\r\n\r\n9.9";
                send(c, reply.data(), static_cast<int>(reply.size()), 0);
                // Shutting down the sending side marks the end of the body. Reading on until the
                // client closes keeps the closesocket from coming before the client has its reply.
                shutdown(c, SD_SEND);
                while (recv(c, &byte, 1, 0) == 1) {
                }
            }
        });
    }
    ~NewerVersionHost()
    {
        // Closing the listener makes the blocked accept fail, so the thread ends and join returns.
        closesocket(listener_);
        thread_.join();
    }
    bool listening() const { return listening_; }

private:
    SOCKET listener_ = INVALID_SOCKET;
    bool listening_ = false;
    std::thread thread_;
};

// Measures the window and adds what does not fit, under the window's name.
void measure(const char* name, HWND window, std::vector<std::string>& cut)
{
    // ASSERT_TRUE in a helper returns only from the helper; the calling test goes on.
    ASSERT_TRUE(window) << name;
    // driverLabelsCut sets measured to the count of controls measured. Starting at -1 makes a call
    // that never sets it fail the check below.
    int measured = -1;
    for (const std::string& line : driverLabelsCut(window, measured, kWait))
        cut.push_back(std::string(name) + "\t" + line);
    EXPECT_GT(measured, 0) << name << ": nothing was measured";
}

std::string listed(const std::vector<std::string>& lines)
{
    // One line per cut control, so the final EXPECT_EQ against "" prints every one of them in its
    // failure message.
    std::string all;
    for (const std::string& line : lines)
        all += line + "\n";
    return all;
}

// Opens the help window's update check, measures the new-version window and closes it.
void measureNewVersionWindow(const char* name, DWORD pid, HWND link, const char* windowClass,
                             std::vector<std::string>& cut)
{
    ASSERT_TRUE(driverClick(link));
    HWND window = waitNewWindow(pid, windowClass, {});
    measure(name, window, cut);
    // The window is closed only if it appeared; when it did not, measure has already recorded the
    // failure. Waiting until it is gone keeps it out of the later steps.
    if (window) {
        ASSERT_TRUE(driverClick(driverFindChild(window, IDC_UPDATE_OK)));
        EXPECT_TRUE(driverWaitFor([&] { return !IsWindow(window); }));
    }
}

} // namespace

TEST(LabelsFit, EveryWindowOfTheServer)
{
    // The host must be up before the server starts, so its version check gets this reply.
    NewerVersionHost host;
    ASSERT_TRUE(host.listening());
    std::vector<std::string> cut;
    ServerRun s = startServer("label_fit");
    measure("main", s.form, cut);
    ASSERT_TRUE(driverClick(driverFindChild(s.form, IDC_SERVER_HELP_ICON)));
    HWND help = waitNewWindow(s.p.pid(), kServerHelpClass, {});
    measure("help", help, cut);
    measureNewVersionWindow("new version", s.p.pid(), driverFindChild(help, IDC_SERVER_HELPWIN_UPDATE_LINK),
                            "FORM_TWL_SERVER_UPDATETWLS_CLASS:", cut);
    // This is compared only after all windows are measured, so a single failure lists every cut
    // text of every window.
    EXPECT_EQ(listed(cut), "");
    ASSERT_TRUE(driverClick(driverFindChild(s.form, IDC_SERVER_QUIT)));
    // Quitting with the server's own button must end the process with exit code 0.
    EXPECT_EQ(driverWaitExit(s.p, kWait), 0);
}

TEST(LabelsFit, EveryWindowOfTheClient)
{
    NewerVersionHost host;
    ASSERT_TRUE(host.listening());
    std::vector<std::string> cut;
    Install in = install("label_fit");
    // Continuous tests: the status window stays, counting down, after the first pass.
    writeFile(in.ini(), "[Default Settings]\r\nPackets=2\r\nLogFile=1\r\nContTests=1\r\nWaitTime=30\r\n"
                        "[Registration Information]\r\nVersion=3.5.0\r\n");
    // The target folder is a fresh temporary folder of its own, removed at the end of the test.
    const std::string folder = testTempFolder("twc_label_fit_target");
    ClientRun c = startClient(in);
    measure("main", c.form, cut);

    ASSERT_TRUE(driverSetText(driverFindChild(c.form, IDC_MAIN_TARGET), noSlash(folder)));
    ASSERT_TRUE(driverClick(driverFindChild(c.form, IDC_MAIN_START)));
    HWND status = nullptr;
    // This waits for the status window and for its countdown to become visible. It allows six
    // times the usual wait for the first pass to finish.
    ASSERT_TRUE(driverWaitFor(
        [&] {
            status = driverFindWindow(c.p.pid(), kStatusClass);
            return status && driverIsVisible(driverFindChild(status, IDC_STATUS_COUNTDOWN));
        },
        6 * kWait));
    measure("main, after a pass", c.form, cut);
    measure("status", status, cut);
    ASSERT_TRUE(driverClick(driverFindChild(status, IDC_STATUS_END_TESTING)));
    // The Start button enabled again shows that the continuous run has stopped.
    ASSERT_TRUE(driverWaitFor([&] { return driverIsEnabled(driverFindChild(c.form, IDC_MAIN_START)); }, 6 * kWait));

    ASSERT_TRUE(driverToolbarClick(c.toolbar, IDC_MAIN_TB_HELP));
    HWND help = waitNewWindow(c.p.pid(), kHelpClass, {});
    measure("help", help, cut);
    measureNewVersionWindow("new version", c.p.pid(), driverFindChild(help, IDC_HELP_UPDATE_LINK),
                            "FORM_TARNWELL_UPDATETWL_CLASS:", cut);
    driverClose(help);

    // The configuration dialog with both its pages, and the debug window it opens.
    ASSERT_TRUE(driverToolbarClick(c.toolbar, IDC_MAIN_TB_CONFIG));
    HWND config = driverWaitWindow(c.p.pid(), "FORM_TARNWELL_CONFIGTWL_CLASS:", "Advanced Configuration", kWait);
    measure("configuration", config, cut);
    HWND debugBox = nullptr;
    // The debug check box sits on the page whose class starts with the CONFIGTWL1 prefix; rfind at
    // position 0 is a starts-with test. If no page matches, debugBox stays null and the click
    // below fails.
    for (HWND w : driverChildren(config))
        if (driverClassName(w).rfind("FORM_TARNWELL_CONFIGTWL1_CLASS:", 0) == 0)
            debugBox = driverFindChild(w, IDC_GENERAL_DEBUG);
    ASSERT_TRUE(driverClick(debugBox));
    HWND debug = driverWaitWindow(c.p.pid(), "FORM_TARNWELL_DEBUGTWL_CLASS:", "Debug Window", kWait);
    measure("debug", debug, cut);
    // Clicking the same check box a second time closes the debug window again.
    ASSERT_TRUE(driverClick(debugBox));
    EXPECT_TRUE(driverWaitFor([&] { return !IsWindow(debug); }));
    driverClose(config);
    EXPECT_TRUE(driverWaitFor([&] { return !IsWindow(config); }));

    // The viewer has a row to show because LogFile=1 made the pass write the log.
    ASSERT_TRUE(driverClick(driverFindChild(c.form, IDC_MAIN_VIEW_LOG)));
    HWND viewer = driverWaitWindow(c.p.pid(), "FORM_TARNWELL_VIEWLOG_CLASS:", kLogViewerCaption, kWait);
    measure("log viewer", viewer, cut);
    if (viewer) {
        // The note editor of the pass's row.
        ASSERT_TRUE(driverWaitFor([&] { return driverListViewCount(driverFindChild(viewer, IDC_VIEWLOG_LIST)) > 0; }));
        ASSERT_TRUE(driverListViewSelect(driverFindChild(viewer, IDC_VIEWLOG_LIST), 0));
        // The Ctrl+N keystroke goes to the foreground window, so the viewer has to be brought
        // forward first.
        ASSERT_TRUE(driverForeground(viewer));
        ASSERT_TRUE(driverKey('N', driverCtrl));
        HWND editor = driverWaitWindow(c.p.pid(), "FORM_TARNWELL_EDITLOG_CLASS:", kLogNoteCaption, kWait);
        measure("log note editor", editor, cut);
        if (editor) {
            ASSERT_TRUE(driverClick(driverFindChild(editor, IDC_EDITLOG_CANCEL)));
            EXPECT_TRUE(driverWaitFor([&] { return !IsWindow(editor); }));
        }
        ASSERT_TRUE(driverClick(driverFindChild(viewer, IDC_VIEWLOG_CLOSE)));
        EXPECT_TRUE(driverWaitFor([&] { return !IsWindow(viewer); }));
    }

    EXPECT_EQ(listed(cut), "");
    driverClose(c.form);
    EXPECT_EQ(driverWaitExit(c.p, kWait), 0);
    // The target folder is removed without its trailing backslash.
    removeTree(noSlash(folder));
}
