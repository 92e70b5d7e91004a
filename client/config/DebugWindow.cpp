#include "DebugWindow.h"

#include "ConfigGeneralPage.h"
#include "DebugLines.h"
#include "MainWindow.h"
#include "Settings.h"
#include "Timer.h"
#include "Version.h"

#include "controls.h"
#include "form.h"
#include "sysinfo.h"

int debugWindowOn = 0;
HWND debugList = nullptr;
HWND debugWindow = nullptr;

namespace {

HWND debugCopyButton;

constexpr const char* kFont = "MS Sans Serif,-11,0,0,0,400,0,0,0,0,1,2,1,34";
constexpr ColourSpec kListColours{true, true, true, COLOR_WINDOWTEXT, COLOR_WINDOW};
constexpr const char* kNetworkCardsKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\NetworkCards\\";
constexpr const char* kProcessorKey = "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";
// Lines wider than the list can be scrolled to; not scaled.
constexpr int kListExtent = 640;

const ControlSpec debugControls[] = {
    {"BUTTON", &debugCopyButton, IDC_DEBUG_COPY, "Copy to  Clipboard", 184, 280, 120, 24,
     WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_CENTER | BS_VCENTER | BS_NOTIFY, 0, kFont, true, kNoColours, "", ""},
    {"LISTBOX", &debugList, IDC_DEBUG_LIST, "", 0, 0, 488, 277,
     WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | LBS_NOTIFY | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT | LBS_NOSEL,
     WS_EX_CLIENTEDGE, kFont, true, kListColours, "", ""},
};

LRESULT debugFormOnEvent(const FormEvent& e)
{
    if (e.msg == WM_COMMAND && e.id == IDC_DEBUG_COPY && e.code == BN_CLICKED)
        return debugCopyToClipboard();
    return 0;
}

// Closed by any means (Alt+F4 too) is closed as by the General page's box.
LRESULT debugFormOnMessage(HWND, UINT msg, WPARAM, LPARAM)
{
    if (msg == WM_DESTROY && debugWindowOn == 1) {
        debugWindowOn = 0;
        generalDebugBoxShowClosed();
    }
    return 0;
}

// The last line in view; a list without selection has no current line to show it.
void showLastLine()
{
    SendMessageA(debugList, LB_SETTOPINDEX, static_cast<WPARAM>(listBoxCount(debugList) - 1), 0);
}

// No system menu: the window has no close box, and only the General page's
// toggle opens and closes it.
const FormSpec debugFormSpec = {
    "FORM_TARNWELL_DEBUGTWL_CLASS", "Debug Window", 0, 0, 493, 333,
    WS_POPUP | WS_CAPTION | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
    WS_EX_TOOLWINDOW | WS_EX_CONTROLPARENT | WS_EX_WINDOWEDGE, nullptr, false, SW_SHOWNORMAL, debugControls,
    &debugWindow, debugFormWndProc, debugFormControlProc, nullptr, debugFormOnCreate, debugFormOnEvent,
    debugFormOnMessage, nullptr,
};

DebugSystemInfo debugSystemInfo()
{
    DebugSystemInfo info;
    info.versionText = appVersionText();
    info.editionText = windowsEditionText();
    info.computerName = controlGetText(mainComputerNameField);
    // Every index is tried: cards need not be numbered from 1 without gaps.
    for (int i = 1; i <= 99; ++i)
        info.networkCards.push_back(
            registryReadString(HKEY_LOCAL_MACHINE, kNetworkCardsKey + std::to_string(i), "Description", ""));
    info.ipAddress = controlGetText(mainIpAddressField);
    info.macAddress = controlGetText(mainMacAddressField);
    info.processorName = registryReadString(HKEY_LOCAL_MACHINE, kProcessorKey, "ProcessorNameString", "Unknown");
    info.highResolutionTimer = highResolutionTimer;
    info.timerFrequency = timerFrequency;
    info.timerPrecisionDigits = timerPrecisionDigits;
    info.timerOverhead = timerOverhead;
    // Read under the probe thread's lock: a window opened at once after the
    // start must not read a text the probe is replacing.
    info.timerProbeText = timerProbeTextGet();
    info.binaryDisplay = testSettings.BinaryDisplay;
    info.settingsWritable = settingsWritable;
    info.settingsFile = settingsFilePath;
    info.logFile = logFilePath;
    return info;
}

} // namespace

INT_PTR debugFormShow(HWND parent, int modal, INT_PTR userValue)
{
    return formShow(debugFormSpec, parent, modal, userValue);
}

LRESULT CALLBACK debugFormWndProc(HWND h, UINT m, WPARAM w, LPARAM l) { return formWindowProc(debugFormSpec, h, m, w, l); }
LRESULT CALLBACK debugFormControlProc(HWND h, UINT m, WPARAM w, LPARAM l) { return formControlProc(debugFormSpec, h, m, w, l); }

LRESULT debugFormOnCreate(HWND form, INT_PTR)
{
    listBoxSelect(debugList, -1);
    controlSetFocus(debugCopyButton);
    SetWindowPos(form, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    for (const std::string& line : debugInformationLines(debugSystemInfo()))
        listBoxAdd(debugList, line);
    SendMessageA(debugList, LB_SETHORIZONTALEXTENT, kListExtent, 0);
    return 0;
}

LRESULT debugCopyToClipboard()
{
    std::vector<std::string> lines;
    for (int i = 0, n = listBoxCount(debugList); i < n; ++i)
        lines.push_back(listBoxItemText(debugList, i));
    clipboardSetText(debugClipboardText(lines), debugWindow);
    return 0;
}

void debugTrace(const std::string& line)
{
    if (debugWindowOn == 1) {
        listBoxAdd(debugList, line);
        showLastLine();
    }
}

void debugTraceShowLast()
{
    if (debugWindowOn == 1)
        showLastLine();
}

bool debugTraceLastBegins(const std::string& text)
{
    if (debugWindowOn != 1)
        return false;
    int n = listBoxCount(debugList);
    return n > 0 && listBoxItemText(debugList, n - 1).compare(0, text.size(), text) == 0;
}
