/*
 * Reads CR LF or LF lines from a socket through one growable buffer. fill receives into the
 * buffer; readLine scans the unread window from start_ to end_ with lineScan and consumes each
 * piece up to and including its LF. keepPiece copies those bytes, CRs dropped, into the caller's
 * string. readLine calls fill only when the window is empty, because fill resets the window and
 * would drop unread bytes. swapBuffer hands the buffer and its unread bytes to another vector and
 * back, with lent_ recording which one the reader holds.
 */
#include "linereader.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// The bytes of a piece without its CRs, onto the kept text until it is one
// byte past keepMax. A piece without CR goes in one append: data lines and
// most replies have none until their end.
void keepPiece(std::string& keep, const char* from, std::size_t length, std::size_t crs, std::size_t keepMax)
{
    // Keeping stops one byte past keepMax; that extra byte is how readLine sees the line is too
    // long.
    if (keep.size() > keepMax)
        return;
    if (crs == 0) {
        // The cap keeps the total at most keepMax + 1 bytes.
        keep.append(from, std::min(length, keepMax + 1 - keep.size()));
        return;
    }
    for (std::size_t i = 0; i < length && keep.size() <= keepMax; ++i)
        if (from[i] != '\r')
            keep.push_back(from[i]);
}

} // namespace

// body is the offset of the first LF, or length when there is none, and crs counts the CRs before
// it. For "ab\r\n", body is 3, crs is 1 and endsAtLf is true.
LineScan lineScan(const char* from, std::size_t length)
{
    // One pass, 16 bytes at a time, for both the LF and the CRs before it:
    // a data line is a megabyte with its only CR and LF at its end.
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    std::size_t i = 0, crs = 0;
    for (; i + 16 <= length; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        unsigned lfs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)));
        unsigned crMask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr)));
        if (lfs) {
            unsigned at = static_cast<unsigned>(__builtin_ctz(lfs));
            // Only CRs below the LF's bit are counted. With "ab\r\n" first, lfs has bit 3 and
            // crMask bit 2; the mask 0b111 keeps that CR, so one is counted.
            crs += static_cast<std::size_t>(__builtin_popcount(crMask & ((1u << at) - 1)));
            return {i + at, crs, true};
        }
        if (crMask)
            crs += static_cast<std::size_t>(__builtin_popcount(crMask));
    }
    // The last bytes, fewer than 16, are scanned one at a time.
    for (; i < length; ++i) {
        if (from[i] == '\n')
            return {i, crs, true};
        if (from[i] == '\r')
            ++crs;
    }
    return {length, crs, false};
}

// Gives -1 when nothing was counted, 0 when the read failed after some bytes, and otherwise the
// count capped at INT_MAX.
int lineReaderResult(long long counted, bool failed)
{
    if (counted == 0)
        return -1;
    if (failed)
        return 0;
    return counted > INT_MAX ? INT_MAX : static_cast<int>(counted);
}

// The source is left with INVALID_SOCKET and an empty window, so it neither reads nor reports
// bytes that are now the new reader's.
LineReader::LineReader(LineReader&& other) noexcept
    : connection_(std::exchange(other.connection_, INVALID_SOCKET)), buffer_(std::move(other.buffer_)),
      firstSize_(other.firstSize_), largestSize_(other.largestSize_), start_(std::exchange(other.start_, 0)),
      end_(std::exchange(other.end_, 0)), lastFilled_(other.lastFilled_), lent_(other.lent_), error_(other.error_)
{
}

LineReader& LineReader::operator=(LineReader&& other) noexcept
{
    if (this != &other) {
        connection_ = std::exchange(other.connection_, INVALID_SOCKET);
        buffer_ = std::move(other.buffer_);
        firstSize_ = other.firstSize_;
        largestSize_ = other.largestSize_;
        start_ = std::exchange(other.start_, 0);
        end_ = std::exchange(other.end_, 0);
        lastFilled_ = other.lastFilled_;
        lent_ = other.lent_;
        error_ = other.error_;
    }
    return *this;
}

void LineReader::attach(SOCKET connection)
{
    connection_ = connection;
    start_ = end_ = 0;
    lastFilled_ = true;
}

void LineReader::swapBuffer(std::vector<char>& other)
{
    // The unread bytes move to the front of the other vector, which is grown to hold them if
    // needed; a second swap hands the reader's buffer back.
    const std::size_t waiting = end_ - start_;
    if (other.size() < waiting)
        other.resize(waiting);
    if (waiting > 0)
        std::memmove(other.data(), buffer_.data() + start_, waiting);
    buffer_.swap(other);
    lent_ = !lent_;
    start_ = 0;
    end_ = waiting;
}

