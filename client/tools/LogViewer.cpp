#include "LogViewer.h"

#include "ListSort.h"
#include "LogNoteEditor.h"
#include "Settings.h"

#include "controls.h"
#include "form.h"
#include "fw_base.h"
#include "inifile.h"
#include "sysinfo.h"

#include <commctrl.h>

HWND logViewerWindow = nullptr;
HWND logViewerList = nullptr;
HMENU logViewerMenu = nullptr;
int logViewerModified = 0;
int logViewerCtrlDown = 0;
std::vector<std::string> logViewerKeptLines;
std::string logViewerTail;
std::string logViewerReadText;

namespace {

HWND logViewerClearButton, logViewerCancelButton, logViewerCloseButton, logViewerHint;
// Every row gets its own item value, so that sorting can tell the rows apart.
LPARAM logViewerNextItemValue = 0;

constexpr const char* kListFont = "Tahoma,-11,0,0,0,400,0,0,0,0,3,2,1,34";
constexpr const char* kHintFont = "Tahoma,-11,0,0,0,400,1,0,0,0,3,2,1,34";
constexpr const char* kButtonFont = "Tahoma,8,0";
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kButton = kChild | WS_TABSTOP | BS_CENTER | BS_VCENTER | BS_NOTIFY;

// The message a frame hands a view before its own handling; no header of the SDK names it.
constexpr UINT kForwardMessage = 0x037F;

constexpr const char* kPlacementKeys[] = {"ViewLogWindowSize1", "ViewLogWindowSize2", "ViewLogLocationLeft",
                                          "ViewLogLocationTop"};

const ControlSpec logViewerControls[] = {
    {WC_LISTVIEWA, &logViewerList, IDC_VIEWLOG_LIST, "", 16, 8, 570, 349,
     kChild | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS, WS_EX_CLIENTEDGE, kListFont, true, kNoColours, "", nullptr},
    {"BUTTON", &logViewerClearButton, IDC_VIEWLOG_CLEAR_LOG, "Clear Log", 384, 368, 64, 24, kButton, 0, kButtonFont,
     true, kNoColours, "", nullptr},
    {"BUTTON", &logViewerCancelButton, IDC_VIEWLOG_CANCEL, "Cancel", 456, 368, 64, 24, kButton, 0, kButtonFont, true,
     kNoColours, "", nullptr},
    {"BUTTON", &logViewerCloseButton, IDC_VIEWLOG_CLOSE, "Close", 528, 368, 64, 24, kButton | BS_DEFPUSHBUTTON, 0,
     kButtonFont, true, kNoColours, "", nullptr},
    {"STATIC", &logViewerHint, IDC_VIEWLOG_HINT,
     "Use <Ctrl> and <Shift> to multi-select  -  Right Click for options", 16, 360, 326, 14,
     kChild | SS_NOTIFY | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, kHintFont, true, kLabelColours, "", nullptr},
};

LRESULT logViewerOnEvent(const FormEvent& e);
LRESULT logViewerOnMessage(HWND form, UINT msg, WPARAM wp, LPARAM lp);

const FormSpec logViewerSpec = {
    "FORM_TARNWELL_VIEWLOG_CLASS", kLogViewerCaption, 0, 0, 610, 430,
    WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
    WS_EX_CONTROLPARENT | WS_EX_WINDOWEDGE | WS_EX_TOOLWINDOW, "IMAGE_GENERAL", false, SW_SHOWNORMAL,
    logViewerControls, &logViewerWindow, logViewerWndProc, logViewerControlProc, nullptr, logViewerOnCreate,
    logViewerOnEvent, logViewerOnMessage, nullptr,
};

int selectedCount() { return static_cast<int>(SendMessageA(logViewerList, LVM_GETSELECTEDCOUNT, 0, 0)); }

// A year of scheduled tests is some 100,000 rows: while one of these
// operations runs, the list is not redrawn row by row, and the user sees the
// wait cursor.
class BulkChange {
public:
    BulkChange() : cursor(SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT))))
    {
        SendMessageA(logViewerList, WM_SETREDRAW, FALSE, 0);
    }
    ~BulkChange()
    {
        SendMessageA(logViewerList, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(logViewerList, nullptr, TRUE);
        SetCursor(cursor);
    }
    BulkChange(const BulkChange&) = delete;
    BulkChange& operator=(const BulkChange&) = delete;

private:
    HCURSOR cursor;
};

