// The on-screen log, the log file and the results table.
#pragma once

#include <windows.h>

#include <string>

// Any thread. "" refreshes the counters, " " adds a blank line. The list and
// labels change on the user-interface thread, which serverLogShow runs on.
void serverLogLine(const std::string& message);
// Any thread: the counters on screen are out of date.
void serverCountersChanged();
// User-interface thread: adds the waiting lines to the list and shows the counters.
void serverLogShow();
// User-interface thread, on WM_SERVER_LOG: serverLogShow now, or by the
// IDT_SERVER_SHOW timer when the last show was less than 100 ms ago.
void serverLogShowPosted(HWND form);
// The shut-down block, written under the log lock while the log file is on.
void serverLogShutdown();

void resultsTableAppendRow(const std::string& row);

int serverLogFileToggle();
int resultsTableToggle();
int serverLogViewClick();
int resultsTableViewClick();

// Appends text to a file, creating it; 0 or the file error number.
int serverFileAppend(const std::string& path, const std::string& text);
