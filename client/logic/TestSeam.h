// The one place where the test build differs from the product: conditions
// that a test cannot make from outside the program (no high-resolution
// counter, a share that goes away between the phases, a timer probe that
// never ends, a minute of another length, a log viewer short of memory or
// slow to write), asked for through the environment. TestSeam.cpp is compiled
// twice, with TW_TEST_BUILD for TarnwellTestBuild and the test programs and
// without it for Tarnwell.exe (client/CMakeLists.txt); nothing else in the
// client looks at TW_TEST_BUILD.
#pragma once

inline constexpr const char* kHookCompatibleClock = "TW_COMPATIBLE_CLOCK";
inline constexpr const char* kHookLoseFolderBetweenPhases = "TW_LOSE_FOLDER_BETWEEN_PHASES";
inline constexpr const char* kHookHoldTimerProbe = "TW_HOLD_TIMER_PROBE";
inline constexpr const char* kHookMinuteMs = "TW_MINUTE_MS";
// The megabytes of address space that the log viewer takes to be free, and
// how long its Close holds the log before writing it.
inline constexpr const char* kHookLogViewerRoomMb = "TW_LOG_VIEWER_ROOM_MB";
inline constexpr const char* kHookLogCloseHoldMs = "TW_LOG_CLOSE_HOLD_MS";

// True when the test build runs with the switch set to 1; always false in the product.
bool testHookOn(const char* name);
// The switch's value when the test build runs with it set to a positive whole
// number; 0 otherwise, and always 0 in the product.
int testHookNumber(const char* name);
