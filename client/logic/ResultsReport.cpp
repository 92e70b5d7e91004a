/*
 * Builds the printed results report as lines of bold and plain runs, then places those lines on
 * device pages. reportLines sets the shown results into fixed label and value columns and appends
 * the advice when tips is set. reportLayout walks the lines from the top, using the results or
 * advice font size by each line's points. It wraps runs at the right edge and starts a new page at
 * the bottom. ReportLine::text joins a line's runs into one string.
 */
#include "ResultsReport.h"

#include <algorithm>

namespace {

// An empty text still makes a line that takes a line height in the layout.
ReportLine boldLine(const std::string& text) { return {kReportPoints, {{text, true}}}; }

ReportLine labelled(const std::string& label, const std::string& value)
{
    return {kReportPoints, {{label, true}, {value, false}}};
}

// A label of the figures block, its write value in a 23-wide column and its read value.
ReportLine figures(const std::string& label, const std::string& write, const std::string& read)
{
    // With the 24-character labels, the write value starts at column 24 and the read value at
    // column 47, under the Writing and Reading headings. A write value of 23 or more characters is
    // kept whole and pushes the read value right.
    return {kReportPoints, {{label, true}, {reportPadded(write, 23) + read, false}}};
}

// Advice lines carry kAdvicePoints, which makes reportLayout use the advice font size.
ReportLine adviceLine(const std::string& text) { return {kAdvicePoints, {{text, false}}}; }

} // namespace

std::string ReportLine::text() const
{
    std::string all;
    for (const ReportRun& r : runs)
        all += r.text;
    return all;
}

std::string reportPadded(const std::string& text, std::size_t width)
{
    // Example: "12" at width 5 gives "12   ".
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

std::vector<ReportLine> reportLines(const ShownResults& s, bool tips)
{
    // The last line pads a blank, the first four characters of the unit text and the result kind
    // to 24 columns, so that both speeds line up with the figure columns.
    std::vector<ReportLine> lines = {
        boldLine(""),
        boldLine(std::string(18, ' ') + "Tarnwell Results (" + s.date + ")"),
        boldLine(""),
        boldLine(""),
        labelled(" Computer Name: ", s.computerName),
        labelled(" IP Address   : ", s.ipAddress),
        labelled(" MAC Address  : ", s.macAddress),
        {kReportPoints,
         {{" Packet Size  : ", true},
          {reportPadded(s.packetSize, 16), false},
          {" " + s.countLabel + " ", true},
          {s.count, false}}},
        labelled(" Folder       : ", s.target),
        labelled(" Status       : ", s.status),
        boldLine(""),
        boldLine(""),
        boldLine(std::string(24, ' ') + "------Writing------    ------Reading------"),
        // The same label for a simultaneous test, whose time is per stream.
        figures(" Time / Packet        : ", s.writePerPacket, s.readPerPacket),
        figures(" Time to complete     : ", s.writeTime, s.readTime),
        figures(" Bytes per second     : ", s.writeBytes, s.readBytes),
        figures(" Bits per second      : ", s.writeBits, s.readBits),
        boldLine(std::string(24, ' ') + "-------------------    -------------------"),
        boldLine(reportPadded(std::string(" ").append(s.unitText, 0, 4) + " (" + s.resultKind + "):", 24) +
                 reportPadded(s.writeSpeed, 23) + s.readSpeed),
    };
    if (tips) {
        const std::string heading[] = {"", std::string(" ").append(90, '-'), "", " What Do my results mean?", ""};
        for (const std::string& text : heading)
            lines.push_back(adviceLine(text));
        for (const std::string& text : reportAdviceLines())
            lines.push_back(adviceLine(text));
    }
    return lines;
}

const std::vector<std::string>& reportAdviceLines()
{
    // Built once on first call; the returned reference stays valid for the whole run.
    static const std::vector<std::string> advice = {
        "   The throughput you measure always stays below the rated speed of your network: a",
        "   100 Mbps network never carries 100 megabits of your own data in a second.",
        "",
        "   The first reason is network overhead.  Every packet carries addresses and control",
        "   data besides your data, and the devices take turns to send.  Wireless networks add",
        "   far more overhead than cabled ones.",
        "",
        "   The second reason is the hardware on the network: the network cards, the hubs and",
        "   switches, the other users who share them, and the drives of the server or of the",
        "   computer that holds the folder.",
        "",
        "   The third reason is configuration faults, such as bad or badly made cables, or a",
        "   card and a switch that do not agree on speed or duplex.",
        "",
        "   A good rule is a real-world speed of 50 % to 70 % of the rated speed, and less on a",
        "   busy network, so tests are best run when the network's traffic is low.",
        "",
        "   Typical speeds when testing to a network folder:",
        "      Connection                       Typical speed",
        "      100 Mbps                         50-70 Mbps",
        "      1000 Mbps (gigabit)              400-600 Mbps",
        "      802.11b (11 Mbps wireless)       2-4 Mbps",
        "      802.11g (54 Mbps wireless)       20-30 Mbps",
        "",
        "   Typical speeds when testing to TWL Server:",
        "      Connection                       Typical speed",
        "      100 Mbps                         60-80 Mbps",
        "      1000 Mbps (gigabit)              600-800 Mbps",
        "      802.11b (11 Mbps wireless)       3-6 Mbps",
        "      802.11g (54 Mbps wireless)       30-50 Mbps",
    };
    return advice;
}

ReportLayout reportLayout(const std::vector<ReportLine>& lines, const ReportPage& page)
{
    ReportLayout layout;
    // The y position is the top of the current line and carries on from one line to the next and
    // across pages.
    int y = page.top;
    for (const ReportLine& line : lines) {
        const ReportFontSize& size = line.points == kAdvicePoints ? page.advice : page.results;
        // A width of zero or less counts as 1 so that the column count below never divides by
        // zero.
        const int width = size.charWidth > 0 ? size.charWidth : 1;
        const std::size_t columns =
            page.right == INT_MAX ? SIZE_MAX : static_cast<std::size_t>(std::max(1, (page.right - page.left) / width));
        auto newLine = [&](bool first) {
            if (!first)
                y += size.lineHeight;
            // A page break needs y below the top, so a line taller than the page still goes on a
            // page of its own instead of breaking again and again.
            if (y + size.lineHeight > page.bottom && y > page.top) {
                ++layout.pages;
                y = page.top;
            }
        };
        newLine(true);
        std::size_t column = 0;
        for (const ReportRun& run : line.runs) {
            // Continuation rows of a run start at the column where the run began. A run that
            // begins at or past the right edge continues from column 0.
            const std::size_t indent = column < columns ? column : 0;
            for (std::string_view rest = run.text; !rest.empty();) {
                if (column >= columns) {
                    newLine(false);
                    column = indent;
                }
                // Example: with 100 columns, a 25-character run starting at column 90 is placed as
                // 10, 10 and 5 characters, each at column 90.
                const std::size_t fit = std::min(rest.size(), columns - column);
                // Page numbers count from 0 while pages counts from 1. The run pointer and text
                // view point into lines, so lines must outlive the layout unchanged.
                layout.runs.push_back({layout.pages - 1, page.left + static_cast<int>(column) * size.charWidth, y,
                                       line.points, &run, rest.substr(0, fit)});
                column += fit;
                rest.remove_prefix(fit);
            }
        }
        // This step moves past the line's last row, so an empty line still takes one line height.
        y += size.lineHeight;
    }
    return layout;
}
