// The texts of the debug window: the information lines it opens with, its
// clipboard copy, and the trace lines that a test run adds while it is open.
// No windows here.
#pragma once

#include <string>
#include <vector>

// What the information lines tell, gathered by the window when it opens.
struct DebugSystemInfo {
    std::string versionText;
    std::string editionText;
    std::string computerName;              // as the main window shows them
    std::vector<std::string> networkCards; // the registered descriptions, index order; "" where none
    std::string ipAddress;
    std::string macAddress;
    std::string processorName;             // as stored, "Unknown" when missing
    int highResolutionTimer = 0;
    long long timerFrequency = 0;
    int timerPrecisionDigits = 0;
    long long timerOverhead = 0;
    std::string timerProbeText;
    int binaryDisplay = 0;
    int settingsWritable = 0;
    std::string settingsFile;
    std::string logFile;
};

// The window's first lines: version, edition, computer name, one line per
// network card, address, MAC address, processor, timer, timer probe, units
// mode, whether the settings file is writable, and the two paths.
std::vector<std::string> debugInformationLines(const DebugSystemInfo& info);
std::string debugTimerLine(int highResolutionTimer, long long frequency, int precisionDigits, long long overhead);
// Every line followed by CR LF, the last one too.
std::string debugClipboardText(const std::vector<std::string>& lines);

// ---- trace lines of a test run ---------------------------------------------------

inline constexpr const char* kTraceNoGreeting = "Error: Did not receive welcome message from TWL Server";
inline constexpr const char* kTraceServerTooOld = "Error: TWL Version is not compatible with this option";
// "Error: 57 - Device I/O error"
std::string traceErrorLine(int errorNumber);
// "TWL Server Version = 1.3" for version 13.
std::string traceServerVersionLine(int version);
// The ping of the target: its time ("< 1" for 0, the time-out when it took
// longer), or the status text and code of a ping that failed.
std::string tracePingLine(long long roundTripMs, long long status, const std::string& statusText, long long timeoutMs);
std::string traceServerRttLine(const std::string& rttText);
// "Gross Write Time: 1.23 sec (12345678)"
std::string traceGrossTimeLine(bool write, double seconds, long long ticks);
// "Error creating test file 'F:\TWL_417_1.dat' Thread 1...(53) File not found",
// or "Error opening test file ..." after the write phase.
std::string traceTestFileErrorLine(bool creating, const std::string& fileName, int stream, int errorNumber);
// "Write 1: .0123456  (650,000,000 bps)": a stream's seconds and the bits it
// moved per second; 0 bps when the stream took no measurable time.
std::string traceStreamLine(bool write, int stream, double seconds, long long bitsMoved);

// The block at the end of a pass, from what the main window shows.
struct PassShownTexts {
    std::string packetSize, countLabel, count, target, writeSpeed, readSpeed, unit, status, date;
};
std::vector<std::string> traceEndOfPassLines(const PassShownTexts& shown);
