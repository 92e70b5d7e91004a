// Operating-system queries, the registry read, special folders, the rich-edit
// library, the clipboard and socket start-up.
#pragma once

#include <windows.h>

#include <string>

// Windows major + minor / 100 (6.01 on Windows 7), 4 decimals.
double osVersionNumber();
// The file version of COMCTL32.DLL as major + minor / 100; 0 when unreadable.
double comctlVersionNumber();

// The name, edition and service-pack text of a version record. The server's
// variant has no entry for Windows 8.
std::string editionTextFrom(const OSVERSIONINFOEXA& info, bool knowsWindows8 = true);
std::string windowsEditionText();
// The extended version record, else the plain one; false when neither is given.
bool osVersionInfoRead(OSVERSIONINFOEXA& info);

// A string value, at most 1,023 characters, or the default. Root 0 means
// HKEY_CURRENT_USER.
std::string registryReadString(HKEY root, const std::string& subkey, const std::string& valueName,
                               const std::string& defaultValue);

// The path of a shell folder (CSIDL_APPDATA ...); "" on failure.
std::string specialFolderPath(int csidl);

// Set once at start by richEditLoadLibrary.
extern std::string richEditClassName;
extern HMODULE richEditModule;
// Loads the newest rich-edit library; 1, or 0 when none loads or an out value is missing.
int richEditLoadLibrary(HMODULE* module, std::string* className);

// Puts the text on the clipboard as CF_TEXT, owned by the given window
// (the active window, or a private one, when none is given). The data
// handle, 0 on failure. A clipboard that another program holds open is
// waited for, about a second at most.
HANDLE clipboardSetText(const std::string& text, HWND owner = nullptr);

// Starts Windows sockets once per program; true when they are usable.
bool winsockStartup();
