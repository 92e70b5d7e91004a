#include "ServerSession.h"

#include "ReceivePool.h"
#include "ServerGlobals.h"
#include "ServerListener.h"
#include "ServerLog.h"
#include "ServerText.h"

#include "fw_base.h"
#include "netclient.h"

#include <cstring>

namespace {

constexpr std::size_t kReadPiece = 65536;
// Every receive under Wine is a round trip through the wineserver, which all
// sessions share. A receive that fills the buffer means a data line is
// streaming in, so the buffer doubles up to this size; an idle or chatty
// session keeps the small one.
constexpr std::size_t kReceiveBufferMax = 262144;
// While a data line streams in, its session borrows a buffer of a whole line
// (and a little more, so that a receive of the whole line comes back short of
// what it asked for) from here, and gives it back at the line's end; with all
// of them lent, a session takes the line in its own buffer. The server's tests
// stream more sessions than kPoolBuffers at once.
constexpr std::size_t kPoolBuffers = 32;
constexpr std::size_t kPoolBufferSize = 1048576 + 4096;
ReceivePool receivePool(kPoolBuffers, kPoolBufferSize);

struct SessionState {
    int slot = 0;
    std::string message;
    std::string tag;
    std::string parameter;
    int readPacketSize = 0;
    std::string tableRow;
    std::string peerAddress;
    int emptyReceives = 0;
    bool sessionError = false;
};

int modeOf(const SessionState& s) { return slotMode[s.slot].load(); }

std::string rangeOf(const SessionState& s) { return serverSessionRange(modeOf(s), s.slot, burstStreamCount.load()); }

// Logs "<before> (<range>)<after>" in modes 0 and 1; mode 2 only refreshes the counters.
void logByMode(const SessionState& s, const std::string& before, const std::string& after = "")
{
    if (modeOf(s) == 2)
        serverCountersChanged();
    else
        serverLogLine(before + " (" + rangeOf(s) + ")" + after);
}

void reply(SOCKET c, SessionState& s, std::string_view text)
{
    if (!tcpSendAll(c, text))
        s.sessionError = true;
}

void replyLine(SOCKET c, SessionState& s, const std::string& text) { reply(c, s, text + kCrLf); }

void hit()
{
    serverCounterAdvance(serverHitCount);
    serverCountersChanged();
}

void commandSend(SOCKET c, SessionState& s)
{
    int asked = numberReadInt(s.parameter);
    if (asked != 0)
        s.readPacketSize = asked;
    if (s.readPacketSize == 0)
        s.readPacketSize = kSendPacketMax;
    std::string_view packet = serverSendPacket(s.readPacketSize);
    if (packet.empty()) {
        replyLine(c, s, "ERROR");
        return;
    }
    replyLine(c, s, "OK");
    reply(c, s, packet);
}

void commandTest(LineReader& reader, SessionState& s)
{
    SOCKET c = reader.connection();
    replyLine(c, s, "OK");
    if (numberReadInt(s.parameter) != 0) {
        logByMode(s, modeOf(s) == 1 ? "Simultaneous Tarnwell in Progress" : "Tarnwell in Progress");
        serverCounterAdvance(serverTestCount);
    }
    std::string dropped;
    const int keep = 0;
    {
        PoolBufferLent large(receivePool, reader);
        tcpSafeReceive(reader, dropped, keep);
    }
    replyLine(c, s, s.sessionError ? "ERROR" : "OK");
}

void commandNote(SOCKET c, SessionState& s)
{
    std::string p = s.parameter;
    auto begins = [&](const char* prefix) { return p.compare(0, std::strlen(prefix), prefix) == 0; };
    replyLine(c, s, "OK");
    if (begins("Name:")) {
        s.peerAddress = tcpPeerAddress(c);
        std::string name = p.size() > 6 ? p.substr(6) : "";
        serverLogLine("Connect (" + std::to_string(s.slot) + ") :  [" + name + ": " + s.peerAddress + "]");
        SYSTEMTIME t;
        GetLocalTime(&t);
        s.tableRow = resultsTableRowStart(t, name, s.peerAddress);
        p = name;
    } else if (modeOf(s) != 2) {
        logByMode(s, p);
    }
    if (begins("Write:"))
        resultsTableRowAddWrite(s.tableRow, p);
    else if (begins("Read:"))
        resultsTableRowAddRead(s.tableRow, p);
}

void commandBurst(SOCKET c, SessionState& s)
{
    replyLine(c, s, "OK");
    int count = numberReadInt(s.parameter);
    if (count == 999) {
        slotMode[s.slot] = 2;
    } else {
        slotMode[s.slot] = 1;
        burstStreamCount = count;
    }
}

// false when the session ends.
bool sessionCommand(LineReader& reader, SessionState& s)
{
    SOCKET c = reader.connection();
    s.tag = serverCommandTag(s.message);
    s.parameter = serverCommandParameter(s.message);
    switch (serverCommandOf(s.tag)) {
    case ServerCommand::send:
        commandSend(c, s);
        break;
    case ServerCommand::test:
        commandTest(reader, s);
        hit();
        break;
    case ServerCommand::clos:
        logByMode(s, "Client Closing Connection");
        return false;
    case ServerCommand::note:
        commandNote(c, s);
        break;
    case ServerCommand::vers:
        replyLine(c, s, kServerVersion);
        break;
    case ServerCommand::burs:
        commandBurst(c, s);
        break;
    case ServerCommand::misc:
        replyLine(c, s, "OK");
        break;
    case ServerCommand::unknown:
        break;
    }
    return true;
}

void sessionEnd(SessionState& s)
{
    int mode = modeOf(s);
    logByMode(s, "Connection Closed", " :  [Remote IP: " + s.peerAddress + "]");
    if (mode == 1)
        burstStreamCount = 0;
    serverSessionCloseConnection(s.slot);
    if (serverLiveCount.fetch_sub(1) - 1 == 0) {
        serverLogLine(" ");
        serverLogLine(serverWaitingText);
    }
    resultsTableAppendRow(s.tableRow);
}

} // namespace

