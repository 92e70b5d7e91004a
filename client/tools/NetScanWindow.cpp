#include "NetScanWindow.h"

#include "DeviceNoteEditor.h"
#include "ListSort.h"
#include "MainWindow.h"
#include "Settings.h"

#include "controls.h"
#include "form.h"
#include "fw_base.h"
#include "inifile.h"

HWND netScanWindow = nullptr;
HWND netScanList = nullptr;
std::array<std::string, kNetScanHosts + 1> netScanResults;
std::atomic<int> netScanDoneCount{0};

namespace {

HWND netScanCloseButton, netScanRefreshButton, netScanOfLabel, netScanCountLabel, netScanProgress, netScanFullLabel,
    netScanEmptyLabel, netScanStatusLabel;

constexpr const char* kFont = "MS Sans Serif,-11,0,0,0,400,0,0,0,0,1,2,1,34";
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kButton = kChild | WS_TABSTOP | BS_PUSHBUTTON | BS_NOTIFY | BS_CENTER;
constexpr DWORD kLabel = kChild | SS_NOTIFY;
constexpr SIZE_T kWorkerStack = 1 << 20;
constexpr int kPingTimeoutMs = 1000;

const ControlSpec netScanControls[] = {
    {"BUTTON", &netScanCloseButton, IDC_NETSCAN_CLOSE, "Cancel", 600, 248, 50, 32, kButton, 0, kFont, true, kNoColours, "", nullptr},
    {WC_LISTVIEWA, &netScanList, IDC_NETSCAN_LIST, "", 16, 16, 630, 216, kChild | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, WS_EX_CLIENTEDGE, kFont, true, kNoColours, "", nullptr},
    {"BUTTON", &netScanRefreshButton, IDC_NETSCAN_REFRESH, "Refresh", 536, 248, 50, 32, kButton | WS_DISABLED, 0, kFont, true, kNoColours, "", nullptr},
    {"STATIC", &netScanOfLabel, IDC_NETSCAN_OF, "of 254", 184, 272, 48, 16, kLabel, 0, kFont, true, kLabelColours, "", nullptr},
    {"STATIC", &netScanCountLabel, IDC_NETSCAN_COUNT, "1", 130, 272, 48, 16, kLabel | SS_RIGHT, 0, kFont, true, kLabelColours, "", nullptr},
    {PROGRESS_CLASSA, &netScanProgress, IDC_NETSCAN_PROGRESS, "", 120, 256, 144, 13, kChild, WS_EX_STATICEDGE, "", false, kNoColours, "", nullptr},
    {"STATIC", &netScanFullLabel, IDC_NETSCAN_FULL, "100%", 248, 240, 26, 16, kLabel, 0, kFont, true, kLabelColours, "", nullptr},
    {"STATIC", &netScanEmptyLabel, IDC_NETSCAN_EMPTY, "0%", 112, 240, 16, 16, kLabel, 0, kFont, true, kLabelColours, "", nullptr},
    {"STATIC", &netScanStatusLabel, IDC_NETSCAN_STATUS, "Scanning Network...", 16, 256, 189, 14, kLabel, 0, kFont, true, kLabelColours, "", nullptr},
};

struct Column {
    const char* title;
    int width;
};
constexpr Column kColumns[] = {
    {"IP Address", 100}, {"MAC Address", 125}, {"Original Name", 0}, {"Name", 200}, {"Note", 200},
};

// The running scan, shared with its threads. A new scan begins only when the
// previous one has ended and its watch thread is gone: Refresh waits for the
// list, and the Network button for the watch thread.
std::atomic<int> scanStarted{0};          // host threads the start loop has started
std::atomic<bool> scanStartsEnded{false}; // the start loop is over
std::atomic<int> scanWatched{0};          // the number of the scan whose watch thread still runs; 0 for none
std::string scanLocalAddress;             // the computer's address when the scan began; read by the host threads
HWND scanToolbar = nullptr;               // the main toolbar, for the watch thread
int scanNumber = 0;                       // user-interface thread only
bool scanListPending = false;             // the open window still waits to fill its list
HMENU netScanMenu = nullptr;

HANDLE startWorker(LPTHREAD_START_ROUTINE routine, int argument)
{
    return CreateThread(nullptr, kWorkerStack, routine, reinterpret_cast<LPVOID>(static_cast<INT_PTR>(argument)),
                        STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
}

void networkButtonEnable(HWND toolbar, bool enable)
{
    SendMessageA(toolbar, TB_ENABLEBUTTON, IDC_MAIN_TB_NETWORK, enable ? TRUE : FALSE);
}

// Starts one host thread per address, 10 ms apart while the windows go on,
// then the watch thread. The Network button goes off first, so that no
// second scan can begin while these threads start; the loop stops when its
// window has been closed meanwhile.
void netScanStart(HWND form)
{
    ++scanNumber;
    for (std::string& entry : netScanResults)
        entry.clear();
    netScanDoneCount = 0;
    scanStarted = 0;
    scanStartsEnded = false;
    scanLocalAddress = localIpv4Address;
    scanToolbar = mainToolbar;
    scanListPending = true;
    networkButtonEnable(mainToolbar, false);
    for (int host = 1; host <= kNetScanHosts; ++host) {
        if (HANDLE thread = startWorker(netScanHostThread, host)) {
            ++scanStarted;
            CloseHandle(thread);
        }
        pumpMessages();
        if (!IsWindow(form))
            break;
        Sleep(10);
    }
    scanStartsEnded = true;
    scanWatched = scanNumber;
    if (HANDLE watch = startWorker(netScanWatchThread, scanNumber))
        CloseHandle(watch);
    else
        scanWatched = 0;
}

} // namespace

std::vector<int> netScanSelectedRows()
{
    std::vector<int> rows;
    for (int row = -1; (row = static_cast<int>(SendMessageA(netScanList, LVM_GETNEXTITEM, static_cast<WPARAM>(row),
                                                            LVNI_SELECTED))) != -1;)
        rows.push_back(row);
    return rows;
}

namespace {

int markedRow()
{
    int row = listViewGetSelectionMark(netScanList);
    return row >= 0 && row < listViewItemCount(netScanList) ? row : -1;
}

void netScanFillList()
{
    for (HWND h : {netScanEmptyLabel, netScanFullLabel, netScanCountLabel, netScanOfLabel, netScanProgress})
        controlShow(h, SW_HIDE);
    controlSetText(netScanStatusLabel, "Network Scanning Complete.");
    controlEnable(netScanRefreshButton);
    listViewClear(netScanList);
    // Without redrawing until the rows stand: each row would invalidate the
    // list again, which a full network's 254 rows make slow.
    SendMessageA(netScanList, WM_SETREDRAW, FALSE, 0);
    int row = 0;
    for (int host = 1; host <= kNetScanHosts; ++host) {
        const std::string& entry = netScanResults[static_cast<std::size_t>(host)];
        if (entry.empty())
            continue;
        NetScanDevice d = netScanParseEntry(entry);
        std::string name = d.name, note;
        if (settingsWritable) {
            note = iniRead(settingsFilePath, kNetworkScanSection, netScanNoteKey(d.mac), "");
            name = iniRead(settingsFilePath, kNetworkScanSection, netScanNameKey(d.mac), d.name);
        }
        listViewSetItem(netScanList, row, kNetScanColumnIp, d.ip, 0, 0);
        listViewSetSubItemText(netScanList, row, kNetScanColumnMac, d.mac);
        listViewSetSubItemText(netScanList, row, kNetScanColumnOriginalName, d.name);
        listViewSetSubItemText(netScanList, row, kNetScanColumnName, name);
        listViewSetSubItemText(netScanList, row, kNetScanColumnNote, note);
        ++row;
    }
    SendMessageA(netScanList, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(netScanList, nullptr, TRUE);
    controlSetText(netScanCloseButton, "Close");
}

// Refresh had the focus and lost it when it was disabled for the scan: the
// keyboard goes on in the list, or on Refresh when the list is empty. A
// window that is not active gets it when it is activated again.
void netScanFocusAfterScan(HWND form)
{
    WindowData* wd = windowDataOf(form);
    if (!wd || wd->lastFocused != netScanRefreshButton)
        return;
    wd->lastFocused = listViewItemCount(netScanList) > 0 ? netScanList : netScanRefreshButton;
    if (GetActiveWindow() == form)
        controlSetFocus(wd->lastFocused);
}

void netScanPing(int row)
{
    const std::string ip = listViewGetSubItemText(netScanList, row, kNetScanColumnIp);
    PingReply reply{};
    icmpPing(ip, kPingTimeoutMs, kPingPayload, reply);
    msgBox(netScanPingText(ip, reply, kPingTimeoutMs), netScanPingCaption(ip));
}

// The device note editor over the list, and on Ok the names and notes of
// every row into the settings file.
void netScanEditDevices(HWND form)
{
    if (!settingsWritable) {
        msgBox("Your settings file is not currently writable.", "Editing not allowed.");
        return;
    }
    const DeviceNoteRows selected{netScanList, kNetScanColumnName, kNetScanColumnNote, netScanSelectedRows()};
    if (deviceNoteShow(form, 1, reinterpret_cast<INT_PTR>(&selected)) != 1)
        return;
    // The editor changed the selected rows only.
    std::vector<NetScanEditedRow> edited;
    for (int row : netScanSelectedRows()) {
        auto cell = [row](int column) { return listViewGetCellText(netScanList, row, column); };
        edited.push_back({cell(kNetScanColumnMac), cell(kNetScanColumnName), cell(kNetScanColumnOriginalName),
                          cell(kNetScanColumnNote)});
    }
    std::vector<IniChange> changes;
    for (const NetScanSetting& s : netScanEditedSettings(edited))
        changes.push_back({kNetworkScanSection, s.key, s.value});
    if (!changes.empty())
        settingsWriteOrTell(changes);
}

LRESULT netScanContextMenu(HWND form, HWND clicked)
{
    if (clicked != netScanList)
        return 0;
    if (netScanMenu)
        DestroyMenu(netScanMenu);
    netScanMenu = CreatePopupMenu();
    AppendMenuA(netScanMenu, MF_STRING, IDM_NETSCAN_PING, "Ping");
    AppendMenuA(netScanMenu, MF_STRING, IDM_NETSCAN_EDIT, "Edit Device Information");
    AppendMenuA(netScanMenu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(netScanMenu, MF_STRING, IDM_NETSCAN_USE_SELECTED, "Use Selected");
    POINT at{};
    GetCursorPos(&at);
    TrackPopupMenu(netScanMenu, TPM_LEFTBUTTON, at.x, at.y, 0, form, nullptr);
    return 1;
}

LRESULT netScanOnEvent(const FormEvent& e)
{
    if (e.msg == WM_NOTIFY && e.id == IDC_NETSCAN_LIST) {
        if (e.code == static_cast<int>(LVN_ITEMACTIVATE))
            netScanOnItemActivate(e.form);
        else if (e.code == static_cast<int>(LVN_COLUMNCLICK))
            netScanOnColumnClick(*reinterpret_cast<const NMLISTVIEW*>(e.lp));
        return 0;
    }
    if (e.msg != WM_COMMAND)
        return 0;
    // The dialog-key handling turns Enter into IDOK before the list can
    // activate its row: Enter on a selected row still opens the editor.
    if (e.id == IDOK && !e.control && GetFocus() == netScanList) {
        if (!netScanSelectedRows().empty())
            netScanOnItemActivate(e.form);
        return 0;
    }
    if (!e.control && e.code == 0) {
        netScanOnMenuCommand(e.form, e.id);
        return 0;
    }
    if (e.code != BN_CLICKED)
        return 0;
    switch (e.id) {
    case IDC_NETSCAN_CLOSE:
        return netScanClose(e.form);
    case IDC_NETSCAN_REFRESH:
        return netScanRefresh(e.form);
    default:
        return 0;
    }
}

const FormSpec netScanSpec = {
    "FORM_TARNWELL_NETPOLL_CLASS", "View Network", 0, 0, 673, 327,
    WS_POPUP | WS_CAPTION | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT | WS_EX_WINDOWEDGE, nullptr,
    true, SW_SHOWNORMAL, netScanControls, &netScanWindow, netScanWndProc, netScanControlProc,
    netScanBuildControls, netScanOnCreate, netScanOnEvent, netScanOnMessage, nullptr,
};

} // namespace

INT_PTR netScanShow(HWND owner, int modal, INT_PTR value) { return formShow(netScanSpec, owner, modal, value); }

LRESULT CALLBACK netScanWndProc(HWND h, UINT m, WPARAM w, LPARAM l) { return formWindowProc(netScanSpec, h, m, w, l); }
LRESULT CALLBACK netScanControlProc(HWND h, UINT m, WPARAM w, LPARAM l) { return formControlProc(netScanSpec, h, m, w, l); }

void netScanBuildControls(HWND, CWindow&)
{
    listViewSetExStyle(netScanList, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    listViewSetTextColor(netScanList, RGB(0, 0, 0));
    listViewSetBkColor(netScanList, RGB(255, 255, 255));
    SendMessageA(netScanList, LVM_SETTEXTBKCOLOR, 0, RGB(255, 255, 255));
    SendMessageA(netScanProgress, PBM_SETRANGE32, 1, kNetScanHosts);
    progressSetPos(netScanProgress, 0);
}

LRESULT netScanOnCreate(HWND form, INT_PTR)
{
    controlSetText(netScanCloseButton, "Cancel");
    int index = 0;
    for (const Column& c : kColumns)
        listViewInsertColumn(netScanList, index++, c.title, LVCFMT_LEFT, c.width);
    if (WindowData* wd = windowDataOf(form)) {
        wd->lastFocused = netScanCloseButton;
        wd->timerId = IDT_NETSCAN;
    }
    // A window closed during an earlier scan left that scan's list unfilled; this one waits for its own.
    scanListPending = false;
    PostMessageA(form, WM_FORM_START, 0, 0);
    SetTimer(form, IDT_NETSCAN, 100, nullptr);
    return 0;
}

LRESULT netScanOnMessage(HWND form, UINT msg, WPARAM wp, LPARAM)
{
    switch (msg) {
    case WM_FORM_START:
        netScanStart(form);
        return 1;
    case WM_CONTEXTMENU:
        return netScanContextMenu(form, reinterpret_cast<HWND>(wp));
    case WM_TIMER:
        if (wp != IDT_NETSCAN)
            return 0;
        netScanOnTimer(form);
        return 1;
    default:
        return 0;
    }
}

void netScanOnTimer(HWND form)
{
    if (!scanListPending)
        return;
    const int done = netScanDoneCount;
    if (done > 0) {
        progressSetPos(netScanProgress, done);
        controlSetText(netScanCountLabel, std::to_string(done));
    }
    // Complete once every started thread has counted and the watch thread has
    // given the Network button back, so that Refresh cannot begin a scan
    // under a watch thread that is still looking at this one.
    if (!netScanIsComplete(scanStartsEnded, scanStarted, done) || scanWatched == scanNumber)
        return;
    scanListPending = false;
    netScanFillList();
    netScanFocusAfterScan(form);
}

LRESULT netScanRefresh(HWND form)
{
    listViewClear(netScanList);
    for (HWND h : {netScanEmptyLabel, netScanFullLabel, netScanCountLabel, netScanOfLabel})
        controlShow(h, SW_SHOW);
    controlSetText(netScanCountLabel, "1");
    controlDisable(netScanRefreshButton);
    controlShow(netScanProgress, SW_SHOW);
    controlSetText(netScanStatusLabel, "Scanning Network...");
    controlSetText(netScanCloseButton, "Cancel");
    netScanStart(form);
    return 1;
}

LRESULT netScanClose(HWND form)
{
    // The host threads of a running scan go on and count; the watch thread
    // gives the Network button back when the last has.
    formClose(form, 0);
    return 1;
}

void netScanOnMenuCommand(HWND form, int id)
{
    switch (id) {
    case IDM_NETSCAN_PING:
        if (int row = markedRow(); row >= 0)
            netScanPing(row);
        break;
    case IDM_NETSCAN_EDIT:
        if (SendMessageA(netScanList, LVM_GETSELECTEDCOUNT, 0, 0) > 0)
            netScanEditDevices(form);
        break;
    case IDM_NETSCAN_USE_SELECTED:
        if (int row = markedRow(); row >= 0)
            controlSetText(mainTargetBox, listViewGetSubItemText(netScanList, row, kNetScanColumnIp));
        break;
    default:
        break;
    }
}

void netScanOnItemActivate(HWND form) { netScanEditDevices(form); }

void netScanOnColumnClick(const NMLISTVIEW& click) { listSortByColumn(click.hdr.hwndFrom, click.iSubItem); }

DWORD WINAPI netScanHostThread(LPVOID param)
{
    const int host = static_cast<int>(reinterpret_cast<INT_PTR>(param));
    const std::string ip = netScanHostAddress(scanLocalAddress, host);
    const std::string mac = arpLookupMac(ip);
    netScanResults[static_cast<std::size_t>(host)] = mac.empty() ? std::string() : netScanEntry(ip, mac, dnsReverseLookup(ip));
    ++netScanDoneCount;
    return 0;
}

DWORD WINAPI netScanWatchThread(LPVOID param)
{
    const int scan = static_cast<int>(reinterpret_cast<INT_PTR>(param));
    networkButtonEnable(scanToolbar, false);
    Sleep(500);
    while (!netScanIsComplete(scanStartsEnded, scanStarted, netScanDoneCount))
        Sleep(100);
    networkButtonEnable(scanToolbar, true);
    int watched = scan;
    scanWatched.compare_exchange_strong(watched, 0);
    return 0;
}
