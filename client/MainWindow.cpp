/*
 * Builds the client's main window from a table of control specs handed to a shared form engine,
 * which calls back into the build, create, event and message hooks defined here. On creation it
 * locates the settings and log files, reads how the program was started, loads settings into the
 * controls in the graphical mode, starts the timer probe and posts WM_FORM_START to itself. That
 * posted message does the mode's work once creation has returned: the graphical mode shows the
 * window, help mode shows the option help and closes, and every other mode applies the
 * command-line option list, runs a test and may close with the run's status.
 */
#include "MainWindow.h"

#include "App.h"
#include "CommandLine.h"
#include "CsvLog.h"
#include "NumberPicture.h"
#include "Settings.h"
#include "TestRun.h"
#include "Timer.h"

#include "controls.h"
#include "form.h"
#include "fw_base.h"
#include "sysinfo.h"

#include <shlobj.h>

HWND mainWindow = nullptr;
// Each of these is named by address in mainFormControls, so the form engine's builder writes them
// and mainFormHandlesClear resets them to null.
HWND mainStartButton = nullptr, mainTargetBox = nullptr, mainAverageRadio = nullptr, mainMaximumRadio = nullptr,
     mainMinimumRadio = nullptr, mainUnitsBox = nullptr, mainLogResultsBox = nullptr, mainExitButton = nullptr,
     mainCountField = nullptr, mainCountLabel = nullptr, mainTimeLabel = nullptr, mainPacketSizeField = nullptr;

