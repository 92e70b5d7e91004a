/*
 * Builds the server's protocol, log and table texts from plain values, with no window or socket. A
 * command message splits into a six-character tag, matched without regard to case, and a
 * parameter. Read-test packets are views into one shared buffer. The log blocks and the results
 * table share the date and time formats and the column widths set here, so a width changed in a
 * row must change in the rule and header too.
 */
#include "ServerText.h"

#include "fw_base.h"

#include <cstdio>

namespace {

// Built once on first call, so the views that serverSendPacket returns stay valid for the
// program's life; its length is exactly kSendPacketMax.
const std::string& sendPacketBuffer()
{
    // kSendPacketMax - 2 "!" then CR LF: every smaller packet is its tail.
    static const std::string buffer = std::string(kSendPacketMax - 2, '!') + kCrLf;
    return buffer;
}

// Zero-padded to two digits, for example 7 gives "07".
std::string twoDigits(int n)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}

std::string dateAndTime(const SYSTEMTIME& t) { return serverDateText(t) + "  " + serverTimeText(t); }

std::string logBannerBlock(const char* title, const SYSTEMTIME& t)
{
    return std::string(kCrLf) + std::string(66, '*') + kCrLf + title + dateAndTime(t) + kCrLf + std::string(66, '-') +
           kCrLf;
}

} // namespace

std::string serverCommandTag(std::string_view message) { return std::string(message.substr(0, 6)); }

ServerCommand serverCommandOf(std::string_view tag)
{
    static const struct {
        const char* tag;
        ServerCommand command;
    } commands[] = {
        {"<SEND>", ServerCommand::send}, {"<TEST>", ServerCommand::test}, {"<CLOS>", ServerCommand::clos},
        {"<NOTE>", ServerCommand::note}, {"<VERS>", ServerCommand::vers}, {"<BURS>", ServerCommand::burs},
        {"<MISC>", ServerCommand::misc},
    };
    std::string upper = upperCase(tag);
    for (const auto& c : commands)
        if (upper == c.tag)
            return c.command;
    return ServerCommand::unknown;
}

// Repeats are stripped with case kept exactly, so "<NOTE><note>x" gives "<note>x". A message of
// six characters or fewer is its own tag and gives "".
std::string serverCommandParameter(std::string_view message)
{
    std::string_view tag = message.substr(0, 6);
    if (tag.empty())
        return "";
    while (message.substr(0, tag.size()) == tag)
        message.remove_prefix(tag.size());
    return std::string(message);
}

// Example: size 5 takes the buffer's last five bytes, three "!" and CR LF. Sizes of 2 or less,
// zero and negatives included, give CR LF alone, so n never exceeds the buffer's length.
std::string_view serverSendPacket(int size)
{
    if (size > kSendPacketMax)
        return {};
    std::string_view all = sendPacketBuffer();
    std::size_t n = size <= 2 ? 2 : static_cast<std::size_t>(size);
    return all.substr(all.size() - n);
}

// compare_exchange_weak reloads now when another thread got in first or it fails spuriously, so
// the loop retries until this thread's step lands. From kCounterLimit the next value is 1.
int serverCounterAdvance(std::atomic<int>& counter)
{
    int now = counter.load();
    int next;
    do {
        next = now >= kCounterLimit ? 1 : now + 1;
    } while (!counter.compare_exchange_weak(now, next));
    return next;
}

std::string serverSessionRange(int mode, int slot, int burstStreamCount)
{
    if (mode != 1)
        return std::to_string(slot);
    // Summed in long long so that a large slot plus a stream count cannot overflow int; slot 10
    // with 25 streams gives "10-34".
    long long last = static_cast<long long>(burstStreamCount) + slot - 1;
    return std::to_string(slot) + "-" + std::to_string(last);
}

std::string serverDateText(const SYSTEMTIME& t)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02u-%02u-%04u", t.wMonth, t.wDay, t.wYear);
    return text;
}

