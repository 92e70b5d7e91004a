/*
 * The server's help window: a constant form with nine controls, a topic tree beside a read-only
 * text pane, and three links. On creation a window records itself in serverHelpWindow, removes the
 * pane's text limit and margins, and shows serverVersionText. It then fills the tree from
 * serverHelpTopicTree, expands the instructions and selects the overview. A selection change shows
 * that topic in this window's own pane, so several windows can show different topics. Link clicks
 * go to the shared help routines or the update check, and any window's destruction clears
 * serverHelpWindow.
 */
#include "ServerHelpWindow.h"

#include "ServerGlobals.h"
#include "ServerHelpText.h"
#include "ServerUpdate.h"

#include "controls.h"
#include "form.h"
#include "helplinks.h"
#include "helptree.h"

#include <commctrl.h>

#include <map>
#include <string>

std::atomic<HWND> serverHelpWindow{nullptr};

namespace {

constexpr const char* kFont12 = "Tahoma,-12,0,0,0,400,0,0,0,0,3,2,1,34";
constexpr const char* kFont11 = "Tahoma,-11,0,0,0,400,0,0,0,0,3,2,1,34";
constexpr DWORD kLink = WS_VISIBLE | SS_NOTIFY | WS_CLIPSIBLINGS;
constexpr ColourSpec kDarkRedOnFace{true, false, true, RGB(196, 0, 0), COLOR_BTNFACE};
constexpr ColourSpec kTextOnInfo{true, true, true, COLOR_WINDOWTEXT, COLOR_INFOBK};
// The three link controls, handed to the shared help-link routine for their control messages.
const HelpLinkIds kLinkIds{IDC_SERVER_HELPWIN_UPDATE_LINK, IDC_SERVER_HELPWIN_FAQ_LINK, IDC_SERVER_HELPWIN_WEB_LINK};

// Defined before the table, so within this file it is built first and the web link's c_str below
// points at the finished text.
const std::string webAddressText = makerHost();

// Several help windows can be open at once: each finds its own controls.
// clang-format off
const ControlSpec serverHelpControls[] = {
    {"STATIC", nullptr, IDC_SERVER_HELPWIN_UPDATE_LINK, "Check for update", 8, 48, 92, 16, kLink, 0, "Tahoma,8,4", false, kLinkColours, "", ""},
    {"STATIC", nullptr, IDC_SERVER_HELPWIN_FAQ_LINK, "F.A.Q.", 452, 48, 42, 16, kLink | SS_RIGHT, 0, "Tahoma,9,4", false, kLinkColours, "", ""},
    {"STATIC", nullptr, IDC_SERVER_HELPWIN_WEB_LINK, webAddressText.c_str(), 300, 48, 149, 16, kLink, 0, "Tahoma,-12,0,0,0,400,0,1,0,0,3,2,1,34", false, kLinkColours, "", ""},
    {"STATIC", nullptr, IDC_SERVER_HELPWIN_WEB_LABEL, "Web:", 260, 48, 31, 16, kLink, 0, kFont12, false, kLabelColours, "", ""},
    {"EDIT", nullptr, IDC_SERVER_HELPWIN_TEXT, "", 166, 64, 334, 231, WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, WS_EX_CLIENTEDGE, kFont11, false, kTextOnInfo, "", ""},
    {WC_TREEVIEWA, nullptr, IDC_SERVER_HELPWIN_TREE, "", 4, 64, 158, 231, WS_VISIBLE | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS, WS_EX_CLIENTEDGE, "Tahoma,9,0", false, kNoColours, "", ""},
    {"STATIC", nullptr, IDC_SERVER_HELPWIN_NAME, "TWL Server", 68, 4, 116, 27, kLink, 0, "Tahoma,-21,0,0,0,400,0,0,0,0,3,2,1,34", false, kLinkColours, "", ""},
    {"STATIC", nullptr, IDC_SERVER_HELPWIN_VERSION, "", 68, 30, 140, 16, kLink, 0, kFont11, false, kDarkRedOnFace, "", ""},
    {"STATIC", nullptr, IDC_SERVER_HELPWIN_ICON, "", 16, 2, 38, 43, WS_VISIBLE | SS_ICON | SS_NOTIFY, 0, "", false, kNoColours, "", ""},
};
// clang-format on

LRESULT serverHelpFormOnEvent(const FormEvent& e);
LRESULT serverHelpFormOnMessage(HWND form, UINT msg, WPARAM wp, LPARAM lp);
LRESULT serverHelpFormOnControlMessage(int userValue, HWND parent, HWND control, UINT msg, WPARAM wp, LPARAM lp);

// The table's text pointers are bound here once, for every help window this spec creates.
const FormSpec serverHelpFormSpec = {
    "FORM_TWL_SERVER_HELPTWLS_CLASS", "Tarnwell Server Help", 0, 0, 510, 331,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
    WS_EX_CONTROLPARENT | WS_EX_WINDOWEDGE, "IMAGE_GENERAL", true, SW_SHOWNORMAL, serverHelpControls,
    nullptr, serverHelpFormWndProc, serverHelpFormControlProc, nullptr, serverHelpFormOnCreate,
    serverHelpFormOnEvent, serverHelpFormOnMessage, serverHelpFormOnControlMessage,
};

LRESULT serverHelpFormOnEvent(const FormEvent& e)
{
    // The notification code is negative as an int, hence the cast; the new item's lParam is taken
    // as the topic id.
    if (e.msg == WM_NOTIFY && e.id == IDC_SERVER_HELPWIN_TREE && e.code == static_cast<int>(TVN_SELCHANGEDA)) {
        const auto* n = reinterpret_cast<const NMTREEVIEWA*>(e.lp);
        serverHelpShowTopic(e.form, static_cast<int>(n->itemNew.lParam));
        return 0;
    }
    // The web label and the name also carry SS_NOTIFY, but their clicks fall through to the final
    // return 0.
    if (e.msg != WM_COMMAND || e.code != STN_CLICKED)
        return 0;
    switch (e.id) {
    case IDC_SERVER_HELPWIN_WEB_LINK:
        helpWebLinkClick();
        return 1;
    case IDC_SERVER_HELPWIN_UPDATE_LINK:
        serverHelpUpdateCheckClick();
        return 1;
    case IDC_SERVER_HELPWIN_FAQ_LINK:
        helpFaqClick();
        return 1;
    }
    return 0;
}

LRESULT serverHelpFormOnMessage(HWND, UINT msg, WPARAM, LPARAM)
{
    // Any help window that closes leaves the update check without an owner.
    if (msg == WM_DESTROY)
        serverHelpWindow = nullptr;
    return 0;
}

// Every control message goes to the shared routine, which tells the three links apart by kLinkIds.
LRESULT serverHelpFormOnControlMessage(int userValue, HWND parent, HWND control, UINT msg, WPARAM wp, LPARAM lp)
{
    return helpLinkControlMessage(kLinkIds, userValue, parent, control, msg, wp, lp);
}

} // namespace

