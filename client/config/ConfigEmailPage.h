// CONFIGTWL2: the configuration dialog's Email page, the e-mail settings:
// notifications and their kind, the alert threshold on a bar with its value
// label, the SMTP server, the addresses and the log-in; "Send Test Email"
// sends a fixed message at once with the fields as they stand.
#pragma once

#include <windows.h>

enum : int {
    IDC_EMAIL_THRESHOLD_LABEL = 1000,
    IDC_EMAIL_THRESHOLD_BAR = 1001,
    IDC_EMAIL_MANUAL = 1002,
    IDC_EMAIL_ALWAYS = 1003,
    IDC_EMAIL_BELOW = 1004,
    IDC_EMAIL_ENABLE = 1005,        // "Enable Email Notifications"
    IDC_EMAIL_SERVER = 1006,
    IDC_EMAIL_PORT = 1007,
    IDC_EMAIL_FROM = 1008,
    IDC_EMAIL_TO = 1009,
    IDC_EMAIL_AUTHENTICATE = 1010,  // "Server Requires Authentication"
    IDC_EMAIL_USER = 1011,
    IDC_EMAIL_PASSWORD = 1012,
    IDC_EMAIL_SEND_TEST = 1013,     // "Send Test Email"
    IDC_EMAIL_USER_CAPTION = 1014,
    IDC_EMAIL_AUTH_HEADER = 1015,
    IDC_EMAIL_PASSWORD_CAPTION = 1016,
    IDC_EMAIL_FROM_CAPTION = 1017,
    IDC_EMAIL_ADDRESSES_HEADER = 1018,
    IDC_EMAIL_TO_CAPTION = 1019,
    IDC_EMAIL_PORT_CAPTION = 1020,
    IDC_EMAIL_SERVER_HEADER = 1021,
    IDC_EMAIL_SERVER_CAPTION = 1022,
    IDC_EMAIL_NOTIFICATIONS_HEADER = 1023,
};

// The page while it exists, and the controls that the dialog loads and reads.
extern HWND configEmailPage;
extern HWND emailThresholdLabel, emailThresholdBar, emailManualRadio, emailAlwaysRadio, emailBelowRadio,
    emailEnableBox, emailServerEdit, emailPortEdit, emailFromEdit, emailToEdit, emailAuthenticateBox, emailUserEdit,
    emailPasswordEdit, emailSendTestButton;

INT_PTR configEmailPageShow(HWND parent, int modal, INT_PTR userValue);
LRESULT CALLBACK configEmailPageWndProc(HWND window, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK configEmailPageControlProc(HWND window, UINT msg, WPARAM wp, LPARAM lp);

void emailEnableToggle();
void alertBelowClick();
void alertAlwaysClick();
void alertManualClick();
void alertThresholdScroll(int code, int thumb);
// Sends the fixed test message with the fields as they stand, saved or not,
// and says how it went; stores nothing.
void sendTestEmail();

inline constexpr const char* kTestEmailSubject = "Test Email from Tarnwell";
inline constexpr const char* kTestEmailBody =
    "If you received this message, then your email server is set up correctly.";
