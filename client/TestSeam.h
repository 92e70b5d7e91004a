// The one place where the test build differs from the product. TestSeam.cpp
// is compiled twice, with TW_TEST_BUILD for TarnwellTestBuild and the test
// programs and without it for Tarnwell.exe (client/CMakeLists.txt); nothing
// else in the client looks at TW_TEST_BUILD.
#pragma once

// True in the test build when TW_COMPATIBLE_CLOCK=1 asks for the compatible
// clock; always false in the product.
bool testSeamCompatibleClock();
