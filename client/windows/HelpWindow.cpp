/*
 * Runs the "Tarnwell Help" window: a topic tree beside a rich-edit pane that shows the chosen
 * topic's RTF text, with labels that act as links for an update check, the F.A.Q and the web
 * address. The form layer drives it through helpFormSpec: it builds the tree and labels from
 * helpControls, lets helpFormBuildExtra add the pane, calls helpFormOnCreate, and routes tree
 * notifications and label clicks to helpFormOnEvent. helpTopicId is read once at creation to pick
 * the first selection and is set back to 0 when a topic is shown. helpWindow holds the window
 * created last and is what the update check is handed as its owner.
 */
#include "HelpWindow.h"

#include "HelpTopics.h"
#include "UpdateCheck.h"
#include "Version.h"

#include "controls.h"
#include "form.h"
#include "helplinks.h"
#include "helptree.h"
#include "sysinfo.h"

#include <commctrl.h>
#include <richedit.h>

#include <map>
#include <string>

// The topic to open with; 0 asks for none, and then the Instructions branch is expanded instead.
int helpTopicId = 0;
// Atomic, so helpWindowNewest can read it from any thread without a lock; set on each creation and
// cleared on each destroy.
std::atomic<HWND> helpWindow{nullptr};

// Passed to the update check as a function, so the owner is looked up when it is needed rather
// than at the click.
HWND helpWindowNewest() { return helpWindow.load(); }

namespace {

constexpr const char* kFont12 = "Tahoma,-12,0,0,0,400,0,0,0,0,3,2,1,34";
constexpr const char* kFont12Underlined = "Tahoma,-12,0,0,0,400,0,1,0,0,3,2,1,34";
constexpr COLORREF kPaneBack = RGB(255, 255, 225);
constexpr DWORD kLink = WS_CHILD | WS_VISIBLE | SS_NOTIFY | WS_CLIPSIBLINGS;
constexpr ColourSpec kDarkRedOnFace{true, false, true, RGB(196, 0, 0), COLOR_BTNFACE};
const HelpLinkIds kLinkIds{IDC_HELP_UPDATE_LINK, IDC_HELP_FAQ_LINK, IDC_HELP_WEB_LINK};

// The texts that the table shows for the whole run.
const std::string webAddressText = makerHost();

// Every control finds its window's own siblings: several help windows can be
// open at once, so no control handle is kept for the process.
// clang-format off
const ControlSpec helpControls[] = {
    {WC_TREEVIEWA, nullptr, IDC_HELP_TREE, "", 4, 66, 204, 312, WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS, WS_EX_CLIENTEDGE, kFont12, true, kNoColours, "", ""},
    {"STATIC", nullptr, IDC_HELP_UPDATE_LINK, "Check for update", 10, 50, 139, 16, kLink, 0, "Tahoma,8,4", true, kLinkColours, "", ""},
    {"STATIC", nullptr, IDC_HELP_FAQ_LINK, "F.A.Q", 510, 48, 32, 16, kLink, 0, kFont12Underlined, true, kLinkColours, "", ""},
    {"STATIC", nullptr, IDC_HELP_WEB_LINK, webAddressText.c_str(), 354, 48, 148, 16, kLink, 0, kFont12Underlined, true, kLinkColours, "", ""},
    {"STATIC", nullptr, IDC_HELP_WEB_LABEL, "Web:", 320, 48, 31, 16, kLink, 0, kFont12, true, kLabelColours, "", ""},
    {"STATIC", nullptr, IDC_HELP_NAME, "Tarnwell", 68, 4, 155, 27, kLink, 0, "Tahoma,-21,0,0,0,400,0,0,0,0,3,2,1,34", true, kLinkColours, "", ""},
    {"STATIC", nullptr, IDC_HELP_VERSION, "", 68, 30, 140, 14, kLink, 0, "Tahoma,-11,0,0,0,400,0,0,0,0,3,2,1,34", true, kDarkRedOnFace, "", ""},
    {"STATIC", nullptr, IDC_HELP_ICON, "", 16, 5, 38, 43, WS_CHILD | WS_VISIBLE | SS_ICON | SS_NOTIFY, 0, "", false, kNoColours, "", ""},
};
// clang-format on

void helpFormBuildExtra(HWND form, CWindow& cw);
LRESULT helpFormOnEvent(const FormEvent& e);
LRESULT helpFormOnMessage(HWND form, UINT msg, WPARAM wp, LPARAM lp);
LRESULT helpFormOnControlMessage(int userValue, HWND parent, HWND control, UINT msg, WPARAM wp, LPARAM lp);

const FormSpec helpFormSpec = {
    "FORM_TARNWELL_HELPTWL_CLASS", "Tarnwell Help", 0, 0, 555, 415,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
    WS_EX_CONTROLPARENT | WS_EX_WINDOWEDGE, "IMAGE_GENERAL", true, SW_SHOWNORMAL, helpControls, nullptr,
    helpFormWndProc, helpFormControlProc, helpFormBuildExtra, helpFormOnCreate, helpFormOnEvent, helpFormOnMessage,
    helpFormOnControlMessage,
};

// The text pane's class is the rich-edit library's, known only at run time.
void helpFormBuildExtra(HWND form, CWindow& cw)
{
    // With no rich-edit class name the window opens without a text pane.
    if (richEditClassName.empty())
        return;
    const ControlSpec pane[] = {
        {richEditClassName.c_str(), nullptr, IDC_HELP_TEXT, "", 212, 66, 334, 312,
         WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | ES_AUTOHSCROLL |
             ES_WANTRETURN,
         WS_EX_CLIENTEDGE, "Tahoma,10,0", true, kNoColours, "", ""},
    };
    formBuildControlList(helpFormSpec, form, cw, pane, 0);
}

LRESULT helpFormOnEvent(const FormEvent& e)
{
    // The newly selected item's lParam is taken as the topic id, so every tree selection, by
    // mouse, keyboard or code, shows its topic.
    if (e.msg == WM_NOTIFY && e.id == IDC_HELP_TREE && e.code == static_cast<int>(TVN_SELCHANGEDA)) {
        const auto* n = reinterpret_cast<const NMTREEVIEWA*>(e.lp);
        helpShowTopic(e.form, static_cast<int>(n->itemNew.lParam));
        return 0;
    }
    // Only clicks on static controls count here; the three link labels return 1 and anything else
    // 0.
    if (e.msg != WM_COMMAND || e.code != STN_CLICKED)
        return 0;
    switch (e.id) {
    case IDC_HELP_WEB_LINK:
        helpWebLinkClick();
        return 1;
    case IDC_HELP_FAQ_LINK:
        helpFaqClick();
        return 1;
    case IDC_HELP_UPDATE_LINK:
        helpUpdateCheckClick();
        return 1;
    }
    return 0;
}

LRESULT helpFormOnMessage(HWND, UINT msg, WPARAM, LPARAM)
{
    // Any help window that closes leaves the update check without an owner.
    if (msg == WM_DESTROY)
        helpWindow = nullptr;
    return 0;
}

LRESULT helpFormOnControlMessage(int userValue, HWND parent, HWND control, UINT msg, WPARAM wp, LPARAM lp)
{
    return helpLinkControlMessage(kLinkIds, userValue, parent, control, msg, wp, lp);
}

} // namespace

