#include "TcpClient.h"

#include "Protocol.h"

#include "fw_base.h"
#include "netclient.h"

#include <utility>

namespace {

// One receive can take a whole 1 MiB data line and a byte more: each receive
// under Wine costs a round trip through the wineserver. The size is fixed,
// whatever the packet.
constexpr std::size_t kBufferSize = 1024 * 1024 + 4096;

int socketErrorNumber() { return errorNumberFromSocket(WSAGetLastError()); }

} // namespace

TcpLink::TcpLink() : reader_(kBufferSize, kBufferSize) {}

TcpLink::TcpLink(TcpLink&& other) noexcept
    : socket_(std::exchange(other.socket_, INVALID_SOCKET)), reader_(std::move(other.reader_)), error_(other.error_)
{
}

TcpLink& TcpLink::operator=(TcpLink&& other) noexcept
{
    if (this != &other) {
        close();
        socket_ = std::exchange(other.socket_, INVALID_SOCKET);
        reader_ = std::move(other.reader_);
        error_ = other.error_;
    }
    return *this;
}

int TcpLink::open(const std::string& host, int port, int waitMs)
{
    close();
    SOCKET s;
    error_ = tcpOpen(host, port, waitMs, s);
    if (error_ != 0)
        return error_;
    socket_ = s;
    reader_.attach(s);
    return 0;
}

void TcpLink::close()
{
    if (socket_ != INVALID_SOCKET)
        closesocket(socket_);
    socket_ = INVALID_SOCKET;
    reader_.attach(INVALID_SOCKET);
}

bool TcpLink::sendText(std::string_view text)
{
    if (socket_ == INVALID_SOCKET) {
        error_ = 57;
        return false;
    }
    if (!tcpSendAll(socket_, text)) {
        error_ = socketErrorNumber();
        return false;
    }
    return true;
}

bool TcpLink::readLine(std::string* keep, long long& count, std::size_t receiveMost)
{
    LineReader::Limits limits;
    limits.receiveMost = receiveMost;
    limits.countMax = kMaxMessageLength - count;
    limits.keepMax = kMaxReplyLength;
    LineReader::Taken taken;
    LineReader::Read read = reader_.readLine(keep, limits, taken);
    count += taken.counted;
    switch (read) {
    case LineReader::Read::line:
        return true;
    case LineReader::Read::closed:
        error_ = 57;  // the server closed the connection
        return false;
    case LineReader::Read::timedOut:
        error_ = 24;
        return false;
    case LineReader::Read::tooLong:
        error_ = 57;  // no reply is that long: the peer is not speaking the protocol
        return false;
    case LineReader::Read::failed:
        break;
    }
    error_ = errorNumberFromSocket(reader_.lastError());
    return false;
}

int TcpLink::receiveReply(std::string& text, int keep, std::size_t receiveMost)
{
    text.clear();
    long long n = 0;
    bool failed = false;
    for (;;) {
        if (!readLine(keep ? &text : nullptr, n, receiveMost)) {
            failed = true;
            break;
        }
        receiveMost = SIZE_MAX;  // it bounds the first line; any further line fills the buffer
        // "OK" ends the reply whatever follows; asking the socket first would
        // cost a round trip inside the timed span.
        if (text == "OK")
            break;
        if (!reader_.dataWaiting())
            break;
        Sleep(0);
    }
    return lineReaderResult(n, failed);
}

int tcpReceiveReply(TcpLink& link, std::string& text, int keep, std::size_t receiveMost)
{
    return link.receiveReply(text, keep, receiveMost);
}
