/*
 * Builds the configuration dialog's General page from a table of control specs and routes its
 * scroll, click and selection events to the handlers below. The form framework creates the
 * controls in table order, and then generalBuildExtra fills the test-type list and gives each bar
 * its range. Each scroll handler moves its bar through configBarScroll and writes the resulting
 * position, formatted, into the label beside the bar. The debug box and its label share the global
 * debugWindowOn flag with the debug window itself, so the box, the flag and the window must be
 * changed together.
 */
#include "ConfigGeneralPage.h"

#include "ConfigLabels.h"
#include "DebugWindow.h"
#include "MainWindow.h"

#include "controls.h"
#include "form.h"
#include "fw_base.h"

// Its address goes into generalPageSpec, just as each control's address goes into its ControlSpec,
// so the form fills it in; it stays null until the page is shown.
HWND configGeneralPage = nullptr;
HWND generalTestTypeBox, generalPacketSizeBar, generalPacketsBar, generalContinuousBar, generalWaitBar,
    generalBinaryBox, generalCacheBox, generalDeleteBox, generalPrintBox, generalUpdateBox, generalDebugBox,
    generalPacketsLabel, generalPacketsCaption, generalWaitLabel, generalContinuousLabel, generalPacketSizeLabel;

namespace {

// These controls belong to this page alone; nothing outside this file reads them.
HWND generalSeparator1, generalWaitCaption, generalTestTypeCaption, generalContinuousCaption, generalSeparator2,
    generalDebugLabel, generalSeparator3, generalSeparator4, generalNote, generalPacketSizeCaption;

constexpr const char* k8 = "Tahoma,8,0";
constexpr const char* k12 = "Tahoma,-12,0,0,0,400,0,0,0,0,3,2,1,34";
constexpr const char* k11 = "Tahoma,-11,0,0,0,400,0,0,0,0,3,2,1,34";
constexpr const char* k11Italic = "Tahoma,-11,0,0,0,400,1,0,0,0,3,2,1,34";
constexpr const char* kSans = "MS Sans Serif,-11,0,0,0,400,0,0,0,0,1,2,1,34";
constexpr ColourSpec kTextOnWindow{true, true, true, COLOR_WINDOWTEXT, COLOR_WINDOW};
constexpr ColourSpec kSeparatorColours{true, true, true, COLOR_BTNTEXT, COLOR_INACTIVECAPTION};
// Each bar's page size is set to 1 in barSetUp, so one scroll step moves exactly one value.
constexpr DWORD kBar = WS_VISIBLE | WS_TABSTOP | SBS_HORZ;
constexpr DWORD kCheck = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX | BS_LEFT | BS_VCENTER | BS_NOTIFY;
constexpr DWORD kStatic = WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | SS_NOTIFY;
constexpr DWORD kSeparator = kStatic | SS_SUNKEN;
constexpr DWORD kValue = kStatic | SS_LEFT;
// Captions are right-aligned and values left-aligned, so each pair sits against its bar: a caption
// at x 10 and 173 wide ends at 183, and the bars start at 188.
constexpr DWORD kCaption = kStatic | SS_RIGHT;

// In the order of creation, which is the Tab order. The test-type box is
// 200 high so that its list drops down that far.
const ControlSpec generalControls[] = {
    {"COMBOBOX", &generalTestTypeBox, IDC_GENERAL_TEST_TYPE, "", 188, 61, 115, 200, WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, WS_EX_CLIENTEDGE, k8, true, kTextOnWindow, "", ""},
    {"SCROLLBAR", &generalPacketSizeBar, IDC_GENERAL_PACKET_SIZE_BAR, "", 188, 103, 115, 16, kBar, 0, "", false, kNoColours, "", ""},
    {"SCROLLBAR", &generalPacketsBar, IDC_GENERAL_PACKETS_BAR, "", 188, 123, 115, 16, kBar, 0, "", false, kNoColours, "", ""},
    {"SCROLLBAR", &generalContinuousBar, IDC_GENERAL_CONTINUOUS_BAR, "", 188, 143, 115, 16, kBar, 0, "", false, kNoColours, "", ""},
    {"SCROLLBAR", &generalWaitBar, IDC_GENERAL_WAIT_BAR, "", 188, 163, 115, 16, kBar, 0, "", false, kNoColours, "", ""},
    {"BUTTON", &generalBinaryBox, IDC_GENERAL_BINARY, "Binary Display Mode (1MB = 1,048,576 Bytes)", 14, 201, 308, 16, kCheck, 0, k12, true, kLabelColours, "", ""},
    {"BUTTON", &generalCacheBox, IDC_GENERAL_CACHE, "Bypass drive's write caching when testing to a folder", 14, 217, 308, 16, kCheck, 0, k12, true, kLabelColours, "", ""},
    {"BUTTON", &generalDeleteBox, IDC_GENERAL_DELETE, "Delete test file from server when test is finished", 14, 233, 308, 16, kCheck, 0, k12, true, kLabelColours, "", ""},
    {"BUTTON", &generalPrintBox, IDC_GENERAL_PRINT, "Print help section on printed results report", 14, 249, 308, 16, kCheck, 0, k12, true, kLabelColours, "", ""},
    {"BUTTON", &generalUpdateBox, IDC_GENERAL_UPDATE, "Check for update online at startup", 14, 281, 309, 16, kCheck, 0, k11, true, kLabelColours, "", ""},
    {"BUTTON", &generalDebugBox, IDC_GENERAL_DEBUG, "Debug Window -", 14, 297, 95, 16, kCheck, 0, k11, true, kLabelColours, "", ""},
    {"STATIC", &generalSeparator1, IDC_GENERAL_SEPARATOR1, "", 14, 93, 328, 2, kSeparator, 0, kSans, true, kSeparatorColours, "", ""},
    {"STATIC", &generalPacketsLabel, IDC_GENERAL_PACKETS_LABEL, "", 307, 123, 40, 16, kValue, 0, kSans, true, kLabelColours, "", ""},
    {"STATIC", &generalPacketsCaption, IDC_GENERAL_PACKETS_CAPTION, kPacketsCaption, 10, 125, 173, 16, kCaption, 0, k12, true, kLabelColours, "", ""},
    {"STATIC", &generalWaitCaption, IDC_GENERAL_WAIT_CAPTION, "Wait time between tests (10):", 10, 165, 173, 16, kCaption, 0, k12, true, kLabelColours, "", ""},
    {"STATIC", &generalWaitLabel, IDC_GENERAL_WAIT_LABEL, "", 308, 167, 60, 16, kValue, 0, kSans, true, kLabelColours, "", ""},
    {"STATIC", &generalTestTypeCaption, IDC_GENERAL_TEST_TYPE_CAPTION, "Test Type (Successive):", 10, 63, 173, 16, kCaption, 0, k12, true, kLabelColours, "", ""},
    {"STATIC", &generalContinuousLabel, IDC_GENERAL_CONTINUOUS_LABEL, "", 308, 145, 40, 16, kValue, 0, kSans, true, kLabelColours, "", ""},
    {"STATIC", &generalContinuousCaption, IDC_GENERAL_CONTINUOUS_CAPTION, "Continuous Mode (Off):", 10, 145, 173, 16, kCaption, 0, k12, true, kLabelColours, "", ""},
    {"STATIC", &generalPacketSizeLabel, IDC_GENERAL_PACKET_SIZE_LABEL, "", 308, 101, 40, 16, kValue, 0, kSans, true, kLabelColours, "", ""},
    {"STATIC", &generalSeparator2, IDC_GENERAL_SEPARATOR2, "", 14, 321, 328, 2, kSeparator, 0, kSans, true, kSeparatorColours, "", ""},
    {"STATIC", &generalDebugLabel, IDC_GENERAL_DEBUG_LABEL, "(behind the scenes info for troubleshooting)", 110, 297, 231, 16, kValue, 0, k11Italic, true, kLabelColours, "", ""},
    {"STATIC", &generalSeparator3, IDC_GENERAL_SEPARATOR3, "", 14, 193, 328, 2, kSeparator, 0, kSans, true, kSeparatorColours, "", ""},
    {"STATIC", &generalSeparator4, IDC_GENERAL_SEPARATOR4, "", 14, 273, 328, 2, kSeparator, 0, kSans, true, kSeparatorColours, "", ""},
    {"STATIC", &generalNote, IDC_GENERAL_NOTE, "Remember that the testing time will vary greatly depending on the size of the packet/stream and the number of packets/streams to test.  The values inside the () are the default settings.", 12, 7, 340, 48, kValue, 0, k11, true, kLabelColours, "", ""},
    {"STATIC", &generalPacketSizeCaption, IDC_GENERAL_PACKET_SIZE_CAPTION, "Test Packet Size (1 MB):", 10, 105, 173, 16, kCaption, 0, k12, true, kLabelColours, "", ""},
};

// Gives a bar its range and puts its thumb at 1. With nPage 1 the highest reachable position
// equals nMax (nMax - nPage + 1). A bar whose minimum is above 1, such as the wait bar at 2..119,
// has the position kept within its range by SetScrollInfo.
void barSetUp(HWND bar, int minimum, int maximum)
{
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = minimum;
    si.nMax = maximum;
    si.nPage = 1;
    si.nPos = 1;
    SetScrollInfo(bar, SB_CTL, &si, TRUE);
}

// Item indexes 0 and 1 are the cases that testTypeSelChange switches on. The bar positions set
// here are only starting points, because configFormOnCreate afterwards moves every bar to the
// stored setting.
void generalBuildExtra(HWND, CWindow&)
{
    for (const char* item : {"Successive", "Simultaneous"})
        comboSetItemData(generalTestTypeBox, comboAddItem(generalTestTypeBox, item), 0);
    comboSetCurSel(generalTestTypeBox, 0);
    barSetUp(generalPacketSizeBar, 1, kPacketSizeEntries);
    barSetUp(generalPacketsBar, 1, 190);
    // Position 0 on this bar means continuous mode is off, and continuousModeScroll and
    // configFormOnCreate both disable the wait controls for it.
    barSetUp(generalContinuousBar, 0, 25);
    barSetUp(generalWaitBar, 2, 119);
    controlSetFocus(generalTestTypeBox);
}

// Handles WM_HSCROLL by the sending bar's control id and WM_COMMAND by id and notification code.
// Every path returns 0.
LRESULT generalOnEvent(const FormEvent& e)
{
    if (e.msg == WM_HSCROLL) {
        // The scroll message carries the bar's handle; its low word is the code.
        const int code = LOWORD(e.wp), thumb = HIWORD(e.wp);
        switch (GetDlgCtrlID(e.control)) {
        case IDC_GENERAL_PACKET_SIZE_BAR: packetSizeScroll(code, thumb); break;
        case IDC_GENERAL_CONTINUOUS_BAR: continuousModeScroll(code, thumb); break;
        case IDC_GENERAL_PACKETS_BAR: packetCountScroll(code, thumb); break;
        case IDC_GENERAL_WAIT_BAR: waitTimeScroll(code, thumb); break;
        }
        return 0;
    }
    if (e.msg != WM_COMMAND)
        return 0;
    // The debug label can report STN_CLICKED only because the kStatic style includes SS_NOTIFY.
    if (e.id == IDC_GENERAL_DEBUG && e.code == BN_CLICKED)
        debugWindowToggle();
    else if (e.id == IDC_GENERAL_DEBUG_LABEL && e.code == STN_CLICKED)
        debugWindowLabelClick();
    else if (e.id == IDC_GENERAL_TEST_TYPE && e.code == CBN_SELCHANGE)
        testTypeSelChange();
    return 0;
}

// The page is a hidden child window (SW_HIDE), and the dialog's tab handling shows it and places
// it over the tab area.
const FormSpec generalPageSpec = {
    "FORM_TARNWELL_CONFIGTWL1_CLASS", "Advanced Configuration P1", 0, 0, 363, 333,
    WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT, "IMAGE_MMCNDMGR_30590", false, SW_HIDE,
    generalControls, &configGeneralPage, configGeneralPageWndProc, configGeneralPageControlProc, generalBuildExtra,
    nullptr, generalOnEvent, nullptr, nullptr,
};

} // namespace

