// The server's process-wide state, by area. Each line says who writes it and
// who reads it.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <array>
#include <atomic>
#include <string>

// ---- start-up (the main window's creation) ---------------------------------

struct AppInfo {
    std::string productName, internalName, fileDescription, companyName, copyright, comments;
    int major = 0, minor = 0, revision = 0, build = 0;
    HINSTANCE instance = nullptr;
    std::string folder;      // the program's folder, with its final backslash
    std::string fileName;
};
extern AppInfo appInfo;                         // serverAppInfoInit writes; everyone reads

extern std::string serverSettingsFilePath;      // main window creation writes; listener and toggles read
extern std::string serverGreetingPrefix;        // main window creation writes; accept reads
extern std::string serverVersionText;           // main window creation writes; the window reads
extern std::string serverWaitingText;           // main window creation writes; listener and sessions read
extern std::string serverLogFilePath;           // main window creation writes; the log reads
extern std::string resultsTableFilePath;        // main window creation writes; the table reads
extern std::string serverHostName;              // main window creation writes; listener reads

struct NicAddress {
    std::string text;        // dotted, as listed in the address box
    u_long address = 0;      // network byte order
};
inline constexpr int kNicAddressMax = 5;
extern std::array<NicAddress, kNicAddressMax> nicAddresses;  // main window creation writes; listener reads
extern int nicAddressCount;

// ---- listener and client slots ---------------------------------------------------

inline constexpr int kClientSlots = 1000;
// Slots are numbered 1 to 1000; index 0 is unused. The user-interface thread
// takes a slot (connection, thread, running 1); the session sets its mode and
// frees the slot (connection -1, mode 0, running 0) as its very last step.
extern std::array<std::atomic<int>, kClientSlots + 1> slotConnection;
extern std::array<std::atomic<int>, kClientSlots + 1> slotMode;      // SessionMode: 0, 1 or 2
extern std::array<HANDLE, kClientSlots + 1> slotThread;              // user-interface thread only
extern std::array<std::atomic<int>, kClientSlots + 1> slotRunning;

extern std::atomic<int> serverStopFlag;         // serverStop sets, serverListenStart clears; sessions read
extern SOCKET serverListenSocket;               // user-interface thread only
extern int wanLookupTickCount;                  // the 2-second timer only

// ---- counters (changed atomically by the accept and the sessions) -----------------

extern std::atomic<int> serverLiveCount;
extern std::atomic<int> serverHitCount;
extern std::atomic<int> serverTestCount;
extern std::atomic<int> burstStreamCount;       // sessions write on "<BURS>", read for their log ranges

// ---- log file and results table ------------------------------------------------

extern std::atomic<int> serverLogFileOn;        // serverLogFileToggle writes; serverLogLine reads
extern std::atomic<int> resultsTableOn;         // resultsTableToggle writes; sessions read
