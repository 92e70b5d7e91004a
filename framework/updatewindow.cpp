/*
 * Builds the new-version window from the program's product and handles what happens in it.
 * updateFormSpecBuild fills the file's control table and form spec. Their texts point into
 * siteName, installerAddress and the product passed in, so they stay valid only while those
 * strings do. updateFormShow refuses until that build has run. On creation a window records itself
 * in updateWindow, shows the version text handed to it and focuses Ok. The link clicks open the
 * web site or the installer address, Ok closes the form with 0, and destruction clears
 * updateWindow only while it still names that window.
 */
#include "updatewindow.h"

#include "controls.h"
#include "form.h"
#include "helplinks.h"

#include <array>
#include <string>

std::atomic<HWND> updateWindow{nullptr};

namespace {

constexpr const char* kFont = "Tahoma,8,0";
constexpr const char* kLinkFont = "Tahoma,8,4";
constexpr const char* kBoldFont = "Tahoma,8,1";
constexpr DWORD kLabel = WS_VISIBLE | SS_NOTIFY;

// The texts that the table points at live here, for the whole run.
std::string siteName, installerAddress;
// Value-initialised and empty until updateFormSpecBuild fills it; the form spec below takes it as
// its control list.
std::array<ControlSpec, 9> controls{};
// Its className stays null until updateFormSpecBuild runs, and updateFormShow tests exactly that.
FormSpec updateFormSpec{};

// Both links use the same hand-cursor routine, each under its own name.
constexpr auto updateSiteLinkCursor = linkHandCursor;
constexpr auto updateDownloadLinkCursor = linkHandCursor;

// Returns 1 for the three clicks it handles and 0 for every other event.
LRESULT updateFormOnEvent(const FormEvent& e)
{
    // BN_CLICKED and STN_CLICKED are both 0, so this one test admits the Ok button's clicks and
    // those of the SS_NOTIFY link labels.
    if (e.msg != WM_COMMAND || e.code != BN_CLICKED)
        return 0;
    switch (e.id) {
    case IDC_UPDATE_SITE:
        updateSiteLinkClick();
        return 1;
    case IDC_UPDATE_DOWNLOAD:
        updateDownloadLinkClick(e.form);
        return 1;
    case IDC_UPDATE_OK:
        updateFormOkClick(e.form);
        return 1;
    }
    return 0;
}

LRESULT updateFormOnMessage(HWND form, UINT msg, WPARAM, LPARAM)
{
    if (msg == WM_DESTROY) {
        HWND self = form;
        // Clears only when updateWindow still holds this form: if window A opens, then B, then A
        // closes, the exchange fails and B stays recorded.
        updateWindow.compare_exchange_strong(self, nullptr);
    }
    return 0;
}

LRESULT updateFormOnControlMessage(int userValue, HWND parent, HWND control, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg != WM_MOUSEMOVE)
        return 0;
    // Cast through short so that positions left of or above the control come out negative rather
    // than as large values.
    const int x = static_cast<short>(LOWORD(lp)), y = static_cast<short>(HIWORD(lp));
    switch (GetDlgCtrlID(control)) {
    case IDC_UPDATE_SITE:
        return updateSiteLinkCursor(userValue, parent, control, wp, x, y);
    case IDC_UPDATE_DOWNLOAD:
        return updateDownloadLinkCursor(userValue, parent, control, wp, x, y);
    }
    return 0;
}

} // namespace