INT_PTR serverHelpFormShow(HWND owner, int modal, INT_PTR userValue)
{
    return formShow(serverHelpFormSpec, owner, modal, userValue);
}

LRESULT CALLBACK serverHelpFormWndProc(HWND h, UINT m, WPARAM w, LPARAM l) { return formWindowProc(serverHelpFormSpec, h, m, w, l); }
LRESULT CALLBACK serverHelpFormControlProc(HWND h, UINT m, WPARAM w, LPARAM l) { return formControlProc(serverHelpFormSpec, h, m, w, l); }

// The user value is ignored; each window starts on the overview.
LRESULT serverHelpFormOnCreate(HWND form, INT_PTR)
{
    // The newest window wins; the update check's thread reads this as the owner of its new-version
    // window.
    serverHelpWindow = form;
    HWND pane = GetDlgItem(form, IDC_SERVER_HELPWIN_TEXT);
    // A limit of 0 raises the pane's text limit to the control's maximum, so long topics are not
    // cut short.
    SendMessageA(pane, EM_LIMITTEXT, 0, 0);
    // With 0 both margins are set to zero pixels.
    SendMessageA(pane, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
    controlSetText(GetDlgItem(form, IDC_SERVER_HELPWIN_VERSION), serverVersionText);

    iconControlLoad(GetDlgItem(form, IDC_SERVER_HELPWIN_ICON), "IMAGE_GENERAL");

    HWND tree = GetDlgItem(form, IDC_SERVER_HELPWIN_TREE);
    // Maps each topic id to its tree item, so that items can be found by topic below.
    std::map<int, HTREEITEM> items = helpTreeFill(tree, serverHelpTopicTree());
    treeViewExpand(tree, items[kServerHelpInstructions], 1);
    // This selection is the only step here that brings the overview's text into the pane, through
    // the selection-change handler above.
    treeViewSelect(tree, items[kServerHelpOverview]);
    return 0;
}

void serverHelpShowTopic(HWND form, int topicId)
{
    // Writes into the pane of the given form only, so other open help windows keep their topics.
    editSetText(GetDlgItem(form, IDC_SERVER_HELPWIN_TEXT), serverHelpTopicText(topicId));
}
