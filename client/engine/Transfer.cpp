#include "Transfer.h"

#include "MainWindow.h"
#include "Protocol.h"
#include "Settings.h"
#include "StatusWindow.h"
#include "TestState.h"
#include "Timer.h"

#include "form.h"

#include <vector>

namespace {

bool singleStream() { return streamCount == 1; }

void progress()
{
    if (singleStream())
        statusProgressUpdate();
}

void fail(int code) { testStatus = code; }

// A packet's ticks against the stream's fastest and slowest so far.
void keepExtremes(long long ticks, long long& fastest, long long& slowest)
{
    if (ticks < fastest || fastest == 0)
        fastest = ticks;
    if (ticks > slowest)
        slowest = ticks;
}

int chunksOfPacket() { return chunksPerPacket > 0 ? chunksPerPacket : 1; }

void afterPacket(bool write, int packet)
{
    // A simultaneous test of one stream is timed by its phase: no live
    // figures and no pause inside that span.
    if (!singleStream() || testSettings.SimTests == 1)
        return;
    int done = packet;
    if (write)
        resultsShowWriteProgress(done);
    else
        resultsShowReadProgress(done);
    Sleep(10);
}

void writeToServer(int stream)
{
    TcpLink& link = streamConnections[stream];
    std::string reply;
    for (int i = 1; i <= packetsPerStream; ++i) {
        long long packetTicks = 0;
        bool ok = link.sendText(commandLine("<TEST>", i == 1 ? std::to_string(packetsPerStream) : ""));
        // The reply's text is not looked at, but a read that failed is a failed write.
        ok = ok && tcpReceiveReply(link, reply, 1) > 0;
        ++packetsStarted;
        progress();
        for (int j = 1; j <= chunksOfPacket() && ok; ++j) {
            if (j > 1)
                ok = link.sendText(commandLine("<TEST>")) && tcpReceiveReply(link, reply, 1) > 0;
            long long start = timerStart();
            ok = ok && link.sendText(chunkText);
            int got = ok ? tcpReceiveReply(link, reply, 1) : -1;
            long long ticks = timerTicksBetween(start, timerStop());
            writeTicksTotal[stream] += ticks;
            packetTicks += ticks;
            if (!ok || got <= 0 || reply != "OK")
                fail(TestWriteFailed);
            if (testStatus != TestCompleted)
                break;
            ++writeChunksDone;
            progress();
        }
        if (!ok)
            fail(TestWriteFailed);
        if (testStatus != TestCompleted)
            return;
        keepExtremes(packetTicks, writeTicksMin[stream], writeTicksMax[stream]);
        afterPacket(true, i);
    }
}

// The OK before a data line is received alone, so that the line itself is
// received inside the timed span. The line's receives ask for what is left of
// it and one byte more: one that comes back short shows that nothing follows,
// with no further question to the connection.
constexpr std::size_t kOkReplyBytes = 4;  // "OK" CR LF

void readFromServer(int stream)
{
    TcpLink& link = streamConnections[stream];
    const long long wanted = static_cast<long long>(chunkText.size());
    std::string reply;
    for (int i = 1; i <= packetsPerStream; ++i) {
        long long packetTicks = 0;
        ++packetsStarted;
        progress();
        for (int j = 1; j <= chunksOfPacket(); ++j) {
            if (chunksPerPacket == 0 && singleStream())
                pumpMessages();
            if (!link.sendText(commandLine("<SEND>", std::to_string(wanted))) ||
                tcpReceiveReply(link, reply, 1, kOkReplyBytes) <= 0 || reply != "OK") {
                fail(TestWriteFailed);
                break;
            }
            long long start = timerStart();
            int got = tcpReceiveReply(link, reply, 0, static_cast<std::size_t>(wanted) + 1);
            long long ticks = timerTicksBetween(start, timerStop());
            readTicksTotal[stream] += ticks;
            packetTicks += ticks;
            // A data line shorter (or longer) than asked for is a failed read, never a packet.
            if (got <= 0 || got != wanted - 2)
                fail(TestReadFailed);
            if (testStatus != TestCompleted)
                break;
            ++readChunksDone;
            progress();
        }
        if (testStatus != TestCompleted)
            return;
        keepExtremes(packetTicks, readTicksMin[stream], readTicksMax[stream]);
        afterPacket(false, i);
    }
}

bool seekTo(HANDLE file, long long offset, DWORD method)
{
    LARGE_INTEGER to;
    to.QuadPart = offset;
    return SetFilePointerEx(file, to, nullptr, method) != 0;
}

// One stream's packets to or from its test file, chunk by chunk: a write
// appends each chunk, a read takes it from where the write put it. Each chunk
// opens and closes the file; the open and the positioning stay out of the
// timed span.
void folderTransfer(int stream, bool write)
{
    const DWORD length = static_cast<DWORD>(chunkText.size());
    std::vector<char> buffer(write ? 0 : length);
    long long* const total = write ? writeTicksTotal : readTicksTotal;
    long long* const fastest = write ? writeTicksMin : readTicksMin;
    long long* const slowest = write ? writeTicksMax : readTicksMax;
    std::atomic<long long>& chunksDone = write ? writeChunksDone : readChunksDone;
    for (int i = 1; i <= packetsPerStream; ++i) {
        long long packetTicks = 0;
        ++packetsStarted;
        progress();
        for (int j = 1; j <= chunksOfPacket(); ++j) {
            const long long offset =
                write ? 0 : (i - 1) * testPacketBytes() + static_cast<long long>(j - 1) * length;
            bool ok = testFileOpen(stream) == 0 && seekTo(streamFiles[stream], offset, write ? FILE_END : FILE_BEGIN);
            HANDLE file = streamFiles[stream];
            long long start = timerStart();
            DWORD done = 0;
            if (write) {
                ok = ok && WriteFile(file, chunkText.data(), length, &done, nullptr) && done == length;
                if (ok && testSettings.DiskCache == 1)
                    ok = FlushFileBuffers(file) != 0;
            } else {
                ok = ok && ReadFile(file, buffer.data(), length, &done, nullptr) && done == length;
            }
            testFileClose(stream);
            long long ticks = timerTicksBetween(start, timerStop());
            total[stream] += ticks;
            packetTicks += ticks;
            // A full drive or a lost share must not pass for a fast transfer.
            if (!ok)
                fail(write ? TestWriteFailed : TestReadFailed);
            ++chunksDone;
            progress();
            if (testStatus != TestCompleted)
                break;
        }
        if (testStatus != TestCompleted)
            return;
        keepExtremes(packetTicks, fastest[stream], slowest[stream]);
        afterPacket(write, i);
    }
}

// One stream's phase: its timing entries start at 0, and a pass that has
// already failed transfers nothing.
void streamTransfer(int stream, bool write)
{
    if (write)
        writeTicksTotal[stream] = writeTicksMax[stream] = writeTicksMin[stream] = 0;
    else
        readTicksTotal[stream] = readTicksMax[stream] = readTicksMin[stream] = 0;
    if (testStatus != TestCompleted)
        return;
    if (isServerTest)
        write ? writeToServer(stream) : readFromServer(stream);
    else
        folderTransfer(stream, write);
}

} // namespace

