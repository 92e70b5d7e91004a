// The new-version window of both programs (UPDATETWL in the client,
// UPDATETWLS in the server): the published version, a link to the maker's
// web site and a link to the installer. Its class, caption, width and the
// places that differ are the program's (UpdateProduct, updatecheck.h).
#pragma once

#include "updatecheck.h"

#include <windows.h>

#include <atomic>

enum : int {
    IDC_UPDATE_OK = 1000,
    IDC_UPDATE_AVAILABLE = 1001,   // "is available"
    IDC_UPDATE_SITE = 1002,        // link: the web site's name
    IDC_UPDATE_HEADLINE = 1003,
    IDC_UPDATE_AT = 1004,          // "at"
    IDC_UPDATE_DOWNLOAD = 1005,    // link: the installer's address
    IDC_UPDATE_DOWNLOAD_TEXT = 1006,
    IDC_UPDATE_VERSION = 1007,     // the published version
    IDC_UPDATE_ICON = 1008,
};

// The newest new-version window while it exists; 0 otherwise. Set and
// cleared by the threads that show them.
extern std::atomic<HWND> updateWindow;

// Builds the form from the program's product (updateProductSet calls it).
void updateFormSpecBuild(const UpdateProduct& product);

// The form's show function. The user value is the address of the version
// text (a std::string) that the window shows; the showing check keeps it
// alive until the window has closed.
INT_PTR updateFormShow(HWND parent, int modal, INT_PTR userValue);
LRESULT CALLBACK updateFormWndProc(HWND window, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK updateFormControlProc(HWND window, UINT msg, WPARAM wp, LPARAM lp);
LRESULT updateFormOnCreate(HWND form, INT_PTR userValue);
LRESULT updateSiteLinkClick();
LRESULT updateDownloadLinkClick(HWND form);
LRESULT updateFormOkClick(HWND form);
