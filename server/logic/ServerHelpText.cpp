/*
 * Holds the help window's topic tree and texts, and hands back a topic's text by its id. The tree
 * and the switch in serverHelpTopicText use the same six ids, so a topic added to one needs its
 * case in the other. The licence topic is built from licenceSections at each call; the rest are
 * fixed strings with CR LF line ends.
 */
#include "ServerHelpText.h"

#include "licence.h"

namespace {

// Each entry is an id, a title and a third value. Getting Started and FAQ carry 200, the
// Instructions id, and the others carry 0. The order here is the order in which the tree is
// filled.
constexpr HelpTopicEntry kTopics[] = {
    {100, "TWL Server Overview", 0},
    {110, "What's New", 0},
    {200, "Instructions", 0},
    {210, "Getting Started", 200},
    {250, "FAQ", 200},
    {900, "EULA", 0},
};

// Paragraphs are separated by doubled CR LF pairs, since every topic's text uses CR LF line ends.
const char* const kOverview =
    "TWL Server works with Tarnwell.  Tarnwell then talks to TWL Server directly instead of writing its test "
    "file to a shared folder: the packets go to the server's memory and come back from it, so no drive takes part "
    "in the measurement and the results show the network alone.  Because TWL Server listens on a port of its own, "
    "tests across the internet are possible too.\r\n"
    "\r\n"
    "Features:\r\n"
    " * Serves up to 1000 Tarnwell clients at once\r\n"
    " * Successive and simultaneous tests (Tarnwell 3.5 and later)\r\n"
    " * Listens on the network adapter and the port that you choose\r\n"
    " * Counts connections, tests and hits\r\n"
    " * Keeps a log of every connection on screen and, when asked, in a log file\r\n"
    " * Keeps a table of every client's results in a text file\r\n"
    " * Shows its WAN address, for tests across the internet\r\n"
    " * Checks online for a newer version\r\n";

const char* const kHistory =
    "Version History - (A=Added, B=Bug Fix, C=Change)\r\n"
    "\r\n"
    "Version 1.3    December 2026    (4)\r\n"
    "--------------------------------------------------\r\n"
    "A  Simultaneous tests of up to 25 streams from one client\r\n"
    "A  The results table\r\n"
    "B  A client that sends a packet in several pieces is\r\n"
    "     served as one that sends it at once\r\n"
    "\r\n"
    "Version 1.2    March 2024    (3)\r\n"
    "--------------------------------------------------\r\n"
    "A  The <VERS> command, so that clients learn the\r\n"
    "     server's version\r\n"
    "C  Up to 1000 clients at once\r\n"
    "\r\n"
    "Version 1.1    June 2021    (2)\r\n"
    "--------------------------------------------------\r\n"
    "A  The log file\r\n"
    "A  The WAN address under \"Server Status\"\r\n"
    "\r\n"
    "Version 1.0    January 2019    (1)\r\n"
    "--------------------------------------------------\r\n"
    "A  First release\r\n";

const char* const kGettingStarted =
    "Getting Started\r\n"
    "\r\n"
    "Run TWL Server on the computer that Tarnwell should test against, then enter that computer's address in "
    "Tarnwell's \"Folder or Server IP:\" and start the test.\r\n"
    "\r\n"
    "TWL Server shows the address it listens on in its status line (LAN IP), and its address on the internet "
    "(WAN IP) beside it.\r\n"
    "\r\n"
    "Choose the network adapter to listen on in the \"Listening NIC + Port\" list, and the port in the \"Port:\" box "
    "(4456 unless you change it); \"Reset Server\" starts listening with them.\r\n"
    "\r\n"
    "Tick \"Keep Log File\" to keep every connection in a log file; \"View Log\" opens it.  Tick \"Results Table\" "
    "to keep every client's results in a table; \"View Table\" opens it.\r\n"
    "\r\n"
    "Testing across the internet: the port must be open in the firewall and forwarded to this computer by the "
    "router.  Tarnwell then tests against the WAN address shown under \"Server Status:\".\r\n";

const char* const kFaq =
    "FAQ\r\n"
    "\r\n"
    "What does \"Couldn't create IP socket!\" mean?\r\n"
    "     The port is already used by another program, or by a second TWL Server.  Enter another port and press "
    "\"Reset Server\".\r\n"
    "\r\n"
    "Do I need TWL Server to use Tarnwell?\r\n"
    "     No.  Tarnwell tests any shared folder without it; TWL Server takes the drives out of the measurement and "
    "makes tests across the internet possible.\r\n"
    "\r\n"
    "On which computer do I install TWL Server?\r\n"
    "     On the computer at the other end of the network path that you want to test, usually a server or another "
    "computer of the network; Tarnwell runs on your own.\r\n";

// A title line comes first, then each section after a blank line. A section whose heading is an
// empty string gets no heading line, so only its text follows.
std::string licenceText()
{
    std::string out = "End-User License Agreement\r\n";
    for (const LicenceSection& section : licenceSections()) {
        out += "\r\n";
        if (*section.heading)
            out += std::string(section.heading) + "\r\n";
        out += std::string(section.text) + "\r\n";
    }
    return out;
}

} // namespace

// The span views the static array, so it stays valid for the whole run.
std::span<const HelpTopicEntry> serverHelpTopicTree() { return kTopics; }

// Cases follow the kTopics ids. 200, the Instructions entry, has only a prompt because the entries
// listed under it carry the text. Any id outside the six falls through to the empty string.
std::string serverHelpTopicText(int id)
{
    switch (id) {
    case 100:
        return kOverview;
    case 110:
        return kHistory;
    case 200:
        return "Expand and click on an item for instructions.";
    case 210:
        return kGettingStarted;
    case 250:
        return kFaq;
    case 900:
        // Built anew on each call, so the shown licence matches licenceSections as they are at
        // that moment.
        return licenceText();
    }
    return "";
}
