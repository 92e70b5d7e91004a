// The WAN address lookup: a short-lived thread that asks the
// what-is-my-address services in turn and shows the first address in the
// main window's label 1001.
#pragma once

#include <windows.h>

#include <string>

DWORD WINAPI wanAddressLookupThread(LPVOID argument);
// Starts a lookup (1 MiB stack) and lets it go.
void wanAddressLookupStart();

// The reply of one service: what it sent until it closed the connection, a
// wait passed or a receive failed, at most kWanReplyMost bytes; "" when it
// cannot be reached.
std::string wanServiceReply(const char* host);
