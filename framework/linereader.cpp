#include "linereader.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// The bytes of a piece without its CRs, onto the kept text until it is one
// byte past keepMax. A piece without CR goes in one append: data lines and
// most replies have none until their end.
void keepPiece(std::string& keep, const char* from, std::size_t length, std::size_t crs, std::size_t keepMax)
{
    if (keep.size() > keepMax)
        return;
    if (crs == 0) {
        keep.append(from, std::min(length, keepMax + 1 - keep.size()));
        return;
    }
    for (std::size_t i = 0; i < length && keep.size() <= keepMax; ++i)
        if (from[i] != '\r')
            keep.push_back(from[i]);
}

} // namespace

int lineReaderResult(long long counted, bool failed)
{
    if (counted == 0)
        return -1;
    if (failed)
        return 0;
    return counted > INT_MAX ? INT_MAX : static_cast<int>(counted);
}

LineReader::LineReader(LineReader&& other) noexcept
    : connection_(std::exchange(other.connection_, INVALID_SOCKET)), buffer_(std::move(other.buffer_)),
      firstSize_(other.firstSize_), largestSize_(other.largestSize_), start_(std::exchange(other.start_, 0)),
      end_(std::exchange(other.end_, 0)), error_(other.error_)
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
        error_ = other.error_;
    }
    return *this;
}

void LineReader::attach(SOCKET connection)
{
    connection_ = connection;
    start_ = end_ = 0;
}

LineReader::Read LineReader::fill()
{
    if (connection_ == INVALID_SOCKET) {
        error_ = WSAENOTSOCK;
        return Read::failed;
    }
    if (buffer_.empty())
        buffer_.resize(firstSize_);
    else if (end_ == buffer_.size() && buffer_.size() < largestSize_)
        buffer_.resize(std::min(buffer_.size() * 2, largestSize_));
    start_ = end_ = 0;
    int got = recv(connection_, buffer_.data(), static_cast<int>(std::min<std::size_t>(buffer_.size(), INT_MAX)), 0);
    if (got > 0) {
        end_ = static_cast<std::size_t>(got);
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
    while (room > 0) {
        if (start_ == end_) {
            Read why = fill();
            if (why != Read::line)
                return why;
        }
        const char* from = buffer_.data() + start_;
        const std::size_t available = std::min(end_ - start_, room);
        const char* lf = static_cast<const char*>(std::memchr(from, '\n', available));
        const std::size_t body = lf ? static_cast<std::size_t>(lf - from) : available;
        std::size_t crs = 0;
        for (const char* p = from; (p = static_cast<const char*>(std::memchr(p, '\r', body - (p - from)))); ++p)
            ++crs;
        taken.counted += static_cast<long long>(body - crs);
        taken.any = true;
        if (keep)
            keepPiece(*keep, from, body, crs, limits.keepMax);
        if ((keep && keep->size() > limits.keepMax) || taken.counted > limits.countMax) {
            start_ = end_;
            return Read::tooLong;
        }
        const std::size_t used = lf ? body + 1 : body;
        start_ += used;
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
    u_long waiting = 0;
    return connection_ != INVALID_SOCKET && ioctlsocket(connection_, FIONREAD, &waiting) == 0 && waiting > 0;
}
