#include "ServerLog.h"

#include "LogLines.h"
#include "ServerFramework.h"
#include "ServerGlobals.h"
#include "ServerText.h"
#include "ServerWindow.h"

#include "controls.h"
#include "fw_base.h"
#include "inifile.h"

#include <atomic>
#include <mutex>

namespace {

// One lock for the list's waiting lines, the log file and the results table,
// so that a line, a row or a block is written whole and in order. Whoever
// holds it never waits for the user-interface thread: list lines are queued
// and posted, not sent.
std::mutex logLock;
LogBacklog waitingLines;                        // guarded by logLock
std::atomic<bool> showPosted{false};
// Every packet changes the counters: the window shows them, and the waiting
// lines, at most this often, since each repaint competes with the sessions
// for the wineserver. User-interface thread only.
constexpr DWORD kShowEveryMs = 100;
DWORD lastShowTicks = 0;

SYSTEMTIME localNow()
{
    SYSTEMTIME t;
    GetLocalTime(&t);
    return t;
}

void postShow()
{
    if (!showPosted.exchange(true) && !PostMessageA(serverMainWindow, WM_SERVER_LOG, 0, 0))
        showPosted = false;
}

// A label is set only when its number changed: every packet changes the
// counters, and each repaint competes with the sessions for the wineserver.
void labelShowCount(HWND label, int count)
{
    std::string text = std::to_string(count);
    if (controlGetText(label) != text)
        controlSetText(label, text);
}

int logListCount() { return static_cast<int>(SendMessageA(serverLogList, LB_GETCOUNT, 0, 0)); }

void logListRemoveOldest(int count)
{
    for (; count > 0; --count)
        SendMessageA(serverLogList, LB_DELETESTRING, 0, 0);
}

// Adds a line at the end of the list. A list that has no room for it gives up
// its oldest quarter and tries again; a line that still does not fit is left
// out, and the list goes on with the next.
void logListAddLine(const std::string& line)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int at = listBoxAdd(serverLogList, line);
        if (at != LB_ERR && at != LB_ERRSPACE)
            return;
        logListRemoveOldest((logListCount() + 3) / 4);
    }
}

