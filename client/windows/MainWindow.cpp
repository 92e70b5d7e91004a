/*
 * Builds and runs the main test window: a rebar holding a seven-button toolbar, then every control
 * from the mainFormControls table, offset below the rebar, with each handle stored in a global
 * that other files share. On creation it finds the settings and log files, reads the command line
 * to choose a display mode and loads the settings, then posts WM_FORM_START. Its handler shows the
 * window, shows the command-line help, or applies a command-line option list and runs the test.
 * Button clicks go through mainFormOnEvent, and toolbar clicks through mainToolbarCommand, to
 * opening, saving and printing results, the network scan, help and configuration.
 * mainFormShownResults gathers what the window shows for saving and printing, and
 * mainFormShowOpenedResults puts a loaded file back on screen.
 */
#include "MainWindow.h"

#include "App.h"
#include "CommandLine.h"
#include "ConfigWindow.h"
#include "CsvLog.h"
#include "HelpTopics.h"
#include "HelpWindow.h"
#include "LogViewer.h"
#include "NetScanWindow.h"
#include "NumberPicture.h"
#include "ReportPrinter.h"
#include "ResultsEmail.h"
#include "ResultsFile.h"
#include "ResultsMath.h"
#include "Settings.h"
#include "TestRun.h"
#include "TestState.h"
#include "Timer.h"
#include "UpdateCheck.h"

#include "controls.h"
#include "form.h"
#include "fw_base.h"
#include "inifile.h"
#include "sysinfo.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shlobj.h>

// Handle of the main form; mainFormSpec gives its address to the form layer along with the
// procedures and callbacks.
HWND mainWindow = nullptr;
// Set in mainFormBuildToolbar, looked up again in mainFormOnCreate, and reset to null on
// WM_DESTROY and in mainFormHandlesClear. WM_SIZE tests mainRebar so that a resize after
// destruction never reaches a dead rebar.
HWND mainRebar = nullptr, mainToolbar = nullptr;
// Each handle is filled through the pointer in its mainFormControls entry when
// formBuildControlList runs, and mainFormHandlesClear nulls them all through the same table.
HWND mainStartButton, mainTargetBox, mainBrowseButton, mainAverageRadio, mainMaximumRadio, mainMinimumRadio,
    mainUnitsBox, mainLogButton, mainEmailButton, mainViewLogButton, mainLogResultsBox, mainClearResultsButton,
    mainExitButton, mainCountField, mainCountLabel, mainMacAddressField, mainDateField,
    mainWriteTimePerPacketField, mainTimeLabel, mainReadTimePerPacketField, mainStatusField, mainWriteSpeedField,
    mainReadSpeedField, mainIpAddressField, mainComputerNameField, mainVersionLabel, mainWriteBitsField,
    mainWriteBytesField, mainWriteTimeField, mainReadBytesField, mainReadBitsField, mainReadTimeField,
    mainPacketSizeField;

