// What the help window tests of both programs share: finding a program's
// newest window of a class, the links that the browser stand-in recorded,
// and a TWL_Server.exe of its own on a free port.
#pragma once

#include "MainWindow.h"
#include "installed_program.h"
#include "loopback_port.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

inline constexpr const char* kHelpClass = "FORM_TARNWELL_HELPTWL_CLASS:";
inline constexpr const char* kServerMainClass = "FORM_TWL_SERVER_MAINTWLS_CLASS:";
inline constexpr const char* kServerHelpClass = "FORM_TWL_SERVER_HELPTWLS_CLASS:";

// The visible windows of the process whose class begins so.
inline std::vector<HWND> windowsOf(DWORD pid, const std::string& classPrefix)
{
    std::vector<HWND> found;
    for (HWND w : driverTopWindows(pid))
        if (driverClassName(w).compare(0, classPrefix.size(), classPrefix) == 0)
            found.push_back(w);
    return found;
}

// Waits for a window of the class that is none of those known yet.
inline HWND waitNewWindow(DWORD pid, const std::string& classPrefix, const std::vector<HWND>& known)
{
    HWND fresh = nullptr;
    driverWaitFor([&] {
        for (HWND w : windowsOf(pid, classPrefix))
            if (std::find(known.begin(), known.end(), w) == known.end())
                fresh = w;
        return fresh != nullptr;
    }, kWait);
    return fresh;
}

// The first line that a text control shows.
inline std::string firstLineOf(HWND text)
{
    std::string t = driverText(text);
    return t.substr(0, t.find_first_of("\r\n"));
}

// The addresses that the browser stand-in recorded, one a line.
class BrowserLog {
public:
    BrowserLog()
    {
        const char* unixPath = std::getenv("TW_BROWSER_LOG");
        std::string p = unixPath ? unixPath : "";
        std::replace(p.begin(), p.end(), '/', '\\');
        path_ = "Z:" + p;
        DeleteFileA(path_.c_str());
    }
    std::vector<std::string> lines() const
    {
        std::vector<std::string> out;
        std::string all = readFile(path_), line;
        for (char c : all) {
            if (c == '\n') {
                out.push_back(line);
                line.clear();
            } else if (c != '\r') {
                line += c;
            }
        }
        return out;
    }
    // The addresses once n are in (fewer on time-out).
    std::vector<std::string> wait(std::size_t n) const
    {
        driverWaitFor([&] { return lines().size() >= n; }, kWait);
        return lines();
    }
    void clear() const { DeleteFileA(path_.c_str()); }

private:
    std::string path_;
};

// Tarnwell.exe started in graphical mode: its main window and its toolbar.
struct ClientRun {
    DriverProcess p;
    HWND form = nullptr;
    HWND toolbar = nullptr;
};

inline ClientRun startClient(const Install& in)
{
    ClientRun r;
    r.p = start(in);
    r.form = driverWaitWindow(r.p.pid(), kMainClass, "Tarnwell", kWait);
    r.toolbar = driverFindChild(r.form, IDC_MAIN_TOOLBAR);
    return r;
}

// TWL_Server.exe from a folder of its own, listening on a free port.
struct ServerRun {
    Install in;
    DriverProcess p;
    HWND form = nullptr;
    int port = 0;
};

inline ServerRun startServer(const std::string& name)
{
    ServerRun r;
    r.in.dir = testTempFolder("tws_" + name);
    r.in.exe = r.in.dir + "TWL_Server.exe";
    CopyFileA(driverBinPath("TWL_Server.exe").c_str(), r.in.exe.c_str(), FALSE);
    closesocket(loopbackListener(0, r.port));
    writeFile(r.in.dir + "TWLS_Settings.ini",
              "[Settings]\r\nPort=" + std::to_string(r.port) + "\r\nLogging=0\r\nTable=0\r\n");
    r.p = driverStart("\"" + r.in.exe + "\"", r.in.dir);
    r.form = driverWaitWindow(r.p.pid(), kServerMainClass, "Tarnwell Server", kWait);
    return r;
}
