/*
 * Reads the test build's compatible-clock switch; the product always answers false.
 */
#include "TestSeam.h"

#include <cstdlib>

bool testSeamCompatibleClock()
{
#ifdef TW_TEST_BUILD
    const char* v = std::getenv("TW_COMPATIBLE_CLOCK");
    return v && v[0] == '1';
#else
    return false;
#endif
}
