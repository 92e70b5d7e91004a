// The update checks of both programs and the server's WAN address lookup,
// against an nginx on the maker's and the services' loopback addresses
// (tests/peers/web_peer.py starts and stops it when asked) and against fake
// HTTP servers of this process that record the request and answer slowly,
// in pieces or without end. The sandbox's hosts file maps the names of the
// build to 127.0.0.1 to 127.0.0.3.
#include "help_driving.h"

#include "HelpWindow.h"
#include "MainWindow.h"
#include "ServerHelpWindow.h"
#include "ServerWanText.h"
#include "ServerWindow.h"

#include "helplinks.h"
#include "updatecheck.h"
#include "updatewindow.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <thread>

namespace {

constexpr const char* kClientUpdateClass = "FORM_TARNWELL_UPDATETWL_CLASS:";
constexpr const char* kServerUpdateClass = "FORM_TWL_SERVER_UPDATETWLS_CLASS:";
constexpr const char* kClientCaption = "Tarnwell Online Update";
constexpr const char* kServerCaption = "TWL Server Online Update";
constexpr const char* kHeaders = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n";

// ---- the web peer's nginx ------------------------------------------------------------

// Asks web_peer.py, which answers one line.
bool web(const std::string& request)
{
    std::printf("@web %s\n", request.c_str());
    std::fflush(stdout);
    char answer[256] = {};
    return std::fgets(answer, sizeof answer, stdin) && std::string(answer).rfind("ok", 0) == 0;
}

// A file that nginx serves for 127.0.0.<address>.
std::string webFile(int address, const std::string& name)
{
    const char* root = std::getenv("TW_WEB_ROOT");
    std::string folder = std::string(root ? root : "") + "\\" + std::to_string(address) + "\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    if (name.rfind("files\\", 0) == 0)
        CreateDirectoryA((folder + "files").c_str(), nullptr);
    return folder + name;
}

// How many requests nginx logged for the address.
int requestsLogged(int address)
{
    std::string log = readFile(webFile(address, "access.log"));
    return static_cast<int>(std::count(log.begin(), log.end(), '\n'));
}

// ---- fake HTTP servers ---------------------------------------------------------------

// Listens on 127.0.0.<address>:80; every connection gets its own thread,
// which reads the request up to the end given and then runs serve.
class FakeHttp {
public:
    using Serve = std::function<void(SOCKET, int index)>;
    FakeHttp(int address, std::string requestEnd, Serve serve) : end_(std::move(requestEnd)), serve_(std::move(serve))
    {
        winsockStartup();
        listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        BOOL reuse = TRUE;
        setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&reuse), sizeof reuse);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(80);
        a.sin_addr.s_addr = htonl(0x7F000000 | static_cast<u_long>(address));
        listening_ = bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(listener_, 8) == 0;
        accepter_ = std::thread([this] { acceptAll(); });
    }
    ~FakeHttp()
    {
        ending_ = true;
        release();
        closesocket(listener_);
        accepter_.join();
        for (std::thread& t : served_)
            t.join();
    }
    bool listening() const { return listening_; }
    // Whether the host is being taken down: an endless reply ends then.
    bool ending() const { return ending_; }

    // The requests so far, in arrival order.
    std::vector<std::string> requests()
    {
        std::lock_guard<std::mutex> hold(lock_);
        return requests_;
    }
    bool waitRequests(std::size_t n)
    {
        std::unique_lock<std::mutex> hold(lock_);
        return changed_.wait_for(hold, std::chrono::milliseconds(kWait), [&] { return requests_.size() >= n; });
    }
    // Lets a held reply go (holdUntilReleased).
    void release()
    {
        std::lock_guard<std::mutex> hold(lock_);
        released_ = true;
        changed_.notify_all();
    }
    void holdUntilReleased()
    {
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait_for(hold, std::chrono::milliseconds(2 * kWait), [&] { return released_; });
    }