namespace {

constexpr const char* kSmall = "Tahoma,-12,0,0,0,400,0,0,0,0,3,2,1,34";
// System window-text and window-background colours, used only by the two combo boxes.
constexpr ColourSpec kTextOnWindow{true, true, true, COLOR_WINDOWTEXT, COLOR_WINDOW};
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kLabel = kChild | SS_NOTIFY | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
// Read-only edits for figures the program writes; ES_AUTOHSCROLL lets a long figure scroll instead
// of being cut off.
constexpr DWORD kField = kChild | ES_READONLY | ES_AUTOHSCROLL;

// Rows follow the creation order of the header's identifiers. BS_DEFPUSHBUTTON makes Start Test
// the Enter button; WS_GROUP on Average starts the group that the three auto radios share; the
// target box is CBS_DROPDOWN so a typed address is accepted, while the units box is
// CBS_DROPDOWNLIST so only a listed unit can be chosen.
const ControlSpec mainFormControls[] = {
    {"BUTTON", &mainStartButton, IDC_MAIN_START, "Start Test", 316, 387, 88, 32,
     kChild | WS_TABSTOP | BS_DEFPUSHBUTTON | BS_NOTIFY | BS_CENTER, 0, "Tahoma,8,0", true, kNoColours, "", nullptr},
    {"COMBOBOX", &mainTargetBox, IDC_MAIN_TARGET, "", 128, 114, 253, 22,
     kChild | WS_TABSTOP | CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL, WS_EX_CLIENTEDGE, "Tahoma,9,0", true,
     kTextOnWindow, "", nullptr},
    {"BUTTON", &mainAverageRadio, IDC_MAIN_AVERAGE, "Average", 131, 307, 59, 18,
     kChild | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0, "Tahoma,8,0", true, kLabelColours, "", nullptr},
    {"BUTTON", &mainMaximumRadio, IDC_MAIN_MAXIMUM, "Maximum", 195, 307, 65, 18,
     kChild | WS_TABSTOP | BS_AUTORADIOBUTTON, 0, "Tahoma,8,0", true, kLabelColours, "", nullptr},
    {"BUTTON", &mainMinimumRadio, IDC_MAIN_MINIMUM, "Minimum", 267, 307, 63, 18,
     kChild | WS_TABSTOP | BS_AUTORADIOBUTTON, 0, "Tahoma,8,0", true, kLabelColours, "", nullptr},
    {"COMBOBOX", &mainUnitsBox, IDC_MAIN_UNITS, "", 6, 279, 117, 200,
     kChild | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, WS_EX_CLIENTEDGE, "Tahoma,9,1", true, kTextOnWindow, "",
     nullptr},
    {"BUTTON", &mainLogResultsBox, IDC_MAIN_LOG_RESULTS, "Log Results", 14, 427, 85, 16,
     kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, "Tahoma,8,0", true, kLabelColours, "", nullptr},
    {"BUTTON", &mainExitButton, IDC_MAIN_EXIT, "Exit", 218, 387, 88, 32, kChild | WS_TABSTOP | BS_PUSHBUTTON, 0,
     "Tahoma,8,0", true, kNoColours, "", nullptr},
    {"EDIT", &mainCountField, IDC_MAIN_COUNT, "", 306, 88, 75, 18, kField, WS_EX_STATICEDGE, kSmall, true,
     kLabelColours, "", nullptr},
    {"STATIC", &mainCountLabel, IDC_MAIN_COUNT_LABEL, "Packets:", 243, 89, 60, 16, kLabel | SS_RIGHT, 0,
     "Tahoma,9,1", true, kLabelColours, "", nullptr},
    {"STATIC", &mainTimeLabel, IDC_MAIN_TIME_LABEL, "Time / Packet:", 12, 184, 112, 16, kLabel | SS_RIGHT, 0, kSmall,
     true, kLabelColours, "", nullptr},
    {"EDIT", &mainPacketSizeField, IDC_MAIN_PACKET_SIZE, "", 128, 88, 105, 18, kField, WS_EX_STATICEDGE, kSmall, true,
     kLabelColours, "", nullptr},
};

// An item's position is the unit index that mainFormSelectUnit takes from settings or options, so
// inserting or reordering items changes what a stored index means; the bound check there follows
// std::size of this array.
const char* const kUnitItems[] = {"Gbps", "Mbps (Default)", "Kbps", "GBps (Giga-Bytes)", "MBps (Mega-Bytes)",
                                  "KBps (Kilo-Bytes)"};

// Runs once the table's controls exist, since mainUnitsBox is only valid after the builder has
// filled it; every unit gets item data 0, the first unit is selected and Average starts checked.
void mainFormBuildExtra(HWND, CWindow&)
{
    for (const char* item : kUnitItems)
        comboSetItemData(mainUnitsBox, comboAddItem(mainUnitsBox, item), 0);
    comboSetCurSel(mainUnitsBox, 0);
    controlSetCheck(mainAverageRadio, 1);
}

// Only BN_CLICKED from Start or Exit acts; Start returns testRun's result, and every other control
// or notification returns 0.
LRESULT mainFormOnEvent(const FormEvent& e)
{
    switch (e.id) {
    case IDC_MAIN_START:
        if (e.code == BN_CLICKED)
            return testRun(e.form);
        return 0;
    case IDC_MAIN_EXIT:
        if (e.code == BN_CLICKED)
            formClose(e.form, 0);
        return 0;
    default:
        return 0;
    }
}

// WM_CLOSE goes through mainFormOnClose and WM_DESTROY ends the message loop; every other message
// reaches mainFormOnStart, which ignores all but WM_FORM_START.
LRESULT mainFormOnMessage(HWND window, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_CLOSE:
        mainFormOnClose(window);
        return 1;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return mainFormOnStart(window, msg, wp, lp);
    }
}

// The window is created with SW_HIDE; in this file only mainFormOnStart (graphical mode) and
// mainFormRunOptionList (displayModeD1) show it, so the other option-list modes run without a
// visible window.
const FormSpec mainFormSpec = {
    "FORM_TARNWELL_MAINTWL_CLASS", "Tarnwell", 0, 0, 425, 518, 0x86CF0000, 0x00010100,
    "IMAGE_GENERAL", true, SW_HIDE, mainFormControls, &mainWindow, mainFormWndProc, mainFormControlProc,
    mainFormBuildExtra, mainFormOnCreate, mainFormOnEvent, mainFormOnMessage, nullptr,
};

// The count and packet-size fields show Packets and PacketSize.
void mainFormShowCounts()
{
    editSetText(mainCountField, std::to_string(testSettings.Packets));
    editSetText(mainPacketSizeField, pictureFixedTrimmed(static_cast<double>(testSettings.PacketSize), "###,###,###"));
}

