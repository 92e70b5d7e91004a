// The arithmetic behind the result fields: which ticks make the time of a
// phase, the time per packet for each result kind, the speeds, the unit
// conversion and the alert test. No windows here.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class ResultKind { Average, Maximum, Minimum };

// One stream's tick counts for both phases.
struct StreamTicks {
    long long writeTotal = 0, writeMax = 0, writeMin = 0;
    long long readTotal = 0, readMax = 0, readMin = 0;
};

struct PassShape {
    bool simultaneous = false;  // a simultaneous test (isSimultaneousTest)
    bool server = false;
    int packetsPerStream = 1;   // P
    int streams = 1;            // S
    long long packetSize = 0;   // bytes
    ResultKind kind = ResultKind::Average;
};

struct PhaseFigures {
    double timeToComplete = 0;  // seconds
    double timePerPacket = 0;   // seconds
    bool hasSpeed = false;      // false when the time per packet is not above 0
    long long bytesPerSecond = 0;
    long long bitsPerSecond = 0;
};

using TicksToSeconds = std::function<double(long long)>;

// The figures of one phase. `packetsDone` is P x S for a finished pass and
// the packets done so far for the live figures; `progress` selects the
// live rules (a simultaneous read then uses the gross ticks).
PhaseFigures resultsPhaseFigures(const PassShape& shape, const std::vector<StreamTicks>& streams,
                                 long long grossTicks, bool write, int packetsDone, bool progress,
                                 const TicksToSeconds& toSeconds);

// The milliseconds of a phase less what its staggered thread starts added:
// (streams - 1) measured 10 ms sleeps, but never more than the starts took
// (startsMs, from the phase's start to its last thread's), and never down to
// zero or below.
double phaseMsLessStarts(double elapsedMs, int streams, double sleep10Ms, double startsMs);

// The six units of the units box: their item texts and the 4-character unit
// that the notes, the log and the printout carry.
extern const char* const unitItemTexts[6];
std::string unitShortName(int unitIndex);

// The speed in a unit, as the speed fields show it: fixed picture
// "##,###.#######", leading blanks removed, at most 11 characters.
std::string unitSpeedText(long long bitsPerSecond, long long bytesPerSecond, int unitIndex, bool binary);

// E-mail mode 3 raises the alert when either speed is below the threshold.
bool resultsAlertRaised(int emailMode, long long thresholdBitsPerSecond, long long writeBitsPerSecond,
                        long long readBitsPerSecond);
