/*
 * Defines the status window of a running test: writing and reading progress bars, a packet counter
 * and Cancel, which a countdown with End Testing later replaces. The shared form code builds the
 * window from the control table and form spec, filling the handles and statusWindow; button clicks
 * reach statusFormOnEvent, which sets testStatus or testStopRequest, flags shared with the test
 * run. statusProgressUpdate, called by the test run, refreshes the bars and counts from shared
 * counters and pumps messages so that clicks are handled while the test runs. The layout functions
 * use the handles, so they need the window to have been created.
 */
#include "StatusWindow.h"

#include "TestState.h"

#include "controls.h"
#include "form.h"
#include "fw_base.h"

#include <string>

// Stays null until the form is created; the form spec points at it.
HWND statusWindow = nullptr;

namespace {

HWND statusPacket, statusOf, statusPacketLabel, statusEndTesting, statusCountdown, statusCancel, statusReadBar,
    statusReadLabel, statusWriteLabel, statusWriteBar;

constexpr const char* kBig = "Tahoma,11,0";
constexpr const char* kSmall = "Tahoma,9,0";
constexpr DWORD kLabel = WS_VISIBLE | SS_NOTIFY;
constexpr DWORD kButton = WS_TABSTOP | BS_NOTIFY | BS_CENTER | BS_VCENTER;

// End Testing and the countdown label have no WS_VISIBLE, so they start hidden until
// statusFormLayoutCountdown shows them.
const ControlSpec statusControls[] = {
    {"STATIC", &statusPacket, IDC_STATUS_PACKET, "1", 68, 60, 25, 16, kLabel | SS_RIGHT, 0, kBig, true, kLabelColours, "", ""},
    {"STATIC", &statusOf, IDC_STATUS_OF, " of", 93, 60, 40, 16, kLabel, 0, kBig, true, kLabelColours, "", ""},
    {"STATIC", &statusPacketLabel, IDC_STATUS_PACKET_LABEL, "Packet:", 8, 60, 55, 16, kLabel, 0, kBig, true,
     kLabelColours, "", ""},
    {"BUTTON", &statusEndTesting, IDC_STATUS_END_TESTING, "End Testing", 206, 43, 82, 26, kButton, 0, kSmall, true,
     kNoColours, "", ""},
    {"STATIC", &statusCountdown, IDC_STATUS_COUNTDOWN, "Begin new test in ...", 12, 49, 200, 17, SS_NOTIFY, 0, kSmall,
     true, kLabelColours, "", ""},
    {"BUTTON", &statusCancel, IDC_STATUS_CANCEL, "Cancel", 206, 58, 82, 26, WS_VISIBLE | kButton, 0, kSmall, true,
     kNoColours, "", ""},
    {PROGRESS_CLASSA, &statusReadBar, IDC_STATUS_READ_BAR, "", 100, 32, 189, 16, WS_VISIBLE | PBS_SMOOTH,
     WS_EX_CLIENTEDGE, "", false, kNoColours, "", ""},
    {"STATIC", &statusReadLabel, IDC_STATUS_READ_LABEL, "Reading Progress:", 8, 32, 90, 16, kLabel, 0, kSmall, true,
     kLabelColours, "", ""},
    {"STATIC", &statusWriteLabel, IDC_STATUS_WRITE_LABEL, "Writing Progress:", 8, 8, 90, 16, kLabel, 0, kSmall, true,
     kLabelColours, "", ""},
    {PROGRESS_CLASSA, &statusWriteBar, IDC_STATUS_WRITE_BAR, "", 100, 8, 189, 16, WS_VISIBLE, WS_EX_CLIENTEDGE, "",
     false, kNoColours, "", ""},
};

LRESULT statusFormOnEvent(const FormEvent& e)
{
    // Only button clicks are acted on; every other event returns 0.
    if (e.msg != WM_COMMAND || e.code != BN_CLICKED)
        return 0;
    switch (e.id) {
    case IDC_STATUS_CANCEL:
        return statusFormCancel();
    case IDC_STATUS_END_TESTING:
        return statusFormEndTesting();
    }
    return 0;
}

const FormSpec statusFormSpec = {
    "FORM_TARNWELL_STATUSTWL_CLASS", "Status", 0, 0, 303, 116, 0x86C00000, 0x00010180, nullptr, false,
    SW_SHOWNORMAL, statusControls, &statusWindow, statusFormWndProc, statusFormControlProc, nullptr,
    statusFormOnCreate, statusFormOnEvent, nullptr, nullptr,
};

} // namespace

INT_PTR statusFormShow(HWND parent, int modal, INT_PTR userValue)
{
    return formShow(statusFormSpec, parent, modal, userValue);
}

LRESULT CALLBACK statusFormWndProc(HWND h, UINT m, WPARAM w, LPARAM l) { return formWindowProc(statusFormSpec, h, m, w, l); }
LRESULT CALLBACK statusFormControlProc(HWND h, UINT m, WPARAM w, LPARAM l) { return formControlProc(statusFormSpec, h, m, w, l); }

LRESULT statusFormOnCreate(HWND form, INT_PTR)
{
    // 50 and 30 device pixels from the main window's top-left corner.
    HWND owner = GetWindow(form, GW_OWNER);
    RECT r;
    // With no owner, or no owner rectangle, the window stays where the form code placed it.
    if (owner && GetWindowRect(owner, &r))
        SetWindowPos(form, nullptr, r.left + 50, r.top + 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return 0;
}

LRESULT statusFormCancel()
{
    testStatus = TestCancelled;
    return 0;
}

LRESULT statusFormEndTesting()
{
    testStopRequest = 1;
    return 0;
}

int statusPercent(long long done, long long total)
{
    // Rounds half to even and does not clamp: 1 of 8 gives 12, 3 of 8 gives 38; a total of 0 or
    // less gives 0.
    if (total <= 0)
        return 0;
    return static_cast<int>(roundHalfEven(100.0 * static_cast<double>(done) / static_cast<double>(total)));
}

void statusProgressUpdate()
{
    // The bars and counts are only touched while the window exists, but messages are pumped either
    // way.
    if (IsWindow(statusWindow)) {
        long long total = totalChunks;
        progressSetPos(statusWriteBar, statusPercent(writeChunksDone, total));
        progressSetPos(statusReadBar, statusPercent(readChunksDone, total));
        controlSetText(statusPacket, std::to_string(packetsStarted.load()));
        controlSetText(statusOf, " of " + std::to_string(packetsTimesStreams.load()));
    }
    pumpMessages();
}

void statusFormLayoutSimultaneous()
{
    // The counter then shows only packetsStarted, with no total beside it.
    controlShow(statusOf, SW_HIDE);
    controlSetText(statusPacketLabel, "Streams:");
}

void statusFormCountdownText(int secondsLeft)
{
    controlSetText(statusCountdown, "Begin new test in " + std::to_string(secondsLeft) + " seconds...");
}

void statusFormLayoutCountdown(int secondsLeft)
{
    // End Testing comes first and takes the window's focus, from Cancel, which
    // goes, or from the window itself, which a new window has.
    controlShow(statusEndTesting, SW_SHOW);
    controlShow(statusCountdown, SW_SHOW);
    controlPassFocus(statusWindow, statusEndTesting);
    for (HWND h : {statusCancel, statusWriteLabel, statusReadLabel, statusWriteBar, statusReadBar, statusPacket,
                   statusOf, statusPacketLabel})
        controlShow(h, SW_HIDE);
    // E.g. 5 shows "Begin new test in 5 seconds...".
    statusFormCountdownText(secondsLeft);
}
