// Listening, accepting into the client slots, the stop and the 2-second timer.
#pragma once

#include <windows.h>

int serverListenStart();
LRESULT serverAcceptClient(HWND window, UINT msg, WPARAM wp, LPARAM lp);
// On the IDT_SERVER_ACCEPT timer: the next round of accepts.
void serverAcceptRoundTimer();
void serverStop();
void serverListenClose();
int serverTimerTick();

// A connection leaves its slot once, closed by the stop or by its session;
// the session frees the slot itself as its very last step.
void serverSessionCloseConnection(int slot);
void serverSessionRelease(int slot);