namespace {

// Labels and frames used only in this file; mainFormShownResults reads their captions back so a
// saved or printed report carries the labels as shown, such as "Streams:" after a simultaneous
// test.
HWND mainThroughputLabel, mainGroupBox, mainMacLabel, mainDateLabel, mainComputerLabel, mainTargetLabel,
    mainIpLabel, mainReadHeading, mainWriteHeading, mainStatusLabel, mainBytesLabel, mainPacketSizeLabel,
    mainTimeToCompleteLabel, mainBitsLabel;

constexpr const char* kCopyrightNotice = "Kestrova";
constexpr const char* kSmall = "Tahoma,-12,0,0,0,400,0,0,0,0,3,2,1,34";
constexpr const char* kSmallBold = "Tahoma,-12,0,0,0,700,0,0,0,0,3,2,1,34";
constexpr const char* kHeading = "Tahoma,-13,0,0,0,700,0,0,0,0,3,2,1,34";
constexpr const char* kLargeBold = "Tahoma,-16,0,0,0,700,0,0,0,0,3,2,1,34";
constexpr const char* k8 = "Tahoma,8,0";
constexpr const char* k9 = "Tahoma,9,0";
constexpr const char* k9Bold = "Tahoma,9,1";
constexpr ColourSpec kTextOnWindow{true, true, true, COLOR_WINDOWTEXT, COLOR_WINDOW};
constexpr ColourSpec kBlueOnFace{true, false, true, RGB(0, 0, 255), COLOR_BTNFACE};
constexpr ColourSpec kDarkRedOnFace{true, false, true, RGB(196, 0, 0), COLOR_BTNFACE};
// Style sets shared by the control table: kButton is a tab-stop push button that sends
// notifications, kRight is a right-aligned static label, and kField is a read-only edit that
// scrolls sideways.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kButton = kChild | WS_TABSTOP | BS_PUSHBUTTON | BS_NOTIFY | BS_CENTER;
constexpr DWORD kRadio = kChild | WS_TABSTOP | BS_AUTORADIOBUTTON;
constexpr DWORD kLabel = kChild | SS_NOTIFY | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
constexpr DWORD kRight = kLabel | SS_RIGHT;
constexpr DWORD kField = kChild | ES_READONLY | ES_AUTOHSCROLL;
constexpr DWORD kFieldEx = WS_EX_STATICEDGE;

// A control that goes out of use with the keyboard's focus hands it to Start
// Test first, where Enter goes in any case.
void mainControlDisable(HWND control)
{
    controlPassFocus(control, mainStartButton);
    controlDisable(control);
}

// In the order of creation, which is the tab order.
const ControlSpec mainFormControls[] = {
    {"BUTTON", &mainStartButton, IDC_MAIN_START, "Start Test", 316, 387, 88, 32, kButton | BS_DEFPUSHBUTTON, 0, k8, true, kNoColours, "", nullptr},
    {"COMBOBOX", &mainTargetBox, IDC_MAIN_TARGET, "", 128, 114, 253, 200, kChild | WS_TABSTOP | CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL, WS_EX_CLIENTEDGE, k9, true, kTextOnWindow, "", nullptr},
    {"BUTTON", &mainBrowseButton, IDC_MAIN_BROWSE, "...", 384, 114, 23, 23, kButton, 0, k9, true, kNoColours, "", nullptr},
    {"BUTTON", &mainAverageRadio, IDC_MAIN_AVERAGE, "Average", 131, 307, 59, 18, kRadio | WS_GROUP, 0, k8, true, kLabelColours, "", nullptr},
    {"BUTTON", &mainMaximumRadio, IDC_MAIN_MAXIMUM, "Maximum", 195, 307, 65, 18, kRadio, 0, k8, true, kLabelColours, "", nullptr},
    {"BUTTON", &mainMinimumRadio, IDC_MAIN_MINIMUM, "Minimum", 267, 307, 63, 18, kRadio, 0, k8, true, kLabelColours, "", nullptr},
    {"COMBOBOX", &mainUnitsBox, IDC_MAIN_UNITS, "", 6, 279, 117, 200, kChild | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, WS_EX_CLIENTEDGE, k9Bold, true, kTextOnWindow, "", nullptr},
    {"BUTTON", &mainLogButton, IDC_MAIN_LOG, "Log", 339, 306, 32, 20, kButton | WS_DISABLED, 0, k8, true, kNoColours, "", nullptr},
    {"BUTTON", &mainEmailButton, IDC_MAIN_EMAIL, "Email", 373, 306, 32, 20, kButton | WS_DISABLED, 0, k8, true, kNoColours, "", nullptr},
    {"BUTTON", &mainViewLogButton, IDC_MAIN_VIEW_LOG, "View Log File", 22, 387, 88, 32, kButton, 0, k8, true, kNoColours, "", nullptr},
    {"BUTTON", &mainLogResultsBox, IDC_MAIN_LOG_RESULTS, "Log Results", 14, 427, 85, 16, kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, k8, true, kLabelColours, "", nullptr},
    {"BUTTON", &mainClearResultsButton, IDC_MAIN_CLEAR_RESULTS, "Clear Results", 120, 387, 88, 32, kButton | WS_DISABLED, 0, k8, true, kNoColours, "", nullptr},
    {"BUTTON", &mainExitButton, IDC_MAIN_EXIT, "Exit", 218, 387, 88, 32, kButton, 0, k8, true, kNoColours, "", nullptr},
    {"STATIC", &mainThroughputLabel, 1011, "Throughput:", 12, 309, 112, 16, kRight, 0, k9Bold, true, kLabelColours, "", nullptr},
    {"BUTTON", &mainGroupBox, 1012, "", 128, 298, 208, 30, kChild | BS_GROUPBOX, WS_EX_TRANSPARENT, k8, true, kLabelColours, "", nullptr},
    {"EDIT", &mainCountField, IDC_MAIN_COUNT, "", 306, 88, 75, 18, kField, kFieldEx, kSmall, true, kLabelColours, "", nullptr},
    {"STATIC", &mainCountLabel, IDC_MAIN_COUNT_LABEL, "Packets:", 243, 89, 60, 16, kRight, 0, k9Bold, true, kLabelColours, "", nullptr},
    {"EDIT", &mainMacAddressField, IDC_MAIN_MAC, "", 128, 64, 253, 18, kField, kFieldEx, kSmall, true, kLabelColours, "", nullptr},
    {"STATIC", &mainMacLabel, 1017, "MAC Address:", 0, 65, 125, 16, kRight, 0, kSmallBold, true, kLabelColours, "", nullptr},
    {"EDIT", &mainDateField, IDC_MAIN_DATE, "", 126, 355, 278, 18, kField, kFieldEx, kSmall, true, kBlueOnFace, "", nullptr},
    {"STATIC", &mainDateLabel, 1019, "Date:", 12, 355, 112, 16, kRight, 0, kSmall, true, kLabelColours, "", nullptr},
    {"EDIT", &mainWriteTimePerPacketField, IDC_MAIN_WRITE_PER_PACKET, "", 126, 183, 135, 18, kField, kFieldEx, kSmall, true, kLabelColours, "", nullptr},
    {"STATIC", &mainTimeLabel, IDC_MAIN_TIME_LABEL, "Time / Packet:", 12, 184, 112, 16, kRight, 0, kSmall, true, kLabelColours, "", nullptr},
    {"EDIT", &mainReadTimePerPacketField, IDC_MAIN_READ_PER_PACKET, "", 270, 183, 135, 18, kField, kFieldEx, kSmall, true, kLabelColours, "", nullptr},
    {"STATIC", &mainComputerLabel, 1023, "Computer Name:", 0, 17, 125, 16, kRight, 0, kSmallBold, true, kLabelColours, "", nullptr},
    {"EDIT", &mainStatusField, IDC_MAIN_STATUS, "", 126, 331, 278, 18, kField, kFieldEx, kSmall, true, kBlueOnFace, "", nullptr},
    {"STATIC", &mainTargetLabel, 1025, "Folder or Server IP:", 0, 116, 125, 16, kRight, 0, kSmallBold, true, kLabelColours, "", nullptr},
    {"STATIC", &mainIpLabel, 1026, "IP Address:", 0, 41, 125, 16, kRight, 0, kSmallBold, true, kLabelColours, "", nullptr},
    {"STATIC", &mainReadHeading, 1027, "Reading (Download)", 270, 162, 135, 16, kLabel | SS_CENTER, 0, kHeading, true, kLabelColours, "", nullptr},
    {"STATIC", &mainWriteHeading, 1028, "Writing (Upload)", 126, 162, 135, 16, kLabel | SS_CENTER, 0, kHeading, true, kLabelColours, "", nullptr},
    {"STATIC", &mainStatusLabel, 1029, "Status:", 12, 331, 112, 16, kRight, 0, k9Bold, true, kDarkRedOnFace, "", nullptr},
    {"EDIT", &mainWriteSpeedField, IDC_MAIN_WRITE_SPEED, "", 126, 279, 135, 22, kField, kFieldEx, kLargeBold, true, kLabelColours, "", nullptr},
    {"EDIT", &mainReadSpeedField, IDC_MAIN_READ_SPEED, "", 270, 279, 135, 22, kField, kFieldEx, kLargeBold, true, kLabelColours, "", nullptr},
    {"EDIT", &mainIpAddressField, IDC_MAIN_IP, "", 128, 40, 253, 18, kField, kFieldEx, kSmall, true, kLabelColours, "", nullptr},
    {"EDIT", &mainComputerNameField, IDC_MAIN_COMPUTER, "", 128, 16, 253, 18, kField, kFieldEx, kSmall, true, kLabelColours, "", nullptr},
    {"STATIC", &mainVersionLabel, IDC_MAIN_VERSION, "", 150, 427, 255, 16, kRight, 0, k8, true, kDarkRedOnFace, "", nullptr},
    {"EDIT", &mainWriteBitsField, IDC_MAIN_WRITE_BITS, "", 126, 255, 135, 18, kField, kFieldEx, kSmall, true, kLabelColours, "", nullptr},
    {"STATIC", &mainBytesLabel, 1036, "Bytes per second:", 12, 232, 112, 16, kRight, 0, kSmall, true, kLabelColours, "", nullptr},
    {"EDIT", &mainWriteBytesField, IDC_MAIN_WRITE_BYTES, "", 126, 231, 135, 18, kField, kFieldEx, kSmall, true, kLabelColours, "", nullptr},
    {"STATIC", &mainPacketSizeLabel, 1038, "Packet Size (Bytes):", 0, 89, 125, 16, kRight, 0, k9Bold, true, kLabelColours, "", nullptr},
    {"STATIC", &mainTimeToCompleteLabel, 1039, "Time to complete:", 12, 208, 112, 16, kRight, 0, kSmall, true, kLabelColours, "", nullptr},
    {"EDIT", &mainWriteTimeField, IDC_MAIN_WRITE_TIME, "", 126, 207, 135, 18, kField, kFieldEx, kSmall, true, kLabelColours, "", nullptr},
    {"EDIT", &mainReadBytesField, IDC_MAIN_READ_BYTES, "", 270, 231, 135, 18, kField, kFieldEx, kSmall, true, kLabelColours, "", nullptr},
    {"EDIT", &mainReadBitsField, IDC_MAIN_READ_BITS, "", 270, 255, 135, 18, kField, kFieldEx, kSmall, true, kLabelColours, "", nullptr},
    {"EDIT", &mainReadTimeField, IDC_MAIN_READ_TIME, "", 270, 207, 135, 18, kField, kFieldEx, kSmall, true, kLabelColours, "", nullptr},
    {"STATIC", &mainBitsLabel, 1044, "Bits per second:", 12, 256, 112, 16, kRight, 0, kSmall, true, kLabelColours, "", nullptr},
    {"EDIT", &mainPacketSizeField, IDC_MAIN_PACKET_SIZE, "", 128, 88, 105, 18, kField, kFieldEx, kSmall, true, kLabelColours, "", nullptr},
};

// One toolbar entry. bitmap picks whether image names a bitmap or an icon resource; enabled is the
// state at creation; tip is the tooltip text that mainFormOnEvent supplies on request.
struct ToolbarButton {
    int id;
    const char* text;
    const char* image;
    bool bitmap;
    bool enabled;
    const char* tip;
};
// The position of an entry is both its image index and its string index in mainFormBuildToolbar,
// so images, texts and buttons must stay in this order. Save starts disabled and is enabled after
// a file is opened.
const ToolbarButton toolbarButtons[] = {
    {IDC_MAIN_TB_OPEN, "Open", "IMAGE_FILEOPEN", true, true, "Open Previous Results"},
    {IDC_MAIN_TB_SAVE, "Save", "IMAGE_FILESAVE", true, false, "Save Results"},
    {IDC_MAIN_TB_PRINT, "Print", "IMAGE_SHELL32_17", false, true, "Print Results"},
    {IDC_MAIN_TB_CONFIG, "Config", "IMAGE_MMCNDMGR_30590", false, true, "Change Test Settings"},
    {IDC_MAIN_TB_NETWORK, "Network", "IMAGE_NETSHELL_124", false, true, "Network Scan - view all devices on your network"},
    {IDC_MAIN_TB_TYPICAL, "Typical", "IMAGE_WINHLP32_4000", false, true, "What are typical results?"},
    {IDC_MAIN_TB_HELP, "Help", "IMAGE_SHELL32_24", false, true, "Help"},
};

// One image list of the seven pictures (normal, disabled and hot use the same).
HIMAGELIST toolbarImages()
{
    // Resources are looked up in the running executable's own module.
    HINSTANCE inst = GetModuleHandleA(nullptr);
    // Room for seven 16-by-16 pictures from the start, one for each entry, added in table order.
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 7, 0);
    for (const ToolbarButton& b : toolbarButtons) {
        if (b.bitmap) {
            auto bmp = static_cast<HBITMAP>(
                LoadImageA(inst, b.image, IMAGE_BITMAP, 16, 16, LR_LOADMAP3DCOLORS | LR_LOADTRANSPARENT));
            // The button-face colour becomes the mask, so pixels of that colour show as
            // transparent.
            ImageList_AddMasked(list, bmp, GetSysColor(COLOR_BTNFACE));
            // The list keeps its own copy of the bitmap, so the loaded bitmap is deleted right
            // away.
            DeleteObject(bmp);
        } else {
            auto icon = static_cast<HICON>(LoadImageA(inst, b.image, IMAGE_ICON, 16, 16, 0));
            // The icon is likewise freed once it has been added.
            imageListAddIcon(list, icon);
            DestroyIcon(icon);
        }
    }
    return list;
}

