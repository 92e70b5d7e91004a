// Where the server's control and system routines differ from the client's.
#pragma once

#include <windows.h>

#include <string>

// Fonts scaled to the screen's DPI only below Windows 6.0.
HFONT serverFontCreateScaled(const std::string& face, int size, int weight, bool italic, bool underline,
                             bool strikeOut);
HFONT serverFontFromSpec(const std::string& fontText);
// The edition text without the Windows 8 entry.
std::string serverWindowsEditionText();
void listBoxReset(HWND list);
