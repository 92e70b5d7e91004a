// What makes a label of a help window a link, in both programs: the hand
// cursor while the mouse is over it, and the maker's page opened with the
// shell's default verb when it is clicked. The maker's web host is a setting
// of the build (TW_MAKER_HOST); every address of both programs derives from it.
#pragma once

#include <windows.h>

#include <string>

// The maker's web host, as the build sets it.
std::string makerHost();
// "http://" + host: the web site.
std::string makerSiteAddress();
// "http://" + host + "/support.html": the support page.
std::string makerSupportAddress();
// The site's name as a label shows it: the host without a leading "www.".
std::string makerSiteName();
// "http://" + host + "/files/" + name: a version file of the update checks.
std::string makerVersionFileAddress(const std::string& name);
// "https://" + host + "/files/" + name: an installer, which the user runs,
// fetched by the browser over a checked connection.
std::string makerInstallerAddress(const std::string& name);

// Hands the address to the shell's default verb; a failure (no browser) is silent.
void linkOpen(const std::string& address);

// The click handlers of the web-address and support labels; both return 0.
LRESULT helpWebLinkClick();
LRESULT helpFaqClick();

// The hand cursor over a link. The result is 0, so the move goes on to the
// label's own procedure. The three handlers of a help window and the two of
// the new-version window are this one.
LRESULT linkHandCursor(int userValue, HWND parent, HWND label, WPARAM keys, int x, int y);
inline constexpr auto helpWebLinkCursor = linkHandCursor;
inline constexpr auto helpFaqLinkCursor = linkHandCursor;
inline constexpr auto helpUpdateLinkCursor = linkHandCursor;

// A help window's three link labels, by control identifier (each program has its own).
struct HelpLinkIds {
    int update;
    int faq;
    int web;
};
// The part of a help window's control procedure that the links add: on a
// mouse move over one of the three labels, the hand cursor. 0 otherwise, and
// always 0 for the move itself, so the message goes on.
LRESULT helpLinkControlMessage(const HelpLinkIds& ids, int userValue, HWND parent, HWND control, UINT msg,
                               WPARAM wp, LPARAM lp);