std::string serverTimeText(const SYSTEMTIME& t)
{
    return twoDigits(t.wHour) + ":" + twoDigits(t.wMinute) + ":" + twoDigits(t.wSecond);
}

std::string serverCountText(long long n)
{
    std::string text = n >= 0 ? " " : "";
    text += std::to_string(n);
    return text;
}

std::string serverLogStartBlock(const SYSTEMTIME& t) { return logBannerBlock("START UP LOG FILE ", t); }
std::string serverLogStopBlock(const SYSTEMTIME& t) { return logBannerBlock("STOP LOG FILE ", t); }

std::string serverLogShutdownBlock(const SYSTEMTIME& t, int live, int hits)
{
    return std::string(66, '-') + kCrLf + "SHUT DOWN " + dateAndTime(t) + kCrLf + "  Active Clients:" +
           serverCountText(live) + kCrLf + "      Total Hits:" + serverCountText(hits) + kCrLf + std::string(66, '*') +
           kCrLf;
}

// The six widths, 12+12+20+15+17+17 = 93, plus five two-blank gaps make 103, the width of the star
// line above.
std::string resultsTableStartBlock()
{
    static const int rule[] = {12, 12, 20, 15, 17, 17};
    std::string rules;
    for (int width : rule)
        rules += (rules.empty() ? "" : "  ") + std::string(width, '-');
    return std::string(kCrLf) + std::string(103, '*') + kCrLf +
           "Date          Time          Computer              Client IP        Write Speed        Read Speed" + kCrLf +
           rules + kCrLf;
}

std::string serverPadRight(std::string_view text, std::size_t width)
{
    std::string s(text);
    if (s.size() < width)
        s.append(width - s.size(), ' ');
    return s;
}

// Each column is padded to its rule width plus two (14, 14, 22, 17) and never cut, so a longer
// computer name pushes the following columns right.
std::string resultsTableRowStart(const SYSTEMTIME& t, std::string_view name, std::string_view peer)
{
    return serverPadRight(serverDateText(t), 14) + serverPadRight(serverTimeText(t), 14) + serverPadRight(name, 22) +
           serverPadRight(peer, 17);
}

// Drops the note's first 7 characters, keeps at most 17 and pads to 19, so the read column starts
// after a two-blank gap; the read part is the row's last column and is not padded.
void resultsTableRowAddWrite(std::string& row, std::string_view note)
{
    row += serverPadRight(note.substr(std::min<std::size_t>(7, note.size())).substr(0, 17), 19);
}

void resultsTableRowAddRead(std::string& row, std::string_view note)
{
    row += note.substr(std::min<std::size_t>(6, note.size())).substr(0, 17);
}

// Zero, negatives and values above 65535 are refused, and port then keeps its old value.
bool serverPortFromText(std::string_view text, int& port)
{
    long long n = numberReadInt64(text);
    if (n < 1 || n > 65535)
        return false;
    port = static_cast<int>(n);
    return true;
}

// Example: 400 by 300 on an edition starting "Microsoft Windows 7" becomes 408 by 303. On Windows
// 2000 or Server 2003 only the height shrinks, 300 to 294. Any other edition keeps the size.
SIZE serverWindowSizeFor(std::string_view edition, SIZE size)
{
    auto startsWith = [&](std::string_view prefix) { return edition.substr(0, prefix.size()) == prefix; };
    if (startsWith("Microsoft Windows Server 2003") || startsWith("Microsoft Windows 2000"))
        size.cy = static_cast<LONG>(roundHalfEven(size.cy * 0.98));
    else if (startsWith("Microsoft Windows 7") || startsWith("Microsoft Windows Vi")) {
        size.cy = static_cast<LONG>(roundHalfEven(size.cy * 1.01));
        size.cx = static_cast<LONG>(roundHalfEven(size.cx * 1.02));
    }
    return size;
}
