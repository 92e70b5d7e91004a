/*
 * Turns the text after the program's name into a run mode, a notes text and an upper-case option
 * list, then turns that list into settings and checks them. The calls go in order:
 * commandLineDetect gives the list, commandLineFields splits it into twelve fields,
 * optionListApply writes fields 1 to 10 into the test and e-mail settings, and optionListLogPath
 * takes field 11. optionListErrors then checks the result, and invalidOptionsText wraps any
 * failures for the message box. The three globals are shared state that other parts of the program
 * read.
 */
#include "CommandLine.h"

#include "fw_base.h"

#include <windows.h>

int displayMode = displayModeGraphical;
std::string commandLineText;
std::string logNotes;

namespace {

// The user's own text in upper case by the letters of the ANSI code page, as
// the system turns it ("CAFÉ" for "Café"), not by the ASCII ones only.
std::string commandLineUpperCase(std::string text)
{
    // An empty text is returned as it is, without a call to the system.
    if (!text.empty())
        CharUpperBuffA(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

} // namespace

CommandLineDetection commandLineDetect(const std::string& text)
{
    CommandLineDetection d;
    // No text at all keeps the graphical mode and an empty option list. Any other text starts as
    // help, and only a known head below changes that.
    if (text.empty())
        return d;
    d.mode = displayModeHelp;
    std::vector<std::string> raw = splitCommas(text);
    // The notes are the twelfth comma piece of the original text, not the upper-case copy, so they
    // keep their letter case. Closing parentheses are cut because the option list ends with one.
    if (raw.size() >= 12) {
        d.notes = raw[11];
        while (!d.notes.empty() && d.notes.back() == ')')
            d.notes.pop_back();
    }
    const std::string upper = commandLineUpperCase(text);
    // A text shorter than three characters gives a shorter head, which matches no mode and leaves
    // help. The comparison is on the upper-case copy, so "/d2" counts as "/D2".
    const std::string head = upper.substr(0, 3);
    if (head == "/D1")
        d.mode = displayModeD1;
    else if (head == "/D2")
        d.mode = displayModeD2;
    else if (head == "/D3")
        d.mode = displayModeD3;
    // The list runs from the first "(" to the next ")", or to the end when no ")" follows. Without
    // "(", the list is everything after the first blank, so "/D3 A,B" gives "A,B"; with no blank
    // either, the list is empty.
    std::size_t open = upper.find('(');
    if (open != std::string::npos) {
        std::size_t close = upper.find(')', open + 1);
        d.optionList = upper.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    } else {
        std::size_t blank = upper.find(' ');
        d.optionList = blank == std::string::npos ? std::string() : upper.substr(blank + 1);
    }
    return d;
}

std::vector<std::string> commandLineFields(const std::string& optionList)
{
    std::vector<std::string> f = splitCommas(optionList);
    // Fields past the twelfth are dropped, and missing ones become empty, so optionListApply can
    // index f[0] to f[9] on any list.
    f.resize(12);
    return f;
}

OptionListValues optionListApply(const std::vector<std::string>& f, TestSettings& test, EmailSettings& email)
{
    OptionListValues v;
    v.target = f[0];
    test.SimTests = numberReadInt(f[1]);
    test.PacketSize = numberReadInt64(f[2]);
    // A size that is not a whole number of thousands, such as 1048576, switches to binary units.
    // This only ever sets the flag; it never clears it.
    if (test.PacketSize % 1000 != 0)
        test.BinaryDisplay = 1;
    test.Packets = numberReadInt(f[3]);
    test.ContTests = numberReadInt(f[4]);
    test.WaitTime = numberReadInt(f[5]);
    test.DiskCache = numberReadInt(f[6]);
    v.unitsIndex = numberReadInt(f[7]);
    const int mail = numberReadInt(f[8]);
    // A mail field of 1 becomes mode 2, and 0, 2 and 3 stand as given. A value from 1000 to
    // 1000000000 becomes the alert threshold with mode 3. Any other value, such as 5, stays as the
    // mode, and optionListErrors then rejects it.
    email.EmailMode = mail == 1 ? 2 : mail;
    if (mail >= 1000 && mail <= 1000000000) {
        email.AlertThreshold = mail;
        email.EmailMode = 3;
    }
    test.LogFile = numberReadInt(f[9]);
    return v;
}

std::string optionListLogPath(const std::string& folderField)
{
    if (folderField.empty())
        return "";
    std::string folder = folderField;
    // Trailing backslashes go, so "C:\Logs\" and "C:\Logs" give the same log path.
    while (!folder.empty() && folder.back() == '\\')
        folder.pop_back();
    return folder + "\\TWL Log.csv";
}

std::string optionListErrors(const std::string& targetText, const TestSettings& t, const EmailSettings& e)
{
    std::string errors;
    auto fail = [&](bool failed, const char* line) {
        if (failed)
            errors += std::string(line) + "\r\n";
    };
    fail(targetText.empty(), "'Folder or Server IP' cannot be empty");
    fail(t.PacketSize < 1000 || t.PacketSize > kPacketSizeMax, "'Packet Size' has to be 1000-9663676416");
    fail(t.Packets < 1 || t.Packets > 1000, "'Number of Test Packets' has to be 1-1000");
    // With Packets at 0, both this line and the general packet-count line are reported; with 30,
    // only this one.
    fail(t.SimTests == 1 && (t.Packets < 1 || t.Packets > 25),
         "'Number of Test Packets' has to be 1-25 when doing 'Simultaneous' test");
    fail(t.ContTests < 0 || t.ContTests > 25, "'Continuous Tests' has to be 0-25");
    // The wait time is checked only when continuous tests are asked for.
    fail(t.ContTests > 0 && (t.WaitTime < 1 || t.WaitTime > 3600), "'Wait Time' has to be 1-3600");
    fail(t.DiskCache != 0 && t.DiskCache != 1, "'Bypass Disk Cache' has to be 0 (No) or 1 (Yes)");
    fail(e.EmailMode > 3, "'Email' has to be (0-1) or (1000-1000000000)");
    fail(t.LogFile < 0 || t.LogFile > 4, "'Log' has to be 0 (None), 1 (Avg), 2 (Max), 3 (Min), or 4 (All)");
    return errors;
}

std::string invalidOptionsText(const std::string& errors)
{
    return "Some Command Line Options are invalid..." + std::string(10, ' ') + "\r\n\r\n" + errors +
           "\r\nPlease fix your command line.";
}
