// The server's texts and formats, with no window or socket: command tags and
// parameters, the read-test packet, log lines and blocks, the results-table
// row, counters, the port, the window size by Windows edition.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>
#include <string_view>

inline constexpr const char* kServerVersion = "1.3";
inline constexpr const char* kCrLf = "\r\n";
// The largest "<SEND>" packet a client asks for (one binary chunk).
inline constexpr int kSendPacketMax = 1048576;
// A command message longer than this is drained and ends its session.
inline constexpr std::size_t kCommandMessageMax = 65536;
// Hits and tests start again at 1 above this.
inline constexpr int kCounterLimit = 2000000000;

enum class ServerCommand { send, test, clos, note, vers, burs, misc, unknown };

// The first 6 characters of a message.
std::string serverCommandTag(std::string_view message);
// The tag, compared without regard to case.
ServerCommand serverCommandOf(std::string_view tag);
// The message after all leading repeats of its tag.
std::string serverCommandParameter(std::string_view message);

// The bytes of a read-test packet of `size` bytes: size - 2 "!" and CR LF,
// CR LF alone for 2 or less. Empty for a size above kSendPacketMax. All
// sessions share one read-only buffer.
std::string_view serverSendPacket(int size);

// Adds 1; above kCounterLimit the counter becomes 1. Returns the new value.
int serverCounterAdvance(std::atomic<int>& counter);

// "3", or "3-6" for the first connection of a simultaneous test of 4 streams.
std::string serverSessionRange(int mode, int slot, int burstStreamCount);

// Local date MM-DD-YYYY and time HH:MM:SS.
std::string serverDateText(const SYSTEMTIME& t);
std::string serverTimeText(const SYSTEMTIME& t);
// A count with one leading blank when it is not negative.
std::string serverCountText(long long n);

// The log file's blocks, each line ended by CR LF.
std::string serverLogStartBlock(const SYSTEMTIME& t);
std::string serverLogStopBlock(const SYSTEMTIME& t);
std::string serverLogShutdownBlock(const SYSTEMTIME& t, int live, int hits);
// The results table's start block: banner, header and rule.
std::string resultsTableStartBlock();

// Filled up with blanks to width, never cut.
std::string serverPadRight(std::string_view text, std::size_t width);
// The row that a "Name:" note starts, and the speeds that the results notes add.
std::string resultsTableRowStart(const SYSTEMTIME& t, std::string_view name, std::string_view peer);
void resultsTableRowAddWrite(std::string& row, std::string_view note);
void resultsTableRowAddRead(std::string& row, std::string_view note);

// The port box's text as a listening port; false outside 1 to 65535.
bool serverPortFromText(std::string_view text, int& port);

// The outer size of the main window on this Windows edition.
SIZE serverWindowSizeFor(std::string_view edition, SIZE size);
