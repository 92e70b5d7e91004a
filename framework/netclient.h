// A client connection by host name or address: the client's test link, the
// update checks and the server's WAN address lookup open theirs this way.
#pragma once

#include <winsock2.h>

#include <cstddef>
#include <string>
#include <string_view>

// The longest host name there can be: that of a DNS name.
inline constexpr std::size_t kHostNameMost = 253;

// Connects to host:port over TCP with every later send and receive waiting
// at most waitMs (the connect itself takes the system's time). 0 and the
// socket, or the error number of the failed step: 57 for a name that does
// not resolve (or is longer than kHostNameMost) or a port outside 1 to 65535.
int tcpOpen(const std::string& host, int port, int waitMs, SOCKET& out);

// A moment by which a whole exchange must be over, in GetTickCount64's
// milliseconds: now plus ms.
ULONGLONG tcpDeadlineIn(int ms);
// As tcpOpen, but the name's lookup and the connect too give up at the
// deadline (a resolver or a host that never answers would hold the caller
// for as long as the system waits), and every later wait is at most what is
// left of it.
int tcpOpenBy(const std::string& host, int port, ULONGLONG deadline, SOCKET& out);

// The whole text, in as many sends as the system needs; false on failure,
// or when a deadline (not 0) has passed.
bool tcpSendAll(SOCKET s, std::string_view text, ULONGLONG deadline = 0);

// How a whole reply was taken.
enum class TcpReceiveEnd {
    closed,    // the peer closed the connection
    reset,     // the peer reset it, after what it had sent
    full,      // `most` bytes are in; the rest is not read
    timedOut,  // a wait passed without data
    failed,    // a receive failed
};
// Receives in pieces of at most `piece` bytes, appended to `text`, until the
// peer closes, `most` bytes are in, a wait passes or a receive fails; with a
// deadline (not 0) also when it passes, however the peer trickles its bytes.
TcpReceiveEnd tcpReceiveAll(SOCKET s, std::size_t most, std::size_t piece, std::string& text, ULONGLONG deadline = 0);
