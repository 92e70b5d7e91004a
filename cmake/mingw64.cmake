# Cross build for 64-bit Windows: the test build for hosts that cannot run
# 32-bit code. The product stays 32-bit.
set(TW_MINGW_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
