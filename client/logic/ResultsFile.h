// The results file that Save writes and Open reads back: 15 lines of quoted
// label and value fields, each line ended by CR LF.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// What the main window shows of the last results, as the results file and
// the printout carry it. The labels are the captions of the window's labels;
// their defaults are the captions the window is built with.
struct ShownResults {
    std::string computerLabel = "Computer Name:";
    std::string ipLabel = "IP Address:";
    std::string macLabel = "MAC Address:";
    std::string packetSizeLabel = "Packet Size (Bytes):";
    std::string countLabel = "Packets:";        // or "Streams:"
    std::string targetLabel = "Folder or Server IP:";
    std::string writeHeading = "Writing (Upload)";
    std::string readHeading = "Reading (Download)";
    std::string timeLabel = "Time / Packet:";   // or "Time / Stream:"
    std::string timeToCompleteLabel = "Time to complete:";
    std::string bytesLabel = "Bytes per second:";
    std::string bitsLabel = "Bits per second:";
    std::string throughputLabel = "Throughput:";
    std::string statusLabel = "Status:";
    std::string dateLabel = "Date:";

    std::string computerName, ipAddress, macAddress, packetSize, count, target;
    std::string writePerPacket, readPerPacket;  // time per packet (or per stream)
    std::string writeTime, readTime;            // time to complete
    std::string writeBytes, readBytes;          // bytes per second
    std::string writeBits, readBits;            // bits per second
    std::string unitText;                       // the units box's whole text, "Mbps (Default)"
    std::string writeSpeed, readSpeed;
    std::string resultKind;                     // caption of the checked kind: "Average", "Maximum", "Minimum"
    std::string status, date;
};

inline constexpr const char* kResultsFileFilter = "Comma Delimitted (*.CSV)|*.CSV|All Files (*.*)|*.*";
inline constexpr const char* kResultsFileExtension = "*.CSV";
inline constexpr const char* kLastFileKey = "LastFile";
// More than any results file holds: its longest field, the target box's
// text, is at most an edit control's 32,767 characters, and the other
// fourteen lines are short. Open reads no further and refuses a longer file.
inline constexpr std::size_t kResultsFileMost = 65536;

// The whole file: 15 lines, every field between double quotes (a quote
// inside a field stays as it is), joined by ",", each line ended by CR LF.
std::string resultsFileText(const ShownResults& shown);

// The fields of one line, without its line end. A field that begins with a
// double quote runs to the quote that is followed by "," or by the end of the
// line, so the commas of "1,048,576" stay in the field, and so does a quote
// that Save wrote as it stood; any other field runs to the next ",".
std::vector<std::string> resultsFileFields(const std::string& line);

// The lines of a file's text; each ends at CR LF, at LF alone or at CR alone
// (an older spreadsheet's export).
std::vector<std::string> resultsFileLines(const std::string& text);

// Whether a file's first line marks a results file: its first field is
// "Computer Name:" in any case.
bool resultsFileAccepted(const std::vector<std::string>& firstLine);

// Open: the fields after reading the file's text, starting from what the
// window shows now (its labels, result kind and unit); nothing when the first
// line is not a results file's. Every value is emptied first and then set by
// the lines that carry it; the speeds stay empty, to be recomputed in the unit
// shown now. Each later line's first field is compared exactly, and every
// match acts: a count or time label line sets that label before its values
// are taken, "Packet length (Bytes):" fills the packet size like the packet
// size's own label, and a second field "Average", "Maximum" or "Minimum"
// selects that result kind.
std::optional<ShownResults> resultsFileRead(const std::string& text, const ShownResults& current);

// "Error reading file (NAME)... This file is not a Tarnwell file."
std::string resultsFileRefusedText(const std::string& fileName);
