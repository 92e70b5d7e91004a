// The running test's process-wide values: the run state that the test run
// sets, the progress counters and per-stream timing that the transfers
// advance, and the status that every stream and Cancel may set.
#pragma once

#include "TcpClient.h"

#include <windows.h>

#include <atomic>
#include <string>

inline constexpr int kMaxStreams = 25;

// Outcome of the running pass; written by any stream and by Cancel, read after every chunk.
enum TestStatusCode : int {
    TestCompleted = 0,
    TestCancelled = 1,
    TestFileReopenFailed = 2,
    TestWriteFailed = 3,
    TestReadFailed = 4,
    TestServerTooOld = 6,
    TestFilesNotCreated = 7,
    TestConnectFailed = 57,
    TestNoGreeting = 633,
};
extern std::atomic<int> testStatus;
// Set by End Testing, read by the test run between passes; cleared at Start.
extern std::atomic<int> testStopRequest;

// Progress of the running pass: set by the test run, advanced by the
// transfers (atomically, from any stream thread), shown by the status window.
extern std::atomic<long long> totalChunks;
extern std::atomic<long long> writeChunksDone;
extern std::atomic<long long> readChunksDone;
extern std::atomic<int> packetsStarted;
extern std::atomic<int> packetsTimesStreams;

// Per-stream timer ticks, index 1 to 25; each stream writes only its own entries.
extern long long writeTicksTotal[kMaxStreams + 1];
extern long long writeTicksMax[kMaxStreams + 1];
extern long long writeTicksMin[kMaxStreams + 1];
extern long long readTicksTotal[kMaxStreams + 1];
extern long long readTicksMax[kMaxStreams + 1];
extern long long readTicksMin[kMaxStreams + 1];

// Sets every stream's timing entries to 0.
void streamTimingClear();

// The running test's values: set by the test run, read by the transfers,
// the results and the status window. They keep their values between Starts.
extern std::string testTarget;      // server host (no port), or the test-file prefix of a folder test
extern int isServerTest;
// 1 when the pass, and so the results shown, are simultaneous: set with the
// count label by mainFormShowTestType; read by the results, the log row and
// the test run.
extern int isSimultaneousTest;
extern int testPort;
extern int streamCount;             // S
extern int packetsPerStream;        // P
extern int chunkSize;               // C
extern std::string chunkText;       // the data line, built once per pass
extern int chunksPerPacket;         // K; 0 when a packet goes as one line
extern long long grossWriteTicks;   // 0 when no result exists
extern long long grossReadTicks;
extern std::string rttText;         // "1.52 ms": the last timed "<VERS>" exchange
extern int continuousMinutes;       // raised by the main window's minute timer

// Each stream's connection (server test) and open test file (folder test), index 1 to 25.
extern TcpLink streamConnections[kMaxStreams + 1];
extern HANDLE streamFiles[kMaxStreams + 1];

// A stream's test file: the prefix, the stream number and ".dat".
std::string testFileName(int stream);
