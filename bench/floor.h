// What the two floor programs share: the bare exchange of a test over one
// blocking socket, with the options the real programs set and nothing else.
#pragma once

#include "linereader.h"

#include <winsock2.h>

#include <cstddef>
#include <cstdint>
#include <string>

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

// A line taken through the programs' own reader, up to its LF: the bytes it
// counted (CR and LF are not), or -1 when the connection ended or failed
// first. `most` bounds the receives as the client's do: for a line of known
// length, what is left of it and a byte more; for the OK before a read's data
// line, the OK alone, so that the line is received inside the timed span.
inline long long floorLine(LineReader& reader, std::string* keep = nullptr, std::size_t most = SIZE_MAX)
{
    if (keep)
        keep->clear();
    LineReader::Limits limits;
    limits.receiveMost = most;
    LineReader::Taken taken;
    if (reader.readLine(keep, limits, taken) != LineReader::Read::line || !taken.endedAtLf)
        return -1;
    return taken.counted;
}

inline std::string floorDataLine(std::size_t size)
{
    std::string line(size, '!');
    line[size - 2] = '\r';
    line[size - 1] = '\n';
    return line;
}
