/*
 * Builds and runs the server's main window and wires its controls and messages to the listener,
 * the log and the WAN lookup. A control table and a form spec are handed to the form framework,
 * which calls back into the create, event and message handlers here. On create, the settings file
 * is located first, because the port, the two switches and both file paths are read from it or
 * placed beside it. Then the NIC list is filled, the WAN lookup is started and listening begins,
 * in that order. Timers and posted log messages are routed to the listener and the log, and every
 * other message goes to serverAcceptClient.
 */
#include "ServerWindow.h"

#include "ServerFramework.h"
#include "ServerGlobals.h"
#include "ServerHelpWindow.h"
#include "ServerListener.h"
#include "ServerLog.h"
#include "ServerText.h"
#include "ServerWan.h"
#include "ServerWanText.h"

#include "controls.h"
#include "form.h"
#include "inifile.h"
#include "sysinfo.h"

#include <winsock2.h>
#include <shlobj.h>

#include <cstring>

// Set by the form framework through the spec's window pointer; the log posts WM_SERVER_LOG to this
// handle.
HWND serverMainWindow = nullptr;
// Each handle is named by address in serverMainControls, so the form can store it when it creates
// that control; entries given nullptr keep no handle.
HWND serverStatusGroup, serverWanLabel, serverLogCheck, serverTableCheck, serverPortEdit, serverNicCombo,
    serverLogList, serverTestsLabel, serverHitsLabel, serverStatusLine, serverLiveLabel, serverVersionLabel,
    serverHelpIcon;

