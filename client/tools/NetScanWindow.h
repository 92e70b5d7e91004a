// NETPOLL, "View Network": the devices of the computer's /24 network, found
// by one thread per host address, with the names and notes kept per MAC
// address; Ping, the device note editor and Use Selected on a row.
#pragma once

#include "NetScanLogic.h"

#include "cwindow.h"

#include <windows.h>
#include <commctrl.h>

#include <array>
#include <atomic>
#include <string>
#include <vector>

enum : int {
    IDC_NETSCAN_CLOSE = 2,        // "Cancel" while scanning, "Close" when complete
    IDC_NETSCAN_LIST = 1000,
    IDC_NETSCAN_REFRESH,
    IDC_NETSCAN_OF,               // "of 254"
    IDC_NETSCAN_COUNT,            // the finished count
    IDC_NETSCAN_PROGRESS,
    IDC_NETSCAN_FULL,             // "100%"
    IDC_NETSCAN_EMPTY,            // "0%"
    IDC_NETSCAN_STATUS,           // "Scanning Network..." / "Network Scanning Complete."
};

// The list's popup commands.
enum : int {
    IDM_NETSCAN_PING = 1124,
    IDM_NETSCAN_EDIT = 1125,
    IDM_NETSCAN_USE_SELECTED = 1132,
};

// The list's columns; "Original Name", the name the scan found, is hidden.
enum : int {
    kNetScanColumnIp = 0,
    kNetScanColumnMac,
    kNetScanColumnOriginalName,
    kNetScanColumnName,
    kNetScanColumnNote,
};

inline constexpr UINT_PTR IDT_NETSCAN = 1009;

// The scan window while it exists, 0 otherwise; the Network button shows it
// instead of opening a second one.
extern HWND netScanWindow;
// Its list, which the device note editor reads and writes.
extern HWND netScanList;
// Entry n (1 to 254): what host n left, netScanEntry's text, or "" when it
// did not answer. Each host thread writes its own; the window reads them
// once the scan is complete.
extern std::array<std::string, kNetScanHosts + 1> netScanResults;
// Host threads of the running scan that have finished; 0 at its start.
extern std::atomic<int> netScanDoneCount;

// The list's selected rows, in list order.
std::vector<int> netScanSelectedRows();

INT_PTR netScanShow(HWND owner, int modal, INT_PTR value);
void netScanBuildControls(HWND form, CWindow& cw);
LRESULT CALLBACK netScanWndProc(HWND window, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK netScanControlProc(HWND window, UINT msg, WPARAM wp, LPARAM lp);
LRESULT netScanOnCreate(HWND form, INT_PTR value);
LRESULT netScanOnMessage(HWND form, UINT msg, WPARAM wp, LPARAM lp);
void netScanOnTimer(HWND form);
LRESULT netScanRefresh(HWND form);
LRESULT netScanClose(HWND form);
void netScanOnMenuCommand(HWND form, int id);
void netScanOnItemActivate(HWND form);
void netScanOnColumnClick(const NMLISTVIEW& click);
DWORD WINAPI netScanHostThread(LPVOID host);
DWORD WINAPI netScanWatchThread(LPVOID scan);
