// The WAN address lookup: a short-lived thread that asks the
// what-is-my-address services in turn and shows the first address in the
// main window's label 1001.
#pragma once

#include <windows.h>

#include <string>

DWORD WINAPI wanAddressLookupThread(LPVOID argument);
// Starts a lookup (1 MiB stack) and lets it go; nothing while the last one
// still runs.
void wanAddressLookupStart();

// The reply of one service: what it sent until it closed the connection, a
// receive failed or kWanWaitMs passed since the connect began, at most
// kWanReplyMost bytes; "" when it cannot be reached in that time.
std::string wanServiceReply(const char* host);
