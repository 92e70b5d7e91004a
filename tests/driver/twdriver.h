// Drives the real Tarnwell programs from outside, the way a person would:
// finds their windows, reads what they show, clicks, selects and types.
// Every call works on windows of another process and reports failure by its
// return value (null HWND, empty result, false); nothing throws.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

constexpr DWORD driverDefaultWait = 10000;  // ms; long enough for a cold Wine start

// A started program; terminated on destruction if it still runs.
class DriverProcess {
public:
    DriverProcess() = default;
    DriverProcess(HANDLE process, DWORD pid) : process_(process), pid_(pid) {}
    DriverProcess(DriverProcess&& other) noexcept;
    DriverProcess& operator=(DriverProcess&& other) noexcept;
    DriverProcess(const DriverProcess&) = delete;
    DriverProcess& operator=(const DriverProcess&) = delete;
    ~DriverProcess();

    HANDLE handle() const { return process_; }
    DWORD pid() const { return pid_; }
    explicit operator bool() const { return process_ != nullptr; }

private:
    void release();
    HANDLE process_ = nullptr;
    DWORD pid_ = 0;
};

// workDir is a Windows path; outputFile, if given, receives stdout and stderr.
DriverProcess driverStart(const std::string& commandLine, const std::string& workDir = {},
                          const std::string& outputFile = {});
// The exit code, or driverNoExit if the program still runs after timeoutMs.
constexpr long long driverNoExit = -1;
long long driverWaitExit(const DriverProcess& proc, DWORD timeoutMs);
// For a failure message: whether the program still runs (and its exit code
// if not), and each of its top-level windows, shown or hidden, with its class,
// caption and whether its thread answers a message within a second.
std::string driverProcessState(const DriverProcess& proc);
// fileName in the directory of the running executable (build/bin).
std::string driverBinPath(const std::string& fileName);
// Chooses the Windows version that Wine reports to the programs of that file
// name started from now on; false when it cannot be set.
bool driverPinWindowsVersion(const std::string& exeName, const char* version);

// Visible top-level windows; pid 0 means any process. An empty classPrefix or
// caption matches any; caption must match exactly.
std::vector<HWND> driverTopWindows(DWORD pid);
HWND driverFindWindow(DWORD pid, const std::string& classPrefix, const std::string& caption = {});
HWND driverWaitWindow(DWORD pid, const std::string& classPrefix, const std::string& caption = {},
                      DWORD timeoutMs = driverDefaultWait);

// Descendants of parent, at any depth, in window-manager order.
std::vector<HWND> driverChildren(HWND parent);
HWND driverFindChild(HWND parent, int id);
HWND driverFindChild(HWND parent, const std::string& className, const std::string& text);
std::string driverClassName(HWND wnd);
int driverControlId(HWND wnd);

std::string driverText(HWND wnd);
bool driverSetText(HWND wnd, const std::string& text);
bool driverIsEnabled(HWND wnd);
bool driverIsVisible(HWND wnd);
bool driverIsChecked(HWND button);
// Posted, so a click that opens a modal box returns at once. A disabled or
// hidden control cannot be clicked by a person either: false. A static text
// gets the mouse's press and release, so it tells its parent only when it
// was made to (SS_NOTIFY).
bool driverClick(HWND button);
// Asks the window to close, as its close box would.
bool driverClose(HWND top);
// The control that has the keyboard focus in top's thread.
HWND driverFocus(HWND top);

// List box. Selection: selected indices (one at most for a single-selection box).
int driverListCount(HWND list);
std::vector<std::string> driverListItems(HWND list);
std::vector<int> driverListSelection(HWND list);
bool driverListSelect(HWND list, int index);  // notifies the parent with LBN_SELCHANGE
// What a person sees of a long list: the first item shown, and how many items
// fit in the box (-1 when it cannot be read).
int driverListTopIndex(HWND list);
int driverListVisibleRows(HWND list);

// Edit: the most characters it takes (EM_GETLIMITTEXT); -1 when it cannot be read.
long long driverEditLimit(HWND edit);

// Combo box. Selection: -1 if none.
int driverComboCount(HWND combo);
std::vector<std::string> driverComboItems(HWND combo);
int driverComboSelection(HWND combo);
bool driverComboSelect(HWND combo, int index);  // notifies the parent with CBN_SELCHANGE

// List view (report mode).
int driverListViewCount(HWND view);
int driverListViewColumnCount(HWND view);
std::string driverListViewColumn(HWND view, int column);
std::string driverListViewCell(HWND view, int row, int column);
// Every cell, row by row: a whole list at far less cost than cell by cell.
std::vector<std::vector<std::string>> driverListViewRows(HWND view);
std::vector<int> driverListViewSelection(HWND view);
bool driverListViewSelect(HWND view, int row);  // the control sends LVN_ITEMCHANGED itself
// A click on a row with the left button, posted, with driverShift and driverCtrl
// held as the click's key flags (a Ctrl+click adds or removes the row).
bool driverListViewClickRow(HWND view, int row, unsigned modifiers = 0);
// A double click on a row, posted; the list tells its parent NM_DBLCLK and LVN_ITEMACTIVATE.
bool driverListViewDoubleClickRow(HWND view, int row);
// The row that holds the selection mark; -1 when none.
int driverListViewSelectionMark(HWND view);
// A click on a column header, posted; the list tells its parent LVN_COLUMNCLICK.
bool driverListViewClickColumn(HWND view, int column);
// The sort arrow that a column header shows: 0, HDF_SORTUP or HDF_SORTDOWN; -1 when unreadable.
int driverListViewSortArrow(HWND view, int column);

