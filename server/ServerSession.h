// One session per accepted client: the server side of the test protocol.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <string>
#include <vector>

// A connection's received bytes that a read has not yet taken.
class LineReader {
public:
    explicit LineReader(SOCKET connection) : connection_(connection) {}
    SOCKET connection() const { return connection_; }

    enum class Read { line, closed, timedOut, failed };
    // Up to the next LF or 65,536 bytes, CR bytes dropped, the LF not kept.
    // `keep` false drops the bytes. A time-out or close after part of the
    // read still gives what came. `taken` counts the bytes kept or dropped.
    Read readLine(std::string& text, bool keep, long long& taken, bool& endedAtLf);
    // Whether a received byte is waiting, here or in the connection.
    bool dataWaiting();

private:
    bool fill(Read& why);
    SOCKET connection_;
    std::vector<char> buffer_;
    std::size_t start_ = 0;   // the next byte not yet taken
    std::size_t size_ = 0;    // the bytes the last receive gave
};

// -1 nothing received, 0 a read failed after some data, else the bytes
// received without line ends. A message is everything the peer sent before
// it paused. `keep` 0 reads and drops. With a cap, a kept message stops
// growing at the cap and the rest is drained; `capped` tells.
int tcpSafeReceive(LineReader& reader, std::string& text, const int& keep, std::size_t cap = 0,
                   bool* capped = nullptr);
// The peer's dotted address, or the error text of the failed look-up.
std::string tcpPeerAddress(SOCKET connection);
// Sends all of it; false on failure.
bool tcpSendAll(SOCKET connection, const char* data, std::size_t size);
bool tcpSendText(SOCKET connection, const std::string& text);

DWORD WINAPI serverSessionThread(LPVOID slotNumber);
