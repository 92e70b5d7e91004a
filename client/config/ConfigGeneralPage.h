// CONFIGTWL1: the configuration dialog's General page, the test and display
// settings. Its four bars each show their value in a label beside them, and
// the labels are what the dialog's Ok reads; the "Debug Window -" box opens
// and closes the debug window at once.
#pragma once

#include <windows.h>

enum : int {
    IDC_GENERAL_TEST_TYPE = 1000,      // "Successive" / "Simultaneous"
    IDC_GENERAL_PACKET_SIZE_BAR = 1001,
    IDC_GENERAL_PACKETS_BAR = 1002,
    IDC_GENERAL_CONTINUOUS_BAR = 1003,
    IDC_GENERAL_WAIT_BAR = 1004,
    IDC_GENERAL_BINARY = 1005,
    IDC_GENERAL_CACHE = 1006,
    IDC_GENERAL_DELETE = 1007,
    IDC_GENERAL_PRINT = 1008,
    IDC_GENERAL_UPDATE = 1009,
    IDC_GENERAL_DEBUG = 1010,          // "Debug Window -"
    IDC_GENERAL_SEPARATOR1 = 1011,
    IDC_GENERAL_PACKETS_LABEL = 1012,
    IDC_GENERAL_PACKETS_CAPTION = 1013,
    IDC_GENERAL_WAIT_CAPTION = 1014,
    IDC_GENERAL_WAIT_LABEL = 1015,
    IDC_GENERAL_TEST_TYPE_CAPTION = 1016,
    IDC_GENERAL_CONTINUOUS_LABEL = 1017,
    IDC_GENERAL_CONTINUOUS_CAPTION = 1018,
    IDC_GENERAL_PACKET_SIZE_LABEL = 1019,
    IDC_GENERAL_SEPARATOR2 = 1020,
    IDC_GENERAL_DEBUG_LABEL = 1021,    // "(behind the scenes info for troubleshooting)"
    IDC_GENERAL_SEPARATOR3 = 1022,
    IDC_GENERAL_SEPARATOR4 = 1023,
    IDC_GENERAL_NOTE = 1024,
    IDC_GENERAL_PACKET_SIZE_CAPTION = 1025,
};

inline constexpr const char* kStreamsCaption = "Number of Streams (1):";
inline constexpr const char* kPacketsCaption = "Number of Test Packets (10):";
inline constexpr const char* kSimultaneousQuestionCaption = "Affirm Simultaneous Mode ";
inline constexpr const char* kSimultaneousQuestion =
    "Simultaneous testing is an advanced test.  This is used\r\n"
    "to test routers, switches, etc. for maximum throughput.\r\n"
    "Testing Client/Server speeds should normally be done in\r\n"
    "'Successive Mode'.\r\n"
    "\r\n"
    "Are you sure you wish to switch to 'Simultaneous Mode'?";

// The page while it exists, and the controls that the dialog loads and reads.
extern HWND configGeneralPage;
extern HWND generalTestTypeBox, generalPacketSizeBar, generalPacketsBar, generalContinuousBar, generalWaitBar,
    generalBinaryBox, generalCacheBox, generalDeleteBox, generalPrintBox, generalUpdateBox, generalDebugBox,
    generalPacketsLabel, generalPacketsCaption, generalWaitLabel, generalContinuousLabel, generalPacketSizeLabel;

INT_PTR configGeneralPageShow(HWND parent, int modal, INT_PTR userValue);
LRESULT CALLBACK configGeneralPageWndProc(HWND window, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK configGeneralPageControlProc(HWND window, UINT msg, WPARAM wp, LPARAM lp);

// The scroll handling that every value bar shares: the bar's new position,
// kept within its range and redrawn; the position it keeps.
int configBarScroll(HWND bar, int code, int thumb);

void packetSizeScroll(int code, int thumb);
void packetCountScroll(int code, int thumb);
void continuousModeScroll(int code, int thumb);
void waitTimeScroll(int code, int thumb);
void testTypeSelChange();
void debugWindowToggle();
// Unticks the box (when the page is open) for a debug window that has gone.
void generalDebugBoxShowClosed();
void debugWindowLabelClick();
