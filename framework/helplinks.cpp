/*
 * Builds the maker's web addresses from a host fixed at build time, opens them through the shell,
 * and serves the help link controls: click handlers open pages, and mouse moves over a link are
 * passed to that link's own cursor function.
 */
#include "helplinks.h"

#include <shellapi.h>

#ifndef TW_MAKER_HOST
#error "TW_MAKER_HOST names the maker's web host (framework/CMakeLists.txt)"
#endif

std::string makerHost() { return TW_MAKER_HOST; }

std::string makerSiteAddress() { return "http://" + makerHost(); }

std::string makerSupportAddress() { return makerSiteAddress() + "/support.html"; }

std::string makerSiteName()
{
    std::string host = makerHost();
    return host.compare(0, 4, "www.") == 0 ? host.substr(4) : host;
}

std::string makerVersionFileAddress(const std::string& name) { return makerSiteAddress() + "/files/" + name; }

// Unlike the other addresses, this one is built with https.
std::string makerInstallerAddress(const std::string& name) { return "https://" + makerHost() + "/files/" + name; }

void linkOpen(const std::string& address)
{
    // The result of ShellExecuteA is not checked, so a failed open goes unreported.
    ShellExecuteA(nullptr, "", address.c_str(), "", "", SW_SHOWNORMAL);
}

LRESULT helpWebLinkClick()
{
    linkOpen(makerSiteAddress());
    return 0;
}

LRESULT helpFaqClick()
{
    linkOpen(makerSupportAddress());
    return 0;
}

LRESULT linkHandCursor(int, HWND, HWND, WPARAM, int, int)
{
    SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_HAND)));
    return 0;
}

LRESULT helpLinkControlMessage(const HelpLinkIds& ids, int userValue, HWND parent, HWND control, UINT msg,
                               WPARAM wp, LPARAM lp)
{
    if (msg != WM_MOUSEMOVE)
        return 0;
    const int id = GetDlgCtrlID(control);
    // LOWORD and HIWORD are cast to short so that positions left of or above the control stay
    // negative.
    const int x = static_cast<short>(LOWORD(lp)), y = static_cast<short>(HIWORD(lp));
    LRESULT r = 0;
    // An identifier matching none of the three links leaves the result at 0.
    if (id == ids.update)
        r = helpUpdateLinkCursor(userValue, parent, control, wp, x, y);
    else if (id == ids.faq)
        r = helpFaqLinkCursor(userValue, parent, control, wp, x, y);
    else if (id == ids.web)
        r = helpWebLinkCursor(userValue, parent, control, wp, x, y);
    return r;
}
