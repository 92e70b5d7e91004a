// MAINTWL, the client's main window and its one modal top window.
#pragma once

#include <windows.h>

// Control identifiers, in the order the builder creates the controls.
inline constexpr int IDC_MAIN_START = 1;          // "Start Test"
inline constexpr int IDC_MAIN_TARGET = 1000;      // target box
inline constexpr int IDC_MAIN_AVERAGE = 1002;
inline constexpr int IDC_MAIN_MAXIMUM = 1003;
inline constexpr int IDC_MAIN_MINIMUM = 1004;
inline constexpr int IDC_MAIN_UNITS = 1005;       // units box
inline constexpr int IDC_MAIN_LOG_RESULTS = 1009; // "Log Results"
inline constexpr int IDC_MAIN_EXIT = 2;
inline constexpr int IDC_MAIN_COUNT = 1014;       // count field
inline constexpr int IDC_MAIN_COUNT_LABEL = 1015; // "Packets:" / "Streams:"
inline constexpr int IDC_MAIN_TIME_LABEL = 1021;  // "Time / Packet:" / "Time / Stream:"
inline constexpr int IDC_MAIN_PACKET_SIZE = 1045; // packet-size field

// Timer identifiers.
inline constexpr UINT_PTR IDT_MAIN_MINUTE = 1014;

// The main window while it exists; 0 otherwise.
extern HWND mainWindow;
// The controls' handles, filled by the builder.
extern HWND mainStartButton, mainTargetBox, mainAverageRadio, mainMaximumRadio, mainMinimumRadio, mainUnitsBox,
    mainLogResultsBox, mainExitButton, mainCountField, mainCountLabel, mainTimeLabel, mainPacketSizeField;

void mainFormHandlesClear();

INT_PTR mainFormShow(HWND parent, int modal, INT_PTR userValue);
LRESULT CALLBACK mainFormWndProc(HWND window, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK mainFormControlProc(HWND window, UINT msg, WPARAM wp, LPARAM lp);
LRESULT mainFormOnCreate(HWND window, INT_PTR userValue);
LRESULT mainFormOnStart(HWND window, UINT msg, WPARAM wp, LPARAM lp);
void mainFormOnClose(HWND window);
