// One test connection of the client: connect, send whole texts, and read
// the server's replies and data lines with the 60-second waits.
#pragma once

#include "linereader.h"

#include <winsock2.h>

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int kTestWaitMs = 60000;

class TcpLink {
public:
    TcpLink();
    TcpLink(const TcpLink&) = delete;
    TcpLink& operator=(const TcpLink&) = delete;
    TcpLink(TcpLink&& other) noexcept;
    TcpLink& operator=(TcpLink&& other) noexcept;
    ~TcpLink() { close(); }

    // 0, or the error number of the failed step.
    int open(const std::string& host, int port, int waitMs = kTestWaitMs);
    void close();
    bool isOpen() const { return socket_ != INVALID_SOCKET; }
    // The whole text, waiting for the connection as needed; false on failure.
    bool sendText(std::string_view text);
    // The error number of the last failed operation, 0 when none failed.
    int lastError() const { return error_; }

    // Reads one message: lines up to an LF, CR dropped. With keep, the lines
    // are joined into text; a data line (keep 0) is counted and dropped.
    // Stops after a line when no more bytes are waiting, or when the text is
    // exactly "OK" and more bytes are waiting (they stay for the next read).
    // Result: the bytes received without line ends; 0 when a read failed after
    // some bytes had come (also a line cut short); -1 when nothing came.
    // receiveMost: what its receives ask for, counted from its first byte
    // (LineReader::Limits).
    int receiveReply(std::string& text, int keep, std::size_t receiveMost = SIZE_MAX);

private:
    // One line onto the reply's count (and text, with keep); false, with the
    // error number set, when it failed or went past a reply's bounds.
    bool readLine(std::string* keep, long long& count, std::size_t receiveMost);

    SOCKET socket_ = INVALID_SOCKET;
    LineReader reader_;
    int error_ = 0;
};

// The client's reader of one server reply (keep 1) or data line (keep 0).
int tcpReceiveReply(TcpLink& link, std::string& text, int keep, std::size_t receiveMost = SIZE_MAX);