private:
    void acceptAll()
    {
        for (int index = 0;; ++index) {
            SOCKET c = accept(listener_, nullptr, nullptr);
            if (c == INVALID_SOCKET)
                return;
            served_.emplace_back([this, c, index] {
                // One byte at a time, so that nothing after the request's end is taken.
                std::string request;
                char byte;
                while (request.find(end_) == std::string::npos && recv(c, &byte, 1, 0) == 1)
                    request += byte;
                {
                    std::lock_guard<std::mutex> hold(lock_);
                    requests_.push_back(request);
                    changed_.notify_all();
                }
                serve_(c, index);
                closesocket(c);
            });
        }
    }

    std::string end_;
    Serve serve_;
    SOCKET listener_ = INVALID_SOCKET;
    bool listening_ = false;
    std::thread accepter_;
    std::vector<std::thread> served_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::string> requests_;
    bool released_ = false;
    std::atomic<bool> ending_{false};
};

bool sendText(SOCKET s, const std::string& text) { return send(s, text.data(), static_cast<int>(text.size()), 0) > 0; }

// What the peer sends until it closes its side.
std::string restUntilClosed(SOCKET s)
{
    std::string rest;
    char byte;
    while (recv(s, &byte, 1, 0) == 1)
        rest += byte;
    return rest;
}

// A host that sends the text one byte every pauseMs and then dots the same
// way, without end: until the program closes or the host is taken down.
FakeHttp::Serve trickle(FakeHttp*& self, std::string text, DWORD pauseMs)
{
    return [&self, text, pauseMs](SOCKET c, int) {
        for (std::size_t i = 0; !self->ending(); ++i) {
            if (send(c, i < text.size() ? &text[i] : ".", 1, 0) != 1)
                return;
            for (DWORD slept = 0; slept < pauseMs && !self->ending(); slept += 50)
                Sleep(50);
        }
    };
}

// The update check's request: the request line, then the one empty line that ends it.
const std::string kUpdateRequestEnd = "HTTP/1.0\r\n\r\n";
std::string updateRequest(const char* file)
{
    return "GET  " + makerVersionFileAddress(file) + "  HTTP/1.0\r\n\r\n";
}

// ---- what a check shows ----------------------------------------------------------------

struct Outcome {
    std::string box;       // the box's text, the box closed with OK
    HWND window = nullptr; // or the new-version window
};

Outcome waitOutcome(DWORD pid, const char* caption, const char* windowClass, const std::vector<HWND>& known = {})
{
    Outcome o;
    HWND box = nullptr;
    driverWaitFor([&] {
        box = driverFindMessageBox(pid, caption);
        for (HWND w : windowsOf(pid, windowClass))
            if (std::find(known.begin(), known.end(), w) == known.end())
                o.window = w;
        return box || o.window;
    }, kWait);
    if (box) {
        o.box = driverMessageBoxText(box);
        driverPressButton(box, IDOK);
        driverWaitFor([&] { return !IsWindow(box); });
    }
    return o;
}

// Checks the new-version window, opens its two links, and closes it with Ok;
// the thread that ran it ends, and the owner, disabled meanwhile, is enabled again.
void expectNewVersionWindow(HWND window, HWND owner, const char* caption, const std::string& version,
                            const char* installer)
{
    ASSERT_TRUE(window);
    EXPECT_EQ(driverText(window), caption);
    EXPECT_EQ(driverText(driverFindChild(window, IDC_UPDATE_VERSION)), version);
    EXPECT_EQ(GetWindow(window, GW_OWNER), owner);
    if (owner) {
        EXPECT_FALSE(IsWindowEnabled(owner));
    }
    EXPECT_EQ(driverText(driverFindChild(window, IDC_UPDATE_SITE)), makerSiteName());
    EXPECT_EQ(driverText(driverFindChild(window, IDC_UPDATE_DOWNLOAD)), makerInstallerAddress(installer));
    EXPECT_EQ(makerInstallerAddress(installer), "https://" + makerHost() + "/files/" + installer);

    BrowserLog browser;
    ASSERT_TRUE(driverClick(driverFindChild(window, IDC_UPDATE_SITE)));
    EXPECT_EQ(browser.wait(1), (std::vector<std::string>{makerSiteAddress() + "/"}));
    ASSERT_TRUE(driverClick(driverFindChild(window, IDC_UPDATE_DOWNLOAD)));
    EXPECT_EQ(browser.wait(2), (std::vector<std::string>{makerSiteAddress() + "/", makerInstallerAddress(installer)}));

    // Each check has a thread of its own, which ends with the window.
    const DWORD thread = driverWindowThread(window);
    if (owner) {
        EXPECT_NE(thread, driverWindowThread(owner));
    }
    ASSERT_TRUE(driverClick(driverFindChild(window, IDC_UPDATE_OK)));
    EXPECT_TRUE(driverWaitFor([&] { return !IsWindow(window); }));
    if (owner) {
        EXPECT_TRUE(driverWaitFor([&] { return IsWindowEnabled(owner) != 0; }));
    }
    EXPECT_TRUE(driverWaitThreadEnd(thread, kWait));
}

