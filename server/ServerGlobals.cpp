/*
 * Defines the server's shared state with the values that its readers start from: no listening
 * socket, all counts at zero and the log and table switches off.
 */
#include "ServerGlobals.h"

AppInfo appInfo;

std::string serverSettingsFilePath;
std::string serverGreetingPrefix;
std::string serverVersionText;
std::string serverWaitingText;
std::string serverLogFilePath;
std::string resultsTableFilePath;
std::string serverHostName;
std::array<NicAddress, kNicAddressMax> nicAddresses;
int nicAddressCount = 0;

// serverListenStart resets every slot, index 0 included, before each listen, so these start values
// are not relied on.
std::array<std::atomic<int>, kClientSlots + 1> slotConnection;
std::array<std::atomic<int>, kClientSlots + 1> slotMode;
std::array<HANDLE, kClientSlots + 1> slotThread;
std::array<std::atomic<int>, kClientSlots + 1> slotRunning;

std::atomic<int> serverStopFlag{0};
SOCKET serverListenSocket = INVALID_SOCKET;
int wanLookupTickCount = 0;

std::atomic<int> serverLiveCount{0};
std::atomic<int> serverHitCount{0};
std::atomic<int> serverTestCount{0};
std::atomic<int> burstStreamCount{0};

std::atomic<int> serverLogFileOn{0};
std::atomic<int> resultsTableOn{0};
