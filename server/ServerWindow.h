// MAINTWLS, the server's main window: its controls, handlers and messages.
#pragma once

#include <windows.h>

// Control identifiers, fixed here at build time (serverControlIdsInit has
// nothing left to assign).
enum ServerMainControlId {
    IDC_SERVER_STATUS_GROUP = 1000,
    IDC_SERVER_WAN_LABEL = 1001,
    IDC_SERVER_FILES_GROUP = 1002,
    IDC_SERVER_IP_LABEL = 1003,
    IDC_SERVER_LOG_CHECK = 1004,
    IDC_SERVER_TABLE_CHECK = 1005,
    IDC_SERVER_VIEW_LOG = 1006,
    IDC_SERVER_VIEW_TABLE = 1007,
    IDC_SERVER_QUIT = 1008,
    IDC_SERVER_PORT_EDIT = 1009,
    IDC_SERVER_NIC_COMBO = 1010,
    IDC_SERVER_RESET = 1011,
    IDC_SERVER_HELP_ICON = 1012,
    IDC_SERVER_LOG_LIST = 1013,
    IDC_SERVER_TESTS_CAPTION = 1014,
    IDC_SERVER_TESTS_LABEL = 1015,
    IDC_SERVER_HITS_LABEL = 1016,
    IDC_SERVER_HITS_CAPTION = 1017,
    IDC_SERVER_NIC_GROUP = 1018,
    IDC_SERVER_STATUS_LINE = 1019,
    IDC_SERVER_LIVE_LABEL = 1020,
    IDC_SERVER_LIVE_CAPTION = 1021,
    IDC_SERVER_PORT_LABEL = 1023,
    IDC_SERVER_HELP_LABEL = 1024,
    IDC_SERVER_VERSION_LABEL = 1025,
};

inline constexpr UINT_PTR IDT_SERVER_TICK = 1023;
// Shows log lines and counters that came too soon after the last show.
inline constexpr UINT_PTR IDT_SERVER_SHOW = 1026;
// Starts the next round of accepts when one stopped short of an empty queue.
inline constexpr UINT_PTR IDT_SERVER_ACCEPT = 1027;
// Posted by the system when a client waits to be accepted.
inline constexpr UINT WM_TCP_ACCEPT = 5117;
// Posted by serverLogLine: log lines or counters wait for the window.
inline constexpr UINT WM_SERVER_LOG = WM_APP + 1;

extern HWND serverMainWindow;
// The controls that the listener, the sessions and the log change.
extern HWND serverStatusGroup, serverWanLabel, serverLogCheck, serverTableCheck, serverPortEdit, serverNicCombo,
    serverLogList, serverTestsLabel, serverHitsLabel, serverStatusLine, serverLiveLabel, serverVersionLabel,
    serverHelpIcon;

INT_PTR serverMainFormShow(HWND parent, int modal, INT_PTR userValue);
LRESULT CALLBACK serverMainFormWndProc(HWND window, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK serverMainFormControlProc(HWND window, UINT msg, WPARAM wp, LPARAM lp);

LRESULT serverMainFormOnCreate(HWND form, INT_PTR userValue);
LRESULT serverMainFormOnClose();
LRESULT serverQuitClick();
LRESULT serverResetClick();
LRESULT serverHelpClick();
