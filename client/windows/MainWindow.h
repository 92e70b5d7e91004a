// MAINTWL, the client's main window and its one modal top window.
#pragma once

#include "ResultsFile.h"
#include "cwindow.h"

#include <windows.h>

#include <string>

// Control identifiers, in the order the builder creates the controls.
inline constexpr int IDC_MAIN_START = 1;            // "Start Test"
inline constexpr int IDC_MAIN_TARGET = 1000;        // target box
inline constexpr int IDC_MAIN_BROWSE = 1001;        // "..."
inline constexpr int IDC_MAIN_AVERAGE = 1002;
inline constexpr int IDC_MAIN_MAXIMUM = 1003;
inline constexpr int IDC_MAIN_MINIMUM = 1004;
inline constexpr int IDC_MAIN_UNITS = 1005;         // units box
inline constexpr int IDC_MAIN_LOG = 1006;
inline constexpr int IDC_MAIN_EMAIL = 1007;
inline constexpr int IDC_MAIN_VIEW_LOG = 1008;
inline constexpr int IDC_MAIN_LOG_RESULTS = 1009;   // "Log Results"
inline constexpr int IDC_MAIN_CLEAR_RESULTS = 1010;
inline constexpr int IDC_MAIN_EXIT = 2;
inline constexpr int IDC_MAIN_COUNT = 1014;         // count field
inline constexpr int IDC_MAIN_COUNT_LABEL = 1015;   // "Packets:" / "Streams:"
inline constexpr int IDC_MAIN_MAC = 1016;
inline constexpr int IDC_MAIN_DATE = 1018;
inline constexpr int IDC_MAIN_WRITE_PER_PACKET = 1020;
inline constexpr int IDC_MAIN_TIME_LABEL = 1021;    // "Time / Packet:" / "Time / Stream:"
inline constexpr int IDC_MAIN_READ_PER_PACKET = 1022;
inline constexpr int IDC_MAIN_STATUS = 1024;
inline constexpr int IDC_MAIN_WRITE_SPEED = 1030;
inline constexpr int IDC_MAIN_READ_SPEED = 1031;
inline constexpr int IDC_MAIN_IP = 1032;
inline constexpr int IDC_MAIN_COMPUTER = 1033;
inline constexpr int IDC_MAIN_VERSION = 1034;
inline constexpr int IDC_MAIN_WRITE_BITS = 1035;
inline constexpr int IDC_MAIN_WRITE_BYTES = 1037;
inline constexpr int IDC_MAIN_WRITE_TIME = 1040;
inline constexpr int IDC_MAIN_READ_BYTES = 1041;
inline constexpr int IDC_MAIN_READ_BITS = 1042;
inline constexpr int IDC_MAIN_READ_TIME = 1043;
inline constexpr int IDC_MAIN_PACKET_SIZE = 1045;   // packet-size field
inline constexpr int IDC_MAIN_REBAR = 5000;
inline constexpr int IDC_MAIN_TOOLBAR = 5100;
inline constexpr int IDC_MAIN_TB_OPEN = 5101;
inline constexpr int IDC_MAIN_TB_SAVE = 5102;
inline constexpr int IDC_MAIN_TB_PRINT = 5103;
inline constexpr int IDC_MAIN_TB_CONFIG = 5104;
inline constexpr int IDC_MAIN_TB_NETWORK = 5105;
inline constexpr int IDC_MAIN_TB_TYPICAL = 5106;
inline constexpr int IDC_MAIN_TB_HELP = 5107;

// Timer identifiers.
inline constexpr UINT_PTR IDT_MAIN_MINUTE = 1014;

// The main window while it exists; 0 otherwise.
extern HWND mainWindow;
// The rebar and toolbar, kept for the toolbar updates of the test run and Clear Results.
extern HWND mainRebar, mainToolbar;
// The controls' handles, filled by the builder; the result fields are the store of the last results.
extern HWND mainStartButton, mainTargetBox, mainBrowseButton, mainAverageRadio, mainMaximumRadio, mainMinimumRadio,
    mainUnitsBox, mainLogButton, mainEmailButton, mainViewLogButton, mainLogResultsBox, mainClearResultsButton,
    mainExitButton, mainCountField, mainCountLabel, mainMacAddressField, mainDateField,
    mainWriteTimePerPacketField, mainTimeLabel, mainReadTimePerPacketField, mainStatusField, mainWriteSpeedField,
    mainReadSpeedField, mainIpAddressField, mainComputerNameField, mainVersionLabel, mainWriteBitsField,
    mainWriteBytesField, mainWriteTimeField, mainReadBytesField, mainReadBitsField, mainReadTimeField,
    mainPacketSizeField;

void mainFormHandlesClear();
// The count and packet-size fields show Packets and PacketSize.
void mainFormShowCounts();
// Sets isSimultaneousTest and shows it: the count and time labels ("Streams:"
// and "Time / Stream:", or "Packets:" and "Time / Packet:") and the result
// kinds (a simultaneous test has Maximum only).
void mainFormShowTestType(bool simultaneous);
// The shown results, read back from the fields and the captions of their
// labels: what the results file, the printout and the e-mail carry.
ShownResults mainFormShownResults();

INT_PTR mainFormShow(HWND parent, int modal, INT_PTR userValue);
void mainFormBuildControls(HWND window, CWindow& cw);
LRESULT CALLBACK mainFormWndProc(HWND window, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK mainFormControlProc(HWND window, UINT msg, WPARAM wp, LPARAM lp);
LRESULT mainFormOnCreate(HWND window, INT_PTR userValue);
LRESULT mainFormOnStart(HWND window, UINT msg, WPARAM wp, LPARAM lp);
void mainFormOnClose(HWND window);
void mainToolbarCommand(int id);

// The window's size for an edition text: 1 % wider and 2 % higher on Windows Vista, 7 and 8.
SIZE mainFormSizeFor(const std::string& editionText, SIZE size);

// The result fields, written here (MainWindowResults.cpp) and called by the
// test run: computed from the last pass's ticks, shown in the chosen unit,
// cleared before a test; and the computer's own name, address and MAC address.
void resultsCompute();
// Whether the pass's figures of the result kind checked now fall below the
// alert threshold (e-mail mode 3). The test run asks once per pass, with the
// kind that is e-mailed checked; a re-display of the results never does.
bool resultsAlertDue();
void resultsShowInUnit();
void resultsShowWriteProgress(int& packetsDone);
void resultsShowReadProgress(int& packetsDone);
void resultsClearFields(int& which);
void mainFormShowLocalInfo();
std::string arpLookupMac(const std::string& address);

// The first IPv4 address of the computer's name; kept for the network scan.
extern std::string localIpv4Address;
// Set by the test run when a pass falls below the alert threshold in e-mail
// mode 3 (or fails to connect in modes 2 and 3), cleared by the results e-mail.
extern int emailAlertFlag;