INT_PTR helpFormShow(HWND owner, int modal, INT_PTR userValue)
{
    return formShow(helpFormSpec, owner, modal, userValue);
}

LRESULT CALLBACK helpFormWndProc(HWND h, UINT m, WPARAM w, LPARAM l) { return formWindowProc(helpFormSpec, h, m, w, l); }
LRESULT CALLBACK helpFormControlProc(HWND h, UINT m, WPARAM w, LPARAM l) { return formControlProc(helpFormSpec, h, m, w, l); }

LRESULT helpFormOnCreate(HWND form, INT_PTR)
{
    // A later window replaces an earlier one that is still open as the update check's owner.
    helpWindow = form;
    HWND pane = GetDlgItem(form, IDC_HELP_TEXT);
    richEditSetBackColor(pane, FALSE, kPaneBack);
    // No target device and no line width: the lines wrap at the pane's width.
    SendMessageA(pane, EM_SETTARGETDEVICE, 0, 0);
    // Zero left and right margins let the text use the pane's full width.
    SendMessageA(pane, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
    controlSetText(GetDlgItem(form, IDC_HELP_VERSION), appVersionText());

    iconControlLoad(GetDlgItem(form, IDC_HELP_ICON), "IMAGE_GENERAL");

    // The tree is filled first so that the items map holds the handles needed to expand and select
    // below.
    HWND tree = GetDlgItem(form, IDC_HELP_TREE);
    std::map<int, HTREEITEM> items = helpTreeFill(tree, helpTopicTree());
    // Example: opened with helpTopicId 0, the Instructions item is expanded; std::map's operator[]
    // yields a null item for an id the tree did not fill.
    if (helpTopicId == 0)
        treeViewExpand(tree, items[kHelpTopicInstructions], 1);
    // Selecting the item shows its topic (helpShowTopic, through the tree's notification).
    if (int selected = helpTopicToSelect(helpTopicId))
        treeViewSelect(tree, items[selected]);
    // The arrow keys move through the topics from the start.
    controlSetFocus(tree);
    return 0;
}

void helpShowTopic(HWND form, int topicId)
{
    const std::string text = helpTopicRtf(topicId);
    // Cleared so that a help window opened later does not jump back to the same topic.
    helpTopicId = 0;
    HWND pane = GetDlgItem(form, IDC_HELP_TEXT);
    richEditStreamIn(pane, text, 0);
    // Scrolls to the top so that a new topic does not open at the previous topic's scroll
    // position.
    POINT top{0, 0};
    richEditSetScrollPos(pane, &top);
}

LRESULT helpUpdateCheckClick()
{
    updateCheckStart(1, helpWindowNewest);
    return 0;
}
