// Lines read from a connected socket through one buffer: the client's test
// link and the server's sessions both read this way. A line ends at LF, and
// every CR is dropped wherever it stands.
#pragma once

#include <winsock2.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What a reader of one message returns, the same for both programs: -1 when
// nothing came, 0 when a read failed after some bytes had come, else the
// bytes received without line ends (held at the largest int).
int lineReaderResult(long long counted, bool failed);

// Where the first LF stands in a piece (its length when there is none), and
// how many CRs come before it.
struct LineScan {
    std::size_t body;
    std::size_t crs;
    bool endsAtLf;
};
LineScan lineScan(const char* from, std::size_t length);

class LineReader {
public:
    enum class Read {
        line,      // the LF, or the end of the room, was reached
        closed,    // the peer closed the connection
        timedOut,  // the receive wait ended
        failed,    // the receive failed; lastError tells why
        tooLong,   // a limit was passed; the unread bytes are dropped
    };
    // What one readLine may take.
    struct Limits {
        std::size_t room = SIZE_MAX;         // bytes from the connection, the LF included
        long long countMax = LLONG_MAX;      // bytes counted (CR and LF are not)
        std::size_t keepMax = SIZE_MAX - 1;  // the kept text's length; it stops one byte past it
        // The bytes this read asks for, counted from its first byte: a line
        // of known length is received to its end and no further, and bytes
        // after it stay in the connection. Past it, receives fill the buffer.
        std::size_t receiveMost = SIZE_MAX;
        // GetTickCount64 time past which no receive waits: a peer that
        // trickles its bytes cannot hold the read longer. 0: each receive
        // waits the connection's own time.
        ULONGLONG deadline = 0;
    };
    // What one readLine took, whatever ended it.
    struct Taken {
        long long counted = 0;   // bytes other than CR and LF
        bool any = false;        // any byte at all
        bool endedAtLf = false;
    };

    // The buffer starts at firstSize and doubles, up to largestSize, while
    // receives fill it: a connection that streams data lines gets a large
    // one, an idle or chatty one keeps the small one.
    LineReader(std::size_t firstSize, std::size_t largestSize) : firstSize_(firstSize), largestSize_(largestSize) {}
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;
    LineReader(LineReader&& other) noexcept;
    LineReader& operator=(LineReader&& other) noexcept;

    // Reads from this connection from now on; bytes not yet taken are forgotten.
    void attach(SOCKET connection);
    SOCKET connection() const { return connection_; }

    // Takes bytes up to and including the next LF, or as many as the room
    // allows, receiving as needed. The bytes other than CR and LF are
    // appended to `keep` (nullptr drops them). What came before a failed
    // receive stays taken.
    Read readLine(std::string* keep, const Limits& limits, Taken& taken);
    // Exchanges the reader's buffer for `other` (a larger one lent while a
    // data line streams in, and back); bytes not yet taken move along.
    void swapBuffer(std::vector<char>& other);
    // Whether a received byte is waiting, here or in the connection. A
    // receive that came back with less than it asked for has shown that
    // nothing more was waiting then; the connection is asked only after a
    // receive that filled the buffer, since under Wine the question is one
    // more round trip through the wineserver.
    bool dataWaiting();
    // The system's code of the last failed receive.
    int lastError() const { return error_; }

private:
    Read fill(std::size_t most, ULONGLONG deadline);

    SOCKET connection_ = INVALID_SOCKET;
    std::vector<char> buffer_;
    std::size_t firstSize_, largestSize_;
    std::size_t start_ = 0;  // the next byte not yet taken
    std::size_t end_ = 0;    // the bytes the last receive gave
    bool lastFilled_ = true;  // the last receive got all it asked for, or none has told yet
    bool lent_ = false;       // buffer_ came from swapBuffer and goes back by it
    int error_ = 0;
};
