// MAINTWLS, the server's main window.
#pragma once

#include <windows.h>

extern HWND serverMainWindow;

INT_PTR serverMainFormShow(HWND parent, int modal, INT_PTR userValue);
LRESULT CALLBACK serverMainFormWndProc(HWND window, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK serverMainFormControlProc(HWND window, UINT msg, WPARAM wp, LPARAM lp);
