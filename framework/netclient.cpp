#include "netclient.h"

#include "fw_base.h"
#include "sysinfo.h"

#include <ws2tcpip.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

namespace {

void waitsSet(SOCKET s, int waitMs)
{
    DWORD wait = static_cast<DWORD>(waitMs);
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&wait), sizeof wait);
    setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&wait), sizeof wait);
}

// What is left until the deadline, in milliseconds; 0 once it has passed.
int leftMs(ULONGLONG deadline)
{
    ULONGLONG now = GetTickCount64();
    if (now >= deadline)
        return 0;
    ULONGLONG left = deadline - now;
    return left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

// Connects without blocking and waits at most until the deadline for the
// connection to complete; the socket blocks again afterwards.
int connectBy(SOCKET s, const sockaddr_in& to, ULONGLONG deadline)
{
    u_long on = 1;
    if (ioctlsocket(s, FIONBIO, &on) == SOCKET_ERROR)
        return errorNumberFromSocket(WSAGetLastError());
    if (::connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) == SOCKET_ERROR) {
        int code = WSAGetLastError();
        if (code != WSAEWOULDBLOCK)
            return errorNumberFromSocket(code);
        int left = leftMs(deadline);
        fd_set writable, failed;
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        FD_SET(s, &writable);
        FD_SET(s, &failed);
        timeval wait{left / 1000, (left % 1000) * 1000};
        if (select(0, nullptr, &writable, &failed, &wait) <= 0 || FD_ISSET(s, &failed))
            return errorNumberFromSocket(WSAETIMEDOUT);
        int error = 0, size = sizeof error;
        if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) == SOCKET_ERROR || error)
            return errorNumberFromSocket(error ? error : WSAGetLastError());
    }
    u_long off = 0;
    if (ioctlsocket(s, FIONBIO, &off) == SOCKET_ERROR)
        return errorNumberFromSocket(WSAGetLastError());
    return 0;
}

// One name lookup on a thread of its own, shared by the lookup and its
// caller: whichever lets go of it last frees it, so that a caller that gave
// up does not wait for a lookup that hangs.
struct NameLookupJob {
    std::string host;
    in_addr address{};
    bool found = false;
    HANDLE done = nullptr;
    std::atomic<int> holders{2};
};

void nameLookupRelease(NameLookupJob* job)
{
    if (--job->holders == 0) {
        CloseHandle(job->done);
        delete job;
    }
}

// The name's first IPv4 address, as long as the system's resolver takes.
bool lookupName(const std::string& host, in_addr& out)
{
    hostent* he = gethostbyname(host.c_str());
    if (!he || he->h_addrtype != AF_INET || !he->h_addr_list[0])
        return false;
    std::memcpy(&out, he->h_addr_list[0], sizeof out);
    return true;
}

DWORD WINAPI nameLookupThread(LPVOID parameter)
{
    auto* job = static_cast<NameLookupJob*>(parameter);
    job->found = lookupName(job->host, job->address);
    SetEvent(job->done);
    nameLookupRelease(job);
    return 0;
}

// The name's first IPv4 address, by the deadline (0: as long as the system's
// resolver takes); false when it does not resolve in that time.
bool resolveBy(const std::string& host, ULONGLONG deadline, in_addr& out)
{
    if (!deadline)
        return lookupName(host, out);
    auto* job = new (std::nothrow) NameLookupJob;
    if (!job)
        return false;
    job->host = host;
    job->done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = job->done ? CreateThread(nullptr, 1 << 20, nameLookupThread, job,
                                             STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr)
                              : nullptr;
    if (!thread) {
        if (job->done)
            CloseHandle(job->done);
        delete job;
        return false;
    }
    CloseHandle(thread);
    const bool found = WaitForSingleObject(job->done, static_cast<DWORD>(leftMs(deadline))) == WAIT_OBJECT_0 &&
                       job->found;
    if (found)
        out = job->address;
    nameLookupRelease(job);
    return found;
}

// tcpOpen with its waits, or tcpOpenBy with its deadline (not 0), which
// bounds the name's lookup too.
int openConnection(const std::string& host, int port, int waitMs, ULONGLONG deadline, SOCKET& out)
{
    out = INVALID_SOCKET;
    if (!winsockStartup() || port < 1 || port > 65535)
        return 57;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<u_short>(port));
    to.sin_addr.s_addr = inet_addr(host.c_str());
    // No name longer than a DNS name can be is handed to the resolver: such
    // a host cannot be found.
    if (to.sin_addr.s_addr == INADDR_NONE &&
        (host.empty() || host.size() > kHostNameMost || !resolveBy(host, deadline, to.sin_addr)))
        return 57;
    SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET)
        return errorNumberFromSocket(WSAGetLastError());
    // Small replies and requests must never wait for more to send.
    BOOL noDelay = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof noDelay);
    int number = 0;
    if (deadline) {
        number = connectBy(s, to, deadline);
        if (number == 0 && leftMs(deadline) == 0)
            number = errorNumberFromSocket(WSAETIMEDOUT);
        if (number == 0)
            waitsSet(s, leftMs(deadline));
    } else {
        waitsSet(s, waitMs);
        if (::connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) == SOCKET_ERROR)
            number = errorNumberFromSocket(WSAGetLastError());
    }
    if (number != 0) {
        closesocket(s);
        return number;
    }
    out = s;
    return 0;
}

} // namespace

int tcpOpen(const std::string& host, int port, int waitMs, SOCKET& out) { return openConnection(host, port, waitMs, 0, out); }

ULONGLONG tcpDeadlineIn(int ms) { return GetTickCount64() + static_cast<ULONGLONG>(ms > 0 ? ms : 0); }

int tcpOpenBy(const std::string& host, int port, ULONGLONG deadline, SOCKET& out)
{
    return openConnection(host, port, 0, deadline ? deadline : 1, out);
}

bool tcpSendAll(SOCKET s, std::string_view text, ULONGLONG deadline)
{
    while (!text.empty()) {
        if (deadline) {
            int left = leftMs(deadline);
            if (left == 0)
                return false;
            waitsSet(s, left);
        }
        int chunk = text.size() > 0x40000000 ? 0x40000000 : static_cast<int>(text.size());
        int sent = ::send(s, text.data(), chunk, 0);
        if (sent == SOCKET_ERROR || sent == 0)
            return false;
        text.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

TcpReceiveEnd tcpReceiveAll(SOCKET s, std::size_t most, std::size_t piece, std::string& text, ULONGLONG deadline)
{
    std::vector<char> buffer(piece > 0 ? piece : 1);
    while (text.size() < most) {
        if (deadline) {
            // Each byte of a trickling peer would renew a wait of its own.
            int left = leftMs(deadline);
            if (left == 0)
                return TcpReceiveEnd::timedOut;
            waitsSet(s, left);
        }
        std::size_t room = most - text.size();
        int wanted = static_cast<int>(room < buffer.size() ? room : buffer.size());
        int got = ::recv(s, buffer.data(), wanted, 0);
        if (got == 0)
            return TcpReceiveEnd::closed;
        if (got == SOCKET_ERROR) {
            switch (WSAGetLastError()) {
            case WSAETIMEDOUT:
                return TcpReceiveEnd::timedOut;
            case WSAECONNRESET:
                return TcpReceiveEnd::reset;
            default:
                return TcpReceiveEnd::failed;
            }
        }
        text.append(buffer.data(), static_cast<std::size_t>(got));
    }
    return TcpReceiveEnd::full;
}