namespace {

// A font description string in the framework's format, passed through unchanged to the controls
// that use it.
constexpr const char* kFontSmall = "MS Sans Serif,-11,0,0,0,400,0,0,0,0,1,2,1,34";
constexpr const char* kFontStatus = "MS Sans Serif,8,0";
constexpr DWORD kLabel = SS_LEFT;
constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;
constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;

// clang-format off
const ControlSpec serverMainControls[] = {
    {"BUTTON", &serverStatusGroup, IDC_SERVER_STATUS_GROUP, "Server Status", 8, 2, 367, 34, WS_VISIBLE | BS_GROUPBOX, WS_EX_TRANSPARENT, kFontStatus, false, kNoColours, "", ""},
    {"STATIC", &serverWanLabel, IDC_SERVER_WAN_LABEL, kWanAcquiringText, 239, 18, 130, 16, WS_VISIBLE | kLabel, 0, kFontSmall, false, kLabelColours, "", ""},
    {"BUTTON", nullptr, IDC_SERVER_FILES_GROUP, "", 259, 282, 170, 62, WS_VISIBLE | BS_GROUPBOX, WS_EX_TRANSPARENT, kFontSmall, false, kNoColours, "", ""},
    {"STATIC", nullptr, IDC_SERVER_IP_LABEL, "IP:", 14, 287, 13, 16, WS_VISIBLE | kLabel, 0, kFontSmall, false, kLabelColours, "", ""},
    {"BUTTON", &serverLogCheck, IDC_SERVER_LOG_CHECK, "Keep Log File", 264, 296, 88, 16, WS_VISIBLE | kCheck, 0, kFontSmall, false, kLabelColours, "", ""},
    {"BUTTON", &serverTableCheck, IDC_SERVER_TABLE_CHECK, "Results Table", 264, 320, 88, 16, WS_VISIBLE | kCheck, 0, kFontSmall, false, kLabelColours, "", ""},
    {"BUTTON", nullptr, IDC_SERVER_VIEW_LOG, "View Log", 360, 294, 65, 22, WS_VISIBLE | kButton, 0, kFontSmall, false, kNoColours, "", ""},
    {"BUTTON", nullptr, IDC_SERVER_VIEW_TABLE, "View Table", 360, 318, 65, 22, WS_VISIBLE | kButton, 0, kFontSmall, false, kNoColours, "", ""},
    {"BUTTON", nullptr, IDC_SERVER_QUIT, "Quit Server", 156, 295, 88, 24, WS_VISIBLE | kButton, 0, kFontSmall, false, kNoColours, "", ""},
    {"EDIT", &serverPortEdit, IDC_SERVER_PORT_EDIT, "0", 72, 307, 53, 18, WS_VISIBLE | ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, kFontSmall, false, kNoColours, "", ""},
    {"COMBOBOX", &serverNicCombo, IDC_SERVER_NIC_COMBO, "", 30, 283, 95, 21, WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, kFontSmall, false, kNoColours, "", ""},
    {"BUTTON", nullptr, IDC_SERVER_RESET, "Reset Server", 40, 327, 88, 20, WS_VISIBLE | kButton, 0, kFontSmall, false, kNoColours, "", ""},
    {"BUTTON", &serverHelpIcon, IDC_SERVER_HELP_ICON, "", 384, 8, 40, 24, WS_VISIBLE | BS_ICON | kButton, 0, "", false, kNoColours, "", ""},
    {"LISTBOX", &serverLogList, IDC_SERVER_LOG_LIST, "", 8, 47, 415, 214, WS_VISIBLE | LBS_NOSEL | LBS_NOINTEGRALHEIGHT | WS_VSCROLL, WS_EX_CLIENTEDGE, kFontSmall, false, kNoColours, "", ""},
    {"STATIC", nullptr, IDC_SERVER_TESTS_CAPTION, "Tests:", 270, 263, 29, 16, WS_VISIBLE | kLabel, 0, kFontSmall, false, kLabelColours, "", ""},
    {"STATIC", &serverTestsLabel, IDC_SERVER_TESTS_LABEL, "0", 304, 263, 38, 14, WS_VISIBLE | kLabel, 0, kFontSmall, false, kLabelColours, "", ""},
    {"STATIC", &serverHitsLabel, IDC_SERVER_HITS_LABEL, "0", 372, 263, 50, 14, WS_VISIBLE | kLabel, 0, kFontSmall, false, kLabelColours, "", ""},
    {"STATIC", nullptr, IDC_SERVER_HITS_CAPTION, "Hits:", 348, 263, 23, 16, WS_VISIBLE | kLabel, 0, kFontSmall, false, kLabelColours, "", ""},
    {"BUTTON", nullptr, IDC_SERVER_NIC_GROUP, "Listening NIC + Port", 8, 263, 124, 90, WS_VISIBLE | BS_GROUPBOX, WS_EX_TRANSPARENT, kFontSmall, false, kNoColours, "", ""},
    {"STATIC", &serverStatusLine, IDC_SERVER_STATUS_LINE, "", 16, 18, 220, 16, WS_VISIBLE | SS_LEFTNOWORDWRAP, 0, kFontStatus, false, kLabelColours, "", ""},
    {"STATIC", &serverLiveLabel, IDC_SERVER_LIVE_LABEL, "0", 240, 263, 21, 14, WS_VISIBLE | kLabel, 0, kFontSmall, false, kLabelColours, "", ""},
    {"STATIC", nullptr, IDC_SERVER_LIVE_CAPTION, "Live Connections:", 150, 263, 86, 16, WS_VISIBLE | kLabel, 0, kFontSmall, false, kLabelColours, "", ""},
    {"STATIC", nullptr, IDC_SERVER_PORT_LABEL, "Port:", 44, 309, 24, 16, WS_VISIBLE | kLabel, 0, kFontSmall, false, kLabelColours, "", ""},
    {"STATIC", nullptr, IDC_SERVER_HELP_LABEL, "Help", 392, 32, 28, 16, WS_VISIBLE | kLabel, 0, kFontSmall, false, kLabelColours, "", ""},
    {"STATIC", &serverVersionLabel, IDC_SERVER_VERSION_LABEL, "Label1", 220, 353, 210, 16, WS_VISIBLE | SS_RIGHT, 0, kFontSmall, false, kLabelColours, "", ""},
};
// clang-format on

LRESULT serverMainFormOnEvent(const FormEvent& e);
// Declared ahead because serverMainFormSpec names both handlers before their bodies appear.
LRESULT serverMainFormOnMessage(HWND form, UINT msg, WPARAM wp, LPARAM lp);

// The spec ties together the class name, title, 440 by 404 size, styles, the control table, the
// main window pointer and the callbacks below.
const FormSpec serverMainFormSpec = {
    "FORM_TWL_SERVER_MAINTWLS_CLASS", "Tarnwell Server", 0, 0, 440, 404,
    WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX |
        WS_MAXIMIZEBOX,
    WS_EX_CONTROLPARENT | WS_EX_WINDOWEDGE, "IMAGE_GENERAL", true, SW_SHOWNORMAL, serverMainControls,
    &serverMainWindow, serverMainFormWndProc, serverMainFormControlProc, nullptr, serverMainFormOnCreate,
    serverMainFormOnEvent, serverMainFormOnMessage, nullptr,
};

// Only button clicks are handled here; returning 1 marks a click as handled, and 0 leaves the
// event to the framework.
LRESULT serverMainFormOnEvent(const FormEvent& e)
{
    if (e.msg != WM_COMMAND || e.code != BN_CLICKED)
        return 0;
    switch (e.id) {
    case IDC_SERVER_QUIT:
        serverQuitClick();
        return 1;
    case IDC_SERVER_HELP_ICON:
        serverHelpClick();
        return 1;
    case IDC_SERVER_RESET:
        serverResetClick();
        return 1;
    // A click on either check box reaches its toggle after the box's state has already flipped, so
    // the toggle reads the new state.
    case IDC_SERVER_LOG_CHECK:
        serverLogFileToggle();
        return 1;
    case IDC_SERVER_VIEW_LOG:
        serverLogViewClick();
        return 1;
    case IDC_SERVER_TABLE_CHECK:
        resultsTableToggle();
        return 1;
    case IDC_SERVER_VIEW_TABLE:
        resultsTableViewClick();
        return 1;
    }
    return 0;
}

// Returning 1 means the message was handled here.
LRESULT serverMainFormOnMessage(HWND form, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_TIMER:
        // The two-second tick is set in serverMainFormOnCreate.
        if (wp == IDT_SERVER_TICK) {
            serverTimerTick();
            return 1;
        }
        if (wp == IDT_SERVER_ACCEPT) {
            serverAcceptRoundTimer();
            return 1;
        }
        if (wp == IDT_SERVER_SHOW) {
            // IDT_SERVER_SHOW is a one-shot wait set by serverLogShowPosted, so it is killed
            // before it can fire again. serverLogShow then clears the posted mark, which lets
            // sessions post again.
            KillTimer(form, IDT_SERVER_SHOW);
            serverLogShow();
            return 1;
        }
        return 0;
    // Posted by the log from any thread; serverLogShowPosted shows now or defers by up to 100 ms.
    case WM_SERVER_LOG:
        serverLogShowPosted(form);
        return 1;
    // The close box goes through the same stop and listen close as the Quit button.
    case WM_CLOSE:
        serverMainFormOnClose();
        return 1;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    // Every message not handled above reaches the listener, which picks out the ones that concern
    // accepting clients.
    return serverAcceptClient(form, msg, wp, lp);
}

// Looked up by iniFileLocate in the program folder and in the AppData folder.
constexpr const char* kServerSettingsFileName = "TWLS_Settings.ini";

// Fits the window to the size serverWindowSizeFor gives for the running Windows edition.
// SetWindowPos is called only when that size differs, and it keeps the position and the z-order.
void serverWindowSizeAdjust(HWND form)
{
    RECT r;
    GetWindowRect(form, &r);
    SIZE now{r.right - r.left, r.bottom - r.top};
    SIZE size = serverWindowSizeFor(serverWindowsEditionText(), now);
    if (size.cx != now.cx || size.cy != now.cy)
        SetWindowPos(form, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void serverNicListFill()
{
    // Read before the list is rebuilt, so that a previously chosen address can be selected again.
    std::string saved = iniRead(serverSettingsFilePath, "Settings", "IP", "0");
    // Reset first: when the look-up fails, the count stays 0 and the combo stays empty.
    nicAddressCount = 0;
    hostent* host = gethostbyname(serverHostName.c_str());
    if (!host || host->h_addrtype != AF_INET)
        return;
    // Takes at most kNicAddressMax addresses. The host's list ends with a null entry, which stops
    // the loop earlier.
    for (int k = 0; k < kNicAddressMax && host->h_addr_list[k]; ++k) {
        const unsigned char* b = reinterpret_cast<const unsigned char*>(host->h_addr_list[k]);
        NicAddress& nic = nicAddresses[k];
        nic.text = std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." +
                   std::to_string(b[3]);
        std::memcpy(&nic.address, b, sizeof nic.address);
        // Raised with each address, so the count always matches the entries already filled.
        nicAddressCount = k + 1;
        comboAddItem(serverNicCombo, nic.text);
        if (k == 0 || nic.text == saved)
            comboSetCurSel(serverNicCombo, k);
    }
}

} // namespace

// The three entry points pass serverMainFormSpec to the framework, which dispatches to the
// handlers in this file.
INT_PTR serverMainFormShow(HWND parent, int modal, INT_PTR userValue)
{
    return formShow(serverMainFormSpec, parent, modal, userValue);
}

LRESULT CALLBACK serverMainFormWndProc(HWND window, UINT msg, WPARAM wp, LPARAM lp)
{
    return formWindowProc(serverMainFormSpec, window, msg, wp, lp);
}

LRESULT CALLBACK serverMainFormControlProc(HWND window, UINT msg, WPARAM wp, LPARAM lp)
{
    return formControlProc(serverMainFormSpec, window, msg, wp, lp);
}

LRESULT serverMainFormOnCreate(HWND form, INT_PTR)
{
    // What the table cannot say: the port box's margins and length (none),
    // the list's drop-down height, the help icon and the first focus.
    SendMessageA(serverPortEdit, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
    // A limit of 0 removes the edit's length limit, as noted above.
    SendMessageA(serverPortEdit, EM_LIMITTEXT, 0, 0);
    {
        // Scaled as the form scales its controls: by the screen's DPI.
        CWindowRef cw(CWindow::create());
        // Without a CWindow the scale is 1, so the drop-down gets its unscaled 95 by 200.
        float sx = cw ? cw->cwindowGetScaleX() : 1.0f, sy = cw ? cw->cwindowGetScaleY() : 1.0f;
        SetWindowPos(serverNicCombo, nullptr, 0, 0, cwindowScale(95, sx), cwindowScale(200, sy),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // LR_SHARED: the icon is a shared resource and is not freed here.
    HANDLE icon = LoadImageA(appInfo.instance, "IMAGE_SHELL32_24", IMAGE_ICON, 16, 16, LR_SHARED);
    SendMessageA(serverHelpIcon, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));

    serverGreetingPrefix = std::string("Connected to TWL Server v") + kServerVersion + ".  Your IP address is ";
    serverWindowSizeAdjust(form);
    // Must come before every iniRead below, and before the log and table paths, which are placed
    // in the same folder.
    serverSettingsFilePath =
        iniFileLocate(appInfo.folder, specialFolderPath(CSIDL_APPDATA), "Kestrova\\TWL Server", kServerSettingsFileName);
    // First run: the defaults are written once, so the reads below find port 4456 and both
    // switches off.
    if (!iniSectionExists(serverSettingsFilePath, "Settings")) {
        iniWrite(serverSettingsFilePath, "Settings", "Port", "4456");
        iniWrite(serverSettingsFilePath, "Settings", "Logging", "0");
        iniWrite(serverSettingsFilePath, "Settings", "Table", "0");
    }
    serverVersionText = std::string("Version ") + kServerVersion;
    controlSetText(serverVersionLabel, serverVersionText + "  " + appInfo.copyright);
    serverWaitingText = "TWL Server is Waiting.";
    controlSetText(serverPortEdit, iniRead(serverSettingsFilePath, "Settings", "Port", "4456"));
    std::string folder = fileFolderOf(serverSettingsFilePath);
    serverLogFilePath = folder + "TWL Server Log.txt";
    resultsTableFilePath = folder + "TWL Results Table.txt";
    // Only the check box is ticked here; the file switch itself is handled by serverLogFileToggle
    // on a click.
    if (iniRead(serverSettingsFilePath, "Settings", "Logging", "0") == "1")
        controlSetCheck(serverLogCheck, 1);
    if (iniRead(serverSettingsFilePath, "Settings", "Table", "0") == "1")
        controlSetCheck(serverTableCheck, 1);
    // serverNicListFill resolves serverHostName, so the host name is read first. If gethostname
    // fails, the name is left as it was.
    char host[256] = {};
    if (gethostname(host, sizeof host) == 0)
        serverHostName = host;
    serverNicListFill();
    // The WAN lookup runs on its own thread and fills serverWanLabel later, so it does not hold up
    // listening.
    wanAddressLookupStart();
    serverListenStart();

    if (WindowData* wd = windowDataOf(form)) {
        wd->lastFocused = serverLogCheck;
        // The timer id is kept in the window data. WM_TIMER with this id drives serverTimerTick
        // every 2000 ms.
        wd->timerId = SetTimer(form, IDT_SERVER_TICK, 2000, nullptr);
    }
    SetFocus(serverLogCheck);
    return 0;
}

LRESULT serverMainFormOnClose()
{
    return serverQuitClick();
}

LRESULT serverQuitClick()
{
    // The stop comes before the listen close, which comes before the form closes.
    serverStop();
    serverListenClose();
    formClose(serverMainWindow, 0);
    return 0;
}

LRESULT serverResetClick()
{
    // The same stop and close as Quit, followed by a fresh serverListenStart with the window left
    // open.
    serverStop();
    serverListenClose();
    serverListenStart();
    return 0;
}

LRESULT serverHelpClick()
{
    serverHelpFormShow(serverMainWindow, 0, 0);
    return 0;
}
