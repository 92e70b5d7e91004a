/*
 * Reads test switches from the environment only when built with TW_TEST_BUILD; the product build
 * always answers off and 0.
 */
#include "TestSeam.h"

#include <cstdlib>

bool testHookOn([[maybe_unused]] const char* name)
{
#ifdef TW_TEST_BUILD
    const char* value = std::getenv(name);
    return value && value[0] == '1';
#else
    return false;
#endif
}

int testHookNumber([[maybe_unused]] const char* name)
{
#ifdef TW_TEST_BUILD
    const char* value = std::getenv(name);
    int n = value ? std::atoi(value) : 0;
    // A negative, zero or non-numeric value reads as 0, the same as no switch at all.
    return n > 0 ? n : 0;
#else
    return 0;
#endif
}
