#include "ServerWindow.h"

#include "form.h"

HWND serverMainWindow = nullptr;

namespace {

LRESULT serverMainFormOnMessage(HWND, UINT msg, WPARAM, LPARAM)
{
    if (msg == WM_DESTROY)
        PostQuitMessage(0);
    return 0;
}

const FormSpec serverMainFormSpec = {
    "FORM_TWL_SERVER_MAINTWLS_CLASS", "Tarnwell Server", 0, 0, 440, 404,
    WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX |
        WS_MAXIMIZEBOX,
    WS_EX_CONTROLPARENT | WS_EX_WINDOWEDGE, "IMAGE_GENERAL", true, SW_SHOWNORMAL, {}, &serverMainWindow,
    serverMainFormWndProc, serverMainFormControlProc, nullptr, nullptr, nullptr, serverMainFormOnMessage, nullptr,
};

} // namespace

INT_PTR serverMainFormShow(HWND parent, int modal, INT_PTR userValue)
{
    return formShow(serverMainFormSpec, parent, modal, userValue);
}

LRESULT CALLBACK serverMainFormWndProc(HWND window, UINT msg, WPARAM wp, LPARAM lp)
{
    return formWindowProc(serverMainFormSpec, window, msg, wp, lp);
}

LRESULT CALLBACK serverMainFormControlProc(HWND window, UINT msg, WPARAM wp, LPARAM lp)
{
    return formControlProc(serverMainFormSpec, window, msg, wp, lp);
}