void addRow(const LogViewerCells& cells)
{
    LVITEMA item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = static_cast<int>(listViewSendDirect(logViewerList, LVM_GETITEMCOUNT, 0, 0));
    item.pszText = const_cast<char*>(cells[0].c_str());
    item.lParam = logViewerNextItemValue++;
    item.iItem = static_cast<int>(listViewSendDirect(logViewerList, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    item.mask = LVIF_TEXT;
    for (int c = 1; c < kLogViewerColumnCount; ++c) {
        const std::string& text = cells[static_cast<std::size_t>(c)];
        if (text.empty())
            continue;
        item.iSubItem = c;
        item.pszText = const_cast<char*>(text.c_str());
        listViewSendDirect(logViewerList, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    }
}

void addRows(const std::vector<LogViewerCells>& rows)
{
    BulkChange bulk;
    SendMessageA(logViewerList, LVM_SETITEMCOUNT, static_cast<WPARAM>(listViewItemCount(logViewerList)) + rows.size(),
                 0);
    for (const LogViewerCells& row : rows)
        addRow(row);
}

// The selected rows' indexes, top to bottom.
std::vector<int> selectedIndexes()
{
    std::vector<int> rows;
    for (int row = -1;;) {
        row = static_cast<int>(
            SendMessageA(logViewerList, LVM_GETNEXTITEM, static_cast<WPARAM>(row), LVNI_SELECTED));
        if (row < 0 || (!rows.empty() && row <= rows.back()))
            return rows;
        rows.push_back(row);
    }
}

std::vector<LogViewerCells> selectedRows()
{
    std::vector<LogViewerCells> rows;
    for (int row : selectedIndexes())
        rows.push_back(logViewerRowCells(row));
    return rows;
}

// Deletes the rows, given top to bottom: all of them at once when they are the whole list.
void deleteRows(const std::vector<int>& rows)
{
    BulkChange bulk;
    if (static_cast<int>(rows.size()) == listViewItemCount(logViewerList)) {
        listViewClear(logViewerList);
        return;
    }
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        listViewDeleteItem(logViewerList, *row);
}

std::vector<LogViewerCells> allRows()
{
    std::vector<LogViewerCells> rows;
    rows.reserve(static_cast<std::size_t>(listViewItemCount(logViewerList)));
    for (int row = 0, n = listViewItemCount(logViewerList); row < n; ++row)
        rows.push_back(logViewerRowCells(row));
    return rows;
}

std::string errorPart(DWORD systemError)
{
    const int number = errorNumberFromSystem(systemError);
    return std::to_string(number) + " - " + errorText(number);
}

void placementRead(HWND form)
{
    std::string texts[4];
    for (int i = 0; i < 4; ++i)
        texts[i] = iniRead(settingsFilePath, kDefaultSection, kPlacementKeys[i], "");
    LogViewerPlacement p = logViewerPlacementFrom(texts[0], texts[1], texts[2], texts[3]);
    if (!p.use)
        return;
    // A placement saved on a screen that is no longer there.
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    p = logViewerPlacementOnto(p, area);
    SetWindowPos(form, nullptr, 0, 0, p.width, p.height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(form, nullptr, p.left, p.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void placementWrite()
{
    RECT r;
    if (!settingsWritable || !GetWindowRect(logViewerWindow, &r))
        return;
    const int values[4] = {r.right - r.left, r.bottom - r.top, r.left, r.top};
    std::vector<IniChange> changes;
    for (int i = 0; i < 4; ++i)
        changes.push_back({kDefaultSection, kPlacementKeys[i], std::to_string(values[i])});
    settingsWrite(changes);
}

void logViewerLoad()
{
    std::string text;
    // A failed open leaves its error for the box.
    if (!fileReadAll(logFilePath, text)) {
        msgBox("There was a problem opening the log file (" + errorPart(GetLastError()) + ").",
               "Error Opening File.");
        return;
    }
    LogViewerContents contents = logViewerReadFile(text);
    addRows(contents.rows);
    logViewerKeptLines = std::move(contents.kept);
    logViewerTail = std::move(contents.tail);
    logViewerReadText = std::move(text);
}

// The file as it is to be written: the list's rows, then what another run
// added since the viewer read it, so that no run's row is lost; the kept
// lines; the tail from a byte 26 on.
std::string rewrittenText()
{
    std::vector<LogViewerCells> rows = allRows();
    std::vector<std::string> kept = logViewerKeptLines;
    std::string tail = logViewerTail;
    std::string now;
    if (fileReadAll(logFilePath, now) && now != logViewerReadText) {
        LogViewerContents added = logViewerAddedSince(logViewerReadText, now);
        rows.insert(rows.end(), added.rows.begin(), added.rows.end());
        kept.insert(kept.end(), added.kept.begin(), added.kept.end());
        tail = std::move(added.tail);
    }
    return logViewerFileText(rows, kept, tail);
}

// The menu opened from the keyboard carries no mouse position: it opens at
// the row with the focus, else at the list's corner.
POINT contextMenuPlace(LPARAM lp)
{
    POINT at{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
    if (lp != -1)
        return at;
    RECT r{};
    const int focused = static_cast<int>(SendMessageA(logViewerList, LVM_GETNEXTITEM, static_cast<WPARAM>(-1),
                                                      LVNI_FOCUSED));
    r.left = LVIR_LABEL;
    if (focused < 0 || !SendMessageA(logViewerList, LVM_GETITEMRECT, static_cast<WPARAM>(focused),
                                     reinterpret_cast<LPARAM>(&r)))
        r = {};
    at = {r.left, r.bottom};
    ClientToScreen(logViewerList, &at);
    return at;
}

LRESULT logViewerOnEvent(const FormEvent& e)
{
    if (e.msg == WM_NOTIFY && e.id == IDC_VIEWLOG_LIST) {
        const auto* header = reinterpret_cast<const NMHDR*>(e.lp);
        if (header->code == LVN_ITEMACTIVATE)
            return logViewerOnNotify(header);
        if (header->code == LVN_COLUMNCLICK)
            return logViewerOnColumnClick(header, reinterpret_cast<const NMLISTVIEW*>(e.lp)->iSubItem);
        // Emptying the list (Delete of every row, Clear Log, closing) needs no word for each row.
        if (header->code == LVN_DELETEALLITEMS)
            return TRUE;
        return 0;
    }
    // Buttons, Enter and Esc, and the menu's commands.
    if (e.msg != WM_COMMAND || e.code != BN_CLICKED)
        return 0;
    switch (e.id) {
    case IDC_VIEWLOG_CLOSE:
        logViewerSaveAndClose();
        return 1;
    case IDC_VIEWLOG_CANCEL:
        logViewerCancel();
        return 1;
    case IDC_VIEWLOG_CLEAR_LOG:
        logViewerClearLog();
        return 1;
    case IDM_VIEWLOG_SELECT_ALL:
        logViewerSelectAll();
        return 1;
    case IDM_VIEWLOG_CLEAR_SELECTION:
        logViewerClearSelection();
        return 1;
    case IDM_VIEWLOG_CUT:
        logViewerCut();
        return 1;
    case IDM_VIEWLOG_COPY_WITH_HEADERS:
        logViewerCopyWithHeaders();
        return 1;
    case IDM_VIEWLOG_COPY_WITHOUT_HEADERS:
        logViewerCopyWithoutHeaders();
        return 1;
    case IDM_VIEWLOG_DELETE:
        logViewerDeleteSelected();
        return 1;
    case IDM_VIEWLOG_EDIT_NOTE:
        logViewerEditNote();
        return 1;
    default:
        return 0;
    }
}

LRESULT logViewerOnMessage(HWND form, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_SIZE:
        logViewerOnSize(form);
        return 0;
    case WM_CONTEXTMENU:
        return reinterpret_cast<HWND>(wp) == logViewerList ? logViewerContextMenu(form, msg, wp, lp) : 0;
    case WM_DESTROY:
        logViewerList = nullptr;
        return 0;
    default:
        return 0;
    }
}

} // namespace

INT_PTR logViewerShow(HWND owner, int modal, INT_PTR userValue)
{
    formShow(logViewerSpec, owner, modal, userValue);
    return 0;
}

LRESULT CALLBACK logViewerWndProc(HWND h, UINT m, WPARAM w, LPARAM l) { return formWindowProc(logViewerSpec, h, m, w, l); }
LRESULT CALLBACK logViewerControlProc(HWND h, UINT m, WPARAM w, LPARAM l) { return formControlProc(logViewerSpec, h, m, w, l); }

LRESULT logViewerOnCreate(HWND form, INT_PTR)
{
    logViewerModified = 0;
    logViewerKeptLines.clear();
    logViewerTail.clear();
    logViewerReadText.clear();
    placementRead(form);
    for (DWORD style : {LVS_EX_FULLROWSELECT, LVS_EX_GRIDLINES, LVS_EX_BORDERSELECT})
        listViewSetExStyle(logViewerList, static_cast<DWORD>(listViewGetExStyle(logViewerList)) | style);
    listViewSetTextColor(logViewerList, RGB(0, 0, 0));
    listViewSetBkColor(logViewerList, RGB(255, 255, 255));
    for (int c = 0; c < kLogViewerColumnCount; ++c)
        listViewInsertColumn(logViewerList, c, logViewerColumns[c].title, LVCFMT_LEFT, logViewerColumns[c].width);
    logViewerLoad();
    controlSetFocus(logViewerList);
    return 0;
}

LRESULT logViewerContextMenu(HWND form, UINT, WPARAM, LPARAM lp)
{
    if (logViewerMenu)
        DestroyMenu(logViewerMenu);
    logViewerMenu = CreatePopupMenu();
    const struct {
        int id;
        const char* text;
    } items[] = {
        {IDM_VIEWLOG_SELECT_ALL, "Select All (Ctrl+A)"},
        {IDM_VIEWLOG_CLEAR_SELECTION, "Clear Selection"},
        {0, nullptr},
        {IDM_VIEWLOG_CUT, "Cut (Ctrl+X)"},
        {IDM_VIEWLOG_COPY_WITH_HEADERS, "Copy with Headers (Ctrl+C)"},
        {IDM_VIEWLOG_COPY_WITHOUT_HEADERS, "Copy without Headers (Ctrl+D)"},
        {IDM_VIEWLOG_DELETE, "Delete (Del)"},
        {0, nullptr},
        {IDM_VIEWLOG_EDIT_NOTE, "Edit Note (Ctrl+N)"},
    };
    for (const auto& item : items)
        AppendMenuA(logViewerMenu, item.text ? MF_STRING : MF_SEPARATOR, static_cast<UINT_PTR>(item.id), item.text);
    const POINT at = contextMenuPlace(lp);
    TrackPopupMenu(logViewerMenu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, at.x, at.y, 0, form, nullptr);
    return 1;
}

void logViewerOnSize(HWND form)
{
    RECT r;
    if (!GetWindowRect(form, &r))
        return;
    const int w = r.right - r.left, h = r.bottom - r.top;
    controlResize(logViewerList, w - 40, h - 81);
    const POINT close = logViewerCloseOrigin(windowsEditionText(), w, h);
    controlMove(logViewerCloseButton, close.x, close.y);
    controlMove(logViewerCancelButton, close.x - 72, close.y);
    controlMove(logViewerClearButton, close.x - 144, close.y);
    controlMove(logViewerHint, 16, h - 68);
}

LRESULT logViewerOnNotify(const NMHDR*)
{
    logViewerEditNote();
    return 0;
}

LRESULT logViewerOnColumnClick(const NMHDR* header, int column)
{
    listSortByColumn(header->hwndFrom, column);
    return 0;
}

bool logViewerRowSelected(int row)
{
    return (SendMessageA(logViewerList, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_SELECTED) &
            LVIS_SELECTED) != 0;
}

LogViewerCells logViewerRowCells(int row)
{
    LogViewerCells cells;
    for (int c = 0; c < kLogViewerColumnCount; ++c)
        cells[static_cast<std::size_t>(c)] = listViewCellDirect(logViewerList, row, c);
    return cells;
}

void logViewerSaveAndClose()
{
    // Written first, so that they stay written when the rewrite fails.
    placementWrite();
    if (logViewerModified) {
        BulkChange bulk;
        if (DWORD error = logFileReplace(logFilePath, rewrittenText())) {
            msgBox("There was a problem writing to the log file (" + errorPart(error) +
                       ").\r\nPlease fix the issue or you will lose your changes.",
                   "Error Writing File.");
            return;
        }
    }
    formClose(logViewerWindow, 0);
}

void logViewerClearLog()
{
    if (msgBox("Are you sure you wish to clear the log file?", "Clear Log File", MB_YESNOCANCEL | MB_ICONQUESTION,
               logViewerWindow) != IDYES)
        return;
    if (DWORD error = logFileReplace(logFilePath, logHeaderRow())) {
        msgBox("Unable to open log file.  Error = " + errorPart(error), "Error Opening Log File");
        return;
    }
    {
        BulkChange bulk;
        listViewClear(logViewerList);
    }
    logViewerKeptLines.clear();
    logViewerTail.clear();
    logViewerReadText = logHeaderRow();
}

void logViewerCancel()
{
    if (logViewerModified && msgBox("Are you sure you wish to lose your changes?", "Cancel Log Edits",
                                    MB_YESNOCANCEL | MB_ICONQUESTION, logViewerWindow) != IDYES)
        return;
    formClose(logViewerWindow, 0);
}

void logViewerSelectAll()
{
    const int rows = listViewItemCount(logViewerList);
    if (rows == 0)
        return;
    // All at once; the last row ends with the focus and the selection mark,
    // as when each row is selected in turn.
    BulkChange bulk;
    listViewSetItemState(logViewerList, -1, LVIS_SELECTED, LVIS_SELECTED);
    listViewSelectItem(logViewerList, rows - 1);
}

void logViewerClearSelection() { listViewSetItemState(logViewerList, -1, 0, LVIS_SELECTED | LVIS_FOCUSED); }

void logViewerCut()
{
    if (selectedCount() == 0)
        return;
    const std::vector<int> rows = selectedIndexes();
    std::string text = logHeaderRow();
    for (int row : rows)
        text += logViewerClipboardText({logViewerRowCells(row)}, false);
    deleteRows(rows);
    clipboardSetText(text, logViewerWindow);
    logViewerModified = 1;
}

void logViewerCopyWithHeaders() { clipboardSetText(logViewerClipboardText(selectedRows(), true), logViewerWindow); }

void logViewerCopyWithoutHeaders()
{
    clipboardSetText(logViewerClipboardText(selectedRows(), false), logViewerWindow);
}

void logViewerDeleteSelected()
{
    if (selectedCount() == 0)
        return;
    deleteRows(selectedIndexes());
    logViewerModified = 1;
}

void logViewerEditNote()
{
    if (selectedCount() == 0)
        return;
    LogNoteRows selected{logViewerList, kLogViewerNotesColumn, {}};
    for (int row = 0, n = listViewItemCount(logViewerList); row < n; ++row)
        if (logViewerRowSelected(row))
            selected.rows.push_back(row);
    if (logNoteShow(logViewerWindow, 1, reinterpret_cast<INT_PTR>(&selected)))
        logViewerModified = 1;
}

int messagePumpHook(MSG* msg)
{
    // Handed on to the focused window, as a frame hands a message to its view.
    const int result = static_cast<int>(SendMessageA(GetFocus(), kForwardMessage, 0, reinterpret_cast<LPARAM>(msg)));
    if (!logViewerWindow || !msg->hwnd || GetParent(msg->hwnd) != logViewerWindow ||
        !(GetWindowLongA(msg->hwnd, GWL_STYLE) & WS_CHILD))
        return result;
    const WPARAM key = msg->wParam;
    if (msg->message == WM_KEYUP && key == VK_CONTROL) {
        logViewerCtrlDown = 0;
    } else if (msg->message == WM_KEYDOWN) {
        if (key == VK_CONTROL) {
            logViewerCtrlDown = 1;
            return result;
        }
        if (key == VK_DELETE) {
            logViewerDeleteSelected();
            return result;
        }
        // A Ctrl released over another window (the note editor, a box) leaves
        // the flag set: only a Ctrl that is down at this key makes a shortcut.
        if (GetKeyState(VK_CONTROL) >= 0)
            logViewerCtrlDown = 0;
        if (!logViewerCtrlDown)
            return result;
        switch (key) {
        case 'X':
            logViewerCut();
            break;
        case 'C':
            logViewerCopyWithHeaders();
            break;
        case 'D':
            logViewerCopyWithoutHeaders();
            break;
        case 'A':
            logViewerSelectAll();
            break;
        case 'N':
            logViewerEditNote();
            break;
        default:  // Ctrl+V among them: nothing is pasted into the log
            break;
        }
    }
    return result;
}
