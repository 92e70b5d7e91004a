// HELPTWL, "Tarnwell Help": the topic tree, the topic's text and the links
// to the web site, the support page and the update check.
#pragma once

#include <windows.h>

#include <atomic>

enum : int {
    IDC_HELP_TREE = 1001,
    IDC_HELP_UPDATE_LINK = 1002,   // "Check for update"
    IDC_HELP_FAQ_LINK = 1004,      // "F.A.Q"
    IDC_HELP_WEB_LINK = 1005,      // the maker's web address
    IDC_HELP_WEB_LABEL = 1006,     // "Web:"
    IDC_HELP_TEXT = 1008,          // the topic's text (rich edit)
    IDC_HELP_NAME = 1009,          // "Tarnwell"
    IDC_HELP_VERSION = 1010,
    IDC_HELP_ICON = 1011,
};

// The topic the next help window opens on (HelpTopics.h); 0 asks for the
// overview. Callers set it just before they open the window; every topic
// shown sets it back to 0.
extern int helpTopicId;
// The newest help window; 0 as soon as any help window closes. The update
// check's thread reads it (helpWindowNewest) as the owner of its new-version window.
extern std::atomic<HWND> helpWindow;
HWND helpWindowNewest();

// Opens a new help window on helpTopicId. Modeless: returns the window.
// Modal: disables the owner and returns when the window has closed. -1 when
// the window cannot be created. The main window's Help and Typical buttons,
// the command-line help and the configuration dialog's Help open it so:
//     helpTopicId = 237;
//     helpFormShow(mainWindow, 0, 0);
INT_PTR helpFormShow(HWND owner, int modal, INT_PTR userValue);
LRESULT CALLBACK helpFormWndProc(HWND window, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK helpFormControlProc(HWND window, UINT msg, WPARAM wp, LPARAM lp);
LRESULT helpFormOnCreate(HWND form, INT_PTR userValue);
// Shows the topic in the form's own text pane, from its first line.
void helpShowTopic(HWND form, int topicId);
LRESULT helpUpdateCheckClick();
