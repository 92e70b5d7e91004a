// One session per accepted client: the server side of the test protocol.
#pragma once

#include "linereader.h"

#include <winsock2.h>
#include <windows.h>

#include <string>

// -1 nothing received, 0 a read failed after some data, else the bytes
// received without line ends. A message is everything the peer sent before
// it paused. `keep` 0 reads and drops. With a cap, a kept message stops
// growing at the cap and the rest is drained; `capped` tells.
int tcpSafeReceive(LineReader& reader, std::string& text, const int& keep, std::size_t cap = 0,
                   bool* capped = nullptr);
// The peer's dotted address, or the error text of the failed look-up.
std::string tcpPeerAddress(SOCKET connection);

DWORD WINAPI serverSessionThread(LPVOID slotNumber);
