#include "ServerListener.h"

#include "ServerFramework.h"
#include "ServerGlobals.h"
#include "ServerLog.h"
#include "ServerSession.h"
#include "ServerText.h"
#include "ServerWan.h"
#include "ServerWindow.h"

#include "controls.h"
#include "inifile.h"
#include "netclient.h"

#include <ws2tcpip.h>


namespace {

constexpr DWORD kSocketWaitMs = 60000;
constexpr SIZE_T kThreadStack = 1048576;
constexpr DWORD kThreadEndWaitMs = 5000;

bool serverStopping = false;

void socketWaits(SOCKET s)
{
    DWORD wait = kSocketWaitMs;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&wait), sizeof wait);
    setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&wait), sizeof wait);
}

// An accepted connection inherits the listener's notification and
// non-blocking mode; a session needs plain blocking waits, and its short
// replies must not wait for the peer's acknowledgement.
void acceptedSocketPrepare(SOCKET s)
{
    WSAAsyncSelect(s, serverMainWindow, 0, 0);
    u_long blocking = 0;
    ioctlsocket(s, FIONBIO, &blocking);
    socketWaits(s);
    BOOL noDelay = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof noDelay);
}

int freeSlot()
{
    for (int i = 1; i <= kClientSlots; ++i)
        if (slotConnection[i].load() == -1 && slotRunning[i].load() == 0)
            return i;
    return 0;
}

// Greets an accepted client and starts its session in the lowest free slot,
// or closes it when every slot is taken.
void clientTake(SOCKET s)
{
    acceptedSocketPrepare(s);
    int i = freeSlot();
    if (i == 0) {
        std::string peer = tcpPeerAddress(s);
        closesocket(s);
        serverLogLine("All " + std::to_string(kClientSlots) + " client slots in use: connection from " + peer +
                      " closed");
        return;
    }
    if (slotThread[i]) {
        CloseHandle(slotThread[i]);
        slotThread[i] = nullptr;
    }
    slotConnection[i] = static_cast<int>(s);
    slotMode[i] = 0;
    // Set here, not by the thread, so that neither the timer nor a stop can
    // take the slot for finished before its session has started.
    slotRunning[i] = 1;
    serverLiveCount.fetch_add(1);
    tcpSendAll(s, serverGreetingPrefix + tcpPeerAddress(s) + "." + kCrLf);
    HANDLE thread = CreateThread(nullptr, kThreadStack, serverSessionThread, reinterpret_cast<LPVOID>(INT_PTR(i)),
                                 STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (!thread) {
        closesocket(s);
        slotConnection[i] = -1;
        slotRunning[i] = 0;
        serverLiveCount.fetch_sub(1);
        return;
    }
    slotThread[i] = thread;
}

void listenFailed(const std::string& status)
{
    controlSetText(serverStatusGroup, "Server Status: Disconnected!");
    controlSetText(serverStatusLine, status);
    serverLogLine(status);
}

SOCKET listenOpen(u_long address, int port)
{
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET)
        return s;
    linger off{0, 0};
    setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&off), sizeof off);
    socketWaits(s);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = address;
    at.sin_port = htons(static_cast<u_short>(port));
    // The system's longest queue: a burst of a thousand clients must wait
    // there until the window takes them, not be dropped.
    if (bind(s, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || listen(s, SOMAXCONN) != 0) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

// While the stop waits, the window keeps showing the sessions' last lines
// and answers sent messages, but takes no clicks, accepts or ticks.
void stopWait()
{
    serverLogShow();
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    Sleep(10);
}

} // namespace

int serverListenStart()
{
    for (int i = 0; i <= kClientSlots; ++i) {
        slotConnection[i] = -1;
        slotMode[i] = 0;
        slotThread[i] = nullptr;
        slotRunning[i] = 0;
    }
    serverStopFlag = 0;
    serverLogFileToggle();
    resultsTableToggle();
    serverLogShow();
    listBoxReset(serverLogList);

    std::string portText = controlGetText(serverPortEdit);
    int port = 0;
    if (!serverPortFromText(portText, port)) {
        listenFailed("Port must be 1 to 65535!");
        return 0;
    }
    iniWrite(serverSettingsFilePath, "Settings", "Port", std::to_string(port));

    std::string chosen = controlGetText(serverNicCombo);
    for (int k = 0; k < nicAddressCount; ++k) {
        if (chosen != nicAddresses[k].text)
            continue;
        iniWrite(serverSettingsFilePath, "Settings", "IP", nicAddresses[k].text);
        serverListenSocket = listenOpen(nicAddresses[k].address, port);
        if (serverListenSocket == INVALID_SOCKET)
            break;
        WSAAsyncSelect(serverListenSocket, serverMainWindow, WM_TCP_ACCEPT, FD_ACCEPT);
        controlSetText(serverStatusGroup, "Server Status: Connected!");
        controlSetText(serverStatusLine, "LAN IP: " + nicAddresses[k].text + "  Port " + std::to_string(port) + " (" +
                                             serverHostName + ")");
        std::string waiting = serverWaitingText;
        if (!waiting.empty() && waiting.back() == '.')
            waiting.pop_back();
        serverLogLine(waiting + " for IP connection.");
        return 1;
    }
    listenFailed("Couldn't create IP socket!");
    return 0;
}

