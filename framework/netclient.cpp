#include "netclient.h"

#include "fw_base.h"
#include "sysinfo.h"

#include <ws2tcpip.h>

#include <cstring>
#include <vector>

int tcpOpen(const std::string& host, int port, int waitMs, SOCKET& out)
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
    if (::connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) == SOCKET_ERROR) {
        int number = errorNumberFromSocket(WSAGetLastError());
        closesocket(s);
        return number;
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
