#include "MainWindow.h"

#include "form.h"

HWND mainWindow = nullptr;

namespace {

LRESULT mainFormOnMessage(HWND, UINT msg, WPARAM, LPARAM)
{
    if (msg == WM_DESTROY)
        PostQuitMessage(0);
    return 0;
}

const FormSpec mainFormSpec = {
    "FORM_TARNWELL_MAINTWL_CLASS", "Tarnwell", 0, 0, 425, 518, 0x86CF0000, 0x00010100,
    "IMAGE_GENERAL", true, SW_SHOWNORMAL, {}, &mainWindow, mainFormWndProc, mainFormControlProc,
    nullptr, nullptr, nullptr, mainFormOnMessage, nullptr,
};

} // namespace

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