void updateFormSpecBuild(const UpdateProduct& p)
{
    // Kept in file-level strings because the table below stores only their c_str pointers.
    siteName = makerSiteName();
    installerAddress = makerInstallerAddress(p.installerFile);
    // The client's labels take the system's face and the server's keep their own; the icon entry
    // always passes false.
    const bool face = p.defaultFace;
    controls = {{
        {"BUTTON", nullptr, IDC_UPDATE_OK, "Ok", p.okX, 101, 63, 21, WS_VISIBLE | WS_TABSTOP | BS_NOTIFY | BS_CENTER,
         0, kFont, face, kNoColours, "", ""},
        {"STATIC", nullptr, IDC_UPDATE_AVAILABLE, "is available", p.availableX, 10, p.availableWidth, 14, kLabel, 0,
         kFont, face, kLabelColours, "", ""},
        {"STATIC", nullptr, IDC_UPDATE_SITE, siteName.c_str(), 69, 24, 92, 14, kLabel, 0, kLinkFont, face,
         kLinkColours, "", ""},
        {"STATIC", nullptr, IDC_UPDATE_HEADLINE, p.headline.c_str(), 56, 10, p.headlineWidth, 14, kLabel, 0, kFont,
         face, kLabelColours, "", ""},
        // Ends where the site link begins: it is made after the link and would cover its first letter.
        {"STATIC", nullptr, IDC_UPDATE_AT, "at", 56, 24, 13, 14, kLabel, 0, kFont, face, kLabelColours, "", ""},
        {"STATIC", nullptr, IDC_UPDATE_DOWNLOAD, installerAddress.c_str(), 56, 72, p.downloadWidth, 16, kLabel, 0,
         kLinkFont, face, kLinkColours, "", ""},
        {"STATIC", nullptr, IDC_UPDATE_DOWNLOAD_TEXT, "You can download this version using the link:", 56, 48, 324,
         16, kLabel, 0, kFont, face, kLabelColours, "", ""},
        {"STATIC", nullptr, IDC_UPDATE_VERSION, "1.0", p.versionX, 10, 20, 14, kLabel | SS_CENTER, 0, kBoldFont,
         face, kLabelColours, "", ""},
        {"STATIC", nullptr, IDC_UPDATE_ICON, "", 11, 9, 32, 32, WS_VISIBLE | SS_ICON | SS_REALSIZEIMAGE | SS_NOTIFY,
         0, "", false, kNoColours, "", ""},
    }};
    // Each window finds its controls through its own handle: two checks may
    // show one each at the same time, on two threads.
    updateFormSpec = {
        p.className.c_str(), p.caption.c_str(), 0, 0, p.width, 165,
        WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX |
            WS_MAXIMIZEBOX,
        WS_EX_CONTROLPARENT | WS_EX_WINDOWEDGE, "IMAGE_GENERAL", true, SW_SHOWNORMAL, controls, nullptr,
        updateFormWndProc, updateFormControlProc, nullptr, updateFormOnCreate, updateFormOnEvent,
        updateFormOnMessage, updateFormOnControlMessage,
    };
}

// Returns -1 when called before updateFormSpecBuild.
INT_PTR updateFormShow(HWND parent, int modal, INT_PTR userValue)
{
    if (!updateFormSpec.className)
        return -1;
    return formShow(updateFormSpec, parent, modal, userValue);
}

LRESULT CALLBACK updateFormWndProc(HWND h, UINT m, WPARAM w, LPARAM l) { return formWindowProc(updateFormSpec, h, m, w, l); }
LRESULT CALLBACK updateFormControlProc(HWND h, UINT m, WPARAM w, LPARAM l) { return formControlProc(updateFormSpec, h, m, w, l); }

// The user value is the address of the version text; 0 leaves the "1.0" that the table gives the
// label.
LRESULT updateFormOnCreate(HWND form, INT_PTR userValue)
{
    // The last window created wins; a window that closes earlier leaves this value alone.
    updateWindow = form;
    if (const auto* version = reinterpret_cast<const std::string*>(userValue))
        controlSetText(GetDlgItem(form, IDC_UPDATE_VERSION), *version);
    iconControlLoad(GetDlgItem(form, IDC_UPDATE_ICON), "IMAGE_MSGBOX_INFORMATION_32PX");
    HWND ok = GetDlgItem(form, IDC_UPDATE_OK);
    // Ok is both recorded as the window's last focused control, when the window has data, and
    // given the focus now.
    if (WindowData* wd = windowDataOf(form))
        wd->lastFocused = ok;
    controlSetFocus(ok);
    return 0;
}

LRESULT updateSiteLinkClick()
{
    linkOpen(makerSiteAddress());
    return 0;
}

LRESULT updateDownloadLinkClick(HWND form)
{
    // Reads the address back from the link label, which shows installerAddress.
    linkOpen(controlGetText(GetDlgItem(form, IDC_UPDATE_DOWNLOAD)));
    return 0;
}

LRESULT updateFormOkClick(HWND form)
{
    formClose(form, 0);
    return 0;
}