namespace {

// The most connections that one round takes, and the longest it takes them
// for: clients that reconnect in a loop keep the queue from ever being empty.
// A round that stops short of an empty queue has the next one started by a
// timer, whose message comes after every click, repaint and posted message
// that waits, so that Quit, Reset and the list run between rounds. Meanwhile
// the system's notifications, one for every accept that left more waiting,
// start no round of their own.
constexpr int kAcceptRoundMax = 32;
constexpr DWORD kAcceptRoundMs = 50;
bool acceptRoundDue = false;

void acceptRoundLater()
{
    if (!acceptRoundDue)
        acceptRoundDue = SetTimer(serverMainWindow, IDT_SERVER_ACCEPT, USER_TIMER_MINIMUM, nullptr) != 0;
}

// Takes the connections that wait in the listener's queue, a round at a time.
void acceptWaiting()
{
    if (serverStopping || serverListenSocket == INVALID_SOCKET)
        return;
    const DWORD started = GetTickCount();
    for (int taken = 0;; ++taken) {
        if (taken == kAcceptRoundMax || GetTickCount() - started >= kAcceptRoundMs) {
            acceptRoundLater();
            return;
        }
        SOCKET s = accept(serverListenSocket, nullptr, nullptr);
        if (s != INVALID_SOCKET) {
            clientTake(s);
            continue;
        }
        // A client that gave up while queued is passed over; anything else,
        // "none left" above all, ends the round.
        int error = WSAGetLastError();
        if (error != WSAECONNRESET && error != WSAECONNABORTED)
            return;
    }
}

} // namespace

LRESULT serverAcceptClient(HWND, UINT msg, WPARAM, LPARAM lp)
{
    if (msg != WM_TCP_ACCEPT)
        return 0;
    if (LOWORD(lp) == FD_ACCEPT && !acceptRoundDue)
        acceptWaiting();
    return 1;
}

void serverAcceptRoundTimer()
{
    KillTimer(serverMainWindow, IDT_SERVER_ACCEPT);
    acceptRoundDue = false;
    acceptWaiting();
}

void serverStop()
{
    if (serverStopping)
        return;
    serverStopping = true;
    serverStopFlag = 1;
    if (serverListenSocket != INVALID_SOCKET)
        WSAAsyncSelect(serverListenSocket, serverMainWindow, 0, 0);
    Sleep(100);
    // Closing a connection ends the receive or send its session waits in.
    for (int i = 1; i <= kClientSlots; ++i)
        serverSessionCloseConnection(i);
    for (int i = 1; i <= kClientSlots; ++i) {
        while (slotRunning[i].load())
            stopWait();
        if (slotThread[i]) {
            // Its last store is done; let the thread itself end too, so that
            // no session thread is still leaving when the program exits.
            WaitForSingleObject(slotThread[i], kThreadEndWaitMs);
            CloseHandle(slotThread[i]);
            slotThread[i] = nullptr;
        }
    }
    serverLogShow();
    serverLogShutdown();
    serverListenClose();
    serverHitCount = 0;
    serverStopping = false;
}

void serverListenClose()
{
    if (serverListenSocket != INVALID_SOCKET)
        closesocket(serverListenSocket);
    serverListenSocket = INVALID_SOCKET;
}

int serverTimerTick()
{
    // Under load, Wine at times posts no notification for a connection that
    // waits in the queue, nor for any that comes after it: the tick takes them.
    acceptWaiting();
    for (int i = 1; i <= kClientSlots; ++i) {
        if (slotThread[i] && !slotRunning[i].load()) {
            CloseHandle(slotThread[i]);
            slotThread[i] = nullptr;
        }
    }
    // The WAN address lookup starts again every 150 ticks (five minutes).
    if (++wanLookupTickCount >= 150) {
        wanLookupTickCount = 0;
        wanAddressLookupStart();
    }
    return 0;
}

void serverSessionCloseConnection(int slot)
{
    // Whoever takes the connection out of its slot closes it: the stop or the
    // session's end, never both.
    int c = slotConnection[slot].exchange(-1);
    if (c != -1)
        closesocket(static_cast<SOCKET>(c));
}

void serverSessionRelease(int slot)
{
    slotMode[slot] = 0;
    slotRunning[slot] = 0;
}
