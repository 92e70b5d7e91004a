// What the two floor programs share: the bare exchange of a test over one
// blocking socket, with the options the real programs set and nothing else.
#pragma once

#include "linereader.h"

#include <winsock2.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

constexpr int kFloorWaitMs = 60000;
constexpr std::size_t kFloorLine = 1 << 20;  // a data line, its CR LF included

inline void floorOptions(SOCKET s)
{
    BOOL noDelay = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof noDelay);
    DWORD wait = kFloorWaitMs;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&wait), sizeof wait);
    setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&wait), sizeof wait);
}

inline bool floorSend(SOCKET s, const char* data, std::size_t size)
{
    while (size > 0) {
        int sent = send(s, data, static_cast<int>(size), 0);
        if (sent <= 0)
            return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

inline bool floorSend(SOCKET s, const std::string& text) { return floorSend(s, text.data(), text.size()); }

// A buffer of a whole data line and 4 KiB, as the programs' receive buffers
// for data lines: a receive that takes the rest of a line comes back short of
// what it asked for, and no receive fills it just at the line's end.
constexpr std::size_t kFloorBuffer = kFloorLine + 4096;

// One connection's receive side: a line is taken up to its LF, and bytes past
// it wait for the next line. A receive asks for the whole buffer, or, for a
// line of known length, for what is left of it (the OK before a data line
// alone, so that the line is received inside the timed span). The LF is
// found with the programs' own scan: the C library's memchr goes byte by byte
// under Wine, and a data line's scan lies inside its timed span.
class FloorReader {
public:
    FloorReader(SOCKET s, std::size_t size) : s_(s), buffer_(size) {}

    // The line's length with its LF; 0 when the connection ended first.
    // The text is kept only when asked for (commands and replies).
    std::size_t line(std::string* keep = nullptr, std::size_t most = SIZE_MAX)
    {
        std::size_t length = 0;
        if (keep)
            keep->clear();
        for (;;) {
            if (start_ == end_) {
                std::size_t ask = length < most ? std::min(most - length, buffer_.size()) : buffer_.size();
                int got = recv(s_, buffer_.data(), static_cast<int>(ask), 0);
                if (got <= 0)
                    return 0;
                start_ = 0;
                end_ = static_cast<std::size_t>(got);
            }
            const char* from = buffer_.data() + start_;
            const LineScan scan = lineScan(from, end_ - start_);
            std::size_t used = scan.endsAtLf ? scan.body + 1 : scan.body;
            if (keep)
                keep->append(from, used);
            start_ += used;
            length += used;
            if (scan.endsAtLf)
                return length;
        }
    }

    // Exchanges the buffer for `other` (a larger one lent while a data line
    // streams in, and back); bytes not yet taken move along.
    void swapBuffer(std::vector<char>& other)
    {
        const std::size_t waiting = end_ - start_;
        if (other.size() < waiting)
            other.resize(waiting);
        std::memmove(other.data(), buffer_.data() + start_, waiting);
        buffer_.swap(other);
        start_ = 0;
        end_ = waiting;
    }

private:
    SOCKET s_;
    std::vector<char> buffer_;
    std::size_t start_ = 0, end_ = 0;
};

inline std::string floorDataLine(std::size_t size)
{
    std::string line(size, '!');
    line[size - 2] = '\r';
    line[size - 1] = '\n';
    return line;
}
