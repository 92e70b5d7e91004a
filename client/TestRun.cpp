#include "TestRun.h"

int testRunFailedStatus = 0;

LRESULT testRun(HWND)
{
    // The transfers come with the test engine; until then a Start runs no pass.
    return 0;
}
