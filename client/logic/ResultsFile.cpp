/*
 * Writes and reads the results file as plain text. On Save, resultsFileText writes each label and
 * its values as one line of quoted fields. On Open, resultsFileRead splits the text into lines
 * with resultsFileLines and each line into fields with resultsFileFields. It refuses the text
 * unless its first field is the computer-name label, and otherwise fills a copy of the shown
 * results by matching each line's first field against the labels. Labels are matched exactly, so a
 * file is read back into a window whose labels have the same captions.
 */
#include "ResultsFile.h"

#include "fw_base.h"

#include <initializer_list>

namespace {

std::string quotedLine(std::initializer_list<const std::string*> fields)
{
    std::string line;
    for (const std::string* f : fields) {
        if (!line.empty())
            line += ',';
        // Quotes inside a field are not doubled or escaped; resultsFileFields keeps them by
        // closing a field only at a quote that is followed by a comma or by the line end.
        line += '"' + *f + '"';
    }
    return line + "\r\n";
}

const std::string& fieldAt(const std::vector<std::string>& fields, std::size_t index)
{
    // A past-the-end index gives this one static empty string, so a short line reads as if its
    // missing fields were empty, and the reference stays valid after the call.
    static const std::string none;
    return index < fields.size() ? fields[index] : none;
}

} // namespace

std::string resultsFileText(const ShownResults& s)
{
    // The blank first field of the heading line, so that the write and read headings line up with
    // their value columns.
    static const std::string empty;
    return quotedLine({&s.computerLabel, &s.computerName}) + quotedLine({&s.ipLabel, &s.ipAddress}) +
           quotedLine({&s.macLabel, &s.macAddress}) + quotedLine({&s.packetSizeLabel, &s.packetSize}) +
           quotedLine({&s.countLabel, &s.count}) + quotedLine({&s.targetLabel, &s.target}) +
           quotedLine({&empty, &s.writeHeading, &s.readHeading}) +
           quotedLine({&s.timeLabel, &s.writePerPacket, &s.readPerPacket}) +
           quotedLine({&s.timeToCompleteLabel, &s.writeTime, &s.readTime}) +
           quotedLine({&s.bytesLabel, &s.writeBytes, &s.readBytes}) +
           quotedLine({&s.bitsLabel, &s.writeBits, &s.readBits}) +
           quotedLine({&s.unitText, &s.writeSpeed, &s.readSpeed}) +
           quotedLine({&s.throughputLabel, &s.resultKind}) + quotedLine({&s.statusLabel, &s.status}) +
           quotedLine({&s.dateLabel, &s.date});
}

std::vector<std::string> resultsFileFields(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t at = 0;
    for (;;) {
        std::string field;
        if (at < line.size() && line[at] == '"') {
            std::size_t close = at + 1;
            // Example: for "\"Bytes per second:\",\"1,048,576\",\"2\"" the second field stops at
            // the quote before ",\"2\"", so its commas stay inside; a field with no closing quote
            // runs to the end of the line.
            while (close < line.size() && !(line[close] == '"' && (close + 1 == line.size() || line[close + 1] == ',')))
                ++close;
            field = line.substr(at + 1, close - at - 1);
            at = close + 1;  // past the closing quote (or the end of an unclosed field)
        } else {
            std::size_t comma = line.find(',', at);
            field = line.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
            // An unquoted field stops at the next comma, so a line that ends in a comma gives one
            // more empty field after it.
            at = comma == std::string::npos ? line.size() : comma;
        }
        fields.push_back(field);
        // At least one field is always returned, so an empty line gives {""}.
        if (at >= line.size())
            return fields;
        ++at;  // the ","
    }
}

std::vector<std::string> resultsFileLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find_first_of("\r\n", at);
        lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos)
            break;
        // CR LF counts as one line end; a line end at the very end of the text does not add an
        // empty last line, and empty text gives no lines.
        at = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return lines;
}

bool resultsFileAccepted(const std::vector<std::string>& firstLine)
{
    // The test ignores case, so "computer name:" is also accepted.
    return upperCase(fieldAt(firstLine, 0)) == "COMPUTER NAME:";
}

std::optional<ShownResults> resultsFileRead(const std::string& text, const ShownResults& current)
{
    const std::vector<std::string> lines = resultsFileLines(text);
    // Empty text gives one empty field, which is refused.
    const std::vector<std::string> first = resultsFileFields(lines.empty() ? std::string() : lines[0]);
    if (!resultsFileAccepted(first))
        return std::nullopt;

    // The labels, the result kind and the unit stay; every value starts empty.
    ShownResults r = current;
    for (std::string* value : {&r.computerName, &r.ipAddress, &r.macAddress, &r.packetSize, &r.count, &r.target,
                               &r.writePerPacket, &r.readPerPacket, &r.writeTime, &r.readTime, &r.writeBytes,
                               &r.readBytes, &r.writeBits, &r.readBits, &r.writeSpeed, &r.readSpeed, &r.status,
                               &r.date})
        value->clear();
    r.computerName = fieldAt(first, 1);

    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> f = resultsFileFields(lines[i]);
        // f[0] always exists, because resultsFileFields returns at least one field.
        const std::string& label = f[0];
        const std::string& second = fieldAt(f, 1);
        const std::string& third = fieldAt(f, 2);
        if (label == r.ipLabel)
            r.ipAddress = second;
        if (label == r.macLabel)
            r.macAddress = second;
        if (label == r.packetSizeLabel || label == "Packet length (Bytes):")
            r.packetSize = second;
        // A "Packets:" or "Streams:" line sets the label first, so the check after it matches that
        // same line and takes its count.
        if (label == "Packets:" || label == "Streams:")
            r.countLabel = label;
        if (label == r.countLabel)
            r.count = second;
        if (label == r.targetLabel)
            r.target = second;
        if (label == "Time / Packet:" || label == "Time / Stream:")
            r.timeLabel = label;
        if (label == r.timeLabel) {
            r.writePerPacket = second;
            r.readPerPacket = third;
        }
        if (label == "Time to complete:") {
            r.writeTime = second;
            r.readTime = third;
        }
        if (label == "Bytes per second:") {
            r.writeBytes = second;
            r.readBytes = third;
        }
        if (label == "Bits per second:") {
            r.writeBits = second;
            r.readBits = third;
        }
        if (label == "Status:")
            r.status = second;
        if (label == "Date:")
            r.date = second;
        // Whatever the line, a second field that names a result kind selects it; on a saved file
        // this is the throughput line.
        if (second == "Average" || second == "Maximum" || second == "Minimum")
            r.resultKind = second;
    }
    return r;
}

std::string resultsFileRefusedText(const std::string& fileName)
{
    return "Error reading file (" + fileName + ")... This file is not a Tarnwell file.";
}