// One case of the table against nginx: the version file's text, or no file.
struct VersionCase {
    const char* text;     // nullptr: no version file (a 404)
    const char* expected; // the box's text; nullptr: the new-version window
};

void writeVersionFile(const char* file, const char* text)
{
    std::string path = webFile(1, std::string("files\\") + file);
    if (text)
        writeFile(path, text);
    else
        DeleteFileA(path.c_str());
}

// The maker's host answering with its headers first and the version a moment
// later, as many servers write them; what the check sent after the request's
// end goes to `after`.
std::unique_ptr<FakeHttp> splitReply(std::string version, std::shared_ptr<std::string> after)
{
    return std::make_unique<FakeHttp>(1, kUpdateRequestEnd, [version, after](SOCKET c, int) {
        sendText(c, kHeaders);
        Sleep(300);
        sendText(c, version);
        shutdown(c, SD_SEND);
        *after = restUntilClosed(c);
    });
}

// A program's check from its help window's link.
struct Checker {
    DWORD pid;
    HWND help;
    HWND link;
    const char* versionFile;
    const char* caption;
    const char* windowClass;
    const char* installer;
};

// The cases against nginx, then one with nothing listening.
void checkAgainstNginx(const Checker& k, std::span<const VersionCase> cases)
{
    ASSERT_TRUE(web("start 1"));
    writeFile(webFile(1, "404.txt"), "404 page not found");
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(no file)");
        writeVersionFile(k.versionFile, c.text);
        ASSERT_TRUE(driverClick(k.link));
        Outcome o = waitOutcome(k.pid, k.caption, k.windowClass);
        EXPECT_TRUE(c.expected || o.window) << o.box;
        if (c.expected) {
            EXPECT_EQ(o.box, c.expected);
        } else {
            expectNewVersionWindow(o.window, k.help, k.caption, c.text, k.installer);
        }
    }
    ASSERT_TRUE(web("stop"));
    ASSERT_TRUE(driverClick(k.link));
    EXPECT_EQ(waitOutcome(k.pid, k.caption, k.windowClass).box, kUpdateNotAvailableText);
}

} // namespace

