// STATUSTWL: the progress of a test pass, and the countdown between the
// passes of continuous testing.
#pragma once

#include <windows.h>

enum : int {
    IDC_STATUS_PACKET = 1000,
    IDC_STATUS_OF,
    IDC_STATUS_PACKET_LABEL,
    IDC_STATUS_END_TESTING,
    IDC_STATUS_COUNTDOWN,
    IDC_STATUS_CANCEL,
    IDC_STATUS_READ_BAR,
    IDC_STATUS_READ_LABEL,
    IDC_STATUS_WRITE_LABEL,
    IDC_STATUS_WRITE_BAR,
};

// The status window while it exists; 0 otherwise.
extern HWND statusWindow;

INT_PTR statusFormShow(HWND parent, int modal, INT_PTR userValue);
LRESULT CALLBACK statusFormWndProc(HWND window, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK statusFormControlProc(HWND window, UINT msg, WPARAM wp, LPARAM lp);
LRESULT statusFormOnCreate(HWND form, INT_PTR userValue);
LRESULT statusFormCancel();
LRESULT statusFormEndTesting();
void statusProgressUpdate();

// The layouts the test run switches to.
void statusFormLayoutSimultaneous();
void statusFormLayoutCountdown(int secondsLeft);
void statusFormCountdownText(int secondsLeft);

// A progress bar's position: 100 x done / total, halves to even; 0 without a total.
int statusPercent(long long done, long long total);