// The rebar with its one band holding the toolbar; its height in pixels.
int mainFormBuildToolbar(HWND window, CWindow& cw)
{
    HINSTANCE inst = GetModuleHandleA(nullptr);
    // The rebar starts with no width and a height of 30. Forwarding WM_SIZE in mainFormOnMessage
    // lets it follow the window's width.
    mainRebar = CreateWindowExA(0, REBARCLASSNAMEA, "", 0x56802101, 0, 0, 0, 30, window,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_MAIN_REBAR)), inst, nullptr);
    mainToolbar = CreateWindowExA(0, TOOLBARCLASSNAMEA, "", 0x5600090D, 0, 0, 0, 0, mainRebar,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_MAIN_TOOLBAR)), inst, nullptr);
    // The toolbar has to know the TBBUTTON size before any button is added.
    SendMessageA(mainToolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessageA(mainToolbar, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
    // Each call to toolbarImages builds a new list, so the normal, disabled and hot states each
    // get their own list with the same pictures.
    SendMessageA(mainToolbar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(toolbarImages()));
    SendMessageA(mainToolbar, TB_SETDISABLEDIMAGELIST, 0, reinterpret_cast<LPARAM>(toolbarImages()));
    SendMessageA(mainToolbar, TB_SETHOTIMAGELIST, 0, reinterpret_cast<LPARAM>(toolbarImages()));
    // Builds the double-null-terminated list that TB_ADDSTRINGA takes, for example
    // "Open\0Save\0…Help\0\0"; string i is then the text of button i.
    std::string strings;
    for (const ToolbarButton& b : toolbarButtons)
        strings += std::string(b.text) + '\0';
    strings += '\0';
    SendMessageA(mainToolbar, TB_ADDSTRINGA, 0, reinterpret_cast<LPARAM>(strings.data()));
    TBBUTTON buttons[std::size(toolbarButtons)] = {};
    for (std::size_t i = 0; i < std::size(toolbarButtons); ++i) {
        // Image i and string i both belong to table entry i.
        buttons[i].iBitmap = static_cast<int>(i);
        buttons[i].idCommand = toolbarButtons[i].id;
        buttons[i].fsState = toolbarButtons[i].enabled ? TBSTATE_ENABLED : 0;
        buttons[i].fsStyle = BTNS_BUTTON;
        buttons[i].iString = static_cast<INT_PTR>(i);
    }
    SendMessageA(mainToolbar, TB_ADDBUTTONSA, std::size(buttons), reinterpret_cast<LPARAM>(buttons));
    // Only above 144 DPI are the button width and height scaled by the window's X and Y factors.
    if (cw.cwindowGetDpi() > 144) {
        LRESULT size = SendMessageA(mainToolbar, TB_GETBUTTONSIZE, 0, 0);
        SendMessageA(mainToolbar, TB_SETBUTTONSIZE, 0,
                     MAKELPARAM(cwindowScale(LOWORD(size), cw.cwindowGetScaleX()),
                                cwindowScale(HIWORD(size), cw.cwindowGetScaleY())));
    }
    // Fits the toolbar to its buttons before its height is read for the band.
    SendMessageA(mainToolbar, TB_AUTOSIZE, 0, 0);

    REBARBANDINFOA band{};
    band.cbSize = REBARBANDINFOA_V6_SIZE;
    band.fMask = RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_STYLE | RBBIM_COLORS | RBBIM_SIZE | RBBIM_ID;
    band.fStyle = RBBS_CHILDEDGE;
    band.clrFore = GetSysColor(COLOR_BTNTEXT);
    band.clrBack = GetSysColor(COLOR_BTNFACE);
    band.hwndChild = mainToolbar;
    band.cx = 250;
    band.cxMinChild = 0;
    // The band is never shorter than one button.
    band.cyMinChild = HIWORD(SendMessageA(mainToolbar, TB_GETBUTTONSIZE, 0, 0));
    band.wID = 1001;
    // -1 appends the band after any that exist.
    SendMessageA(mainRebar, RB_INSERTBANDA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&band));
    RECT r;
    // The rebar's outer height is returned and used as the vertical offset for every control in
    // mainFormControls.
    GetWindowRect(mainRebar, &r);
    return r.bottom - r.top;
}

