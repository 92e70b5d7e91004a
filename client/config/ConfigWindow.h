// CONFIGTWL: "Advanced Configuration", the client's one editor of its stored
// settings: a tab control with the General and Email pages, and Ok, Cancel
// and Help. It loads every test and e-mail setting into the pages when it
// opens; Ok reads them back, writes them while the settings file is
// writable and clears and relabels the main window. Nothing else is applied
// but the debug window's toggle and the test e-mail, which act at once.
#pragma once

#include <windows.h>

enum : int {
    IDC_CONFIG_OK = IDOK,          // "Ok": Enter
    IDC_CONFIG_CANCEL = IDCANCEL,  // "Cancel": Esc
    IDC_CONFIG_TAB = 1000,
    IDC_CONFIG_HELP = 1001,
};

// The dialog while it exists; 0 otherwise.
extern HWND configWindow;

INT_PTR configFormShow(HWND parent, int modal, INT_PTR userValue);
LRESULT CALLBACK configFormWndProc(HWND window, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK configFormControlProc(HWND window, UINT msg, WPARAM wp, LPARAM lp);
LRESULT configFormOnCreate(HWND form, INT_PTR userValue);
LRESULT configFormOkClick();
LRESULT configFormCancelClick();
LRESULT configFormHelpClick();