TEST(UpdateCheck, AskedFromTheClientsHelpWindow)
{
    ClientRun c = startClient(install("update_asked"));
    ASSERT_TRUE(c.form);
    const DriverProcess& p = c.p;
    HWND main = c.form;
    ASSERT_TRUE(driverToolbarClick(c.toolbar, IDC_MAIN_TB_HELP));
    HWND help = waitNewWindow(p.pid(), kHelpClass, {});
    ASSERT_TRUE(help);
    HWND link = driverFindChild(help, IDC_HELP_UPDATE_LINK);

    const VersionCase cases[] = {
        {"3.6\r\n", nullptr},
        {"3.5", kUpdateLatestText},
        {"3.5.1\r\n", kUpdateLatestText},
        {"3.10", kUpdateLatestText},
        {"", kUpdateNotAvailableText},
        {nullptr, kUpdateNotAvailableText},  // "404 page not found" is no version 404
    };
    checkAgainstNginx({p.pid(), help, link, "Tarnwell.ver", kClientCaption, kClientUpdateClass, "Tarnwell_Setup.exe"},
                      cases);

    {
        // The reply is read whole, not only its first piece; nothing follows the request's end.
        auto after = std::make_shared<std::string>("(open)");
        std::unique_ptr<FakeHttp> fake = splitReply("3.6\r\n", after);
        ASSERT_TRUE(fake->listening());
        ASSERT_TRUE(driverClick(link));
        expectNewVersionWindow(waitOutcome(p.pid(), kClientCaption, kClientUpdateClass).window, help, kClientCaption,
                               "3.6\r\n", "Tarnwell_Setup.exe");
        EXPECT_EQ(fake->requests(), std::vector<std::string>{updateRequest("Tarnwell.ver")});
        fake.reset();
        EXPECT_EQ(*after, "");
    }
    {
        // A host that answers before it has read the request's last empty
        // line resets the connection as it closes (nginx can): what it sent
        // before counts. The reset follows the reply once that is across.
        FakeHttp fake(1, kUpdateRequestEnd, [](SOCKET c, int) {
            sendText(c, std::string(kHeaders) + "3.6\r\n");
            Sleep(100);
            const linger abort{1, 0};
            setsockopt(c, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort), sizeof abort);
        });
        ASSERT_TRUE(fake.listening());
        ASSERT_TRUE(driverClick(link));
        Outcome o = waitOutcome(p.pid(), kClientCaption, kClientUpdateClass);
        EXPECT_TRUE(o.window) << o.box;
        expectNewVersionWindow(o.window, help, kClientCaption, "3.6\r\n", "Tarnwell_Setup.exe");
    }
    {
        // Two checks at once, each with its own version, both answered together.
        FakeHttp* self = nullptr;
        FakeHttp fake(1, kUpdateRequestEnd, [&](SOCKET c, int index) {
            self->waitRequests(2);
            sendText(c, std::string(kHeaders) + (index == 0 ? "3.7\r\n" : "3.6\r\n"));
        });
        self = &fake;
        ASSERT_TRUE(fake.listening());
        ASSERT_TRUE(driverClick(link));
        ASSERT_TRUE(driverClick(link));
        std::vector<HWND> windows;
        ASSERT_TRUE(driverWaitFor([&] { return (windows = windowsOf(p.pid(), kClientUpdateClass)).size() == 2; }));
        std::multiset<std::string> shown;
        for (HWND w : windows)
            shown.insert(driverText(driverFindChild(w, IDC_UPDATE_VERSION)));
        EXPECT_EQ(shown, (std::multiset<std::string>{"3.6\r\n", "3.7\r\n"}));
        EXPECT_FALSE(IsWindowEnabled(help));
        for (HWND w : windows) {
            const DWORD thread = driverWindowThread(w);
            ASSERT_TRUE(driverClick(driverFindChild(w, IDC_UPDATE_OK)));
            EXPECT_TRUE(driverWaitThreadEnd(thread, kWait));
        }
        EXPECT_TRUE(driverWaitFor([&] { return IsWindowEnabled(help) != 0; }));
    }
    driverClose(help);
    driverClose(main);
    EXPECT_EQ(driverWaitExit(p, kWait), 0);
}

