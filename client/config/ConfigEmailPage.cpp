/*
 * Builds the e-mail settings page of the configuration dialog as a modeless child form from a
 * control table and reacts to its clicks and threshold scroll bar. Most controls start disabled;
 * checking Enable Email Notifications enables the alert-kind radios, the authentication box, the
 * test button and the six edits, while the threshold bar and its label are enabled only when Below
 * is also checked. Send Test Email copies the page's current fields into a new e-mail object and
 * reports the send result in a message box.
 */
#include "ConfigEmailPage.h"

#include "ConfigGeneralPage.h"
#include "ConfigLabels.h"
#include "Email.h"

#include "controls.h"
#include "form.h"
#include "fw_base.h"

// The spec hands this variable's address to the form engine as the page's window.
HWND configEmailPage = nullptr;
HWND emailThresholdLabel, emailThresholdBar, emailManualRadio, emailAlwaysRadio, emailBelowRadio, emailEnableBox,
    emailServerEdit, emailPortEdit, emailFromEdit, emailToEdit, emailAuthenticateBox, emailUserEdit, emailPasswordEdit,
    emailSendTestButton;

namespace {

HWND emailUserCaption, emailAuthHeader, emailPasswordCaption, emailFromCaption, emailAddressesHeader, emailToCaption,
    emailPortCaption, emailServerHeader, emailServerCaption, emailNotificationsHeader;

constexpr const char* k8 = "Tahoma,8,0";
constexpr const char* k8Bold = "Tahoma,8,1";
constexpr const char* kSans = "MS Sans Serif,-11,0,0,0,400,0,0,0,0,1,2,1,34";
constexpr ColourSpec kTextOnWindow{true, true, true, COLOR_WINDOWTEXT, COLOR_WINDOW};
constexpr ColourSpec kHeaderColours{true, false, true, RGB(0, 0, 128), COLOR_BTNSHADOW};
constexpr DWORD kButtonText = WS_VISIBLE | WS_TABSTOP | BS_LEFT | BS_VCENTER | BS_NOTIFY;
// The radios start disabled and are enabled only by emailEnableToggle; the edits below start
// disabled for the same reason.
constexpr DWORD kRadio = kButtonText | BS_AUTORADIOBUTTON | WS_DISABLED;
constexpr DWORD kCheck = kButtonText | BS_AUTOCHECKBOX;
constexpr DWORD kEdit = WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL | WS_DISABLED;
constexpr DWORD kStatic = WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | SS_NOTIFY | SS_LEFT;
constexpr DWORD kCaption = kStatic | SS_CENTERIMAGE;

// In the order of creation, which is the Tab order.
const ControlSpec emailControls[] = {
    {"STATIC", &emailThresholdLabel, IDC_EMAIL_THRESHOLD_LABEL, "", 307, 52, 50, 16, kStatic | WS_DISABLED, 0, kSans, true, kLabelColours, "", ""},
    {"SCROLLBAR", &emailThresholdBar, IDC_EMAIL_THRESHOLD_BAR, "", 207, 53, 95, 16, WS_VISIBLE | WS_TABSTOP | SBS_HORZ | WS_DISABLED, 0, "", false, kNoColours, "", ""},
    {"BUTTON", &emailManualRadio, IDC_EMAIL_MANUAL, "Manual", 12, 54, 65, 13, kRadio | WS_GROUP, 0, k8, true, kLabelColours, "", ""},
    {"BUTTON", &emailAlwaysRadio, IDC_EMAIL_ALWAYS, "Always", 82, 54, 58, 13, kRadio, 0, k8, true, kLabelColours, "", ""},
    {"BUTTON", &emailBelowRadio, IDC_EMAIL_BELOW, "Below", 153, 54, 47, 13, kRadio, 0, k8, true, kLabelColours, "", ""},
    {"BUTTON", &emailEnableBox, IDC_EMAIL_ENABLE, "Enable Email Notifications", 12, 34, 143, 14, kCheck, 0, k8, true, kLabelColours, "", ""},
    {"EDIT", &emailServerEdit, IDC_EMAIL_SERVER, "", 124, 96, 201, 18, kEdit, WS_EX_STATICEDGE, k8, true, kTextOnWindow, "", ""},
    {"EDIT", &emailPortEdit, IDC_EMAIL_PORT, "25", 124, 119, 75, 18, kEdit | ES_NUMBER, WS_EX_STATICEDGE, k8, true, kTextOnWindow, "", ""},
    {"EDIT", &emailFromEdit, IDC_EMAIL_FROM, "", 124, 170, 201, 18, kEdit, WS_EX_STATICEDGE, k8, true, kTextOnWindow, "", ""},
    {"EDIT", &emailToEdit, IDC_EMAIL_TO, "", 124, 193, 201, 18, kEdit, WS_EX_STATICEDGE, k8, true, kTextOnWindow, "", ""},
    {"BUTTON", &emailAuthenticateBox, IDC_EMAIL_AUTHENTICATE, "Server Requires Authentication", 12, 246, 171, 14, kCheck | WS_DISABLED, 0, k8, true, kLabelColours, "", ""},
    {"EDIT", &emailUserEdit, IDC_EMAIL_USER, "", 124, 267, 201, 18, kEdit, WS_EX_STATICEDGE, k8, true, kTextOnWindow, "", ""},
    {"EDIT", &emailPasswordEdit, IDC_EMAIL_PASSWORD, "", 124, 290, 201, 18, kEdit | ES_PASSWORD, WS_EX_STATICEDGE, k8, true, kTextOnWindow, "", ""},
    {"BUTTON", &emailSendTestButton, IDC_EMAIL_SEND_TEST, "Send Test Email", 230, 117, 92, 24, WS_VISIBLE | WS_TABSTOP | WS_DISABLED | BS_PUSHBUTTON | BS_CENTER | BS_VCENTER | BS_NOTIFY, 0, k8, true, kNoColours, "", ""},
    {"STATIC", &emailUserCaption, IDC_EMAIL_USER_CAPTION, "User Name:", 12, 267, 98, 18, kCaption, 0, k8, true, kLabelColours, "", ""},
    {"STATIC", &emailAuthHeader, IDC_EMAIL_AUTH_HEADER, " Authentication", 10, 222, 342, 18, kCaption, 0, k8Bold, true, kHeaderColours, "", ""},
    {"STATIC", &emailPasswordCaption, IDC_EMAIL_PASSWORD_CAPTION, "Password:", 12, 290, 98, 18, kCaption, 0, k8, true, kLabelColours, "", ""},
    {"STATIC", &emailFromCaption, IDC_EMAIL_FROM_CAPTION, "From:", 12, 170, 98, 18, kCaption, 0, k8, true, kLabelColours, "", ""},
    {"STATIC", &emailAddressesHeader, IDC_EMAIL_ADDRESSES_HEADER, " Email Addresses", 10, 148, 342, 18, kCaption, 0, k8Bold, true, kHeaderColours, "", ""},
    {"STATIC", &emailToCaption, IDC_EMAIL_TO_CAPTION, "To:", 12, 193, 98, 18, kCaption, 0, k8, true, kLabelColours, "", ""},
    {"STATIC", &emailPortCaption, IDC_EMAIL_PORT_CAPTION, "Port:", 12, 119, 98, 18, kCaption, 0, k8, true, kLabelColours, "", ""},
    {"STATIC", &emailServerHeader, IDC_EMAIL_SERVER_HEADER, " SMTP Server", 10, 74, 342, 18, kCaption, 0, k8Bold, true, kHeaderColours, "", ""},
    {"STATIC", &emailServerCaption, IDC_EMAIL_SERVER_CAPTION, "Server Name or IP:", 12, 96, 98, 18, kCaption, 0, k8, true, kLabelColours, "", ""},
    {"STATIC", &emailNotificationsHeader, IDC_EMAIL_NOTIFICATIONS_HEADER, " Email Notifications", 10, 10, 342, 18, kCaption, 0, k8Bold, true, kHeaderColours, "", ""},
};

// Pointers to the handle variables rather than handles: this array is set up before the builder
// creates the controls, so reading through the pointers gets the handles as they are at the time
// of use.
const HWND* const kFollowers[] = {&emailServerEdit, &emailPortEdit, &emailFromEdit, &emailToEdit,
                                  &emailUserEdit,   &emailPasswordEdit};

// The bar and its label are always enabled or disabled together.
void thresholdEnable(bool enable)
{
    for (HWND h : {emailThresholdBar, emailThresholdLabel})
        enable ? controlEnable(h) : controlDisable(h);
}

// Range 1 to kAlertThresholdEntries with a page of 1, so the highest reachable position is nMax -
// nPage + 1 = nMax: with 10 entries the bar reaches 1 to 10.
void emailBuildExtra(HWND, CWindow&)
{
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 1;
    si.nMax = kAlertThresholdEntries;
    si.nPage = 1;
    si.nPos = 1;
    SetScrollInfo(emailThresholdBar, SB_CTL, &si, TRUE);
    controlSetCheck(emailManualRadio, 1);
    // The edits take as much as the system allows, edge to edge.
    for (const HWND* edit : kFollowers) {
        // A limit of 0 raises each edit's text limit to the system maximum; the margin call with 0
        // sets both margins to zero.
        SendMessageA(*edit, EM_LIMITTEXT, 0, 0);
        SendMessageA(*edit, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
    }
    controlSetFocus(emailThresholdBar);
}

// A WM_HSCROLL from the threshold bar carries the scroll code in LOWORD and the thumb position in
// HIWORD; of WM_COMMAND only BN_CLICKED is acted on.
LRESULT emailOnEvent(const FormEvent& e)
{
    if (e.msg == WM_HSCROLL) {
        if (GetDlgCtrlID(e.control) == IDC_EMAIL_THRESHOLD_BAR)
            alertThresholdScroll(LOWORD(e.wp), HIWORD(e.wp));
        return 0;
    }
    if (e.msg != WM_COMMAND || e.code != BN_CLICKED)
        return 0;
    switch (e.id) {
    case IDC_EMAIL_ENABLE: emailEnableToggle(); break;
    case IDC_EMAIL_MANUAL: alertManualClick(); break;
    case IDC_EMAIL_ALWAYS: alertAlwaysClick(); break;
    case IDC_EMAIL_BELOW: alertBelowClick(); break;
    case IDC_EMAIL_SEND_TEST: sendTestEmail(); break;
    }
    return 0;
}

// WS_EX_CONTROLPARENT lets Tab move from the dialog into the page's controls; the page starts
// hidden and has no create or message hook.
const FormSpec emailPageSpec = {
    "FORM_TARNWELL_CONFIGTWL2_CLASS", "Advanced Configuration P2", 0, 0, 363, 333,
    WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT, nullptr, false, SW_HIDE, emailControls,
    &configEmailPage, configEmailPageWndProc, configEmailPageControlProc, emailBuildExtra, nullptr, emailOnEvent,
    nullptr, nullptr,
};

} // namespace

// The modal argument is ignored.
INT_PTR configEmailPageShow(HWND parent, int, INT_PTR userValue)
{
    // A page is always a modeless child of the dialog.
    return formShow(emailPageSpec, parent, 0, userValue);
}

LRESULT CALLBACK configEmailPageWndProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    return formWindowProc(emailPageSpec, h, m, w, l);
}

