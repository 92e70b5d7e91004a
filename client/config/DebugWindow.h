// DEBUGTWL: the debug window, a tool window at the screen's corner with the
// system, timer and settings information and the trace of the tests run
// while it is open, and a copy of all of it to the clipboard.
#pragma once

#include <windows.h>

#include <string>

enum : int {
    IDC_DEBUG_COPY = 1000,  // "Copy to  Clipboard"
    IDC_DEBUG_LIST = 1001,
};

// 1 while the debug window is meant to be open; changed by the General
// page's toggle and by the window's going, read by everything that adds
// trace lines. Never stored.
extern int debugWindowOn;
// The window's list; kept when the window goes, so adding to it then does nothing.
extern HWND debugList;
// The window while it exists; 0 otherwise.
extern HWND debugWindow;

INT_PTR debugFormShow(HWND parent, int modal, INT_PTR userValue);
LRESULT CALLBACK debugFormWndProc(HWND window, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK debugFormControlProc(HWND window, UINT msg, WPARAM wp, LPARAM lp);
LRESULT debugFormOnCreate(HWND form, INT_PTR userValue);
LRESULT debugCopyToClipboard();

// Adds a trace line while the window is open (user-interface thread only).
void debugTrace(const std::string& line);
// Brings the last line into view (every added line is brought so as well).
void debugTraceShowLast();
// Whether the last line begins with the text; false while the window is closed.
bool debugTraceLastBegins(const std::string& text);