// An index outside the box's items leaves it without a selection.
void mainFormSelectUnit(int index)
{
    // With six units, 0 to 5 pass unchanged, while 6 or -2 become -1.
    comboSetCurSel(mainUnitsBox, index >= 0 && index < static_cast<int>(std::size(kUnitItems)) ? index : -1);
}

// Stream mode: the range IDC_MAIN_AVERAGE to IDC_MAIN_MINIMUM (1002 to 1004) covers all three
// radios, so Maximum ends up as the only checked one, and disabling the other two keeps it that
// way.
void mainFormSimultaneousLabels()
{
    controlSetText(mainCountLabel, "Streams:");
    controlSetText(mainTimeLabel, "Time / Stream:");
    radioGroupCheck(mainWindow, IDC_MAIN_AVERAGE, IDC_MAIN_MINIMUM, IDC_MAIN_MAXIMUM);
    controlDisable(mainAverageRadio);
    controlDisable(mainMinimumRadio);
}

// Settings-file path of the graphical mode: every stored target is added and the first selected,
// then counts and unit follow the loaded values; here LogFile must be above 0 to check Log
// Results.
void mainFormLoadTestSettings()
{
    TestSettingsLoad load = settingsLoadTest(settingsFilePath, testSettings);
    testSettings = load.settings;
    for (const std::string& target : load.targets)
        comboAddItem(mainTargetBox, target);
    comboSetCurSel(mainTargetBox, 0);
    mainFormShowCounts();
    mainFormSelectUnit(load.displaySpeed);
    if (testSettings.LogFile > 0) {
        controlSetCheck(mainLogResultsBox, 1);
        logFileEnsure(logFilePath);  // a failure shows when a row is written
    }
}

void commandLineHelpShow(HWND owner)
{
    // The help window takes this over; until then the same text in a box.
    msgBox(commandLineHelpText(), kCommandLineHelpCaption, 0, owner);
}

// Option-list path: the parsed options overwrite testSettings and emailSettings, the window is
// filled from them, and any error stops the run before a test starts.
void mainFormRunOptionList(HWND window)
{
    // The code below reads fields[10], so it relies on commandLineFields returning at least eleven
    // entries.
    const std::vector<std::string> fields = commandLineFields(commandLineText);
    OptionListValues values = optionListApply(fields, testSettings, emailSettings);
    // The target is put in the box first because the error check further down reads it back from
    // the box with controlGetText.
    comboAddItem(mainTargetBox, values.target);
    comboSetCurSel(mainTargetBox, 0);
    mainFormShowCounts();
    mainFormSelectUnit(values.unitsIndex);

    std::string errors;
    if (!fields[10].empty())
        logFilePath = optionListLogPath(fields[10]);
    // Unlike the settings-file path, LogFile 0 also turns logging on here; only when the log
    // cannot be created is the log-folder error added.
    if (testSettings.LogFile >= 0) {
        controlSetCheck(mainLogResultsBox, 1);
        if (!logFileEnsure(logFilePath))
            errors += kLogFolderError;
    }
    // SimTests comes from the options applied above, so the stream labels are set here even though
    // mainFormOnCreate already checked it before the options were read.
    if (testSettings.SimTests == 1)
        mainFormSimultaneousLabels();
    errors += optionListErrors(controlGetText(mainTargetBox), testSettings, emailSettings);
    // On any error the program shows the errors, then the option help, and closes with
    // kInvalidOptionsExitCode without running a test.
    if (!errors.empty()) {
        msgBox(invalidOptionsText(errors), kInvalidOptionsCaption, MB_ICONINFORMATION, window);
        commandLineHelpShow(window);
        formClose(window, kInvalidOptionsExitCode);
        return;
    }
    if (displayMode == displayModeD1)
        ShowWindow(window, SW_SHOWNORMAL);
    testRun(window);
    // D2 and D3 close as soon as the run returns, with testRunFailedStatus as the result; D1
    // leaves the window open.
    if (displayMode == displayModeD2 || displayMode == displayModeD3)
        formClose(window, testRunFailedStatus);
}

} // namespace

// Resets every handle named in the table; mainWindow is not in the table and is left as it is.
void mainFormHandlesClear()
{
    for (const ControlSpec& c : mainFormControls)
        *c.handle = nullptr;
}