// An index outside the box's items leaves it without a selection.
void mainFormSelectUnit(int index)
{
    // For example -1, or an index equal to the number of unitItemTexts, selects nothing instead of
    // an item that does not exist.
    comboSetCurSel(mainUnitsBox, index >= 0 && index < static_cast<int>(std::size(unitItemTexts)) ? index : -1);
}

void mainFormLoadTestSettings(const std::string& settings)
{
    // Returns the settings, the target list and the display-speed index. Targets are added in
    // their stored order, and the first one becomes the current target.
    TestSettingsLoad load = settingsLoadTest(settings, testSettings);
    testSettings = load.settings;
    for (const std::string& target : load.targets)
        comboAddItem(mainTargetBox, target);
    comboSetCurSel(mainTargetBox, 0);
    mainFormShowCounts();
    mainFormSelectUnit(load.displaySpeed);
    // The Log Results box is ticked only when LogFile is above zero, and the log file is made
    // ready at once.
    if (testSettings.LogFile > 0) {
        controlSetCheck(mainLogResultsBox, 1);
        logFileEnsure(logFilePath);  // a failure shows when a row is written
    }
}

// The help window on "Command Line Mode", modal over the hidden main window.
void commandLineHelpShow(HWND owner)
{
    // Because the window is modal, helpFormShow returns only after the help window has closed, so
    // callers can close the main window straight after.
    helpTopicId = kHelpTopicCommandLine;
    helpFormShow(owner, 1, 0);
}

void mainFormRunOptionList(HWND window)
{
    // Splits the option list into fields and applies them to the test and email settings, which
    // gives the target and the unit index to show.
    const std::vector<std::string> fields = commandLineFields(commandLineText);
    OptionListValues values = optionListApply(fields, testSettings, emailSettings);
    comboAddItem(mainTargetBox, values.target);
    comboSetCurSel(mainTargetBox, 0);
    mainFormShowCounts();
    mainFormSelectUnit(values.unitsIndex);

    std::string errors;
    // A non-empty eleventh field replaces the default log path.
    if (!fields[10].empty())
        logFilePath = optionListLogPath(fields[10]);
    if (testSettings.LogFile >= 0) {
        controlSetCheck(mainLogResultsBox, 1);
        if (!logFileEnsure(logFilePath))
            errors += kLogFolderError;
    }
    if (testSettings.SimTests == 1)
        mainFormShowTestType(true);
    errors += optionListErrors(controlGetText(mainTargetBox), testSettings, emailSettings);
    // Errors from the log folder and from option checking are gathered together. When there are
    // any, the user sees them, then the command-line help, and the program ends with
    // kInvalidOptionsExitCode without running a test.
    if (!errors.empty()) {
        msgBox(invalidOptionsText(errors), kInvalidOptionsCaption, MB_ICONINFORMATION, window);
        commandLineHelpShow(window);
        formClose(window, kInvalidOptionsExitCode);
        return;
    }
    // Only displayModeD1 shows the window. The other option-list modes run with the window hidden.
    if (displayMode == displayModeD1)
        ShowWindow(window, SW_SHOWNORMAL);
    testRun(window);
    // In modes D2 and D3 the window closes after testRun returns, with testRunFailedStatus as its
    // result.
    if (displayMode == displayModeD2 || displayMode == displayModeD3)
        formClose(window, testRunFailedStatus);
}


LRESULT mainFormOnEvent(const FormEvent& e);
LRESULT mainFormOnMessage(HWND window, UINT msg, WPARAM wp, LPARAM lp);

