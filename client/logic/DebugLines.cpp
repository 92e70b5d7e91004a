/*
 * Builds the debug window's texts from values the window gathers. debugInformationLines lists the
 * system details in a fixed order, using debugTimerLine for the timer, and debugClipboardText
 * joins any lines for the clipboard. The trace* functions format single lines that a test run adds
 * while the window is open, with numbers formatted through configNumberText and pictureText.
 */
#include "DebugLines.h"

#include "ConfigLabels.h"
#include "NumberPicture.h"

#include "fw_base.h"

std::string debugTimerLine(int highResolutionTimer, long long frequency, int precisionDigits, long long overhead)
{
    // Any nonzero flag selects the high-precision form, which shows frequency and overhead; the
    // compatible form shows only the precision.
    if (highResolutionTimer)
        return "Timer: High Precision    Frequency: " + std::to_string(frequency) +
               "    Precision: " + std::to_string(precisionDigits) + "    Overhead: " + std::to_string(overhead);
    return "Timer: Compatible  Precision: " + std::to_string(precisionDigits);
}

std::vector<std::string> debugInformationLines(const DebugSystemInfo& info)
{
    std::vector<std::string> lines{
        info.versionText,
        "OS Version: " + info.editionText,
        "Computer Name: " + info.computerName,
    };
    // Entries with an empty description give no line, so the card lines may skip indexes.
    for (const std::string& card : info.networkCards)
        if (!card.empty())
            lines.push_back("Network Card: " + card);
    // Only the blanks around the name go: a tab is part of what is stored.
    std::size_t b = info.processorName.find_first_not_of(' ');
    std::size_t e = info.processorName.find_last_not_of(' ');
    // A name of only blanks gives an empty processor text.
    std::string processor = b == std::string::npos ? "" : info.processorName.substr(b, e - b + 1);
    lines.insert(lines.end(), {
        "IP Address: " + info.ipAddress,
        "MAC Address: " + info.macAddress,
        "Processor: " + processor,
        debugTimerLine(info.highResolutionTimer, info.timerFrequency, info.timerPrecisionDigits, info.timerOverhead),
        info.timerProbeText,
        info.binaryDisplay == 1 ? "Mode: Binary" : "Mode: Decimal",
        std::string("IniFileWriteable: ") + (info.settingsWritable ? "1" : "0"),
        "IniFile: " + info.settingsFile,
        "LogFile: " + info.logFile,
    });
    return lines;
}

std::string debugClipboardText(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

std::string traceErrorLine(int errorNumber)
{
    return "Error: " + std::to_string(errorNumber) + " - " + errorText(errorNumber);
}

// The version is counted in tenths: 13 gives "1.3", and 20 gives "2", since configNumberText
// prints whole values without decimals.
std::string traceServerVersionLine(int version) { return "TWL Server Version = " + configNumberText(version / 10.0); }

std::string tracePingLine(long long roundTripMs, long long status, const std::string& statusText, long long timeoutMs)
{
    // A failed ping shows its trimmed status text and code, and the round trip is ignored.
    if (status != 0)
        return "Ping response (RTT) = " + trimBlanks(statusText) + " (Error Code:" + std::to_string(status) + ")";
    // A time above the time-out shows the time-out instead: with a time-out of 1000 ms, 1500 shows
    // "1000 ms". A time of 0 shows "< 1".
    std::string t = roundTripMs > timeoutMs ? std::to_string(timeoutMs)
                    : roundTripMs == 0      ? "< 1"
                                            : std::to_string(roundTripMs);
    return "Ping response (RTT) = " + t + " ms";
}

std::string traceServerRttLine(const std::string& rttText) { return "TWL Server Response (RTT) = " + rttText; }

std::string traceGrossTimeLine(bool write, double seconds, long long ticks)
{
    return std::string(write ? "Gross Write Time: " : "Gross Read Time: ") + pictureText(seconds, "####.##") +
           " sec (" + std::to_string(ticks) + ")";
}

std::string traceTestFileErrorLine(bool creating, const std::string& fileName, int stream, int errorNumber)
{
    return std::string(creating ? "Error creating test file '" : "Error opening test file '") + fileName +
           "' Thread " + std::to_string(stream) + "..." + errorNumberAndText(errorNumber);
}

std::string traceStreamLine(bool write, int stream, double seconds, long long bitsMoved)
{
    // A time of zero or less yields 0 bps instead of a division by zero. For example, 8,000,000
    // bits in 0.5 seconds gives 16,000,000 bps.
    double bps = seconds > 0 ? static_cast<double>(bitsMoved) / seconds : 0;
    return std::string(write ? "Write " : "Read ") + std::to_string(stream) + ": " +
           pictureText(seconds, "##,###.#######") + "  (" + pictureText(bps, "###,###,###,###") + " bps)";
}

std::vector<std::string> traceEndOfPassLines(const PassShownTexts& s)
{
    // The count's own label comes first, followed by the count, on one line.
    return {
        "Packet Size: " + s.packetSize,
        s.countLabel + " " + s.count,
        "Folder or Server IP: " + s.target,
        "Write Speed: " + s.writeSpeed + " " + s.unit,
        "Read Speed: " + s.readSpeed + " " + s.unit,
        "Status: " + s.status,
        "Date: " + s.date,
    };
}
