/*
 * Holds the storage for the running test's shared values: atomics that stream threads and Cancel
 * update, per-stream timing arrays sized kMaxStreams + 1 so stream numbers index them directly,
 * and the test settings with their starting defaults.
 */
#include "TestState.h"

std::atomic<int> testStatus{0};
std::atomic<int> testStopRequest{0};
std::atomic<long long> totalChunks{0};
std::atomic<long long> writeChunksDone{0};
std::atomic<long long> readChunksDone{0};
std::atomic<int> packetsStarted{0};
std::atomic<int> packetsTimesStreams{0};

long long writeTicksTotal[kMaxStreams + 1];
long long writeTicksMax[kMaxStreams + 1];
long long writeTicksMin[kMaxStreams + 1];
long long readTicksTotal[kMaxStreams + 1];
long long readTicksMax[kMaxStreams + 1];
long long readTicksMin[kMaxStreams + 1];

void streamTimingClear()
{
    // The loop includes index kMaxStreams, so entry 0 and streams 1 to 25 are all zeroed.
    for (int i = 0; i <= kMaxStreams; ++i) {
        writeTicksTotal[i] = writeTicksMax[i] = writeTicksMin[i] = 0;
        readTicksTotal[i] = readTicksMax[i] = readTicksMin[i] = 0;
    }
}

std::string testTarget;
int isServerTest = 0;
int isSimultaneousTest = 0;
int testPort = 4456;
int streamCount = 1;
int packetsPerStream = 1;
int chunkSize = 1000000;
std::string chunkText;
int chunksPerPacket = 0;
long long grossWriteTicks = 0;
long long grossReadTicks = 0;
std::string rttText;
int continuousMinutes = 0;
TcpLink streamConnections[kMaxStreams + 1];
HANDLE streamFiles[kMaxStreams + 1];

// The stream number is not padded: prefix "pre" with stream 12 gives "pre12.dat".
std::string testFileName(int stream)
{
    return testTarget + std::to_string(stream) + ".dat";
}
