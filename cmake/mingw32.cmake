# Cross build for 32-bit Windows: the product.
set(TW_MINGW_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
