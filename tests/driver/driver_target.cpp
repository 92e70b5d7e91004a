// A plain Win32 window with one control of every kind the driver reads, so the
// driver's self-test knows exactly what each reader must return. Whatever the
// driver does to it shows up in the status label (id 110).
//   driver_target.exe [EXITCODE]    exits with EXITCODE when its window closes
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "driver_target_ids.h"

namespace {

// Counts presses of targetButton for the window's whole life, so the first click reports "clicked
// 1" and the next "clicked 2", whatever happens in between.
int clickCount = 0;

HWND control(HWND wnd, int id) { return GetDlgItem(wnd, id); }

// Writes the status label from a printf format taking one int; a format with no conversion, such
// as "rested", ignores value, and snprintf cuts anything past 127 characters.
void status(HWND wnd, const char* format, int value = 0) {
    char text[128];
    std::snprintf(text, sizeof text, format, value);
    SetWindowTextA(control(wnd, targetStatus), text);
}

// Every control is a visible child whose id travels in the menu argument, as child windows take
// theirs; controls meant to be hidden or disabled are changed after creation.
HWND add(HWND parent, const char* cls, const char* text, DWORD style, int id, int x, int y, int w, int h) {
    return CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
}

// Builds two columns, then for each row inserts the item with its first text and sets column 1
// through LVM_SETITEMTEXTA on the same struct; last, it selects row targetRowSelected, "two".
void fillListView(HWND view) {
    for (int c = 0; c < 2; ++c) {
        LVCOLUMNA col{};
        col.mask = LVCF_TEXT | LVCF_WIDTH;
        col.cx = 80;
        col.pszText = const_cast<char*>(targetColumns[c]);
        SendMessageA(view, LVM_INSERTCOLUMNA, c, reinterpret_cast<LPARAM>(&col));
    }
    for (int r = 0; r < targetRowCount; ++r) {
        LVITEMA item{};
        item.mask = LVIF_TEXT;
        item.iItem = r;
        item.pszText = const_cast<char*>(targetRows[r][0]);
        SendMessageA(view, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
        item.iSubItem = 1;
        item.pszText = const_cast<char*>(targetRows[r][1]);
        SendMessageA(view, LVM_SETITEMTEXTA, r, reinterpret_cast<LPARAM>(&item));
    }
    LVITEMA sel{};
    sel.state = sel.stateMask = LVIS_SELECTED;
    SendMessageA(view, LVM_SETITEMSTATE, targetRowSelected, reinterpret_cast<LPARAM>(&sel));
}

void fillTree(HWND tree) {
    // parents[d] is the item that nodes of depth d go under: slot 0 is the root, and each insert
    // at depth d makes its item the parent for depth d+1. This works because targetTree lists each
    // parent before its children, so "Grandchild" (depth 2) lands under "Child A" and "Child B"
    // (depth 1) under "Root". Eight slots allow depths up to 6.
    HTREEITEM parents[8] = {TVI_ROOT};
    for (const TargetTreeNode& node : targetTree) {
        TVINSERTSTRUCTA ins{};
        ins.hParent = parents[node.depth];
        ins.hInsertAfter = TVI_LAST;
        ins.item.mask = TVIF_TEXT;
        ins.item.pszText = const_cast<char*>(node.text);
        HTREEITEM item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&ins)));
        parents[node.depth + 1] = item;
        // The node's index comes from its address in targetTree; index 3 selects "Child B".
        if (&node - targetTree == targetTreeSelected) SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    }
}

