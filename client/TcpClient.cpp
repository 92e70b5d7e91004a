#include "TcpClient.h"

#include "Protocol.h"

#include "fw_base.h"
#include "sysinfo.h"

#include <ws2tcpip.h>

#include <cstring>
#include <utility>

namespace {

// One receive can take a whole 1 MiB data line: each receive under Wine costs
// a round trip through the wineserver. The size is fixed, whatever the packet.
constexpr std::size_t kBufferSize = 1024 * 1024;

int socketErrorNumber() { return errorNumberFromSocket(WSAGetLastError()); }

} // namespace

TcpLink::TcpLink(TcpLink&& other) noexcept
    : socket_(std::exchange(other.socket_, INVALID_SOCKET)), buffer_(std::move(other.buffer_)),
      begin_(std::exchange(other.begin_, 0)), end_(std::exchange(other.end_, 0)), error_(other.error_)
{
}

TcpLink& TcpLink::operator=(TcpLink&& other) noexcept
{
    if (this != &other) {
        close();
        socket_ = std::exchange(other.socket_, INVALID_SOCKET);
        buffer_ = std::move(other.buffer_);
        begin_ = std::exchange(other.begin_, 0);
        end_ = std::exchange(other.end_, 0);
        error_ = other.error_;
    }
    return *this;
}

int TcpLink::open(const std::string& host, int port, int waitMs)
{
    close();
    error_ = 0;
    if (!winsockStartup() || port < 1 || port > 65535)
        return error_ = 57;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<u_short>(port));
    to.sin_addr.s_addr = inet_addr(host.c_str());
    if (to.sin_addr.s_addr == INADDR_NONE) {
        hostent* he = host.empty() ? nullptr : gethostbyname(host.c_str());
        if (!he || he->h_addrtype != AF_INET || !he->h_addr_list[0])
            return error_ = 57;
        std::memcpy(&to.sin_addr, he->h_addr_list[0], sizeof to.sin_addr);
    }
    SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET)
        return error_ = socketErrorNumber();
    // Small replies and data lines must never wait inside a timed span.
    BOOL noDelay = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof noDelay);
    DWORD wait = static_cast<DWORD>(waitMs);
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&wait), sizeof wait);
    setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&wait), sizeof wait);
    if (::connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) == SOCKET_ERROR) {
        error_ = socketErrorNumber();
        closesocket(s);
        return error_;
    }
    socket_ = s;
    if (buffer_.size() != kBufferSize)
        buffer_.assign(kBufferSize, '\0');
    begin_ = end_ = 0;
    return 0;
}

void TcpLink::close()
{
    if (socket_ != INVALID_SOCKET)
        closesocket(socket_);
    socket_ = INVALID_SOCKET;
    begin_ = end_ = 0;
}

bool TcpLink::sendText(std::string_view text)
{
    if (socket_ == INVALID_SOCKET) {
        error_ = 57;
        return false;
    }
    while (!text.empty()) {
        int chunk = text.size() > 0x40000000 ? 0x40000000 : static_cast<int>(text.size());
        int sent = ::send(socket_, text.data(), chunk, 0);
        if (sent == SOCKET_ERROR || sent == 0) {
            error_ = socketErrorNumber();
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

bool TcpLink::fill()
{
    if (socket_ == INVALID_SOCKET) {
        error_ = 57;
        return false;
    }
    if (begin_ == end_)
        begin_ = end_ = 0;
    int got = ::recv(socket_, buffer_.data() + end_, static_cast<int>(buffer_.size() - end_), 0);
    if (got > 0) {
        end_ += static_cast<std::size_t>(got);
        return true;
    }
    if (got == 0)
        error_ = 57;  // the server closed the connection
    else
        error_ = WSAGetLastError() == WSAETIMEDOUT ? 24 : socketErrorNumber();
    return false;
}

bool TcpLink::moreWaiting()
{
    if (begin_ < end_)
        return true;
    u_long waiting = 0;
    return socket_ != INVALID_SOCKET && ioctlsocket(socket_, FIONREAD, &waiting) == 0 && waiting > 0;
}

TcpLink::LineRead TcpLink::readLine(std::string* keep, long long& count, bool& anyByte)
{
    for (;;) {
        if (begin_ == end_ && !fill())
            return LineRead::Failed;
        anyByte = true;
        const char* from = buffer_.data() + begin_;
        std::size_t available = end_ - begin_;
        const char* lf = static_cast<const char*>(std::memchr(from, '\n', available));
        std::size_t take = lf ? static_cast<std::size_t>(lf - from) : available;
        // Every CR is dropped wherever it stands.
        long long crs = 0;
        for (const char* p = from; (p = static_cast<const char*>(std::memchr(p, '\r', take - (p - from)))); ++p)
            ++crs;
        count += static_cast<long long>(take) - crs;
        if (keep) {
            // One receive may bring up to the whole buffer: keep no more than
            // one byte past the longest reply, however the peer sends.
            for (std::size_t i = 0; i < take && keep->size() <= kMaxReplyLength; ++i)
                if (from[i] != '\r')
                    keep->push_back(from[i]);
        }
        if ((keep && keep->size() > kMaxReplyLength) || count > kMaxMessageLength) {
            error_ = 57;  // no reply is that long: the peer is not speaking the protocol
            begin_ = end_;
            return LineRead::Failed;
        }
        begin_ += take;
        if (lf) {
            ++begin_;
            return LineRead::Done;
        }
        // Keep reading: a line ends only at its LF.
        begin_ = end_ = 0;
    }
}

int TcpLink::receiveReply(std::string& text, int keep)
{
    text.clear();
    long long n = 0;
    bool anyByte = false;
    bool failed = false;
    for (;;) {
        if (readLine(keep ? &text : nullptr, n, anyByte) == LineRead::Failed) {
            failed = true;
            break;
        }
        // "OK" ends the reply whatever follows; asking the socket first would
        // cost a round trip inside the timed span.
        if (text == "OK")
            break;
        if (!moreWaiting())
            break;
        Sleep(0);
    }
    if (n == 0)
        return -1;
    if (failed)
        return 0;
    return n > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(n);
}

int tcpReceiveReply(TcpLink& link, std::string& text, int keep)
{
    return link.receiveReply(text, keep);
}
