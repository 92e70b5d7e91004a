// MAINTWL, the client's main window and its one modal top window.
#pragma once

#include <windows.h>

// The main window while it exists; 0 otherwise.
extern HWND mainWindow;

INT_PTR mainFormShow(HWND parent, int modal, INT_PTR userValue);
LRESULT CALLBACK mainFormWndProc(HWND window, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK mainFormControlProc(HWND window, UINT msg, WPARAM wp, LPARAM lp);