INT_PTR configGeneralPageShow(HWND parent, int, INT_PTR userValue)
{
    // A page is always a modeless child of the dialog.
    return formShow(generalPageSpec, parent, 0, userValue);
}

LRESULT CALLBACK configGeneralPageWndProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    return formWindowProc(generalPageSpec, h, m, w, l);
}

LRESULT CALLBACK configGeneralPageControlProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    return formControlProc(generalPageSpec, h, m, w, l);
}

// Reads the bar's full state so that scrollNewPosition can see the current position and page size.
// Only range, page and position are written back. The position is then read back from the bar, not
// taken from the computed value, so a value past the end, such as 191 on the 1..190 packets bar,
// comes back as 190.
int configBarScroll(HWND bar, int code, int thumb)
{
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    GetScrollInfo(bar, SB_CTL, &si);
    si.nPos = scrollNewPosition(code, si.nPos, static_cast<int>(si.nPage), thumb);
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    // The bar keeps the position within its range.
    SetScrollInfo(bar, SB_CTL, &si, TRUE);
    return GetScrollPos(bar, SB_CTL);
}

void packetSizeScroll(int code, int thumb)
{
    // The bar's positions run from 1 to kPacketSizeEntries, and packetSizeLabel turns the
    // position, as text, into the size shown.
    int position = configBarScroll(generalPacketSizeBar, code, thumb);
    controlSetText(generalPacketSizeLabel, packetSizeLabel(std::to_string(position)));
}

