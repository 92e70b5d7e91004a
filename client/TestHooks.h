// The switches of the test build: conditions that a test cannot make from
// outside the program (no high-resolution counter, a share that goes away
// between the phases, a timer probe that never ends), asked for through the
// environment. The product reads none of them.
#pragma once

#include <cstdlib>

inline constexpr const char* kHookCompatibleClock = "TW_COMPATIBLE_CLOCK";
inline constexpr const char* kHookLoseFolderBetweenPhases = "TW_LOSE_FOLDER_BETWEEN_PHASES";
inline constexpr const char* kHookHoldTimerProbe = "TW_HOLD_TIMER_PROBE";

// True when the test build runs with the switch set to 1; always false in the product.
inline bool testHookOn([[maybe_unused]] const char* name)
{
#ifdef TW_TEST_BUILD
    const char* value = std::getenv(name);
    return value && value[0] == '1';
#else
    return false;
#endif
}