long long testPacketBytes()
{
    return chunksPerPacket > 0 ? static_cast<long long>(chunksPerPacket) * chunkSize : testSettings.PacketSize;
}

DWORD testFileOpenAs(int stream, DWORD disposition)
{
    testFileClose(stream);
    const std::string name = testFileName(stream);
    // A folder whose files' names are longer than the system's paths can be
    // is a folder that cannot be reached; no such name reaches the system.
    if (name.size() >= MAX_PATH)
        return ERROR_PATH_NOT_FOUND;
    HANDLE f = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return GetLastError() ? GetLastError() : ERROR_GEN_FAILURE;
    streamFiles[stream] = f;
    return 0;
}

DWORD testFileOpen(int stream) { return testFileOpenAs(stream, OPEN_ALWAYS); }

void testFileClose(int stream)
{
    HANDLE& f = streamFiles[stream];
    if (f && f != INVALID_HANDLE_VALUE)
        CloseHandle(f);
    f = nullptr;
}

void testFilesCloseAll()
{
    for (int i = 1; i <= kMaxStreams; ++i)
        testFileClose(i);
}

int testWriteStream(int& stream)
{
    streamTransfer(stream, true);
    return 0;
}

int testReadStream(int& stream)
{
    streamTransfer(stream, false);
    return 0;
}

DWORD WINAPI testWriteThread(LPVOID argument)
{
    int stream = static_cast<int>(reinterpret_cast<INT_PTR>(argument));
    testWriteStream(stream);
    return 0;
}

DWORD WINAPI testReadThread(LPVOID argument)
{
    int stream = static_cast<int>(reinterpret_cast<INT_PTR>(argument));
    testReadStream(stream);
    return 0;
}

DWORD WINAPI testCacheDropThread(LPVOID argument)
{
    int stream = static_cast<int>(reinterpret_cast<INT_PTR>(argument));
    if (testStatus == TestCompleted)
        testCacheDropFile(testFileName(stream));
    return 0;
}

void testCacheDropFile(const std::string& name)
{
    // Opening without buffering makes the system drop the file's cached data.
    if (name.size() >= MAX_PATH)
        return;
    HANDLE f = CreateFileA(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_NO_BUFFERING | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (f != INVALID_HANDLE_VALUE)
        CloseHandle(f);
}