int tcpSafeReceive(LineReader& reader, std::string& text, const int& keep, std::size_t cap, bool* capped)
{
    text.clear();
    if (capped)
        *capped = false;
    bool keeping = keep != 0;
    long long n = 0;
    bool failed = false;
    LineReader::Limits limits;
    limits.room = kReadPiece;
    for (;;) {
        LineReader::Taken taken;
        LineReader::Read r = reader.readLine(keeping ? &text : nullptr, limits, taken);
        // A wait that ended before this read took a byte is a failed read;
        // one that ended part-way gives what came.
        if (r == LineReader::Read::timedOut && !taken.any)
            r = LineReader::Read::failed;
        n += taken.counted;
        if (keeping && cap && text.size() > cap) {
            text.resize(cap);
            keeping = false;
            if (capped)
                *capped = true;
        }
        if (r == LineReader::Read::failed) {
            failed = true;
            break;
        }
        if (r != LineReader::Read::line)
            break;
        if (taken.endedAtLf && !reader.dataWaiting())
            break;
    }
    return lineReaderResult(n, failed);
}

std::string tcpPeerAddress(SOCKET connection)
{
    sockaddr_in peer{};
    int size = sizeof peer;
    if (getpeername(connection, reinterpret_cast<sockaddr*>(&peer), &size) != 0)
        return " WSAError : " + serverCountText(WSAGetLastError()) + " [Func:tcpPeerAddress] ";
    const unsigned char* b = reinterpret_cast<const unsigned char*>(&peer.sin_addr);
    return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." + std::to_string(b[3]);
}


DWORD WINAPI serverSessionThread(LPVOID slotNumber)
{
    SessionState s;
    s.slot = static_cast<int>(reinterpret_cast<INT_PTR>(slotNumber));
    slotRunning[s.slot] = 1;
    LineReader reader(kReadPiece, kReceiveBufferMax);
    reader.attach(static_cast<SOCKET>(slotConnection[s.slot].load()));
    const int keep = 1;
    for (;;) {
        bool capped = false;
        int r = tcpSafeReceive(reader, s.message, keep, kCommandMessageMax, &capped);
        if (capped) {
            serverLogLine("Command over 65536 bytes, connection dropped (" + std::to_string(s.slot) + ")");
            break;
        }
        if (r == 0 || serverStopFlag)
            break;
        s.emptyReceives = r == -1 ? s.emptyReceives + 1 : 0;
        if (s.emptyReceives >= 5)
            break;
        if (!sessionCommand(reader, s)) {
            hit();
            break;
        }
        hit();
    }
    sessionEnd(s);
    serverSessionRelease(s.slot);
    return 1;
}