// Wires the form layer to this file's procedures and callbacks. The window is created hidden
// (SW_HIDE), and mainFormOnStart decides whether to show it.
const FormSpec mainFormSpec = {
    "FORM_TARNWELL_MAINTWL_CLASS", "Tarnwell", 0, 0, 425, 518, 0x86CF0000, 0x00010100,
    "IMAGE_GENERAL", true, SW_HIDE, {}, &mainWindow, mainFormWndProc, mainFormControlProc,
    mainFormBuildControls, mainFormOnCreate, mainFormOnEvent, mainFormOnMessage, nullptr,
};

// Exit takes the same path as the close box, so a test in progress is cancelled rather than cut
// off.
LRESULT mainFormExit()
{
    mainFormOnClose(mainWindow);
    return 0;
}

// Clears the result fields and disables Save and Clear Results. Focus moves to Start Test first if
// Clear Results held it.
LRESULT mainFormClearResults()
{
    int both = 3;
    resultsClearFields(both);
    SendMessageA(mainToolbar, TB_ENABLEBUTTON, IDC_MAIN_TB_SAVE, FALSE);
    mainControlDisable(mainClearResultsButton);
    return 0;
}

// The dialog starts at the current target text. A cancelled dialog returns an empty string, which
// leaves the box unchanged.
LRESULT targetFolderBrowse()
{
    std::string folder = browseForFolder(mainWindow, "Select destination folder...", controlGetText(mainTargetBox));
    if (!folder.empty())
        controlSetText(mainTargetBox, folder);
    return 0;
}

// The speeds are shown again only when results exist, that is when the write-speed field has text.
// The new index is saved as DisplaySpeed only when the settings file can be written.
LRESULT unitsSelChange()
{
    if (!controlGetText(mainWriteSpeedField).empty())
        resultsShowInUnit();
    if (settingsWritable)
        settingsWriteOrTell({{kDefaultSection, "DisplaySpeed", std::to_string(comboGetCurSel(mainUnitsBox))}});
    controlSetFocus(mainStartButton);
    return 0;
}

LRESULT logViewOpen()
{
    logViewerShow(mainWindow, 1, 0);
    return 0;
}

LRESULT resultKindClick()
{
    // While the phases run, the streams are still writing their timing: the
    // kind now checked is used when the pass computes its results.
    if (testPhasesRunning)
        return 0;
    // When no test phases are running, the results are recomputed right away with the newly
    // checked kind.
    resultsCompute();
    return 0;
}

LRESULT mainFormOnEvent(const FormEvent& e)
{
    // Every WM_COMMAND is offered to the toolbar handler first, which ignores ids that are not
    // toolbar ids. The switch below then handles the form's own controls.
    if (e.msg == WM_COMMAND)
        mainToolbarCommand(e.id);
    // A tooltip asks for its text. The button whose id matches idFrom supplies its static tip
    // string, which stays valid after the call. An unmatched id leaves the text as it was.
    if (e.msg == WM_NOTIFY && e.code == static_cast<int>(TTN_GETDISPINFOA)) {
        auto* info = reinterpret_cast<NMTTDISPINFOA*>(e.lp);
        for (const ToolbarButton& b : toolbarButtons)
            if (static_cast<int>(info->hdr.idFrom) == b.id)
                info->lpszText = const_cast<char*>(b.tip);
        return 0;
    }
    if (e.msg != WM_COMMAND)
        return 0;
    const bool clicked = e.code == BN_CLICKED;
    switch (e.id) {
    case IDC_MAIN_START:
        return clicked ? testRun(e.form) : 0;
    case IDC_MAIN_EXIT:
        return clicked ? mainFormExit() : 0;
    case IDC_MAIN_CLEAR_RESULTS:
        return clicked ? mainFormClearResults() : 0;
    case IDC_MAIN_BROWSE:
        // The target box's own edit carries the same number: only the button counts.
        return clicked && e.control == mainBrowseButton ? targetFolderBrowse() : 0;
    // Only a change of selection counts, not opening the list or changes of focus.
    case IDC_MAIN_UNITS:
        return e.code == CBN_SELCHANGE ? unitsSelChange() : 0;
    case IDC_MAIN_LOG_RESULTS:
        return clicked ? logResultsToggle() : 0;
    case IDC_MAIN_VIEW_LOG:
        return clicked ? logViewOpen() : 0;
    case IDC_MAIN_AVERAGE:
    case IDC_MAIN_MAXIMUM:
    case IDC_MAIN_MINIMUM:
        return clicked ? resultKindClick() : 0;
    case IDC_MAIN_LOG:
        if (clicked)
            logCurrentResults();
        return 0;
    case IDC_MAIN_EMAIL:
        if (clicked)
            emailResults();
        return 0;
    default:
        return 0;
    }
}

// Messages the form layer leaves to this form. Anything not handled here falls through to
// mainFormOnStart, which acts only on WM_FORM_START.
LRESULT mainFormOnMessage(HWND window, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_SIZE:
        // When the window is minimised the rebar is not resized; otherwise it is told the new size
        // so the band spans the width.
        if (wp != SIZE_MINIMIZED && mainRebar)
            SendMessageA(mainRebar, WM_SIZE, wp, lp);
        return 0;
    case WM_TIMER:
        // Each firing of the minute timer set in mainFormOnCreate adds one to continuousMinutes.
        if (wp == IDT_MAIN_MINUTE)
            ++continuousMinutes;
        return 0;
    case WM_CLOSE:
        // mainFormOnClose either closes the form or, during a test, only asks the test to stop.
        mainFormOnClose(window);
        return 1;
    case WM_DESTROY:
        // The handles are cleared before the message loop is told to end, so later size messages
        // skip the rebar.
        mainRebar = mainToolbar = nullptr;
        PostQuitMessage(0);
        return 0;
    default:
        return mainFormOnStart(window, msg, wp, lp);
    }
}

} // namespace