TEST(UpdateCheck, SilentAtTheClientsStart)
{
    struct Case {
        const char* version;
        bool window;
    } cases[] = {{"3.5\r\n", false}, {"3.6\r\n", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        Install in = install("update_silent");
        writeFile(in.ini(), "[Default Settings]\r\nUpdateCheck=1\r\n");
        FakeHttp* self = nullptr;
        FakeHttp fake(1, kUpdateRequestEnd, [&](SOCKET s, int) {
            self->holdUntilReleased();
            sendText(s, std::string(kHeaders) + c.version);
        });
        self = &fake;
        ASSERT_TRUE(fake.listening());
        DriverProcess p = start(in);
        HWND main = driverWaitWindow(p.pid(), kMainClass, "Tarnwell", kWait);
        ASSERT_TRUE(main);
        ASSERT_TRUE(fake.waitRequests(1));
        // The check waits for its reply on the thread created last.
        const DWORD check = driverNewestThread(main);
        fake.release();
        if (c.window) {
            HWND window = waitOutcome(p.pid(), kClientCaption, kClientUpdateClass).window;
            ASSERT_TRUE(window);
            EXPECT_EQ(driverWindowThread(window), check);
            expectNewVersionWindow(window, nullptr, kClientCaption, c.version, "Tarnwell_Setup.exe");
        } else {
            EXPECT_TRUE(driverWaitThreadEnd(check, kWait));
            EXPECT_EQ(driverFindMessageBox(p.pid()), nullptr);
            EXPECT_TRUE(windowsOf(p.pid(), kClientUpdateClass).empty());
        }
        EXPECT_EQ(fake.requests(), std::vector<std::string>{updateRequest("Tarnwell.ver")});
        driverClose(main);
        EXPECT_EQ(driverWaitExit(p, kWait), 0);
    }
}

TEST(UpdateCheck, FromTheServersHelpWindowThenQuitWithTheWindowOpen)
{
    ServerRun s = startServer("update");
    ASSERT_TRUE(s.form);
    // Nothing serves the services yet: the lookup at start finds no address.
    EXPECT_TRUE(driverWaitText(driverFindChild(s.form, IDC_SERVER_WAN_LABEL), kWanNoneText));
    ASSERT_TRUE(driverClick(driverFindChild(s.form, IDC_SERVER_HELP_ICON)));
    HWND help = waitNewWindow(s.p.pid(), kServerHelpClass, {});
    ASSERT_TRUE(help);
    HWND link = driverFindChild(help, IDC_SERVER_HELPWIN_UPDATE_LINK);

    const VersionCase cases[] = {
        {"1.4\r\n", nullptr},
        {"1.3\r\n", kUpdateLatestText},
        {"1.25", kUpdateLatestText},
        {"", kUpdateNotAvailableText},
        {nullptr, kUpdateNotAvailableText},
    };
    checkAgainstNginx({s.p.pid(), help, link, "TWL_Server.ver", kServerCaption, kServerUpdateClass,
                       "TWL_Server_Setup.exe"},
                      cases);

    auto after = std::make_shared<std::string>("(open)");
    std::unique_ptr<FakeHttp> fake = splitReply("1.4\r\n", after);
    ASSERT_TRUE(fake->listening());
    ASSERT_TRUE(driverClick(link));
    HWND window = waitOutcome(s.p.pid(), kServerCaption, kServerUpdateClass).window;
    ASSERT_TRUE(window);
    EXPECT_EQ(driverText(driverFindChild(window, IDC_UPDATE_VERSION)), "1.4\r\n");
    EXPECT_EQ(fake->requests(), std::vector<std::string>{updateRequest("TWL_Server.ver")});
    fake.reset();
    EXPECT_EQ(*after, "");
    // Quit while the new-version window's loop runs inside the help window's click.
    ASSERT_TRUE(driverClick(driverFindChild(s.form, IDC_SERVER_QUIT)));
    EXPECT_EQ(driverWaitExit(s.p, kWait), 0);
}

TEST(WanAddress, ServicesInTurnUntilOneGivesAnAddress)
{
    const char* const service1 = wanAddressServices()[0].host;
    auto label = [](const ServerRun& s) { return driverFindChild(s.form, IDC_SERVER_WAN_LABEL); };
    auto quit = [](ServerRun& s) {
        ASSERT_TRUE(driverClick(driverFindChild(s.form, IDC_SERVER_QUIT)));
        EXPECT_EQ(driverWaitExit(s.p, kWait), 0);
    };
    {
        SCOPED_TRACE("service 1 answers in two writes, 200 ms apart");
        FakeHttp* self = nullptr;
        FakeHttp fake(1, "\r\n\r\n", [&](SOCKET c, int) {
            self->holdUntilReleased();
            sendText(c, "HTTP/1.0 200 OK\r\n\r\n<html><body>Current IP Address: 198.5");
            Sleep(200);
            sendText(c, "1.100.23</body></html>\r\n");
        });
        self = &fake;
        ASSERT_TRUE(fake.listening());
        ServerRun s = startServer("wan_split");
        ASSERT_TRUE(s.form);
        ASSERT_TRUE(fake.waitRequests(1));
        EXPECT_EQ(driverText(label(s)), kWanAcquiringText);
        fake.release();
        EXPECT_TRUE(driverWaitText(label(s), "WAN IP: 198.51.100.23"));
        EXPECT_EQ(fake.requests(), std::vector<std::string>{wanServiceRequest(service1)});
        quit(s);
    }
    {
        SCOPED_TRACE("service 1 down, service 2 answers, service 3 is not asked");
        ASSERT_TRUE(web("start 2 3"));
        writeFile(webFile(2, "index.html"), "<html>IPADDR=203.0.113.7--</html>");
        writeFile(webFile(3, "index.html"), "Internet Connection 198.51.100.3--");
        const int asked2 = requestsLogged(2), asked3 = requestsLogged(3);
        ServerRun s = startServer("wan_second");
        ASSERT_TRUE(s.form);
        EXPECT_TRUE(driverWaitText(label(s), "WAN IP: 203.0.113.7"));
        quit(s);
        EXPECT_EQ(requestsLogged(2), asked2 + 1);
        EXPECT_EQ(requestsLogged(3), asked3);
        ASSERT_TRUE(web("stop"));
    }
    {
        SCOPED_TRACE("an address of 6 characters is passed over");
        ASSERT_TRUE(web("start 1 2"));
        writeFile(webFile(1, "index.html"), "Current IP Address: 1.2.3</body>");
        writeFile(webFile(2, "index.html"), "IPADDR= 203.0.113.8 --");
        const int asked1 = requestsLogged(1);
        ServerRun s = startServer("wan_short");
        ASSERT_TRUE(s.form);
        EXPECT_TRUE(driverWaitText(label(s), "WAN IP: 203.0.113.8"));
        quit(s);
        EXPECT_EQ(requestsLogged(1), asked1 + 1);
        ASSERT_TRUE(web("stop"));
    }
    {
        SCOPED_TRACE("a service that never stops sending is cut off at 64 KiB");
        std::atomic<long long> sent{0};
        std::atomic<bool> cutOff{false};
        FakeHttp endless(1, "\r\n\r\n", [&](SOCKET c, int) {
            std::string filler = "HTTP/1.0 200 OK\r\n\r\n" + std::string(kWanReplyMost + 4096, '.');
            std::string marker = "IP Address: 198.51.100.99<";
            bool ok = sendText(c, filler) && sendText(c, marker);
            sent = static_cast<long long>(filler.size() + marker.size());
            const std::string more(4096, '.');
            while (ok && sent < 64LL * 1024 * 1024) {
                ok = send(c, more.data(), static_cast<int>(more.size()), 0) > 0;
                sent += ok ? static_cast<long long>(more.size()) : 0;
            }
            cutOff = !ok;
        });
        FakeHttp second(2, "\r\n\r\n", [](SOCKET c, int) { sendText(c, "HTTP/1.0 200 OK\r\n\r\nIPADDR=203.0.113.9--"); });
        ASSERT_TRUE(endless.listening() && second.listening());
        ServerRun s = startServer("wan_endless");
        ASSERT_TRUE(s.form);
        EXPECT_TRUE(driverWaitText(label(s), "WAN IP: 203.0.113.9", 2 * kWait));
        EXPECT_TRUE(driverWaitFor([&] { return cutOff.load(); }));
        EXPECT_GT(sent.load(), static_cast<long long>(kWanReplyMost));
        quit(s);
    }
}

TEST(UpdateCheck, TheServerServesWhileItsCheckWaitsOnATricklingHost)
{
    // Headers one byte every 2 s without end: each wait alone would never pass.
    FakeHttp* self = nullptr;
    FakeHttp fake(1, kUpdateRequestEnd, trickle(self, "HTTP/1.0 200 OK\r\nX-Pad: ", 2000));
    self = &fake;
    ASSERT_TRUE(fake.listening());
    ServerRun s = startServer("update_trickle");
    ASSERT_TRUE(s.form);
    ASSERT_TRUE(driverClick(driverFindChild(s.form, IDC_SERVER_HELP_ICON)));
    HWND help = waitNewWindow(s.p.pid(), kServerHelpClass, {});
    ASSERT_TRUE(help);
    const ULONGLONG clicked = GetTickCount64();
    ASSERT_TRUE(driverClick(driverFindChild(help, IDC_SERVER_HELPWIN_UPDATE_LINK)));
    ASSERT_TRUE(fake.waitRequests(1));

    // Meanwhile a client's unattended test runs to its good end, and the windows answer.
    Install in = install("update_trickle_client");
    DriverProcess client =
        start(in, "/D3 (127.0.0.1:" + std::to_string(s.port) + ",0,1048576,2,0,2,0,1,0,1)");
    EXPECT_EQ(driverWaitExit(client, 3 * kWait), 0);
    for (HWND w : {s.form, help}) {
        DWORD_PTR r;
        EXPECT_TRUE(SendMessageTimeoutA(w, WM_NULL, 0, 0, SMTO_NORMAL, kWait, &r));
    }
    EXPECT_EQ(driverFindMessageBox(s.p.pid(), kServerCaption), nullptr);

    // The check gives up at its one deadline.
    HWND box = driverWaitMessageBox(s.p.pid(), kServerCaption, kUpdateWaitMs + 3 * kWait);
    ASSERT_TRUE(box);
    EXPECT_GE(GetTickCount64() - clicked, static_cast<ULONGLONG>(kUpdateWaitMs) - 1000);
    EXPECT_EQ(driverMessageBoxText(box), kUpdateNotAvailableText);
    driverPressButton(box, IDOK);
    ASSERT_TRUE(driverClick(driverFindChild(s.form, IDC_SERVER_QUIT)));
    EXPECT_EQ(driverWaitExit(s.p, kWait), 0);
}

TEST(WanAddress, ATricklingServiceIsLeftAtItsDeadlineAndNoSecondLookupStartsMeanwhile)
{
    FakeHttp* self = nullptr;
    FakeHttp trickling(1, "\r\n\r\n", trickle(self, "HTTP/1.0 200 OK\r\n\r\n", 1000));
    self = &trickling;
    FakeHttp second(2, "\r\n\r\n", [](SOCKET c, int) { sendText(c, "HTTP/1.0 200 OK\r\n\r\nIPADDR=203.0.113.9--"); });
    ASSERT_TRUE(trickling.listening() && second.listening());
    ServerRun s = startServer("wan_trickle");
    ASSERT_TRUE(s.form);
    HWND label = driverFindChild(s.form, IDC_SERVER_WAN_LABEL);
    // Five minutes of timer ticks while the first lookup waits on service 1.
    auto fiveMinutes = [&] {
        for (int tick = 0; tick < 150; ++tick) {
            DWORD_PTR r;
            ASSERT_TRUE(SendMessageTimeoutA(s.form, WM_TIMER, IDT_SERVER_TICK, 0, SMTO_NORMAL, kWait, &r));
        }
    };
    ASSERT_TRUE(trickling.waitRequests(1));
    fiveMinutes();
    EXPECT_EQ(driverText(label), kWanAcquiringText);
    EXPECT_TRUE(driverWaitText(label, "WAN IP: 203.0.113.9", kWanWaitMs + kWait));
    EXPECT_EQ(trickling.requests().size(), 1u);
    EXPECT_EQ(second.requests().size(), 1u);
    // Once it has ended, the next five minutes start a lookup again.
    fiveMinutes();
    EXPECT_TRUE(trickling.waitRequests(2));
    ASSERT_TRUE(driverClick(driverFindChild(s.form, IDC_SERVER_QUIT)));
    EXPECT_EQ(driverWaitExit(s.p, kWait), 0);
}
