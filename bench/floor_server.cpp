// The floor's server: greets as the real server does, then answers <TEST>
// (an OK, a data line, an OK) and <SEND> (an OK and a data line of the size
// asked for) on every connection, one thread each. <VERS> gets the version
// and any other command an OK, so that Tarnwell.exe can test it too.
//   floor_server PORT
#include "floor.h"

#include "ReceivePool.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const std::string ok = "OK\r\n";

// Every session sends its data lines from the tail of this one line of a
// MiB, as the server's sessions send theirs from its one buffer of the
// largest packet it sends: a line of each session's own would make the sends
// read S MiB where the server's read the same megabyte, which stays in the
// cache. Made before the first connection.
constexpr std::size_t kFloorSendMost = kFloorLine;
std::string sendLine;

// As in the server: a session reads its commands through a buffer of its
// own, which grows while receives fill it, and borrows a buffer of a line and
// 4 KiB from a shared pool while a data line streams in.
constexpr std::size_t kFloorCommandBuffer = 65536, kFloorCommandBufferMost = 262144;
ReceivePool linePool(32, kFloorBuffer);

bool floorReceiveLine(LineReader& reader)
{
    PoolBufferLent large(linePool, reader);
    return floorLine(reader) >= 0;
}

DWORD WINAPI floorSession(LPVOID argument)
{
    SOCKET s = static_cast<SOCKET>(reinterpret_cast<UINT_PTR>(argument));
    floorOptions(s);
    LineReader reader(kFloorCommandBuffer, kFloorCommandBufferMost);
    reader.attach(s);
    std::string command;
    if (!floorSend(s, "Connected to TWL Server v1.3.  Your IP address is 127.0.0.1.\r\n")) {
        closesocket(s);
        return 0;
    }
    for (;;) {
        if (floorLine(reader, &command) < 0)
            break;
        if (command.compare(0, 6, "<TEST>") == 0) {
            if (!floorSend(s, ok) || !floorReceiveLine(reader) || !floorSend(s, ok))
                break;
        } else if (command.compare(0, 6, "<SEND>") == 0) {
            std::size_t size = std::strtoul(command.c_str() + 6, nullptr, 10);
            if (size < 2 || size > kFloorSendMost)
                break;
            if (!floorSend(s, ok) || !floorSend(s, sendLine.data() + sendLine.size() - size, size))
                break;
        } else if (command.compare(0, 6, "<VERS>") == 0) {
            if (!floorSend(s, "1.3\r\n"))
                break;
        } else if (command.compare(0, 6, "<CLOS>") == 0) {
            break;
        } else if (!floorSend(s, ok)) {
            break;
        }
    }
    closesocket(s);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: floor_server PORT\n");
        return 2;
    }
    WSADATA wsa;
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0)
        return 1;
    sendLine = floorDataLine(kFloorSendMost);
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<u_short>(std::atoi(argv[1])));
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || listen(listener, SOMAXCONN) != 0) {
        std::fprintf(stderr, "floor_server: cannot listen (%d)\n", WSAGetLastError());
        return 1;
    }
    std::printf("listening\n");
    std::fflush(stdout);
    for (;;) {
        SOCKET s = accept(listener, nullptr, nullptr);
        if (s == INVALID_SOCKET) {
            int error = WSAGetLastError();
            if (error == WSAECONNRESET || error == WSAEINTR)
                continue;
            std::fprintf(stderr, "floor_server: accept failed (%d)\n", error);
            return 1;
        }
        HANDLE h = CreateThread(nullptr, 1 << 20, floorSession, reinterpret_cast<LPVOID>(static_cast<UINT_PTR>(s)),
                                STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
        if (h)
            CloseHandle(h);
        else
            closesocket(s);
    }
}
