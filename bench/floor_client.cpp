// The floor's client: STREAMS connections that, the way a test does, first
// send LINES data lines of 1 MiB each (the write phase) and then ask for as
// many (the read phase), one stream with the test's 10 ms pause after each
// packet, and no program logic around the exchange.
//   floor_client PORT STREAMS LINES
// Prints for each phase the bytes, the sum of the timed spans over the
// streams (each line from its first byte sent, or from its OK, to its end)
// and the phase's elapsed time as a test reckons it.
#include "floor.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Stream {
    SOCKET s = INVALID_SOCKET;
    const std::string* line = nullptr;
    int lines = 0;
    bool write = true;
    DWORD pauseMs = 0;
    LineReader* reader = nullptr;
    long long spanTicks = 0;
    long long bytes = 0;
    bool failed = false;
};

long long now()
{
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t.QuadPart;
}

// The pause after each packet of one stream, awake at its end: it sleeps
// and then spins for its last 2 ms. On a virtual machine whose idle cores
// halt at once, a packet that begins on a core that has slept its whole 10 ms
// runs slower, while the client updates its status window between its sleep
// and its next packet, and so begins each packet on a running core. The
// pause is outside the timed spans either way.
void pauseAfterPacket(DWORD ms)
{
    constexpr DWORD kAwakeMs = 2;
    if (ms == 0)
        return;
    if (ms > kAwakeMs)
        Sleep(ms - kAwakeMs);
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    const long long until = now() + frequency.QuadPart * std::min<DWORD>(ms, kAwakeMs) / 1000;
    while (now() < until) {
    }
}

DWORD WINAPI floorStream(LPVOID argument)
{
    Stream& st = *static_cast<Stream*>(argument);
    const std::string& line = *st.line;
    const std::string send = "<SEND>" + std::to_string(kFloorLine) + "\r\n";
    LineReader& reader = *st.reader;
    std::string reply;
    for (int i = 0; i < st.lines; ++i) {
        if (st.write) {
            if (!floorSend(st.s, "<TEST>\r\n") || floorLine(reader, &reply) < 0) {
                st.failed = true;
                break;
            }
            long long start = now();
            if (!floorSend(st.s, line) || floorLine(reader, &reply) < 0) {
                st.failed = true;
                break;
            }
            st.spanTicks += now() - start;
            st.bytes += static_cast<long long>(line.size());
        } else {
            if (!floorSend(st.s, send) || floorLine(reader, &reply, 4) < 0) {
                st.failed = true;
                break;
            }
            // What is left of the line and a byte more, as the client asks:
            // a receive that takes the line's end comes back short of it.
            long long start = now();
            const long long got = floorLine(reader, nullptr, kFloorLine + 1);
            if (got != static_cast<long long>(kFloorLine) - 2) {
                st.failed = true;
                break;
            }
            st.spanTicks += now() - start;
            st.bytes += static_cast<long long>(kFloorLine);
        }
        pauseAfterPacket(st.pauseMs);
    }
    return 0;
}

// One phase over every stream; prints its bytes, timed spans and elapsed time.
bool floorPhase(std::vector<Stream>& all, bool write, const char* name)
{
    const int streams = static_cast<int>(all.size());
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    // As in a test: the streams start 10 ms apart, and the phase's time
    // leaves out what the staggered starts add, by a measured 10 ms sleep.
    long long sleepStart = now();
    Sleep(10);
    const long long sleep10 = now() - sleepStart;
    for (Stream& st : all) {
        st.write = write;
        st.spanTicks = st.bytes = 0;
    }
    std::vector<HANDLE> threads;
    long long start = now();
    long long lastResume = start;
    if (streams == 1) {
        floorStream(&all[0]);  // one stream runs on the starting thread, as in a test
    } else {
        for (Stream& st : all) {
            HANDLE h = CreateThread(nullptr, 1 << 20, floorStream, &st, CREATE_SUSPENDED | STACK_SIZE_PARAM_IS_A_RESERVATION,
                                    nullptr);
            if (!h) {
                st.failed = true;
                continue;
            }
            SetThreadPriority(h, THREAD_PRIORITY_HIGHEST);
            lastResume = now();
            ResumeThread(h);
            threads.push_back(h);
            Sleep(10);
        }
        if (!threads.empty())
            WaitForMultipleObjects(static_cast<DWORD>(threads.size()), threads.data(), TRUE, INFINITE);
        for (HANDLE h : threads)
            CloseHandle(h);
    }
    long long elapsed = now() - start;
    // Never more than the starts took, as the client reckons it: a probe
    // sleep that overslept takes out no time that the starts never took.
    const long long allowance = std::min((streams - 1) * sleep10, lastResume - start);
    if (elapsed - allowance > 0)
        elapsed -= allowance;
    long long bytes = 0, span = 0;
    bool failed = false;
    for (Stream& st : all) {
        bytes += st.bytes;
        span += st.spanTicks;
        failed = failed || st.failed;
    }
    const double f = static_cast<double>(frequency.QuadPart);
    std::printf("%s bytes %lld span %.6f elapsed %.6f\n", name, bytes, span / f, elapsed / f);
    return !failed;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: floor_client PORT STREAMS LINES\n");
        return 2;
    }
    const int port = std::atoi(argv[1]), streams = std::atoi(argv[2]), lines = std::atoi(argv[3]);
    WSADATA wsa;
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0)
        return 1;
    std::vector<Stream> all(static_cast<std::size_t>(streams));
    std::vector<LineReader> readers;
    readers.reserve(all.size());
    // One data line that every stream sends, as the client's streams send its
    // one line: a line of each stream's own would make the sends read S MiB
    // where the client's read the same megabyte, which stays in the cache.
    const std::string line = floorDataLine(kFloorLine);
    std::string greeting;
    for (Stream& st : all) {
        st.line = &line;
        st.s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        floorOptions(st.s);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<u_short>(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(st.s, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
            std::fprintf(stderr, "floor_client: cannot connect (%d)\n", WSAGetLastError());
            return 1;
        }
        readers.emplace_back(kFloorBuffer, kFloorBuffer);
        readers.back().attach(st.s);
        if (floorLine(readers.back(), &greeting) < 0) {
            std::fprintf(stderr, "floor_client: no greeting\n");
            return 1;
        }
        st.reader = &readers.back();
        st.lines = lines;
        // A test of one stream pauses 10 ms after each packet (outside its timed spans).
        st.pauseMs = streams == 1 ? 10 : 0;
    }
    bool ok = floorPhase(all, true, "write") && floorPhase(all, false, "read");
    for (Stream& st : all)
        closesocket(st.s);
    return ok ? 0 : 1;
}