LineReader::Read LineReader::fill(std::size_t most, ULONGLONG deadline)
{
    if (connection_ == INVALID_SOCKET) {
        error_ = WSAENOTSOCK;
        return Read::failed;
    }
    if (deadline != 0) {
        const ULONGLONG now = GetTickCount64();
        // A deadline of 0 means no wait before recv. Otherwise the time left goes to select: 1500
        // ms left becomes 1 s and 500000 us.
        const ULONGLONG left = deadline > now ? deadline - now : 0;
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(connection_, &readable);
        timeval wait{static_cast<long>(left / 1000), static_cast<long>(left % 1000 * 1000)};
        // When the deadline has already passed, select is skipped and the result is a timeout.
        const int ready = left > 0 ? select(0, &readable, nullptr, nullptr, &wait) : 0;
        if (ready <= 0) {
            error_ = ready == 0 ? WSAETIMEDOUT : WSAGetLastError();
            return error_ == WSAETIMEDOUT ? Read::timedOut : Read::failed;
        }
    }
    // Bytes that came back from a larger buffer may have grown the reader's
    // own past its limit; once they are taken it is cut back.
    if (!lent_ && buffer_.size() > largestSize_)
        std::vector<char>(largestSize_).swap(buffer_);
    if (buffer_.empty())
        buffer_.resize(firstSize_);
    else if (end_ == buffer_.size() && buffer_.size() < largestSize_)
        buffer_.resize(std::min(buffer_.size() * 2, largestSize_));
    start_ = end_ = 0;
    lastFilled_ = true;
    const std::size_t asked = std::min<std::size_t>({buffer_.size(), most, INT_MAX});
    int got = recv(connection_, buffer_.data(), static_cast<int>(asked), 0);
    if (got > 0) {
        end_ = static_cast<std::size_t>(got);
        // lastFilled_ is true when recv gave all that was asked, which means more may be waiting
        // on the socket.
        lastFilled_ = end_ == asked;
        return Read::line;
    }
    if (got == 0)
        return Read::closed;
    error_ = WSAGetLastError();
    return error_ == WSAETIMEDOUT ? Read::timedOut : Read::failed;
}

LineReader::Read LineReader::readLine(std::string* keep, const Limits& limits, Taken& taken)
{
    taken = Taken{};
    std::size_t room = limits.room;
    std::size_t usedHere = 0;
    // room limits the bytes consumed in this call. When it runs out before an LF, the result is
    // still line, with endedAtLf false.
    while (room > 0) {
        if (start_ == end_) {
            // The request shrinks as bytes are used, down to what is left of receiveMost. Once
            // receiveMost has been used, the request is limited only by the buffer.
            Read why = fill(usedHere < limits.receiveMost ? limits.receiveMost - usedHere : SIZE_MAX, limits.deadline);
            if (why != Read::line)
                return why;
        }
        const char* from = buffer_.data() + start_;
        const std::size_t available = std::min(end_ - start_, room);
        const LineScan scan = lineScan(from, available);
        const bool lf = scan.endsAtLf;
        const std::size_t body = scan.body, crs = scan.crs;
        // Only content counts: the CRs and the LF are left out, so "ab\r\n" counts 2.
        taken.counted += static_cast<long long>(body - crs);
        taken.any = true;
        if (keep)
            keepPiece(*keep, from, body, crs, limits.keepMax);
        if ((keep && keep->size() > limits.keepMax) || taken.counted > limits.countMax) {
            // A line that is too long drops the rest of the buffered bytes.
            start_ = end_;
            return Read::tooLong;
        }
        // The LF is consumed but neither counted nor kept.
        const std::size_t used = lf ? body + 1 : body;
        start_ += used;
        usedHere += used;
        room -= used;
        if (lf) {
            taken.endedAtLf = true;
            break;
        }
    }
    return Read::line;
}

bool LineReader::dataWaiting()
{
    if (start_ < end_)
        return true;
    // When the last fill was short, the socket was drained then, so the answer is no without
    // asking it; otherwise FIONREAD tells whether bytes are waiting.
    if (!lastFilled_)
        return false;
    u_long waiting = 0;
    return connection_ != INVALID_SOCKET && ioctlsocket(connection_, FIONREAD, &waiting) == 0 && waiting > 0;
}