LRESULT CALLBACK configEmailPageControlProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    return formControlProc(emailPageSpec, h, m, w, l);
}

// When notifications are switched off every dependent control is disabled, the threshold included,
// whatever radio is checked.
void emailEnableToggle()
{
    const bool on = checkBoxIsChecked(emailEnableBox) != 0;
    auto set = [on](HWND h) { on ? controlEnable(h) : controlDisable(h); };
    for (HWND h : {emailManualRadio, emailAlwaysRadio, emailBelowRadio})
        set(h);
    // The threshold matters only for alerts below it.
    thresholdEnable(on && radioIsChecked(emailBelowRadio));
    set(emailAuthenticateBox);
    set(emailSendTestButton);
    // User and password follow notifications, not the authentication box.
    for (const HWND* edit : kFollowers)
        set(*edit);
}

// Only Below uses the threshold; the radios can be clicked only while emailEnableToggle has them
// enabled.
void alertBelowClick() { thresholdEnable(true); }
void alertAlwaysClick() { thresholdEnable(false); }
void alertManualClick() { thresholdEnable(false); }

// Uses the page's current contents, not saved settings: no Cc, Bcc or attachments, AUTH LOGIN as
// the fixed command and a plain body; a failed create returns with no message, and a send result
// of 0 counts as success, anything else appends the e-mail's status text.
void sendTestEmail()
{
    EmailRef email(clsEmail::emailCreate());
    if (!email)
        return;
    email->emailSetServer(editGetText(emailServerEdit));
    email->emailSetPort(numberReadInt(editGetText(emailPortEdit)));
    email->emailSetFrom(editGetText(emailFromEdit));
    email->emailSetTo(editGetText(emailToEdit));
    email->emailSetCc("");
    email->emailSetBcc("");
    email->emailSetSubject(kTestEmailSubject);
    email->emailSetAuthenticate(checkBoxIsChecked(emailAuthenticateBox));
    email->emailSetAuthCommand("AUTH LOGIN");
    email->emailSetUser(editGetText(emailUserEdit));
    email->emailSetPassword(editGetText(emailPasswordEdit));
    email->emailSetBodyFormat("Plain");
    email->emailSetAttachments("");
    email->emailSetPlainBody(kTestEmailBody);
    // No owner: the box stands on its own, as the results e-mail's does.
    msgBox(email->emailSend() == 0 ? "Email(s) sent okay." : "Error sending E-mail! " + email->emailGetStatus(),
           "TWL Emailer");
}

// configBarScroll turns the scroll code and thumb into the bar's new position, and the label is
// rebuilt from that position as text.
void alertThresholdScroll(int code, int thumb)
{
    int position = configBarScroll(emailThresholdBar, code, thumb);
    controlSetText(emailThresholdLabel, alertThresholdLabel(std::to_string(position)));
}
