/*
 * Turns each stream's tick counts into a phase's seconds, time per packet and speeds, formats a
 * speed for one of six units, and tests the e-mail alert. resultsPhaseFigures chooses which ticks
 * make the phase time from the pass shape, converts them with the caller's toSeconds, then derives
 * the speeds from the packet size and that time. The unit and alert functions take speeds that are
 * already computed.
 */
#include "ResultsMath.h"

#include "NumberPicture.h"
#include "fw_base.h"

#include <algorithm>

namespace {

// The largest write or read total among the first count streams, limited to the streams present;
// returns 0 when count is zero or negative or the list is empty.
long long largest(const std::vector<StreamTicks>& streams, int count, bool write)
{
    long long best = 0;
    int n = std::min(count, static_cast<int>(streams.size()));
    for (int i = 0; i < n; ++i)
        best = std::max(best, write ? streams[static_cast<std::size_t>(i)].writeTotal
                                    : streams[static_cast<std::size_t>(i)].readTotal);
    return best;
}

} // namespace

PhaseFigures resultsPhaseFigures(const PassShape& shape, const std::vector<StreamTicks>& streams,
                                 long long grossTicks, bool write, int packetsDone, bool progress,
                                 const TicksToSeconds& toSeconds)
{
    PhaseFigures f;
    // An empty stream list reads as all zeros, so the non-simultaneous branch then gets 0 ticks
    // and no speed.
    const StreamTicks first = streams.empty() ? StreamTicks{} : streams.front();
    long long ticks;
    // Non-simultaneous passes time the first stream alone. Server passes and live reads take the
    // gross ticks. Other simultaneous passes take the slowest stream: of the first packetsDone
    // when live, of all streams when finished.
    if (!shape.simultaneous)
        ticks = write ? first.writeTotal : first.readTotal;
    else if (shape.server || (progress && !write))
        ticks = grossTicks;
    else
        ticks = largest(streams, progress ? packetsDone : shape.streams, write);
    f.timeToComplete = toSeconds(ticks);

    // Example: 2.0 s over 4 packets gives 0.5 s a packet; with no packets done the time is 0, so
    // there is no speed.
    if (shape.simultaneous || shape.kind == ResultKind::Average)
        f.timePerPacket = packetsDone > 0 ? f.timeToComplete / packetsDone : 0;
    else if (shape.kind == ResultKind::Maximum)  // the fastest packet
        f.timePerPacket = toSeconds(write ? first.writeMin : first.readMin);
    else                                          // the slowest packet
        f.timePerPacket = toSeconds(write ? first.writeMax : first.readMax);

    // A time of zero or less (a clock step, a sub-millisecond transfer on the
    // compatible clock) has no speed.
    if (f.timePerPacket > 0) {
        f.hasSpeed = true;
        // Example: 1,000,000 bytes at 0.5 s a packet gives 2,000,000 bytes/s, so 16,000,000
        // bits/s; the bits come from the rounded bytes.
        f.bytesPerSecond = roundHalfEven(static_cast<double>(shape.packetSize) / f.timePerPacket);
        f.bitsPerSecond = roundHalfEven(8.0 * static_cast<double>(f.bytesPerSecond));
    }
    return f;
}

double phaseMsLessStarts(double elapsedMs, int streams, double sleep10Ms, double startsMs)
{
    // A probe sleep that overslept must not take out time the starts never took.
    double allowance = std::min((streams - 1) * sleep10Ms, startsMs);
    // Example: 500 ms, 3 streams, 10.5 ms sleeps, 15 ms of starts takes min(21, 15) = 15 off,
    // giving 485; with 10 ms elapsed, 10 - 15 is not above 0 and 10 is kept.
    return elapsedMs - allowance > 0 ? elapsedMs - allowance : elapsedMs;
}

const char* const unitItemTexts[6] = {"Gbps", "Mbps (Default)", "Kbps", "GBps (Giga-Bytes)", "MBps (Mega-Bytes)",
                                      "KBps (Kilo-Bytes)"};

std::string unitShortName(int unitIndex)
{
    if (unitIndex < 0 || unitIndex > 5)
        return "";
    // Example: "Mbps (Default)" gives "Mbps"; out-of-range indexes give an empty text.
    return std::string(unitItemTexts[unitIndex]).substr(0, 4);
}

std::string unitSpeedText(long long bitsPerSecond, long long bytesPerSecond, int unitIndex, bool binary)
{
    if (unitIndex < 0 || unitIndex > 5)
        return "";
    const double base = binary ? 1024.0 : 1000.0;
    // Indexes 0 to 2 are bit units and 3 to 5 byte units. Example: index 1 divides bits by 1000²
    // (1024² when binary), so 16,000,000 bits/s shows as 16.
    const int power = 3 - unitIndex % 3;  // G, M, K
    double divisor = 1;
    for (int i = 0; i < power; ++i)
        divisor *= base;
    double value = static_cast<double>(unitIndex < 3 ? bitsPerSecond : bytesPerSecond) / divisor;
    return pictureFixedTrimmed(value, "##,###.#######").substr(0, 11);
}

bool resultsAlertRaised(int emailMode, long long thresholdBitsPerSecond, long long writeBitsPerSecond,
                        long long readBitsPerSecond)
{
    // Only mode 3 alerts; a speed equal to the threshold does not.
    return emailMode == 3 &&
           (writeBitsPerSecond < thresholdBitsPerSecond || readBitsPerSecond < thresholdBitsPerSecond);
}