INT_PTR mainFormShow(HWND parent, int modal, INT_PTR userValue)
{
    return formShow(mainFormSpec, parent, modal, userValue);
}

// Both procedures pass the message with this form's spec to the form engine, which dispatches it
// to the hooks above.
LRESULT CALLBACK mainFormWndProc(HWND window, UINT msg, WPARAM wp, LPARAM lp)
{
    return formWindowProc(mainFormSpec, window, msg, wp, lp);
}

LRESULT CALLBACK mainFormControlProc(HWND window, UINT msg, WPARAM wp, LPARAM lp)
{
    return formControlProc(mainFormSpec, window, msg, wp, lp);
}

LRESULT mainFormOnCreate(HWND window, INT_PTR)
{
    // The log is placed in the folder of whichever settings file was found, under the fixed name
    // "TWL Log.csv".
    settingsFilePath = settingsLocate(appInfo.programFolder, specialFolderPath(CSIDL_APPDATA));
    // The version label goes here.
    logFilePath = settingsFolderOf(settingsFilePath) + "TWL Log.csv";
    // The window's size by Windows edition and the local computer's name and
    // addresses go here.

    CommandLineDetection detected = commandLineDetect(commandLineText);
    displayMode = detected.mode;
    logNotes = detected.notes;
    // From here on commandLineText holds only the option list, which mainFormRunOptionList parses
    // later.
    commandLineText = detected.optionList;

    // Only the graphical mode tests write access, updates the stored version and loads the test
    // settings; the other modes mark settings unwritable and keep testSettings until the options
    // are applied.
    if (displayMode == displayModeGraphical) {
        settingsWritable = settingsWritableTest(settingsFilePath);
        if (settingsWritable)
            settingsVersionUpdate(settingsFilePath, testSettings, appVersionDots());
        mainFormLoadTestSettings();
    } else {
        settingsWritable = 0;
    }
    // Read in every mode and after the test settings, so in the graphical mode it receives the
    // BinaryDisplay value just loaded.
    settingsLoadEmail(settingsFilePath, emailSettings, testSettings.BinaryDisplay, passwordScrambleKey);

    if (testSettings.SimTests == 1)
        mainFormSimultaneousLabels();
    timerSetup();
    timerProbeStart();
    controlSetFocus(mainStartButton);
    // Posting defers the mode's work until creation has returned and the message loop runs, so
    // showing, testing or closing happens on a fully created window.
    PostMessageA(window, WM_FORM_START, 0, 0);
    // 60000 ms gives one tick a minute; the id is stored in the window data only when the timer
    // was created and window data exists.
    if (SetTimer(window, IDT_MAIN_MINUTE, 60000, nullptr))
        if (WindowData* wd = windowDataOf(window))
            wd->timerId = IDT_MAIN_MINUTE;
    return 0;
}

LRESULT mainFormOnStart(HWND window, UINT msg, WPARAM, LPARAM)
{
    if (msg != WM_FORM_START)
        return 0;
    // Graphical mode shows the window and warns in a system-modal box when no high-resolution
    // timer was found.
    switch (displayMode) {
    case displayModeGraphical:
        ShowWindow(window, SW_SHOWNORMAL);
        // The silent update check starts here when UpdateCheck is 1.
        if (!highResolutionTimer)
            MessageBoxA(window,
                        "Tarnwell is running in compatibility mode.  This computer\r\n"
                        "does not support Windows high resolution timer.  We will use the\r\n"
                        "compatibility timer, but the results could be less accurate than a\r\n"
                        "computer with high resolution timing support.",
                        "Compatibility Mode", MB_OK | MB_ICONINFORMATION | MB_SYSTEMMODAL | MB_SETFOREGROUND);
        break;
    // Help mode closes with result 0 only after the help box is dismissed.
    case displayModeHelp:
        commandLineHelpShow(window);
        formClose(window, 0);
        break;
    default:
        mainFormRunOptionList(window);
        break;
    }
    return 0;
}

void mainFormOnClose(HWND window)
{
    // A close always ends the form with result 0.
    formClose(window, 0);
}