void packetCountScroll(int code, int thumb)
{
    controlSetText(generalPacketsLabel, packetCountLabel(configBarScroll(generalPacketsBar, code, thumb)));
}

void continuousModeScroll(int code, int thumb)
{
    // The label is rewritten before the wait controls change state, so the label always matches
    // the bar even when the wait controls are disabled.
    int position = configBarScroll(generalContinuousBar, code, thumb);
    controlSetText(generalContinuousLabel, continuousModeLabel(position));
    // The wait between tests matters only when tests repeat.
    for (HWND h : {generalWaitBar, generalWaitLabel})
        position == 0 ? controlDisable(h) : controlEnable(h);
}

void waitTimeScroll(int code, int thumb)
{
    controlSetText(generalWaitLabel, waitTimeLabel(configBarScroll(generalWaitBar, code, thumb)));
}

// Index 0 restores the packets caption and the 1..190 range but leaves the label as it is; a value
// of 25 or less is valid in both ranges.
void testTypeSelChange()
{
    switch (comboGetCurSel(generalTestTypeBox)) {
    case 0:
        controlSetText(generalPacketsCaption, kPacketsCaption);
        scrollBarSetRange(generalPacketsBar, 1, 190, TRUE);
        break;
    case 1:
        // Simultaneous mode is taken only after a Yes to the question.
        if (msgBox(kSimultaneousQuestion, kSimultaneousQuestionCaption, MB_YESNO | MB_ICONINFORMATION,
                   configGeneralPage) == IDYES) {
            controlSetText(generalPacketsCaption, kStreamsCaption);
            // The label, not the bar, is what Ok reads, so a count above the new limit is capped
            // there: a label of 100 becomes 25. Shrinking the range then clamps the bar's thumb to
            // match.
            if (numberRead(controlGetText(generalPacketsLabel)) > 25)
                controlSetText(generalPacketsLabel, "25");
            scrollBarSetRange(generalPacketsBar, 1, 25, TRUE);
        } else {
            // Selected this way the box sends no notification: caption and range stay.
            comboSetCurSelRaw(generalTestTypeBox, 0);
        }
        break;
    }
}

// The flag is cleared before the window is closed. Because the flag is already 0, the debug
// window's WM_DESTROY handler skips generalDebugBoxShowClosed, and the box keeps the state the
// user just set. Opening sets the flag first, so a later destroy by any other means does untick
// the box.
void debugWindowToggle()
{
    if (debugWindowOn == 1) {
        debugWindowOn = 0;
        formClose(debugWindow, 0);
    } else {
        debugWindowOn = 1;
        debugFormShow(mainWindow, 0, 0);
    }
}

void generalDebugBoxShowClosed() { controlSetCheck(generalDebugBox, 0); }

// A click on the label does not change the box, so the box is first set to the state the toggle is
// about to produce. With the flag at 0 the box is ticked and the window opens; with the flag at 1
// it is unticked and the window closes.
void debugWindowLabelClick()
{
    controlSetCheck(generalDebugBox, debugWindowOn == 0 ? 1 : 0);
    debugWindowToggle();
}
