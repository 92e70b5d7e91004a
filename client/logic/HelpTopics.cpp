/*
 * Builds the help window's topic tree and the RTF text of each topic. kTopics lists each topic's
 * id, its title and a third number, either 0 or 200 (the Instructions id); helpTopicTree hands
 * that table out, and helpRtfTopic-style lookups go through helpTopicRtf to topicText, which
 * returns one complete RTF document per id. Most topics are lists of Piece values that body
 * renders, one formatted paragraph each, after the prefix and bold first line that topic supplies.
 * The overview, the typical-speeds topic and id 200 write their own RTF header and font table
 * instead. Text taken from pieces and first lines passes through helpRtfEscape, so backslashes,
 * braces and bytes above 127 reach the RTF as escapes.
 */
#include "HelpTopics.h"

#include "licence.h"

#include <cstdio>
#include <vector>

namespace {

// clang-format off
constexpr HelpTopicEntry kTopics[] = {
    {100, "Tarnwell Overview", 0},
    {150, "What's New", 0},
    {160, "F.A.Q.", 0},
    {200, "Instructions", 0},
    {210, "Getting Started", 200},
    {212, "Folder or Server IP:", 200},
    {215, "TWL Server Option", 200},
    {220, "Open", 200},
    {230, "Save", 200},
    {235, "Print", 200},
    {237, "Configuration-General", 200},
    {238, "Configuration-Email", 200},
    {239, "Network Scan", 200},
    {240, "(?)Typical", 200},
    {241, "Throughput", 200},
    {242, "'Log' Button", 200},
    {243, "'Email' Button", 200},
    {244, "View Log File", 200},
    {245, "Command Line Mode", 200},
    {246, "Command Line Examples", 200},
    {250, "Errors", 200},
    {900, "End User License Agreement", 0},
};
// clang-format on

// The pieces a topic is made of. Every paragraph sets its own indent, so the
// pieces can follow each other in any order.
enum class Kind {
    // The kinds differ only in the paragraph controls body writes before the text; a new kind
    // needs a case there, or it gets no paragraph formatting.
    text,     // a paragraph at the text's indent
    heading,  // a bold paragraph
    sub,      // a paragraph of a list of examples: indented, with a hanging first line
    bullet,   // a bulleted paragraph (the document's Symbol font)
    change,   // a line of the history: the tag hangs out to the left
    blank,    // an empty line
};

// One paragraph of a topic: its kind and the raw, unescaped text that body escapes when it writes
// it.
struct Piece {
    Kind kind;
    // Defaults to "" rather than null, so a piece built without text, such as blank, still escapes
    // to an empty string.
    const char* text = "";
};

// These helpers only pair a kind with its text, so the topic lists below read as a sequence of
// paragraphs.
Piece text(const char* t) { return {Kind::text, t}; }
Piece heading(const char* t) { return {Kind::heading, t}; }
Piece sub(const char* t) { return {Kind::sub, t}; }
Piece bullet(const char* t) { return {Kind::bullet, t}; }
Piece change(const char* t) { return {Kind::change, t}; }
// Shared by every list; it produces a paragraph with no text, that is, just the \par that body
// writes after each piece.
const Piece blank{Kind::blank};

// The paragraphs after the first line, each ended by a paragraph mark, and
// the closing brace.
std::string body(const std::vector<Piece>& pieces, int symbolFont = 0)
{
    // Each paragraph starts with \pard, which resets paragraph formatting, so an indent set by one
    // piece never leaks into the next. In these controls, \li is the left indent in twips, and a
    // negative \fi pulls the first line back by that much. For example, \fi-120\li240 starts a sub
    // line at 120 and wraps its later lines at 240.
    std::string out;
    for (const Piece& p : pieces) {
        switch (p.kind) {
        case Kind::text:
            out += "\\pard\\li40 " + helpRtfEscape(p.text);
            break;
        case Kind::heading:
            out += "\\pard\\li40\\b " + helpRtfEscape(p.text) + "\\b0";
            break;
        case Kind::sub:
            out += "\\pard\\fi-120\\li240 " + helpRtfEscape(p.text);
            break;
        case Kind::bullet:
            // The bullet switches to the font numbered symbolFont, writes byte b7 as a hex escape,
            // and goes back to font 0. \tab then jumps to the tab stop \tx240, which equals the
            // left indent, so the text lines up with the wrapped lines under the hanging first
            // line. symbolFont must be the Symbol font's number in the caller's font table: the
            // overview passes 2 and the typical topic passes 1.
            out += "\\pard\\fi-200\\li240\\tx240\\f" + std::to_string(symbolFont) + "\\'b7\\f0\\tab " +
                   helpRtfEscape(p.text);
            break;
        case Kind::change:
            out += "\\pard\\fi-280\\li320 " + helpRtfEscape(p.text);
            break;
        // A blank writes nothing here, so only the \par below is emitted and an empty line
        // results.
        case Kind::blank:
            break;
        }
        // Every piece, blanks included, ends with a paragraph mark; the CR LF after it only breaks
        // the RTF source into lines.
        out += "\\par\r\n";
    }
    // The closing brace ends the group opened by the document's "{\rtf1" header, so body must come
    // last in every topic.
    return out + "}";
}

// A topic that begins as most do: the prefix and its bold first line.
std::string topic(const char* firstLine, const std::vector<Piece>& pieces)
{
    // The \b0 ends the bold that the prefix leaves on for the first line. The bullet font stays at
    // the default 0 here, and none of the topics built through topic use bullets.
    return kHelpRtfPrefix + helpRtfEscape(firstLine) + "\\b0\\par\r\n" + body(pieces);
}

std::string overviewTopic()
{
    // This topic writes its own header because its first line is plain, not bold. Its font table
    // puts Symbol at \f2, which is why 2 is passed to body for the feature bullets. \fs16 sets the
    // size in half-points, and \ansicpg1252 names the code page in which the \'hh escapes are
    // read.
    return "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fnil\\fcharset0 Tahoma;}"
           "{\\f1\\fswiss\\fcharset0 Tahoma;}{\\f2\\fnil\\fcharset2 Symbol;}}"
           "\\viewkind4\\uc1\\pard\\li40\\f0\\fs16 " +
           helpRtfEscape("Tarnwell measures how fast files move: the speed of a network, of a drive, or of the "
                         "way between two computers.") +
           "\\par\r\n" +
           body({
                    blank,
                    text("It builds a test file in memory, writes it to a folder (on a local disk, a removable drive "
                         "or a shared network folder) or to TWL Server on another computer, and reads it back.  The "
                         "file cache of the computer is cleared between writing and reading, so the read is not "
                         "served from memory.  Every transfer is timed with the computer's high resolution timer, "
                         "and the write and read speeds are computed from the times."),
                    blank,
                    heading("Features"),
                    bullet("Write (upload) and read (download) throughput of any folder or of TWL Server"),
                    bullet("Successive tests of 1 to 1000 packets, or simultaneous tests of up to 25 streams"),
                    bullet("Packet sizes from 1 KB to 9 GB"),
                    bullet("Average, maximum and minimum throughput in Gbps, Mbps, Kbps, GBps, MBps or KBps"),
                    bullet("Binary (1 MB = 1,048,576 bytes) or decimal (1 MB = 1,000,000 bytes) units"),
                    bullet("Continuous testing for 1 to 24 hours or until stopped"),
                    bullet("A log of every result in a CSV file, with notes, that the log viewer shows and edits"),
                    bullet("Results e-mailed on request, after every test, or as an alert below a speed"),
                    bullet("Results saved to a file, opened again and printed"),
                    bullet("A scan of the local network with names and notes for every device"),
                    bullet("A command line mode for unattended and scheduled tests"),
                    bullet("An online check for a newer version"),
                },
                2);
}

std::string historyTopic()
{
    // The title and its italic legend are a raw RTF literal, not escaped, so the literal must
    // itself be valid RTF. Wrapping it in std::string makes the concatenation build a string
    // whatever the type of kHelpRtfPrefix.
    return kHelpRtfPrefix + std::string("Tarnwell History\\b0    \\i (A=Added, B=Bug fix, C=Change)\\i0\\par\r\n") +
           body({
               blank,
               text("Version 3.5    December 2026    (14)"),
               text("----------------------------------------------------------------"),
               change("A  Simultaneous tests of up to 25 streams to TWL Server"),
               change("A  The check for a newer version from the help window, and at start-up"),
               change("C  A test pass that fails is logged with its status"),
               change("B  A reply that arrives in several pieces is read whole"),
               blank,
               text("Version 3.0    March 2024    (13)"),
               text("----------------------------------------------------------------"),
               change("A  Network scan with names and notes for every device"),
               change("A  Log notes, and the log viewer's note editor"),
               change("C  Packet sizes up to 9 GB"),
               blank,
               text("Version 2.5    June 2021    (12)"),
               text("----------------------------------------------------------------"),
               change("A  E-mail of results after every test, and alerts below a speed"),
               change("A  Command line mode /D3, completely silent"),
               change("B  The write cache bypass of folder tests"),
               blank,
               text("Version 2.0.0    January 2019    (11)"),
               text("----------------------------------------------------------------"),
               change("A  TWL Server: tests without a drive in the measurement"),
               change("A  Continuous testing"),
               change("C  Results in six units, binary or decimal"),
           });
}

std::string typicalTopic()
{
    // The header opens bold inline with \b and names Symbol as \f1, matching the 1 passed to body
    // for this topic's bullets.
    return "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fnil\\fcharset0 Tahoma;}"
           "{\\f1\\fnil\\fcharset2 Symbol;}}\\viewkind4\\uc1\\pard\\li40\\b\\f0\\fs16 " +
           helpRtfEscape("What do my results mean?") + "\\b0\\par\r\n" +
           body({
                    blank,
                    text("The throughput you measure always stays below the rated speed of your network: a 100 Mbps "
                         "network never carries 100 megabits of your own data in a second."),
                    blank,
                    heading("Typical speeds when testing to a network folder"),
                    bullet("100 Mbps:  50-70 Mbps"),
                    bullet("1000 Mbps (gigabit):  400-600 Mbps"),
                    bullet("802.11b (11 Mbps wireless):  2-4 Mbps"),
                    bullet("802.11g (54 Mbps wireless):  20-30 Mbps"),
                    blank,
                    heading("Typical speeds when testing to TWL Server"),
                    bullet("100 Mbps:  60-80 Mbps"),
                    bullet("1000 Mbps (gigabit):  600-800 Mbps"),
                    bullet("802.11b (11 Mbps wireless):  3-6 Mbps"),
                    bullet("802.11g (54 Mbps wireless):  30-50 Mbps"),
                    blank,
                    heading("Why the gap to the rated speed?"),
                    bullet("Network overhead: every packet carries addresses and control data besides your data, "
                           "and the devices take turns to send.  Wireless networks add far more overhead than cabled "
                           "ones."),
                    bullet("The hardware on the network: the network cards, the hubs and switches, the other users "
                           "who share them, and the drives of the server or of the computer that holds the folder."),
                    bullet("Configuration faults, such as bad or badly made cables, or a card and a switch that do "
                           "not agree on speed or duplex."),
                    blank,
                    text("A good rule is a real-world speed of 50 % to 70 % of the rated speed, and less on a busy "
                         "network, so tests are best run when the network's traffic is low."),
                },
                1);
}

std::string commandLineTopic()
{
    // The C++ literals hold doubled backslashes: "N:\\Test" is the text N:\Test, which
    // helpRtfEscape doubles again so that the RTF shows a single backslash. "\\\\server" thus
    // shows as \\server.
    return topic("Command Line Mode",
                 {
                     blank,
                     text("Tarnwell runs a test without anyone at the computer when it is started with a mode and "
                          "an option list, for instance from a batch file or the task scheduler:"),
                     blank,
                     sub("/Mode (Folder or Server IP,Test Type,Packet Size,# of Test Packets/Streams,Continuous "
                         "Mode,Wait Time, Bypass Drive's Write Cache,Speed Measurement, Email Results,Log "
                         "Results,Custom Log Folder, Log Notes)"),
                     blank,
                     heading("Examples:"),
                     sub("Tarnwell /D1 (N:\\Test,0,1000000,10,0,0,0,1,1,1,,Test)"),
                     sub("Tarnwell /D2 (192.168.0.1,0,1000000,10,0,0,0,1,1,1)"),
                     blank,
                     heading("Modes:"),
                     sub("/?   This help screen"),
                     sub("/D1   Runs with the options from the command line, shows the progress bars and then the "
                         "results"),
                     sub("/D2   The same with only the progress bars, no results or errors"),
                     sub("/D3   The same, completely silent"),
                     blank,
                     heading("Folder or Server IP:"),
                     sub("A folder (a mapped drive, a folder on it, a removable drive or a share such as "
                         "\\\\server\\Public Files), or TWL Server's address or name, optionally followed by a "
                         "colon and a port number."),
                     heading("Test Type (0=Successive, 1=Simultaneous):"),
                     sub("0 sends the packets one after another, 1 sends one packet on each stream at once."),
                     heading("Packet Size (1000-9663676416 bytes):"),
                     sub("The size of each test packet in bytes."),
                     heading("Number of Test Packets (1-1000):"),
                     sub("For successive testing: how many packets are written and read."),
                     heading("Number of Streams (1-25):"),
                     sub("For simultaneous testing: how many streams run at once (at most 2 to a folder)."),
                     heading("Continuous Mode (0-25):"),
                     sub("0 does not repeat the test, 1-24 repeat it for that many hours, 25 repeats it until it is "
                         "stopped."),
                     heading("Wait Time (1-3600):"),
                     sub("The seconds between repeated tests."),
                     heading("Bypass Drive's Write Cache (0=No, 1=Yes):"),
                     sub("1 writes a folder test's file past the drive's write cache."),
                     heading("Speed Measurement (0-5):"),
                     sub("(0)=Gbps, (1)=Mbps, (2)=Kbps, (3)=GBps, (4)=MBps, (5)=KBps"),
                     heading("Email Results (0-1) or (1000-1000000000 bps):"),
                     sub("0 sends no e-mail, 1 e-mails the average results, a number of bits per second e-mails the "
                         "average results only as an alert when a speed falls below it.  The e-mail settings must "
                         "have been set up in the configuration first."),
                     heading("Log Results (0-4):"),
                     sub("0 does not log, 1 logs the average, 2 the maximum, 3 the minimum, 4 all three."),
                     heading("Custom Log Folder:"),
                     sub("A folder for the log file; empty for the default (beside the settings file)."),
                     heading("Log Notes (Optional):"),
                     sub("A text added to the notes of every log row of the run."),
                 });
}

std::string licenceTopic()
{
    // Each licence section becomes a blank line, an optional heading and its text, in the order
    // licenceSections yields them.
    std::vector<Piece> pieces;
    for (const LicenceSection& section : licenceSections()) {
        pieces.push_back(blank);
        // The first character of the heading is tested, so an empty heading adds no heading
        // paragraph. The heading must point to a string, since it is dereferenced without a null
        // check.
        if (*section.heading)
            pieces.push_back(heading(section.heading));
        pieces.push_back(text(section.text));
    }
    return topic("End-User License Agreement", pieces);
}

// Maps a topic id to its document; the ids match those in kTopics. An id with no case falls out of
// the switch and gets an empty string.
std::string topicText(int id)
{
    switch (id) {
    case 100:
        return overviewTopic();
    case 150:
        return historyTopic();
    case 160:
        // Topic 160's last line refers to an "F.A.Q" link above the text, so it depends on the
        // help window showing such a link.
        return topic("Tarnwell FAQ",
                     {
                         blank,
                         heading("What do write speed and read speed mean?"),
                         text("The write speed is how fast the test file travels from this computer to the folder or "
                              "to TWL Server (upload); the read speed is how fast it comes back (download)."),
                         blank,
                         heading("What does \"Time to Complete:\" measure?"),
                         text("The time that all the packets (or streams) of the test took to write, and to read, "
                              "from the first byte to the last."),
                         blank,
                         heading("Why are my writes faster than my reads?"),
                         text("The drive that holds the folder can take written data into its write cache and "
                              "report it written before it is on the disk.  Tick \"Bypass drive's write caching when "
                              "testing to a folder\" in the configuration to measure the drive itself."),
                         blank,
                         heading("What does error 57 mean?"),
                         text("\"Error opening port: Error #57\" means that no TWL Server answered at the address "
                              "that you entered.  Start TWL Server on that computer, or enter a shared folder "
                              "(such as F:\\Public Files or \\\\server\\Public Files) instead."),
                         blank,
                         heading("My test pauses or stops part-way.  Why?"),
                         text("Anti-virus programs scan the test file as it is written, and firewalls can hold or "
                              "drop the connection to TWL Server.  Allow Tarnwell and TWL Server in both, or test "
                              "with them switched off for a moment."),
                         blank,
                         heading("How do I test a particular network adapter?"),
                         text("Tarnwell uses the adapter that the computer's routes choose for the address or "
                              "folder that you enter.  On the server's side, TWL Server listens on the address that "
                              "you choose in its \"Listening NIC + Port\" list."),
                         blank,
                         heading("Can I run tests without anyone at the computer?"),
                         text("Yes: see \"Command Line Mode\" in the instructions."),
                         blank,
                         text("More questions and answers are on the web site: click \"F.A.Q\" above."),
                     });
    case 200:
        // The Instructions node has only a one-line pointer to its children. Its text contains no
        // backslash, brace or high byte, so it is written raw without escaping.
        return "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fnil\\fcharset0 Tahoma;}}"
               "\\viewkind4\\uc1\\pard\\li40\\f0\\fs16 Expand and click on an item for instructions.\\par\r\n}";
    case 210:
        // The numbered steps are sub pieces, so each number hangs 120 twips left of its wrapped
        // lines.
        return topic(
            "Getting Started",
            {
                blank,
                text("Enter a folder or TWL Server's address in \"Folder or Server IP:\", choose the number of "
                     "packets in the configuration (10 unless you change it) and click \"Start Test\".  Tick \"Log "
                     "Results\" to keep every result in the log file."),
                blank,
                heading("What one test does"),
                sub("1.  Builds the test packet in memory, in chunks of 1 MB."),
                sub("2.  Notes the time."),
                sub("3.  Writes the packet to the folder or to TWL Server."),
                sub("4.  Notes the time again: the difference is the packet's write time."),
                sub("5.  Repeats steps 2 to 4 for every packet."),
                sub("6.  Clears the file cache, so that the file is read from the drive."),
                sub("7.  Notes the time."),
                sub("8.  Reads the packet back."),
                sub("9.  Notes the time again: the difference is the packet's read time."),
                sub("10.  Repeats steps 7 to 9 for every packet."),
                sub("11.  Fills in the results from the sizes and the times."),
                sub("12.  Deletes the test file (unless the configuration says otherwise)."),
                blank,
                heading("Testing against TWL Server"),
                text("Start TWL Server on the other computer and enter its address: the packets then go to the "
                     "server's memory, with no drive in the measurement."),
                blank,
                heading("Mbps or MBps?"),
                text("Mbps are megabits per second, the unit in which networks are rated; MBps are megabytes per "
                     "second, the unit of file sizes.  One byte is eight bits, so 80 Mbps are 10 MBps."),
            });
    case 212:
        // Backslashes in these paths are doubled in C++ and doubled again by helpRtfEscape, so
        // \\server shows with two backslashes in the window.
        return topic("Folder or Server IP:",
                     {
                         blank,
                         text("A folder: click the \"...\" button to browse for it, type it, or pick one that you "
                              "used before from the list.  Examples:"),
                         sub("F:\\   the root of a mapped drive"),
                         sub("F:\\Public Files   a folder on a mapped drive"),
                         sub("E:\\   the root of a USB drive"),
                         sub("\\\\server\\Public Files   a share by the computer's name"),
                         sub("\\\\192.168.0.10\\Public Files   a share by the computer's address"),
                         blank,
                         text("TWL Server: its address or name.  Examples:"),
                         sub("192.168.0.1   an address"),
                         sub("192.168.0.1:5000   an address and a port other than 4456"),
                         sub("server.example.com   a DNS name"),
                         sub("http://server.example.com   the same with an \"http://\" prefix"),
                         sub("SERVER   a computer's name"),
                     });
    case 215:
        // This topic states the server's default port (4456) as plain text; nothing here reads a
        // port value.
        return topic("TWL Server Option",
                     {
                         blank,
                         text("TWL Server is a small program that takes Tarnwell's packets into its memory and sends "
                              "them back, so that no drive takes part in the measurement: the results show the "
                              "network alone."),
                         blank,
                         text("Start TWL Server on the other computer, then enter that computer's address in \"Folder "
                              "or Server IP:\".  TWL Server listens on port 4456; when it listens on another port, "
                              "add a colon and the port to the address (192.168.0.1:5000)."),
                         blank,
                         text("Across the internet, TWL Server's port must be open in its firewall and forwarded by "
                              "its router; enter the WAN address that TWL Server shows."),
                     });
    case 220:
        return topic("Open File",
                     {
                         blank,
                         text("The \"Open\" button of the toolbar opens a results file saved before and shows its "
                              "results in the window, as they were when they were saved."),
                     });
    case 230:
        return topic("Save File",
                     {
                         blank,
                         text("The \"Save\" button of the toolbar saves the results shown in the window to a .csv "
                              "file, which spreadsheet programs open and \"Open\" shows again."),
                     });
    case 235:
        return topic("Print",
                     {
                         blank,
                         text("The \"Print\" button of the toolbar prints the results shown in the window.  Below them "
                              "the report explains what typical results are; \"Print help section on printed "
                              "results report\" in the configuration switches that part off."),
                     });
    case 237:
        // Each setting is a heading followed by one sub line, with no blank between them, so the
        // pairs stay close together.
        return topic(
            "Configuration-General",
            {
                blank,
                text("The values in parentheses are the defaults."),
                blank,
                heading("Test Type (Successive):"),
                sub("Successive sends the packets one after another; Simultaneous sends one packet on each stream at "
                    "once."),
                heading("Test Packet Size (1 MB):"),
                sub("The size of each packet, from 1 KB to 9 GB."),
                heading("Number of Test Packets (10):"),
                sub("1-1000 packets in a successive test, or 1-25 streams in a simultaneous test (at most 2 to a "
                    "folder)."),
                heading("Continuous Mode (Off):"),
                sub("Repeats the test for 1 to 24 hours, or until it is stopped (Infinite)."),
                heading("Wait time between tests (10):"),
                sub("The pause between the repeated tests of continuous mode."),
                heading("Binary Display Mode (1MB = 1,048,576 Bytes)"),
                sub("Units in powers of 1024; cleared, in powers of 1000 (1 MB = 1,000,000 bytes)."),
                heading("Bypass drive's write caching when testing to a folder"),
                sub("Writes a folder test's file past the drive's write cache."),
                heading("Delete test file from server when test is finished"),
                sub("Deletes a folder test's file at the end."),
                heading("Print help section on printed results report"),
                sub("Adds what typical results are to the printout."),
                heading("Check for update online at startup"),
                sub("Asks the web site for a newer version each time Tarnwell starts."),
                heading("Debug Window"),
                sub("Shows behind the scenes information for troubleshooting; its copy button puts the lines on "
                    "the clipboard."),
            });
    case 238:
        // The option name and its three choices are all sub pieces at the same indent, with no
        // bullets, so font 0 suffices for this topic.
        return topic("Configuration-Email",
                     {
                         blank,
                         heading("Enable Email Notifications"),
                         sub("Switches e-mail on, then choose when:"),
                         sub("Manual   only when you click the \"Email\" button"),
                         sub("Always   after every test"),
                         sub("Below   only as an alert when a speed falls below the value chosen"),
                         heading("Server Name or IP:"),
                         sub("Your SMTP server."),
                         heading("Port:"),
                         sub("The SMTP server's port (25)."),
                         heading("Send Test Email"),
                         sub("Sends a message with these settings at once, to check them."),
                         heading("From:"),
                         sub("The sender's address."),
                         heading("To:"),
                         sub("The receivers' addresses, several separated by commas."),
                         heading("Server Requires Authentication"),
                         sub("Tick it when the SMTP server asks for a login, and enter the User Name: and "
                             "Password:."),
                     });
    case 239:
        // Plain text pieces here introduce the right-click menu, whose entries follow as sub
        // lines.
        return topic("Network Scan",
                     {
                         blank,
                         text("The \"Network\" button of the toolbar scans the local network: every address from "
                              "x.y.z.1 to x.y.z.254 of this computer's network, with the name and the MAC address of "
                              "every device that answers."),
                         blank,
                         text("Click a column's heading to sort by it.  Right click a device for:"),
                         sub("Ping   how long the device takes to answer"),
                         sub("Edit Device Information   your own name and notes for the device"),
                         sub("Use Selected   the device's address in \"Folder or Server IP:\""),
                         blank,
                         text("A computer behind a firewall that does not give its name is listed as \"[Unknown "
                              "Device]\".  A computer that was removed from the network may still be listed for a "
                              "while, until the network forgets it."),
                     });
    case 240:
        // Topic 240 has its own header because its first line is a question, not a title, and its
        // bullets need the Symbol font.
        return typicalTopic();
    case 241:
        // Only text and headings appear here, so this topic builds on the shared prefix like most
        // others.
        return topic("Throughput",
                     {
                         blank,
                         heading("Average"),
                         sub("The number of packets (or streams) times the packet size, divided by the time to "
                             "complete."),
                         heading("Maximum"),
                         sub("From the fastest packet."),
                         heading("Minimum"),
                         sub("From the slowest packet."),
                         blank,
                         text("The kind you choose is shown at once, and it is the one shown and logged for the "
                              "next test."),
                     });
    case 242:
        // Like the other one-paragraph topics, this is a blank line and one text piece after the
        // bold title.
        return topic("'Log' Button",
                     {
                         blank,
                         text("Adds the results shown to the log file by hand, tagged with the kind of throughput "
                              "chosen (Average, Maximum or Minimum)."),
                     });
    case 243:
        return topic("'Email' Button",
                     {
                         blank,
                         text("E-mails the results shown.  The button is enabled only when e-mail notifications are "
                              "switched on in the configuration and results are shown."),
                     });
    case 244:
        // The shortcut list is made of sub pieces, so each entry wraps under its own indent.
        return topic("View Log File",
                     {
                         blank,
                         text("Shows the log file in a list.  The window opens where you left it.  Click a column's "
                              "heading to sort by it; use <Ctrl> and <Shift> to select several rows.  Right click "
                              "for:"),
                         sub("Select All (Ctrl+A)"),
                         sub("Clear Selection"),
                         sub("Cut (Ctrl+X)"),
                         sub("Copy with Headers (Ctrl+C)"),
                         sub("Copy without Headers (Ctrl+D)"),
                         sub("Delete (Del)"),
                         sub("Edit Note (Ctrl+N)"),
                         blank,
                         text("\"Clear Log\" empties the log, \"Cancel\" closes the window without saving the "
                              "changes, and \"Close\" saves them and closes it."),
                     });
    case 245:
        // Built separately because the list is long and also holds examples of the command line.
        return commandLineTopic();
    case 246:
        // Each example's command is a sub piece and its explanation a text piece, so the command
        // stands indented above the text that explains it.
        return topic("Command Line Examples:",
                     {
                         blank,
                         sub("Tarnwell /D1 (N:\\Test,0,1000000,10,0,0,0,1,1,1,,Test)"),
                         text("Tests the folder N:\\Test with 10 successive packets of 1,000,000 bytes, once, "
                              "through the drive's write cache, in Mbps; e-mails and logs the average results with "
                              "the note \"Test\", and shows them."),
                         blank,
                         sub("Tarnwell /D2 (192.168.0.1,0,1000000,10,0,0,0,1,1,1)"),
                         text("The same against TWL Server at 192.168.0.1, showing only the progress bars."),
                         blank,
                         sub("Tarnwell /D3 (192.168.0.1,0,1000000,10,24,60,0,1,1000000,1,C:\\TWL Logs)"),
                         text("Tests TWL Server at 192.168.0.1 with 10 packets of 1,000,000 bytes, again and again "
                              "for 24 hours with 60 seconds between the tests, in Mbps, completely silent; e-mails "
                              "an alert when a speed falls below 1,000,000 bps and logs the average results in the "
                              "folder C:\\TWL Logs."),
                     });
    case 250:
        // Each error message is a bold heading whose explanation follows. The causes of error 57
        // are numbered sub lines.
        return topic("Errors",
                     {
                         blank,
                         heading("Error creating test file...(70) Permission denied"),
                         text("You have no permission to write to the folder.  Choose a folder where you may create "
                              "files.  A folder that does not exist gives \"(76) Path not found\"."),
                         blank,
                         heading("The Folder '...' is not writable."),
                         text("The folder of the settings file cannot be written, so the settings cannot be saved.  "
                              "This is not checked in command line mode."),
                         blank,
                         heading("Error opening port: Error #57"),
                         text("No TWL Server answered.  The usual causes:"),
                         sub("1.  A firewall blocks TWL Server's port (4456)."),
                         sub("2.  The address or the port is wrong."),
                         sub("3.  TWL Server is not running."),
                         sub("4.  An anti-virus program holds the connection."),
                     });
    case 900:
        // Built at request time from licenceSections rather than written out here.
        return licenceTopic();
    }
    return "";
}

} // namespace

