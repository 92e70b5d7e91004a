// HELPTWLS, "Tarnwell Server Help": the topic tree, the topic's plain text
// and the links to the update check, the support page and the web site.
#pragma once

#include <windows.h>

#include <atomic>

enum ServerHelpControlId {
    IDC_SERVER_HELPWIN_UPDATE_LINK = 1000,  // "Check for update"
    IDC_SERVER_HELPWIN_FAQ_LINK = 1001,     // "F.A.Q."
    IDC_SERVER_HELPWIN_WEB_LINK = 1002,     // the maker's web address
    IDC_SERVER_HELPWIN_WEB_LABEL = 1003,    // "Web:"
    IDC_SERVER_HELPWIN_TEXT = 1007,
    IDC_SERVER_HELPWIN_TREE = 1008,
    IDC_SERVER_HELPWIN_NAME = 1009,         // "TWL Server"
    IDC_SERVER_HELPWIN_VERSION = 1010,
    IDC_SERVER_HELPWIN_ICON = 1011,
};

// The newest server help window; 0 as soon as any of them closes. The update
// check's new-version window is owned by it; the check's own thread reads it.
extern std::atomic<HWND> serverHelpWindow;

// Opens a new help window on the overview (modeless: returns it; -1 when it
// cannot be created).
INT_PTR serverHelpFormShow(HWND owner, int modal, INT_PTR userValue);
LRESULT CALLBACK serverHelpFormWndProc(HWND window, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK serverHelpFormControlProc(HWND window, UINT msg, WPARAM wp, LPARAM lp);
LRESULT serverHelpFormOnCreate(HWND form, INT_PTR userValue);
// Shows the topic in the form's own text box.
void serverHelpShowTopic(HWND form, int topicId);