// Tree view, in display order: each root followed by its descendants.
struct DriverTreeItem {
    HTREEITEM item = nullptr;
    int depth = 0;  // 0 for a root
    std::string text;
    LPARAM value = 0;       // the item's own value
    bool expanded = false;  // its children are shown
};
std::vector<DriverTreeItem> driverTreeItems(HWND tree);
DriverTreeItem driverTreeSelection(HWND tree);  // item is null if none
bool driverTreeSelect(HWND tree, HTREEITEM item);  // the control sends TVN_SELCHANGED

// Tab control. Selection: -1 if none.
int driverTabCount(HWND tab);
std::vector<std::string> driverTabItems(HWND tab);
int driverTabSelection(HWND tab);
bool driverTabSelect(HWND tab, int index);  // the control sends TCN_SELCHANGING/TCN_SELCHANGE

// Scroll-bar control: its range, page and position; nullopt when they cannot be read.
struct DriverScrollInfo {
    int minimum = 0, maximum = 0, page = 0, position = 0;
};
std::optional<DriverScrollInfo> driverScrollInfo(HWND bar);
// Scrolls the bar as its arrows, page areas and thumb do: the scroll code
// (SB_LINELEFT ... SB_THUMBTRACK) and, with the thumb's codes, its position,
// posted to the bar's parent the way the bar notifies it.
bool driverScroll(HWND bar, int code, int thumb = 0);

// Toolbar: a button pressed and released with the mouse, as a click does; false
// when the button is missing, disabled or hidden.
bool driverToolbarEnabled(HWND toolbar, int buttonId);
bool driverToolbarClick(HWND toolbar, int buttonId);

// Message boxes and other dialogs (class "#32770").
HWND driverFindMessageBox(DWORD pid, const std::string& caption = {});
HWND driverWaitMessageBox(DWORD pid, const std::string& caption = {}, DWORD timeoutMs = driverDefaultWait);
std::string driverMessageBoxText(HWND box);
struct DriverButton {
    HWND wnd = nullptr;
    int id = 0;
    std::string text;  // as shown: mnemonic '&' removed
};
std::vector<DriverButton> driverDialogButtons(HWND dialog);  // visible ones only
bool driverPressButton(HWND dialog, int id);
bool driverPressButton(HWND dialog, const std::string& text);

// The common file dialogs: the name typed into the file-name box, then the
// dialog's OK button ("Save" or "Open").
bool driverFileDialogChoose(HWND dialog, const std::string& fileName);
// The file-name box of a common file dialog; null when there is none.
HWND driverFileDialogNameBox(HWND dialog);

std::optional<std::string> driverClipboardText();

// Keyboard input through SendInput, so it reaches whatever has the focus in
// the foreground window, exactly like typing.
enum DriverModifier : unsigned { driverShift = 1, driverCtrl = 2, driverAlt = 4 };
// Once TOP is the foreground window and its thread's focus is inside it.
bool driverForeground(HWND top, DWORD timeoutMs = driverDefaultWait);
bool driverKey(WORD vk, unsigned modifiers = 0);
bool driverType(const std::string& text);  // characters of the current keyboard layout only
// One key pressed or released alone, so that a test can hold a key across other input.
bool driverKeyDown(WORD vk);
bool driverKeyUp(WORD vk);

// Polls until done() holds; false on time-out.
bool driverWaitFor(const std::function<bool()>& done, DWORD timeoutMs = driverDefaultWait);
bool driverWaitText(HWND wnd, const std::string& text, DWORD timeoutMs = driverDefaultWait);

// Toolbar buttons in their order, with what a person sees of them; rect in screen coordinates.
struct DriverToolbarButton {
    int id = 0;
    std::string text;
    bool enabled = false;
    RECT rect{};
};
std::vector<DriverToolbarButton> driverToolbarButtons(HWND toolbar);

// Returns once the thread of edit (any edit control of the program) has handled
// every message posted to its windows before this call: posted messages are
// handled in order, so a caret moved by a message posted last shows it.
bool driverAfterPosted(HWND edit, DWORD timeoutMs = driverDefaultWait);

// Moves the mouse pointer to a point of the screen, as a person's hand would.
bool driverMouseMove(POINT screen);
// The cursor shown now (of the foreground window's thread); 0 when it cannot be read.
HCURSOR driverCursor();

// Threads of a program: the one that runs a window, the one created last in
// the window's process, and the wait for a thread's end (true at once when
// the thread is gone).
DWORD driverWindowThread(HWND wnd);
DWORD driverNewestThread(HWND wnd);
bool driverWaitThreadEnd(DWORD threadId, DWORD timeoutMs = driverDefaultWait);
// Moves the pointer there and clicks the left button.
bool driverMouseClick(POINT screen);
// The text of a tooltip that the process shows, once one with text is visible; "" on time-out.
std::string driverWaitToolTip(DWORD pid, DWORD timeoutMs = driverDefaultWait);
// Rests the pointer on a point, stirring it by a pixel now and then as a hand
// does, until the process shows a tip; its text, or "" on time-out.
std::string driverHoverToolTip(DWORD pid, POINT screen, DWORD timeoutMs = driverDefaultWait);

// The labels, check boxes, radio buttons, push buttons and group boxes of a
// top-level window whose text does not fit its box, measured with each
// control's own font inside the window's process (label_fit_hook.dll, beside
// the driver's programs). One line each: "id<TAB>class<TAB>text<TAB>needs
// W x H, has W x H". measured: how many controls were measured; -1 when the
// measurement did not come back.
std::vector<std::string> driverLabelsCut(HWND top, int& measured, DWORD timeoutMs = driverDefaultWait);