// Controls are created in tab order, which dialog navigation follows: Tab from the edit reaches
// the list box, as the key test expects.
void create(HWND wnd) {
    add(wnd, "BUTTON", targetButtonText, WS_TABSTOP, targetButton, 10, 10, 100, 24);
    HWND edit = add(wnd, "EDIT", targetEditText, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, targetEdit, 120, 10, 160, 24);
    // The edit's limit is set to targetEditLimit, 64, which driverEditLimit must read back.
    SendMessageA(edit, EM_LIMITTEXT, targetEditLimit, 0);
    // Lower than its items, so that it can scroll.
    HWND list = add(wnd, "LISTBOX", "", WS_BORDER | WS_TABSTOP | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, targetList, 10, 40,
                    120, 40);
    // For a drop-down list the 120 pixels are its height with the list open; closed, it shows one
    // line.
    HWND combo = add(wnd, "COMBOBOX", "", WS_TABSTOP | CBS_DROPDOWNLIST, targetCombo, 140, 40, 120, 120);
    for (const char* item : targetListItems) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    for (const char* item : targetComboItems) SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    // Both selections are set by message, so neither sends the selection-change notification that
    // command() reports.
    SendMessageA(list, LB_SETCURSEL, targetListSelected, 0);
    SendMessageA(combo, CB_SETCURSEL, targetComboSelected, 0);
    HWND check = add(wnd, "BUTTON", "Check", WS_TABSTOP | BS_AUTOCHECKBOX, targetCheck, 280, 40, 80, 24);
    SendMessageA(check, BM_SETCHECK, BST_CHECKED, 0);
    // The disabled button keeps WS_TABSTOP, but dialog navigation passes over disabled controls,
    // and the tests expect a click on it to fail.
    EnableWindow(add(wnd, "BUTTON", "Disabled", WS_TABSTOP, targetDisabled, 370, 40, 80, 24), FALSE);
    // Created visible like every control from add(), then hidden, so it exists and keeps its text
    // "Hidden" while unseen.
    ShowWindow(add(wnd, "STATIC", "Hidden", 0, targetHidden, 460, 40, 60, 24), SW_HIDE);
    add(wnd, "STATIC", targetStatusText, 0, targetStatus, 10, 130, 300, 20);
    fillListView(add(wnd, WC_LISTVIEWA, "", WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
                     targetListView, 10, 160, 200, 120));
    fillTree(add(wnd, WC_TREEVIEWA, "", WS_BORDER | TVS_HASLINES | TVS_SHOWSELALWAYS, targetTreeView,
                 220, 160, 160, 120));
    HWND tab = add(wnd, WC_TABCONTROLA, "", WS_CLIPSIBLINGS, targetTab, 390, 160, 220, 120);
    for (int i = 0; i < 3; ++i) {
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<char*>(targetTabItems[i]);
        SendMessageA(tab, TCM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&item));
    }
    SendMessageA(tab, TCM_SETCURSEL, targetTabSelected, 0);
    add(wnd, "BUTTON", "Ask", WS_TABSTOP, targetAsk, 10, 300, 80, 24);
    add(wnd, "BUTTON", "Copy", WS_TABSTOP, targetCopy, 100, 300, 80, 24);
    add(wnd, "BUTTON", "Busy", WS_TABSTOP, targetBusy, 190, 300, 80, 24);
    // targetStatusText holds no conversion, so status() writes it as it stands.
    status(wnd, targetStatusText);  // the initial selections above reported themselves
}

// Puts "copied by <pid>" on the clipboard as CF_TEXT; the whole 64-byte buffer is copied, its
// terminating zero ending the text. When the memory or the clipboard cannot be had, the label
// stays unchanged, so a test waiting for "copied" times out.
void copyToClipboard(HWND wnd) {
    char text[64];
    std::snprintf(text, sizeof text, targetClipboardFormat, static_cast<int>(GetCurrentProcessId()));
    HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, sizeof text);
    if (!data || !OpenClipboard(wnd)) return;
    std::memcpy(GlobalLock(data), text, sizeof text);
    GlobalUnlock(data);
    // EmptyClipboard clears the old contents and makes this window the owner before the text is
    // set; once SetClipboardData succeeds the system holds data, so it is not freed here.
    EmptyClipboard();
    SetClipboardData(CF_TEXT, data);
    CloseClipboard();
    status(wnd, "copied");
}

HANDLE longBusy = nullptr;  // set once "Busy" has kept the thread away for targetBusyLongMs

// Runs on the window's only thread, so for targetBusyMs, 7000 ms, no message for the window or its
// controls is handled. After 5500 ms it signals the event for the test, and the remaining 1500 ms
// pass before "rested" is written; a reading sent in that gap is answered only afterwards.
void beBusy(HWND wnd) {
    Sleep(targetBusyLongMs);
    SetEvent(longBusy);
    Sleep(targetBusyMs - targetBusyLongMs);
    status(wnd, "rested");
}

// id is the control's id and code the notification code from WM_COMMAND's high word; buttons
// report on any command, the list and combo only on a selection change.
void command(HWND wnd, int id, int code) {
    switch (id) {
    case targetButton: status(wnd, "clicked %d", ++clickCount); break;
    case targetAsk:
        // MessageBoxA blocks here in its own modal loop until answered, then its result is shown:
        // Yes gives "answer 6", No "answer 7", Cancel "answer 2".
        status(wnd, "answer %d", MessageBoxA(wnd, targetBoxText, targetBoxCaption, MB_YESNOCANCEL | MB_ICONQUESTION));
        break;
    case targetCopy: copyToClipboard(wnd); break;
    case targetBusy: beBusy(wnd); break;
    case IDOK: status(wnd, "return"); break;  // from IsDialogMessage
    case IDCANCEL: status(wnd, "escape"); break;
    case targetList:
        if (code == LBN_SELCHANGE) status(wnd, "list %d", SendMessageA(control(wnd, id), LB_GETCURSEL, 0, 0));
        break;
    case targetCombo:
        if (code == CBN_SELCHANGE) status(wnd, "combo %d", SendMessageA(control(wnd, id), CB_GETCURSEL, 0, 0));
        break;
    }
}

