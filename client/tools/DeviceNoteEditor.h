// NPEDIT, " Network Note Editor": the name and note of the device rows
// selected in the scan window's list. It edits only the list's cells; the
// scan window stores them in the settings file after Ok.
#pragma once

#include "cwindow.h"

#include <windows.h>

#include <vector>

enum : int {
    IDC_DEVNOTE_OK = 1,
    IDC_DEVNOTE_CANCEL = 2,
    IDC_DEVNOTE_NAME_LABEL = 1000,
    IDC_DEVNOTE_HINT,
    IDC_DEVNOTE_NAME,
    IDC_DEVNOTE_NOTE,
    IDC_DEVNOTE_NOTE_LABEL,
};

// The most characters either edit takes.
inline constexpr int kDeviceNoteTextLimit = 180;

// The editor while it exists; 0 otherwise.
extern HWND deviceNoteWindow;

// The rows edited, named by the caller: its list view, the list's name and
// note columns and the rows selected in it, in list order.
struct DeviceNoteRows {
    HWND list;
    int nameColumn;
    int noteColumn;
    std::vector<int> rows;
};

// value is the DeviceNoteRows to edit; with one row the editor starts with
// that row's name and note. 1 after Ok, which wrote them into each of the
// rows; 0 after Cancel or the close box, -1 when not created.
INT_PTR deviceNoteShow(HWND owner, int modal, INT_PTR value);
void deviceNoteBuildControls(HWND form, CWindow& cw);
LRESULT CALLBACK deviceNoteWndProc(HWND window, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK deviceNoteControlProc(HWND window, UINT msg, WPARAM wp, LPARAM lp);
LRESULT deviceNoteOnCreate(HWND form, INT_PTR value);
LRESULT deviceNoteOk(HWND form);
LRESULT deviceNoteCancel(HWND form);