// Builds the toolbar first, because its height is the offset at which the control table is laid
// out.
void mainFormBuildControls(HWND window, CWindow& cw)
{
    int rebarHeight = mainFormBuildToolbar(window, cw);
    formBuildControlList(mainFormSpec, window, cw, mainFormControls, rebarHeight);
    // Every unit text is added with item data 0. The first unit and Average are the defaults until
    // settings or options change them.
    for (const char* item : unitItemTexts)
        comboSetItemData(mainUnitsBox, comboAddItem(mainUnitsBox, item), 0);
    comboSetCurSel(mainUnitsBox, 0);
    controlSetCheck(mainAverageRadio, 1);
    // The read-only fields show their whole text, edge to edge.
    for (const ControlSpec& c : mainFormControls)
        if (std::string(c.className) == "EDIT") {
            SendMessageA(*c.handle, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
            // A limit of 0 raises the edit's text limit to its largest, so long values are never
            // cut off.
            SendMessageA(*c.handle, EM_LIMITTEXT, 0, 0);
        }
}

// The count is shown as a whole number. The packet size goes through kCountPicture.
void mainFormShowCounts()
{
    editSetText(mainCountField, std::to_string(testSettings.Packets));
    editSetText(mainPacketSizeField, pictureFixedTrimmed(static_cast<double>(testSettings.PacketSize), kCountPicture));
}

// Also sets isSimultaneousTest, which the rest of the program reads.
void mainFormShowTestType(bool simultaneous)
{
    isSimultaneousTest = simultaneous ? 1 : 0;
    if (simultaneous) {
        controlSetText(mainCountLabel, "Streams:");
        controlSetText(mainTimeLabel, "Time / Stream:");
        // A simultaneous test allows only Maximum: it is checked, and Average and Minimum are
        // disabled with focus passed to Start first. A packet test enables all three again.
        radioGroupCheck(mainWindow, IDC_MAIN_AVERAGE, IDC_MAIN_MINIMUM, IDC_MAIN_MAXIMUM);
        mainControlDisable(mainAverageRadio);
        mainControlDisable(mainMinimumRadio);
    } else {
        controlSetText(mainCountLabel, "Packets:");
        controlSetText(mainTimeLabel, "Time / Packet:");
        controlEnable(mainAverageRadio);
        controlEnable(mainMaximumRadio);
        controlEnable(mainMinimumRadio);
    }
}

// Nulls every table handle and the rebar and toolbar handles, so no stale handle is used once the
// controls are gone.
void mainFormHandlesClear()
{
    for (const ControlSpec& c : mainFormControls)
        *c.handle = nullptr;
    mainRebar = mainToolbar = nullptr;
}

// modal and userValue go straight to formShow along with this form's spec.
INT_PTR mainFormShow(HWND parent, int modal, INT_PTR userValue)
{
    return formShow(mainFormSpec, parent, modal, userValue);
}

LRESULT CALLBACK mainFormWndProc(HWND window, UINT msg, WPARAM wp, LPARAM lp)
{
    return formWindowProc(mainFormSpec, window, msg, wp, lp);
}

LRESULT CALLBACK mainFormControlProc(HWND window, UINT msg, WPARAM wp, LPARAM lp)
{
    return formControlProc(mainFormSpec, window, msg, wp, lp);
}

// The order matters: the settings path must be found first, because the log path is built in its
// folder and the settings are read from it.
LRESULT mainFormOnCreate(HWND window, INT_PTR)
{
    settingsFilePath = settingsLocate(appInfo.programFolder, specialFolderPath(CSIDL_APPDATA));
    controlSetText(mainVersionLabel, versionText + "  \xA9 " + kCopyrightNotice);
    // For example, a settings file in some folder puts "TWL Log.csv" beside it in that same
    // folder.
    logFilePath = fileFolderOf(settingsFilePath) + "TWL Log.csv";
    RECT outer;
    GetWindowRect(window, &outer);
    // Keeps the position and changes only the outer size, which grows on some Windows editions
    // (see mainFormSizeFor).
    SIZE size = mainFormSizeFor(windowsEditionText(), {outer.right - outer.left, outer.bottom - outer.top});
    SetWindowPos(window, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    mainFormShowLocalInfo();

    // The detection gives the display mode, the notes kept for the log and the option list itself,
    // which replaces commandLineText for mainFormRunOptionList.
    CommandLineDetection detected = commandLineDetect(commandLineText);
    displayMode = detected.mode;
    logNotes = detected.notes;
    commandLineText = detected.optionList;

    // What the settings are loaded from: an upgrade that could not be
    // written still runs, from memory.
    std::string settings;
    // Only the graphical mode tests whether the settings file can be written, lets it be updated
    // to this version, and loads targets and units from it.
    if (displayMode == displayModeGraphical) {
        settingsWritable = settingsWritableTest(settingsFilePath);
        settings = settingsWritable ? settingsVersionUpdate(settingsFilePath, testSettings, appVersionDots())
                                    : settingsFileText(settingsFilePath);
        mainFormLoadTestSettings(settings);
    } else {
        // Other modes never write settings; the option list applies its values later, when
        // WM_FORM_START arrives.
        settingsWritable = 0;
        settings = settingsFileText(settingsFilePath);
    }
    // Email settings are loaded in every mode, from the same text.
    settingsLoadEmail(settings, emailSettings, testSettings.BinaryDisplay, passwordScrambleKey);
    // Reads the rebar back by its id from the window.
    mainRebar = GetDlgItem(window, IDC_MAIN_REBAR);

    if (testSettings.SimTests == 1)
        mainFormShowTestType(true);
    // Timing is set up before the start message is posted, so a run started by WM_FORM_START has a
    // timer ready.
    timerSetup();
    timerProbeStart();
    controlSetFocus(mainStartButton);
    // Posted rather than done here, so showing the window and any test run happen once creation
    // has returned and the message loop dispatches it.
    PostMessageA(window, WM_FORM_START, 0, 0);
    // The timer id is recorded in the window data only if SetTimer succeeded.
    if (SetTimer(window, IDT_MAIN_MINUTE, timerMinuteMs(), nullptr))
        if (WindowData* wd = windowDataOf(window))
            wd->timerId = IDT_MAIN_MINUTE;
    return 0;
}

// Runs once, on the message posted at the end of mainFormOnCreate, and picks what the program does
// by displayMode.
LRESULT mainFormOnStart(HWND window, UINT msg, WPARAM, LPARAM)
{
    if (msg != WM_FORM_START)
        return 0;
    switch (displayMode) {
    case displayModeGraphical:
        ShowWindow(window, SW_SHOWNORMAL);
        // helpWindowNewest is passed so the update check can use the newest help window as the
        // owner of its own window.
        if (testSettings.UpdateCheck == 1)
            updateCheckStart(0, helpWindowNewest);
        // Warns at startup, as a system-modal box, when only the compatibility timer is available.
        if (!highResolutionTimer)
            MessageBoxA(window,
                        "Tarnwell is running in compatibility mode.  This computer\r\n"
                        "does not support Windows high resolution timer.  We will use the\r\n"
                        "compatibility timer, but the results could be less accurate than a\r\n"
                        "computer with high resolution timing support.",
                        "Compatibility Mode", MB_OK | MB_ICONINFORMATION | MB_SYSTEMMODAL | MB_SETFOREGROUND);
        break;
    // Help mode shows the command-line help modally, then closes the main window with result 0.
    case displayModeHelp:
        commandLineHelpShow(window);
        formClose(window, 0);
        break;
    // Every other mode runs from the command-line option list.
    default:
        mainFormRunOptionList(window);
        break;
    }
    return 0;
}

// Shared by the close box and the Exit button.
void mainFormOnClose(HWND window)
{
    // Closing during a test is taken as Cancel and End Testing; the window
    // closes when the test run has ended and nothing writes to it any more.
    if (testRunning) {
        testStatus = TestCancelled;
        testStopRequest = 1;
        testRunCloseRequested = true;
        return;
    }
    formClose(window, 0);
}

namespace {

// Returns the first of the three result-kind radios that is checked, or nullptr when none is.
HWND mainFormCheckedKind()
{
    for (HWND radio : {mainAverageRadio, mainMaximumRadio, mainMinimumRadio})
        if (radioIsChecked(radio))
            return radio;
    return nullptr;
}

} // namespace

// Copies the text of every label and field into a ShownResults, so saving and printing report
// exactly what is on screen.
ShownResults mainFormShownResults()
{
    ShownResults s;
    for (auto [text, window] : {std::pair{&s.computerLabel, mainComputerLabel}, {&s.ipLabel, mainIpLabel},
                                {&s.macLabel, mainMacLabel}, {&s.packetSizeLabel, mainPacketSizeLabel},
                                {&s.countLabel, mainCountLabel}, {&s.targetLabel, mainTargetLabel},
                                {&s.writeHeading, mainWriteHeading}, {&s.readHeading, mainReadHeading},
                                {&s.timeLabel, mainTimeLabel}, {&s.timeToCompleteLabel, mainTimeToCompleteLabel},
                                {&s.bytesLabel, mainBytesLabel}, {&s.bitsLabel, mainBitsLabel},
                                {&s.throughputLabel, mainThroughputLabel}, {&s.statusLabel, mainStatusLabel},
                                {&s.dateLabel, mainDateLabel}, {&s.computerName, mainComputerNameField},
                                {&s.ipAddress, mainIpAddressField}, {&s.macAddress, mainMacAddressField},
                                {&s.packetSize, mainPacketSizeField}, {&s.count, mainCountField},
                                {&s.target, mainTargetBox}, {&s.writePerPacket, mainWriteTimePerPacketField},
                                {&s.readPerPacket, mainReadTimePerPacketField}, {&s.writeTime, mainWriteTimeField},
                                {&s.readTime, mainReadTimeField}, {&s.writeBytes, mainWriteBytesField},
                                {&s.readBytes, mainReadBytesField}, {&s.writeBits, mainWriteBitsField},
                                {&s.readBits, mainReadBitsField}, {&s.writeSpeed, mainWriteSpeedField},
                                {&s.readSpeed, mainReadSpeedField}, {&s.status, mainStatusField},
                                {&s.date, mainDateField}})
        *text = controlGetText(window);
    // The unit is the text of the selected item in the units box.
    s.unitText = comboGetItemText(mainUnitsBox, comboGetCurSel(mainUnitsBox));
    // The kind is the caption of the checked radio, for example "Maximum".
    s.resultKind = controlGetText(mainFormCheckedKind());
    return s;
}

namespace {

// Open: the fields of a results file; the speeds follow in the unit shown now.
void mainFormShowOpenedResults(const ShownResults& s)
{
    // Each field gets its saved text back. The target, the count label and the time label are set
    // separately, so a file from a simultaneous test shows "Streams:" again.
    for (auto [window, text] : {std::pair{mainComputerNameField, &s.computerName}, {mainIpAddressField, &s.ipAddress},
                                {mainMacAddressField, &s.macAddress}, {mainPacketSizeField, &s.packetSize},
                                {mainCountField, &s.count}, {mainWriteTimePerPacketField, &s.writePerPacket},
                                {mainReadTimePerPacketField, &s.readPerPacket}, {mainWriteTimeField, &s.writeTime},
                                {mainReadTimeField, &s.readTime}, {mainWriteBytesField, &s.writeBytes},
                                {mainReadBytesField, &s.readBytes}, {mainWriteBitsField, &s.writeBits},
                                {mainReadBitsField, &s.readBits}, {mainStatusField, &s.status},
                                {mainDateField, &s.date}})
        editSetText(window, *text);
    controlSetText(mainTargetBox, s.target);
    controlSetText(mainCountLabel, s.countLabel);
    controlSetText(mainTimeLabel, s.timeLabel);
    for (auto [radio, id] : {std::pair{mainAverageRadio, IDC_MAIN_AVERAGE}, {mainMaximumRadio, IDC_MAIN_MAXIMUM},
                             {mainMinimumRadio, IDC_MAIN_MINIMUM}}) {
        // The radio whose caption equals the saved kind becomes the checked one in the group.
        if (controlGetText(radio) == s.resultKind)
            radioGroupCheck(mainWindow, IDC_MAIN_AVERAGE, IDC_MAIN_MINIMUM, id);
        // No ticks come with a file: a kind cannot be recomputed until the next Start.
        mainControlDisable(radio);
    }
    // The stored speeds are redrawn in the unit now selected, not the unit they were saved in.
    resultsShowInUnit();
}

// Asks for a file name, starting from the last file saved or opened, then writes the text of the
// shown results to the chosen name. Only a complete write is recorded as the last file and
// reported as saved.
void resultsFileSave()
{
    std::string name = iniRead(settingsFilePath, kDefaultSection, kLastFileKey, "");
    // The dialog opens where "TWL Log.csv" lives: replacing a file is asked first.
    if (!fileSaveDialog(mainWindow, "Save File", name, fileFolderOf(name), kResultsFileFilter,
                        kResultsFileExtension, OFN_EXPLORER | OFN_ENABLESIZING | OFN_OVERWRITEPROMPT, true))
        return;
    const std::string text = resultsFileText(mainFormShownResults());
    // CREATE_ALWAYS replaces an existing file. The dialog has already asked before replacing one.
    HANDLE f = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) {
        msgBox("Error creating file..." + errorNumberAndText(errorNumberFromSystem(GetLastError())), "File Error", 0,
               mainWindow);
        return;
    }
    DWORD written = 0;
    const BOOL wrote = WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    // A failed write reports its own error. A short write counts as a full disk: for example, 600
    // of 1000 bytes gives ERROR_DISK_FULL. A failure when closing is reported only if nothing
    // failed before it.
    DWORD error = !wrote ? GetLastError() : written < text.size() ? ERROR_DISK_FULL : 0;
    if (!CloseHandle(f) && !error)
        error = GetLastError();
    // A file cut short is not a saved file.
    if (error) {
        msgBox("Error writing file..." + errorNumberAndText(errorNumberFromSystem(error)), "File Error", 0, mainWindow);
        return;
    }
    // The last-file key is written only after a successful save, and only when the settings file
    // can be written.
    if (settingsWritable)
        settingsWriteOrTell({{kDefaultSection, kLastFileKey, name}});
    msgBox("File Saved Successfully.", "Save File", 0, mainWindow);
}

// Loads a results file chosen in the dialog and shows it. A file that cannot be read, is larger
// than kResultsFileMost or is refused by resultsFileRead leaves the window unchanged.
void resultsFileOpen()
{
    std::string name = iniRead(settingsFilePath, kDefaultSection, kLastFileKey, "");
    if (!fileOpenDialog(mainWindow, "Open File", name, fileFolderOf(name), kResultsFileFilter,
                        kResultsFileExtension, 0, true))
        return;
    std::string text;
    if (!fileReadAll(name, text, kResultsFileMost)) {
        msgBox("Error reading file..." + errorNumberAndText(errorNumberFromSystem(GetLastError())), "File Error", 0,
               mainWindow);
        return;
    }
    // The shown results are passed as the starting point for whatever the file supplies.
    const std::optional<ShownResults> opened =
        text.size() > kResultsFileMost ? std::nullopt : resultsFileRead(text, mainFormShownResults());
    if (!opened) {
        msgBox(resultsFileRefusedText(name), "File Error", 0, mainWindow);
        return;
    }
    // Old results are cleared and pending messages are processed before the file's values are
    // shown.
    int both = 3;
    resultsClearFields(both);
    pumpMessages();
    mainFormShowOpenedResults(*opened);
    // Loaded results can be saved again and cleared.
    SendMessageA(mainToolbar, TB_ENABLEBUTTON, IDC_MAIN_TB_SAVE, TRUE);
    controlEnable(mainClearResultsButton);
    if (settingsWritable)
        settingsWriteOrTell({{kDefaultSection, kLastFileKey, name}});
}

// The open scan window comes forward; otherwise a new one starts a scan.
void networkScanOpen()
{
    // Only one scan window is kept: an existing one is shown and given focus instead of starting a
    // second scan.
    if (IsWindow(netScanWindow)) {
        ShowWindow(netScanWindow, SW_SHOWNORMAL);
        SetFocus(netScanWindow);
        return;
    }
    netScanShow(mainWindow, 0, 0);
}

// Prints the shown results to the printer chosen in the print dialog, with printer tips when
// PrinterTips is 1.
void resultsPrint()
{
    PRINTDLGA dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = mainWindow;
    dialog.Flags = PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION | PD_HIDEPRINTTOFILE;
    dialog.nCopies = 1;
    // A cancelled dialog, or one that returns no device context, prints nothing and shows no
    // error.
    const bool chosen = PrintDlgA(&dialog) && dialog.hDC;
    const DWORD failed =
        chosen ? reportPrint(dialog.hDC, reportLines(mainFormShownResults(), testSettings.PrinterTips == 1)) : 0;
    // The device context and the device globals are freed whether or not printing went ahead.
    if (dialog.hDC)
        DeleteDC(dialog.hDC);
    if (dialog.hDevMode)
        GlobalFree(dialog.hDevMode);
    if (dialog.hDevNames)
        GlobalFree(dialog.hDevNames);
    // A non-zero result from reportPrint is shown as an error; only after a successful print does
    // focus go back to Start Test.
    if (failed != 0)
        msgBox(reportNotPrintedText(failed), "Print Error", 0, mainWindow);
    else if (chosen)
        controlSetFocus(mainStartButton);
}

} // namespace

// Carries out a toolbar button's command by id. Ids of other controls fall to the default case and
// do nothing.
void mainToolbarCommand(int id)
{
    // Clicks that came before a command's dialog was up reach the toolbar
    // inside that dialog's loop: until the command ends they are dropped.
    static bool running = false;
    if (running)
        return;
    // The flag stays set through any modal dialog the command opens, and is cleared on every path
    // once the switch ends.
    running = true;
    switch (id) {
    case IDC_MAIN_TB_OPEN:
        resultsFileOpen();
        break;
    case IDC_MAIN_TB_SAVE:
        resultsFileSave();
        break;
    case IDC_MAIN_TB_PRINT:
        resultsPrint();
        break;
    case IDC_MAIN_TB_NETWORK:
        networkScanOpen();
        break;
    // Typical sets the help topic first; Help leaves helpTopicId as it is, which is 0 (the
    // overview) unless a caller set it.
    case IDC_MAIN_TB_TYPICAL:
        helpTopicId = kHelpTopicTypical;
        helpFormShow(mainWindow, 0, 0);
        break;
    case IDC_MAIN_TB_HELP:
        helpFormShow(mainWindow, 0, 0);
        break;
    case IDC_MAIN_TB_CONFIG:
        // The configuration dialog is modal, so the next toolbar command can start only after it
        // closes.
        configFormShow(mainWindow, 1, 0);
        break;
    default:
        break;
    }
    running = false;
}

// Enlarges the window on Windows 7, 8 and Vista: the height by 2% and the width by 1%. Any other
// edition keeps the given size.
SIZE mainFormSizeFor(const std::string& editionText, SIZE size)
{
    // substr copes with shorter text by returning all of it, so an edition text shorter than these
    // prefixes never matches.
    std::string e19 = editionText.substr(0, 19), e20 = editionText.substr(0, 20);
    if (e19 == "Microsoft Windows 8" || e19 == "Microsoft Windows 7" || e20 == "Microsoft Windows Vi") {
        // For example, 425 by 518 becomes 429.25 by 528.36 before rounding.
        size.cy = static_cast<LONG>(roundHalfEven(static_cast<float>(size.cy) * 1.02f));
        size.cx = static_cast<LONG>(roundHalfEven(static_cast<float>(size.cx) * 1.01f));
    }
    return size;
}