// Adds a batch of lines to the list with its redrawing off: each line added
// with redrawing on repaints the list, which under Wine takes several
// milliseconds a line. The list then scrolls and repaints once.
void logListAdd(const std::deque<std::string>& lines)
{
    SendMessageA(serverLogList, WM_SETREDRAW, FALSE, 0);
    for (const std::string& line : lines)
        logListAddLine(line);
    int count = logListCount();
    if (count > kListLinesMax) {
        logListRemoveOldest(count - kListLinesMax);
        count = kListLinesMax;
    }
    if (count > 0) {
        // The newest line becomes the current item (the list shows no
        // selection). A list without selection need not scroll to its current
        // item (Wine's does not), so it is scrolled as well: asked to put the
        // newest line on top, it shows its last page, the newest line lowest.
        const WPARAM newest = static_cast<WPARAM>(count - 1);
        SendMessageA(serverLogList, LB_SETCARETINDEX, newest, FALSE);
        SendMessageA(serverLogList, LB_SETTOPINDEX, newest, 0);
    }
    SendMessageA(serverLogList, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(serverLogList, nullptr, TRUE);
}

// Opens the file once to learn whether it can be written.
int fileAppendCheck(const std::string& path) { return serverFileAppend(path, ""); }

// Starts notepad by its full path, so that no other notepad.exe can stand in.
void notepadOpen(const std::string& path)
{
    char system[MAX_PATH] = {};
    UINT n = GetSystemDirectoryA(system, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return;
    std::string program = std::string(system) + "\\notepad.exe";
    std::string commandLine = "notepad.exe \"" + path + "\"";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION pi{};
    if (CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
}

// The common part of the two switches: tick opens the file and writes its
// start block, untick ends it. `stopBlock` empty: nothing is written at the end.
void fileSwitchToggle(HWND check, std::atomic<int>& on, const std::string& path, const char* key,
                      const std::string& startBlock, const std::string& stopBlock, const char* failText,
                      const char* failCaption)
{
    if (checkBoxIsChecked(check)) {
        if (int error = fileAppendCheck(path)) {
            msgBox(std::string(failText) + serverCountText(error), failCaption);
            controlSetCheck(check, 0);
            return;
        }
        {
            std::lock_guard<std::mutex> hold(logLock);
            serverFileAppend(path, startBlock);
        }
        iniWrite(serverSettingsFilePath, "Settings", key, "1");
        on = 1;
    } else if (on) {
        if (!stopBlock.empty()) {
            std::lock_guard<std::mutex> hold(logLock);
            serverFileAppend(path, stopBlock);
        }
        iniWrite(serverSettingsFilePath, "Settings", key, "0");
        on = 0;
    }
}

} // namespace

int serverFileAppend(const std::string& path, const std::string& text)
{
    // Opened for writing, not only appending, so that a text that does not fit
    // can be taken back, and for reading, to see how the file ends.
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return errorNumberFromSystem(GetLastError());
    DWORD code = text.empty() ? 0 : fileAppendWhole(f, text);
    CloseHandle(f);
    return code == 0 ? 0 : errorNumberFromSystem(code);
}

void serverLogLine(const std::string& message)
{
    std::lock_guard<std::mutex> hold(logLock);
    if (!message.empty()) {
        SYSTEMTIME t = localNow();
        bool blank = message == " ";
        std::string text = blank ? message : serverTimeText(t) + " - " + message;
        waitingLines.push(serverListLine(text));
        if (serverLogFileOn)
            serverFileAppend(serverLogFilePath, (blank ? std::string() : serverDateText(t) + " " + text) + kCrLf);
    }
    postShow();
}

void serverCountersChanged() { postShow(); }

void serverLogShowPosted(HWND form)
{
    const DWORD since = GetTickCount() - lastShowTicks;
    // The post stays marked until the timer shows it, so no session posts again meanwhile.
    if (since < kShowEveryMs && SetTimer(form, IDT_SERVER_SHOW, kShowEveryMs - since, nullptr))
        return;
    serverLogShow();
}

void serverLogShow()
{
    lastShowTicks = GetTickCount();
    std::deque<std::string> lines;
    {
        std::lock_guard<std::mutex> hold(logLock);
        lines = waitingLines.take();
        showPosted = false;
    }
    if (!lines.empty())
        logListAdd(lines);
    labelShowCount(serverLiveLabel, serverLiveCount.load());
    labelShowCount(serverHitsLabel, serverHitCount.load());
    labelShowCount(serverTestsLabel, serverTestCount.load());
}

void serverLogShutdown()
{
    if (!serverLogFileOn)
        return;
    std::lock_guard<std::mutex> hold(logLock);
    serverFileAppend(serverLogFilePath,
                     serverLogShutdownBlock(localNow(), serverLiveCount.load(), serverHitCount.load()));
}

void resultsTableAppendRow(const std::string& row)
{
    if (row.empty())
        return;
    std::lock_guard<std::mutex> hold(logLock);
    if (resultsTableOn)
        serverFileAppend(resultsTableFilePath, row + kCrLf);
}

int serverLogFileToggle()
{
    SYSTEMTIME t = localNow();
    fileSwitchToggle(serverLogCheck, serverLogFileOn, serverLogFilePath, "Logging", serverLogStartBlock(t),
                     serverLogStopBlock(t), "Unable to create log file. Error =", "Error Creating Log File");
    return 0;
}

int resultsTableToggle()
{
    fileSwitchToggle(serverTableCheck, resultsTableOn, resultsTableFilePath, "Table", resultsTableStartBlock(), "",
                     "Unable to create table file. Error =", "Error Creating Table File");
    return 0;
}

int serverLogViewClick()
{
    notepadOpen(serverLogFilePath);
    return 0;
}

int resultsTableViewClick()
{
    notepadOpen(resultsTableFilePath);
    return 0;
}
