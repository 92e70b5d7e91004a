// A socket on a free port of 127.0.0.1, for the peers that tests run in process.
#pragma once

#include "sysinfo.h"

#include <winsock2.h>

// Listens with the backlog unless it is 0 (then the port refuses connections
// for as long as the socket stays open).
inline SOCKET loopbackListener(int backlog, int& port)
{
    winsockStartup();
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    if (backlog > 0)
        listen(s, backlog);
    int len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    return s;
}
