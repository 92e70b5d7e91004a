/*
 * Builds the results e-mail as text: a subject, and an HTML body whose lines are written in a
 * monospace span and padded with non-breaking spaces so that the columns line up. Each field value
 * is HTML-escaped as it is put into the body, but its padding is worked out from its length before
 * escaping, so the columns match what the reader sees. The advice block is only added when tips is
 * set, after the figures and before the closing tags.
 */
#include "ResultsEmailText.h"

#include "NumberPicture.h"

namespace {

int length(const std::string& text) { return static_cast<int>(text.size()); }

// A figures line: its label, the write value in a 23-wide column and the read value.
std::string figuresLine(const std::string& label, const std::string& write, const std::string& read)
{
    // The write value is padded to 23 characters before the read value; a value of 23 characters
    // or more gets no padding, because htmlSpaces gives nothing for zero or less.
    return htmlBoldOpen() + label + ": </span>" + htmlEscaped(write) + htmlSpaces(23 - length(write)) +
           htmlEscaped(read) + "<br>";
}

// Each text already ends in its own <br> tags; adviceBlock adds only CR LF after each one.
const char* const kAdvice[] = {
    "The throughput you measure is always below the speed that your network is rated at. On a network<br>",
    "that is well set up it is below by a small but significant amount, and on one that is not, by a<br>",
    "very large amount.<br><br>",
    "There are many reasons for the difference, and most of them add up on every network.<br><br>",
    "First, the normal overhead of a network: every packet carries addresses and control data besides<br>",
    "your data, and devices that send at once collide and send again. Wireless networks have far<br>",
    "more of this overhead than cabled ones.<br><br>",
    "Second, the limits that the hardware on the network sets: network cards, hubs and switches, the<br>",
    "other users who share them, and the hard drives of the server or of the computer with the folder.<br><br>",
    "Third, faults in the network's configuration, such as a bad cable or a hardware device that does<br>",
    "not work as it should.<br><br>",
    "Tarnwell helps you find such problems. As a rule of thumb, expect a real-world speed of 50% - 70%<br>",
    "of the rated speed, and less on larger networks with more users, so run your tests when the<br>",
    "network's traffic is low.<br><br>",
};

void adviceBlock(std::string& body)
{
    // Every advice line goes into the body with a CR LF after it, like the lines of the figures.
    auto line = [&body](const std::string& text) { body += text + "\r\n"; };
    // A rule of 90 dashes sets the advice apart from the figures above it.
    line("<br>" + std::string(90, '-') + "<br><br>");
    line("What Do my results mean?<br><br>");
    for (const char* text : kAdvice)
        line(text);
    line("i.e. Network connected at... (-> typical real-world speed)<br>");
    // Each speed line is indented by five non-breaking spaces, which the monospace face keeps as
    // they are.
    for (const char* text : {"100Mbps -> 50-70 Mbps<br>", "1000 Mps (gigabit) -> 400-600 Mbps<br>",
                             "802.11b (11 Mbps wireless) -> 2-4 Mbps<br>",
                             "802.11g (54 Mbps wireless) -> 20-30 Mbps<br><br>"})
        line(htmlSpaces(5) + text);
    line("i.e. Network connected at... (-> typical testing with TWL Server instead of network folder)<br>");
    for (const char* text : {"100Mbps -> 60-80 Mbps<br>", "1000 Mps (gigabit) -> 600-800 Mbps<br>",
                             "802.11b (11 Mbps wireless) -> 3-6 Mbps<br>",
                             "802.11g (54 Mbps wireless) -> 30-50 Mbps<br>"})
        line(htmlSpaces(5) + text);
}

} // namespace

std::string htmlSpaces(int n)
{
    std::string text;
    // A count of zero or less runs the loop no times and gives an empty string.
    for (int i = 0; i < n; ++i)
        text += "&nbsp;";
    return text;
}

std::string htmlEscaped(const std::string& text)
{
    std::string out;
    // Only &, < and > are replaced; quotes and every other character are copied as they are.
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string htmlBoldOpen() { return "<span style=\"font-weight: bold;\">"; }

std::string emailAlertSubject(int thresholdBitsPerSecond)
{
    // The picture has thousands separators and no point, so 100000 prints as "100,000", and a
    // threshold of 0 prints as "0".
    return "Tarnwell ALERT!!  Results are below " + pictureText(thresholdBitsPerSecond, "#,###,###,###") + " bps";
}

std::string emailUnitLabel(const std::string& unitText, const std::vector<std::string>& checkedKinds)
{
    // Example: unitText "Mbps (Default)" and the kinds {"Average"} give " Mbps (Average)"; a unit
    // text shorter than four characters is copied whole.
    std::string label(1, ' ');
    label.append(unitText, 0, 4);
    label += " (";
    for (const std::string& kind : checkedKinds)
        label += kind + ")";
    return label;
}

std::string emailResultsBody(const ShownResults& s, const std::string& unitLabel, bool tips)
{
    // Field texts are escaped where they go in; the padding counts them as shown.
    auto h = htmlEscaped;
    const std::string b = htmlBoldOpen();
    // The third line opens the monospace span and a bold one; each label closes only its bold
    // span, so the monospace span stays open until the closing tags at the end. The speed line is
    // bold as a whole, and its label is padded to 18 characters before the ": ".
    const std::string lines[] = {
        "<html>",
        "<body>",
        "<span Style=\"font-family: monospace;\">" + b + htmlSpaces(18) + "Tarnwell Results (" + h(s.date) +
            ")<br><br>",
        "Computer Name: </span>" + h(s.computerName) + "<br>",
        b + "IP Address" + htmlSpaces(3) + ": </span>" + h(s.ipAddress) + "<br>",
        b + "MAC Address" + htmlSpaces(2) + ": </span>" + h(s.macAddress) + "<br>",
        // No line break: the count stands on the packet size's line.
        b + "Packet Size" + htmlSpaces(2) + ": </span>" + h(s.packetSize) + htmlSpaces(16 - length(s.packetSize)) +
            " ",
        b + h(s.countLabel) + "</span> " + h(s.count) + "<br>",
        b + "Folder" + htmlSpaces(7) + ": </span>" + h(s.target) + "<br>",
        b + "Status" + htmlSpaces(7) + ": </span>" + h(s.status) + "<br><br>",
        htmlSpaces(19) + "------Writing------" + htmlSpaces(4) + "------Reading------<br>",
        // The same label for a simultaneous test, whose time is per stream.
        figuresLine("Time / Packet" + htmlSpaces(4), s.writePerPacket, s.readPerPacket),
        figuresLine("Time to complete" + htmlSpaces(1), s.writeTime, s.readTime),
        figuresLine("Bytes per second" + htmlSpaces(1), s.writeBytes, s.readBytes),
        figuresLine("Bits per second" + htmlSpaces(2), s.writeBits, s.readBits),
        htmlSpaces(19) + "-------------------" + htmlSpaces(4) + "-------------------<br>",
        b + h(unitLabel) + htmlSpaces(18 - length(unitLabel)) + ": " + h(s.writeSpeed) +
            htmlSpaces(23 - length(s.writeSpeed)) + h(s.readSpeed) + "</span><br>",
    };
    // The body is the joined lines, each followed by CR LF.
    std::string body;
    for (const std::string& line : lines)
        body += line + "\r\n";
    if (tips)
        adviceBlock(body);
    // This "</span>" closes the monospace span that the third line opened.
    for (const char* line : {"</span>", "</body>", "</html>"})
        body += std::string(line) + "\r\n";
    return body;
}
