#include "netclient.h"

#include "fw_base.h"
#include "sysinfo.h"

#include <ws2tcpip.h>

#include <cstring>
#include <vector>

namespace {

// connect, given at most waitMs: the socket goes non-blocking for it and back.
void connectWithin(SOCKET s, const sockaddr_in& to, int waitMs, int& socketError)
{
    u_long nonBlocking = 1;
    ioctlsocket(s, FIONBIO, &nonBlocking);
    socketError = 0;
    if (::connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) == SOCKET_ERROR) {
        socketError = WSAGetLastError();
        if (socketError == WSAEWOULDBLOCK) {
            fd_set done, failed;
            FD_ZERO(&done);
            FD_ZERO(&failed);
            FD_SET(s, &done);
            FD_SET(s, &failed);
            const int wait = waitMs > 0 ? waitMs : 0;
            timeval limit{wait / 1000, wait % 1000 * 1000};
            const int ready = select(0, nullptr, &done, &failed, &limit);
            socketError = ready == 0 ? WSAETIMEDOUT : ready < 0 ? WSAGetLastError() : 0;
            if (ready > 0 && !FD_ISSET(s, &done)) {
                int code = 0, size = sizeof code;
                getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&code), &size);
                socketError = code != 0 ? code : WSAECONNREFUSED;
            }
        }
    }
    nonBlocking = 0;
    ioctlsocket(s, FIONBIO, &nonBlocking);
}

} // namespace

int tcpOpen(const std::string& host, int port, int waitMs, SOCKET& out, bool connectWithinWait)
{
    out = INVALID_SOCKET;
    if (!winsockStartup() || port < 1 || port > 65535)
        return 57;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<u_short>(port));
    to.sin_addr.s_addr = inet_addr(host.c_str());
    if (to.sin_addr.s_addr == INADDR_NONE) {
        hostent* he = host.empty() ? nullptr : gethostbyname(host.c_str());
        if (!he || he->h_addrtype != AF_INET || !he->h_addr_list[0])
            return 57;
        std::memcpy(&to.sin_addr, he->h_addr_list[0], sizeof to.sin_addr);
    }
    SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET)
        return errorNumberFromSocket(WSAGetLastError());
    // Small replies and requests must never wait for more to send.
    BOOL noDelay = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof noDelay);
    DWORD wait = static_cast<DWORD>(waitMs);
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&wait), sizeof wait);
    setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&wait), sizeof wait);
    int socketError = 0;
    if (connectWithinWait)
        connectWithin(s, to, waitMs, socketError);
    else if (::connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) == SOCKET_ERROR)
        socketError = WSAGetLastError();
    if (socketError != 0) {
        closesocket(s);
        return errorNumberFromSocket(socketError);
    }
    out = s;
    return 0;
}

bool tcpSendAll(SOCKET s, std::string_view text)
{
    while (!text.empty()) {
        int chunk = text.size() > 0x40000000 ? 0x40000000 : static_cast<int>(text.size());
        int sent = ::send(s, text.data(), chunk, 0);
        if (sent == SOCKET_ERROR || sent == 0)
            return false;
        text.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

TcpReceiveEnd tcpReceiveAll(SOCKET s, std::size_t most, std::size_t piece, std::string& text)
{
    std::vector<char> buffer(piece > 0 ? piece : 1);
    while (text.size() < most) {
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