// The list view sends LVN_ITEMCHANGED for the row losing selection as well as the one gaining it;
// only the gain is reported, so selecting row 0 shows "row 0", not the old row 1.
void notify(HWND wnd, const NMHDR* hdr) {
    if (hdr->idFrom == targetListView && hdr->code == LVN_ITEMCHANGED) {
        const NMLISTVIEW* change = reinterpret_cast<const NMLISTVIEW*>(hdr);
        if ((change->uNewState & LVIS_SELECTED) && !(change->uOldState & LVIS_SELECTED))
            status(wnd, "row %d", change->iItem);
    } else if (hdr->idFrom == targetTreeView && (hdr->code == TVN_SELCHANGEDA || hdr->code == TVN_SELCHANGEDW)) {
        // The tree item's text is fetched by handle into 64 characters and written directly,
        // because status() formats only an int; both ANSI and wide selection codes are accepted.
        char text[64] = {};
        TVITEMA item{};
        item.mask = TVIF_TEXT;
        item.hItem = reinterpret_cast<const NMTREEVIEWA*>(hdr)->itemNew.hItem;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        SendMessageA(hdr->hwndFrom, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
        char line[96];
        std::snprintf(line, sizeof line, "tree %s", text);
        SetWindowTextA(control(wnd, targetStatus), line);
    } else if (hdr->idFrom == targetTab && hdr->code == TCN_SELCHANGE) {
        // Reads the tab control's current selection when notified, so selecting the third tab
        // shows "tab 2".
        status(wnd, "tab %d", SendMessageA(hdr->hwndFrom, TCM_GETCURSEL, 0, 0));
    }
}

// Which of Shift, Ctrl and Alt (DriverModifier's bits) the thread's key
// state holds down as it takes a key, and whether the key after a modifier
// was already queued as the modifier was taken: a press that reaches the
// program whole.
void keyTaken(HWND wnd, WPARAM key) {
    // Bit i of held stands for modifierKeys[i]: Shift 1, Ctrl 2, Alt 4, so Ctrl+Q reports "held
    // 2".
    static const int modifierKeys[] = {VK_SHIFT, VK_CONTROL, VK_MENU};
    // split lasts between calls: a modifier's own key-down sets it and returns without writing the
    // label; the next non-modifier key reports it and clears it.
    static bool split = false;
    int held = 0;
    for (int i = 0; i < 3; ++i) {
        if (static_cast<int>(key) == modifierKeys[i]) {
            MSG next;
            // A modifier's key-down counts as split unless some WM_KEYUP already waits in the
            // queue, meaning the rest of the press had arrived when the modifier was taken.
            split = !PeekMessageA(&next, nullptr, WM_KEYUP, WM_KEYUP, PM_NOREMOVE);
            return;
        }
        // GetKeyState sets its high bit, giving a negative value, for a key down in the thread's
        // state as of the messages already taken.
        if (GetKeyState(modifierKeys[i]) < 0) held |= 1 << i;
    }
    status(wnd, split ? "split %d" : "held %d", held);
    split = false;
}

// Exit code from the command line, kept until WM_DESTROY hands it to PostQuitMessage, whose
// WM_QUIT carries it out of WinMain's loop.
int exitCode = 0;

LRESULT CALLBACK windowProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_CREATE: create(wnd); return 0;
    case WM_SETFOCUS: SetFocus(control(wnd, targetEdit)); return 0;  // keys go to the edit, as in a dialog
    case WM_COMMAND: command(wnd, LOWORD(wp), HIWORD(wp)); return 0;
    case WM_NOTIFY: notify(wnd, reinterpret_cast<const NMHDR*>(lp)); return 0;
    case WM_DESTROY: PostQuitMessage(exitCode); return 0;
    }
    return DefWindowProcA(wnd, msg, wp, lp);
}

}  // namespace

// An empty command line makes atoi give 0, so started without arguments the program exits with 0.
// The event is manual-reset and starts unset, named with this process id so the test can open it
// knowing only the pid.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int show) {
    exitCode = std::atoi(commandLine);
    longBusy = CreateEventA(nullptr, TRUE, FALSE, (targetBusyEvent + std::to_string(GetCurrentProcessId())).c_str());
    // The list view, tree and tab classes are registered here, before WM_CREATE creates controls
    // of them.
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES | ICC_TREEVIEW_CLASSES | ICC_TAB_CLASSES};
    InitCommonControlsEx(&icc);
    WNDCLASSA wc{};
    wc.lpfnWndProc = windowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = targetClass;
    // 100 and 101 are this program's own exit codes for failing to register its class or to create
    // its window.
    if (!RegisterClassA(&wc)) return 100;
    HWND wnd = CreateWindowExA(0, targetClass, targetCaption, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                               640, 380, nullptr, nullptr, instance, nullptr);
    if (!wnd) return 101;
    ShowWindow(wnd, show);
    MSG msg;
    // GetMessageA returns 0 for WM_QUIT and -1 on error; both end the loop.
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        // Each key-down is noted before IsDialogMessageA can consume it, so the modifier state
        // seen is the one the key arrived with, and whatever the key then causes, such as
        // "return", writes the label after it.
        if (msg.message == WM_KEYDOWN) keyTaken(wnd, msg.wParam);
        // Tab, Shift+Tab, Return and Escape behave as in a dialog.
        if (IsDialogMessageA(wnd, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    // After WM_QUIT, wParam holds the code given to PostQuitMessage.
    return static_cast<int>(msg.wParam);
}
