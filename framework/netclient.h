// A client connection by host name or address: the client's test link, the
// update checks and the server's WAN address lookup open theirs this way.
#pragma once

#include <winsock2.h>

#include <cstddef>
#include <string>
#include <string_view>

// Connects to host:port over TCP with every later send and receive waiting
// at most waitMs; the connect itself takes the system's time unless
// connectWithinWait bounds it by waitMs too (a host that drops the first
// packets holds the system's connect for minutes). 0 and the socket, or the
// error number of the failed step: 57 for a name that does not resolve, a
// port outside 1 to 65535 or a connect that ran out of time.
int tcpOpen(const std::string& host, int port, int waitMs, SOCKET& out, bool connectWithinWait = false);

// The whole text, in as many sends as the system needs; false on failure.
bool tcpSendAll(SOCKET s, std::string_view text);

// How a whole reply was taken.
enum class TcpReceiveEnd {
    closed,    // the peer closed the connection
    reset,     // the peer reset it, after what it had sent
    full,      // `most` bytes are in; the rest is not read
    timedOut,  // a wait passed without data
    failed,    // a receive failed
};
// Receives in pieces of at most `piece` bytes, appended to `text`, until the
// peer closes, `most` bytes are in, a wait passes or a receive fails.
TcpReceiveEnd tcpReceiveAll(SOCKET s, std::size_t most, std::size_t piece, std::string& text);
