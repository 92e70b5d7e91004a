// The client's online update check: silently at start-up when UpdateCheck is
// 1, or asked for by the help window's "Check for update". It runs on a
// thread of its own, which also runs the new-version window UPDATETWL.
#pragma once

#include "updatecheck.h"

#include <windows.h>

// The client's product: its version file, installer, texts and window places.
UpdateProduct clientUpdateProduct();

// The check's thread; its argument is 1 when the user asked, 0 for the silent check.
DWORD WINAPI updateCheckThread(LPVOID asked);
// Starts the thread (1 MiB stack) and lets it go. Its new-version window is
// owned by the window that owner returns when that window opens.
void updateCheckStart(int asked, HWND (*owner)());