// kTopics has static storage, so the returned span stays valid for the whole run.
std::span<const HelpTopicEntry> helpTopicTree() { return kTopics; }

// Narrows a requested topic to one the window may open directly. A request of 0 gets the overview,
// the five named constants pass through unchanged, and every other value gives 0.
int helpTopicToSelect(int requested)
{
    switch (requested) {
    case 0:
        return kHelpTopicOverview;
    case kHelpTopicConfigGeneral:
    case kHelpTopicConfigEmail:
    case kHelpTopicTypical:
    case kHelpTopicCommandLine:
    case kHelpTopicLicence:
        return requested;
    }
    return 0;
}

// The public entry point to topicText, which lives in the anonymous namespace. An unknown id gives
// "".
std::string helpTopicRtf(int id) { return topicText(id); }

// Escapes text for an RTF body. A backslash, { or } gets a backslash in front; each byte of 0x80
// or more becomes \' with two lower-case hex digits. For example, byte e9 becomes \'e9, which the
// reader maps through the code page of the document's header. Every other byte, line breaks
// included, is copied as is.
std::string helpRtfEscape(std::string_view text)
{
    std::string out;
    for (char ch : text) {
        // char may be signed, in which case a byte such as e9 would be negative and slip past the
        // >= 0x80 test. The cast keeps it in 0 to 255 and also gives snprintf an unsigned value to
        // print.
        unsigned char c = static_cast<unsigned char>(ch);
        if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += ch;
        } else if (c >= 0x80) {
            // The escape is four characters plus the terminating NUL, so eight bytes leave room to
            // spare.
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\'%02x", c);
            out += hex;
        } else {
            out += ch;
        }
    }
    return out;
}
