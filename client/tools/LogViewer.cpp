#include "LogViewer.h"

#include "CsvLog.h"
#include "ListSort.h"
#include "LogNoteEditor.h"
#include "Settings.h"
#include "TestSeam.h"

#include "controls.h"
#include "form.h"
#include "fw_base.h"
#include "inifile.h"
#include "sysinfo.h"

#include <commctrl.h>

#include <atomic>
#include <new>
#include <utility>
#include <mutex>

HWND logViewerWindow = nullptr;
HWND logViewerList = nullptr;
HMENU logViewerMenu = nullptr;
int logViewerModified = 0;
int logViewerCtrlDown = 0;
std::vector<LogViewerRow> logViewerRows;
std::vector<std::string> logViewerNotes;
LogViewerBase logViewerBase;
int logViewerLoading = 0;

namespace {

HWND logViewerClearButton, logViewerCancelButton, logViewerCloseButton, logViewerHint;

constexpr const char* kHintText = "Use <Ctrl> and <Shift> to multi-select  -  Right Click for options";
// Posted by the reading thread when it has rows for the list, or is done.
constexpr UINT kRowsReadMessage = WM_APP + 44;
// The rows that the reading thread hands the window at a time.
constexpr std::size_t kReadBatch = 4000;
// The least time between two words of the reading thread to the window.
constexpr ULONGLONG kReadWordMs = 100;

// Between the reading thread and the window: the rows found and not yet
// taken. The thread reads the log into logViewerBase.text before it finds
// any row, and the window reads that text only for the rows it took.
struct LogViewerReadShare {
    std::mutex lock;
    std::vector<LogViewerRow> rows;
    std::size_t expected = 0;  // about how many rows the log holds
    bool done = false;
    DWORD error = 0;                  // a read that failed
    unsigned long long tooLarge = 0;  // the size of a log that would not fit
    std::vector<int> rowLines, keptLines;  // when done
};
LogViewerReadShare logViewerShared;
std::atomic<bool> logViewerStopReading{false};
std::atomic<bool> logViewerReadPosted{false};
bool logViewerOutOfRoom = false;  // the window's rows ran out of memory during this read
HANDLE logViewerReader = nullptr;  // the reading thread while it runs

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
     kChild | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_OWNERDATA, WS_EX_CLIENTEDGE, kListFont, true,
     kNoColours, "", nullptr},
    {"BUTTON", &logViewerClearButton, IDC_VIEWLOG_CLEAR_LOG, "Clear Log", 384, 368, 64, 24, kButton, 0, kButtonFont,
     true, kNoColours, "", nullptr},
    {"BUTTON", &logViewerCancelButton, IDC_VIEWLOG_CANCEL, "Cancel", 456, 368, 64, 24, kButton, 0, kButtonFont, true,
     kNoColours, "", nullptr},
    {"BUTTON", &logViewerCloseButton, IDC_VIEWLOG_CLOSE, "Close", 528, 368, 64, 24, kButton | BS_DEFPUSHBUTTON, 0,
     kButtonFont, true, kNoColours, "", nullptr},
    {"STATIC", &logViewerHint, IDC_VIEWLOG_HINT, kHintText, 16, 360, 326, 14,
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

LRESULT listSend(UINT msg, WPARAM wp = 0, LPARAM lp = 0) { return listViewSendDirect(logViewerList, msg, wp, lp); }

int selectedCount() { return static_cast<int>(listSend(LVM_GETSELECTEDCOUNT)); }
int rowCount() { return static_cast<int>(logViewerRows.size()); }

void setRowState(int row, UINT state, UINT mask)
{
    LVITEMA item{};
    item.state = state;
    item.stateMask = mask;
    listSend(LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

// While one of these operations runs, the list is not redrawn row by row,
// and the user sees the wait cursor.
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

// The list's rows changed in number: it shows the new count and asks for the cells again.
void showRowCount()
{
    listSend(LVM_SETITEMCOUNT, logViewerRows.size(), LVSICF_NOSCROLL);
    InvalidateRect(logViewerList, nullptr, TRUE);
}

// The selected rows' indexes, top to bottom.
std::vector<int> selectedIndexes()
{
    std::vector<int> rows;
    const int selected = selectedCount();
    if (selected <= 0)
        return rows;
    rows.reserve(static_cast<std::size_t>(selected));
    if (selected == rowCount()) {
        for (int row = 0; row < selected; ++row)
            rows.push_back(row);
        return rows;
    }
    for (int row = -1;;) {
        row = static_cast<int>(listSend(LVM_GETNEXTITEM, static_cast<WPARAM>(row), LVNI_SELECTED));
        if (row < 0 || row >= rowCount() || (!rows.empty() && row <= rows.back()))
            return rows;
        rows.push_back(row);
        // A million rows take seconds: what other programs send the window meanwhile is answered.
        if ((rows.size() & 0xFFFF) == 0) {
            MSG msg;
            PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        }
    }
}

std::vector<const LogViewerRow*> rowsOf(const std::vector<int>& rows)
{
    std::vector<const LogViewerRow*> pointers;
    pointers.reserve(rows.size());
    for (int row : rows)
        pointers.push_back(&logViewerRows[static_cast<std::size_t>(row)]);
    return pointers;
}

// The cells of the row the list asked for last: it asks for them one at a time.
struct ShownRow {
    bool valid = false;
    LogViewerRow row;
    LogViewerCells cells;
};
ShownRow logViewerShown;

const LogViewerCells& cellsOfRow(int index)
{
    const LogViewerRow& row = logViewerRows[static_cast<std::size_t>(index)];
    ShownRow& shown = logViewerShown;
    if (!shown.valid || shown.row.at != row.at || shown.row.length != row.length || shown.row.note != row.note) {
        shown.cells = logViewerRowCells(logViewerBase.text, row, logViewerNotes);
        shown.row = row;
        shown.valid = true;
    }
    return shown.cells;
}

// Gives back the rows and the text they come from. Swapped out, not
// assigned: an assigned empty text keeps the room the old one took.
void forgetRowsRead()
{
    std::vector<LogViewerRow>().swap(logViewerRows);
    std::vector<std::string>().swap(logViewerNotes);
    LogViewerBase gone;
    std::swap(gone, logViewerBase);
    logViewerShown = {};
}

// Takes the rows, given top to bottom, out of the list; no row stays
// selected, and the focus goes to the row that now stands where the first was.
void deleteRows(const std::vector<int>& rows)
{
    BulkChange bulk;
    if (static_cast<int>(rows.size()) == rowCount()) {
        logViewerRows.clear();
        listSend(LVM_DELETEALLITEMS);
        return;
    }
    std::vector<bool> gone(logViewerRows.size(), false);
    for (int row : rows)
        gone[static_cast<std::size_t>(row)] = true;
    std::size_t to = 0;
    for (std::size_t from = 0; from < logViewerRows.size(); ++from)
        if (!gone[from]) {
            if (to != from)
                logViewerRows[to] = std::move(logViewerRows[from]);
            ++to;
        }
    logViewerRows.resize(to);
    setRowState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    showRowCount();
    if (!rows.empty() && !logViewerRows.empty()) {
        const int focus = std::min(rows.front(), rowCount() - 1);
        setRowState(focus, LVIS_FOCUSED, LVIS_FOCUSED);
        listSend(LVM_SETSELECTIONMARK, 0, focus);
    }
}

// Puts the rows in the new order (order[k] the row for place k); the
// selection, the focus and the selection mark go with their rows.
void reorderRows(const std::vector<int>& order)
{
    BulkChange bulk;
    const int n = rowCount();
    const int selected = selectedCount();
    std::vector<bool> wasSelected;
    if (selected > 0 && selected < n) {
        wasSelected.assign(static_cast<std::size_t>(n), false);
        for (int row : selectedIndexes())
            wasSelected[static_cast<std::size_t>(row)] = true;
    }
    const int focused = static_cast<int>(listSend(LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
    const int mark = static_cast<int>(listSend(LVM_GETSELECTIONMARK));
    std::vector<LogViewerRow> sorted;
    sorted.reserve(logViewerRows.size());
    std::vector<int> placeOf(static_cast<std::size_t>(n), -1);
    for (int at = 0; at < n; ++at) {
        const int row = order[static_cast<std::size_t>(at)];
        sorted.push_back(std::move(logViewerRows[static_cast<std::size_t>(row)]));
        placeOf[static_cast<std::size_t>(row)] = at;
    }
    logViewerRows = std::move(sorted);
    if (!wasSelected.empty()) {
        setRowState(-1, 0, LVIS_SELECTED);
        for (int row = 0; row < n; ++row)
            if (wasSelected[static_cast<std::size_t>(row)])
                setRowState(placeOf[static_cast<std::size_t>(row)], LVIS_SELECTED, LVIS_SELECTED);
    }
    if (focused >= 0 && focused < n)
        setRowState(placeOf[static_cast<std::size_t>(focused)], LVIS_FOCUSED, LVIS_FOCUSED);
    if (mark >= 0 && mark < n)
        listSend(LVM_SETSELECTIONMARK, 0, placeOf[static_cast<std::size_t>(mark)]);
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

void openingFailed(DWORD error)
{
    msgBox("There was a problem opening the log file (" + errorPart(error) + ").", "Error Opening File.");
}

// Whether the log's text, its rows and what Close needs beside them fit in
// the address space that is left.
bool roomForLog(unsigned long long bytes)
{
    LogViewerAddressSpace space = logViewerAddressSpace();
    if (const int mb = testHookNumber(kHookLogViewerRoomMb)) {
        const unsigned long long room = static_cast<unsigned long long>(mb) << 20;
        space = {room, room};
    }
    return logViewerRoomFor(bytes, space.free, space.largest);
}

// The log, opened for reading; a Close of another viewer may hold it a moment.
HANDLE openLog(DWORD& error)
{
    const ULONGLONG until = GetTickCount64() + kLogHeldWaitMs;
    for (DWORD pause = 10;; pause = pause < 200 ? pause * 2 : 250) {
        HANDLE file = CreateFileA(logFilePath.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE)
            return file;
        error = GetLastError();
        if ((error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION) || GetTickCount64() >= until ||
            logViewerStopReading)
            return INVALID_HANDLE_VALUE;
        Sleep(pause);
    }
}

// The whole log into the text; 0, or the system's error of the read.
DWORD readLog(HANDLE file, std::string& text)
{
    std::vector<char> buffer(1 << 20);
    for (DWORD got = 0; !logViewerStopReading;) {
        if (!ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr))
            return GetLastError();
        if (got == 0)
            break;
        text.append(buffer.data(), got);
    }
    return 0;
}

// The reading thread: the whole log, then its rows a batch at a time to the window.
DWORD WINAPI logViewerReadThread(LPVOID)
{
    std::string& text = logViewerBase.text;
    DWORD error = 0;
    unsigned long long tooLarge = 0;
    HANDLE file = openLog(error);
    if (file != INVALID_HANDLE_VALUE) {
        error = 0;
        LARGE_INTEGER size{};
        const unsigned long long bytes = GetFileSizeEx(file, &size) ? static_cast<unsigned long long>(size.QuadPart) : 0;
        if (!roomForLog(bytes)) {
            tooLarge = bytes;
        } else {
            try {
                text.reserve(static_cast<std::size_t>(bytes));
                error = readLog(file, text);
            } catch (const std::bad_alloc&) {
                tooLarge = bytes;
            }
        }
        CloseHandle(file);
    }
    if (error || tooLarge)
        std::string().swap(text);  // what came before a failed read is not the file

    LogViewerIndexing indexing = logViewerIndexingOf(text);
    const std::size_t expected = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\r')) + 1;
    {
        std::lock_guard<std::mutex> hold(logViewerShared.lock);
        logViewerShared.expected = expected;
    }
    ULONGLONG posted = 0;
    for (bool more = !error && !tooLarge; more && !logViewerStopReading;) {
        // The room was reckoned for rows of a usual length: a log of many
        // short lines can still run out of it here.
        try {
            more = logViewerIndexMore(indexing, kReadBatch);
            std::lock_guard<std::mutex> hold(logViewerShared.lock);
            logViewerShared.rows.insert(logViewerShared.rows.end(), indexing.rows.begin(), indexing.rows.end());
        } catch (const std::bad_alloc&) {
            tooLarge = std::max<unsigned long long>(text.size(), 1);
            indexing = {};
            std::lock_guard<std::mutex> hold(logViewerShared.lock);
            logViewerShared.rows = {};
            break;
        }
        indexing.rows.clear();
        // One word at a time, and a few a second: the window takes every row
        // waiting when it comes to it, and a posted word is taken before the
        // user's keys and clicks, which must not wait for the whole log.
        const ULONGLONG now = GetTickCount64();
        if (now - posted >= kReadWordMs && !logViewerReadPosted.exchange(true)) {
            posted = now;
            PostMessageA(logViewerWindow, kRowsReadMessage, 0, 0);
        }
    }
    {
        std::lock_guard<std::mutex> hold(logViewerShared.lock);
        logViewerShared.error = error;
        logViewerShared.tooLarge = tooLarge;
        logViewerShared.rowLines = std::move(indexing.rowLines);
        logViewerShared.keptLines = std::move(indexing.keptLines);
        logViewerShared.done = true;
    }
    logViewerReadPosted = true;
    PostMessageA(logViewerWindow, kRowsReadMessage, 0, 0);
    return 0;
}

void stopReading()
{
    if (!logViewerReader)
        return;
    logViewerStopReading = true;
    WaitForSingleObject(logViewerReader, INFINITE);
    CloseHandle(logViewerReader);
    logViewerReader = nullptr;
    std::lock_guard<std::mutex> hold(logViewerShared.lock);
    logViewerShared.rows = {};
    logViewerShared.rowLines = {};
    logViewerShared.keptLines = {};
    logViewerLoading = 0;
}

void startReading()
{
    {
        std::lock_guard<std::mutex> hold(logViewerShared.lock);
        logViewerShared.rows.clear();
        logViewerShared.expected = 0;
        logViewerShared.done = false;
        logViewerShared.error = 0;
        logViewerShared.tooLarge = 0;
    }
    logViewerStopReading = false;
    logViewerOutOfRoom = false;
    logViewerReadPosted = false;
    logViewerLoading = 1;
    controlSetText(logViewerHint, "Loading the log file...");
    SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT)));
    logViewerReader = CreateThread(nullptr, 1 << 20, logViewerReadThread, nullptr, STACK_SIZE_PARAM_IS_A_RESERVATION,
                                   nullptr);
    if (!logViewerReader)
        logViewerReadThread(nullptr);
}

// The rows that the reading thread has read since: into the list, with the count so far.
void takeRowsRead()
{
    logViewerReadPosted = false;
    std::vector<LogViewerRow> rows;
    bool done = false;
    DWORD error = 0;
    unsigned long long tooLarge = 0;
    if (!logViewerLoading)
        return;  // a word that came after the end
    {
        std::lock_guard<std::mutex> hold(logViewerShared.lock);
        rows.swap(logViewerShared.rows);
        done = logViewerShared.done;
        if (done) {
            error = logViewerShared.error;
            tooLarge = logViewerShared.tooLarge;
            logViewerBase.rowLines = std::move(logViewerShared.rowLines);
            logViewerBase.keptLines = std::move(logViewerShared.keptLines);
        }
    }
    if (!rows.empty() && !logViewerOutOfRoom) {
        try {
            std::size_t expected;
            {
                std::lock_guard<std::mutex> hold(logViewerShared.lock);
                expected = logViewerShared.expected;
            }
            if (logViewerRows.empty() && logViewerRows.capacity() < expected)
                logViewerRows.reserve(std::min(expected, logViewerRows.max_size()));
            logViewerRows.insert(logViewerRows.end(), rows.begin(), rows.end());
            showRowCount();
        } catch (const std::bad_alloc&) {
            // The rest of the log is not read: the box of a log too large follows.
            logViewerOutOfRoom = true;
            logViewerStopReading = true;
            std::vector<LogViewerRow>().swap(logViewerRows);
        }
    }
    if (done && logViewerOutOfRoom && !error)
        tooLarge = std::max<unsigned long long>(logViewerBase.text.size(), 1);
    if (!done) {
        controlSetText(logViewerHint, "Loading the log file: " + std::to_string(logViewerRows.size()) + " rows");
        return;
    }
    if (logViewerReader) {
        WaitForSingleObject(logViewerReader, INFINITE);
        CloseHandle(logViewerReader);
        logViewerReader = nullptr;
    }
    logViewerLoading = 0;
    controlSetText(logViewerHint, kHintText);
    POINT at;
    if (GetCursorPos(&at) && GetAncestor(WindowFromPoint(at), GA_ROOT) == logViewerWindow)
        SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW)));
    if (error || tooLarge) {
        std::vector<LogViewerRow>().swap(logViewerRows);
        std::string().swap(logViewerBase.text);  // what was read is not the log
        logViewerBase.rowLines = {};
        logViewerBase.keptLines = {};
        listSend(LVM_DELETEALLITEMS);
    }
    if (error)
        openingFailed(error);
    else if (tooLarge)
        msgBox("The log file is too large to open here (" + std::to_string(std::max(1ULL, (tooLarge + (1 << 19)) >> 20)) +
                   " MB): there is not enough memory left to hold its rows.",
               "Error Opening File.");
}

// A cell as the list shows it: a zero byte as a blank, cut to the room given.
template <typename Char>
void showCell(const std::string& cell, Char* to, int room)
{
    if (!to || room <= 0)
        return;
    std::string shown = cell.substr(0, static_cast<std::size_t>(room - 1));
    for (char& c : shown)
        if (c == '\0')
            c = ' ';
    if constexpr (sizeof(Char) == 1) {
        memcpy(to, shown.c_str(), shown.size() + 1);
    } else {
        const int n = MultiByteToWideChar(CP_ACP, 0, shown.data(), static_cast<int>(shown.size()), to, room - 1);
        to[n > 0 ? n : 0] = 0;
    }
}

// The list's questions about its rows, answered here before the form's
// common handling: it asks for every cell it draws.
bool listAsks(const NMHDR* header, LRESULT& result)
{
    result = 0;
    switch (header->code) {
    case LVN_GETDISPINFOA:
    case LVN_GETDISPINFOW: {
        // Both forms share their layout but for the text's characters.
        auto* info = reinterpret_cast<NMLVDISPINFOA*>(const_cast<NMHDR*>(header));
        const int row = info->item.iItem, column = info->item.iSubItem;
        if ((info->item.mask & LVIF_TEXT) && row >= 0 && row < rowCount() && column >= 0 &&
            column < kLogViewerColumnCount) {
            const std::string& cell = cellsOfRow(row)[static_cast<std::size_t>(column)];
            if (header->code == LVN_GETDISPINFOA)
                showCell(cell, info->item.pszText, info->item.cchTextMax);
            else
                showCell(cell, reinterpret_cast<NMLVDISPINFOW*>(info)->item.pszText, info->item.cchTextMax);
        }
        return true;
    }
    case LVN_ODFINDITEMA:
    case LVN_ODFINDITEMW: {
        // Typing on the list: the next row whose first cell begins with what was typed.
        const auto* find = reinterpret_cast<const NMLVFINDITEMA*>(header);
        std::string typed;
        if (header->code == LVN_ODFINDITEMA) {
            if (find->lvfi.psz)
                typed = find->lvfi.psz;
        } else if (const wchar_t* wide = reinterpret_cast<const NMLVFINDITEMW*>(header)->lvfi.psz) {
            char buf[260] = {};
            WideCharToMultiByte(CP_ACP, 0, wide, -1, buf, sizeof buf - 1, nullptr, nullptr);
            typed = buf;
        }
        result = -1;
        const int n = rowCount();
        if (!(find->lvfi.flags & (LVFI_STRING | LVFI_PARTIAL)) || n == 0)
            return true;
        const bool whole = !(find->lvfi.flags & LVFI_PARTIAL);
        const int start = find->iStart >= 0 && find->iStart < n ? find->iStart : 0;
        const int tries = (find->lvfi.flags & LVFI_WRAP) ? n : n - start;
        for (int i = 0; i < tries; ++i) {
            const int row = (start + i) % n;
            const std::string cell = logViewerRowCell(logViewerBase.text, logViewerRows[static_cast<std::size_t>(row)],
                                                      logViewerNotes, 0);
            if ((whole ? cell.size() == typed.size() : cell.size() >= typed.size()) &&
                CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, cell.data(), static_cast<int>(typed.size()),
                               typed.data(), static_cast<int>(typed.size())) == CSTR_EQUAL) {
                result = row;
                break;
            }
        }
        return true;
    }
    case LVN_ODCACHEHINT:
    case LVN_ODSTATECHANGED:
    case LVN_ITEMCHANGING:
    case LVN_ITEMCHANGED:
        return true;
    default:
        return false;
    }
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
    case kRowsReadMessage:
        takeRowsRead();
        return 1;
    case WM_SETCURSOR:
        if (!logViewerLoading)
            return 0;
        SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT)));
        return TRUE;
    case WM_DESTROY:
        stopReading();
        logViewerList = nullptr;
        // A long log's rows are given back now, not when the next viewer opens.
        forgetRowsRead();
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

LRESULT CALLBACK logViewerWndProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_NOTIFY && logViewerList && reinterpret_cast<const NMHDR*>(l)->hwndFrom == logViewerList) {
        LRESULT result;
        if (listAsks(reinterpret_cast<const NMHDR*>(l), result))
            return result;
    }
    return formWindowProc(logViewerSpec, h, m, w, l);
}
LRESULT CALLBACK logViewerControlProc(HWND h, UINT m, WPARAM w, LPARAM l) { return formControlProc(logViewerSpec, h, m, w, l); }

LRESULT logViewerOnCreate(HWND form, INT_PTR)
{
    logViewerModified = 0;
    forgetRowsRead();
    placementRead(form);
    for (DWORD style : {LVS_EX_FULLROWSELECT, LVS_EX_GRIDLINES, LVS_EX_BORDERSELECT})
        listViewSetExStyle(logViewerList, static_cast<DWORD>(listViewGetExStyle(logViewerList)) | style);
    listViewSetTextColor(logViewerList, RGB(0, 0, 0));
    listViewSetBkColor(logViewerList, RGB(255, 255, 255));
    for (int c = 0; c < kLogViewerColumnCount; ++c)
        listViewInsertColumn(logViewerList, c, logViewerHeaderTitle(logViewerColumns[c].title), LVCFMT_LEFT,
                             logViewerColumns[c].width);
    // The window shows at once; the rows come as they are read.
    startReading();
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
    // The controls were scaled from 96 DPI to the screen's when they were made; so are their places.
    float scale = 1.0f;
    if (HDC screen = GetDC(nullptr)) {
        scale = static_cast<float>(GetDeviceCaps(screen, LOGPIXELSX)) / 96.0f;
        ReleaseDC(nullptr, screen);
    }
    const LogViewerLayout l = logViewerLayoutOf(windowsEditionText(), r.right - r.left, r.bottom - r.top, scale);
    controlResize(logViewerList, l.list.cx, l.list.cy);
    controlMove(logViewerCloseButton, l.close.x, l.close.y);
    controlMove(logViewerCancelButton, l.cancel.x, l.cancel.y);
    controlMove(logViewerClearButton, l.clearLog.x, l.clearLog.y);
    controlMove(logViewerHint, l.hint.x, l.hint.y);
}

LRESULT logViewerOnNotify(const NMHDR*)
{
    logViewerEditNote();
    return 0;
}

LRESULT logViewerOnColumnClick(const NMHDR* header, int column)
{
    if (logViewerLoading)
        return 0;
    listSortByColumn(header->hwndFrom, column,
                     {rowCount(),
                      [](int row, int c) {
                          return logViewerRowCell(logViewerBase.text, logViewerRows[static_cast<std::size_t>(row)],
                                                  logViewerNotes, c);
                      },
                      reorderRows});
    return 0;
}

namespace {

LogViewerSaved logViewerSaved;

DWORD WINAPI logViewerSaveThread(LPVOID)
{
    const int holdMs = testHookNumber(kHookLogCloseHoldMs);
    try {
        logViewerSaved = logViewerSave(logFilePath, logViewerBase, logViewerRows, logViewerNotes, kLogHeldWaitMs,
                                       holdMs ? std::function<void()>([holdMs] { Sleep(static_cast<DWORD>(holdMs)); })
                                              : nullptr);
    } catch (const std::bad_alloc&) {
        logViewerSaved = {ERROR_NOT_ENOUGH_MEMORY, false};
    }
    return 0;
}

// Close's write, on a thread of its own: a long log takes seconds, and
// meanwhile the window still answers what other programs send it. The
// user's keys and clicks wait until it is done.
LogViewerSaved saveWhileAnswering()
{
    logViewerSaved = {};
    HANDLE saving = CreateThread(nullptr, 1 << 20, logViewerSaveThread, nullptr, STACK_SIZE_PARAM_IS_A_RESERVATION,
                                 nullptr);
    if (!saving) {
        logViewerSaveThread(nullptr);
        return logViewerSaved;
    }
    while (MsgWaitForMultipleObjects(1, &saving, FALSE, INFINITE, QS_SENDMESSAGE) != WAIT_OBJECT_0) {
        MSG msg;
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    CloseHandle(saving);
    return logViewerSaved;
}

} // namespace

void logViewerSaveAndClose()
{
    // Written first, so that they stay written when the rewrite fails.
    placementWrite();
    stopReading();
    if (logViewerModified) {
        BulkChange bulk;
        const LogViewerSaved saved = saveWhileAnswering();
        if (saved.changed) {
            // The user's edits and the other program's cannot both stand: the log stays as the other left it.
            msgBox("The log file was changed by another program while it was open here, so your changes "
                   "were not written.\r\nOpen the log again to make them.",
                   "Log File Changed");
            formClose(logViewerWindow, 0);
            return;
        }
        if (saved.error) {
            msgBox("There was a problem writing to the log file (" + errorPart(saved.error) +
                       ").\r\nPlease fix the issue or you will lose your changes.",
                   "Error Writing File.");
            return;
        }
    }
    formClose(logViewerWindow, 0);
}

void logViewerClearLog()
{
    if (logViewerLoading)
        return;
    if (msgBox("Are you sure you wish to clear the log file?", "Clear Log File", MB_YESNOCANCEL | MB_ICONQUESTION,
               logViewerWindow) != IDYES)
        return;
    // A spreadsheet's mark before the header stays.
    std::string_view read = logViewerBase.text;
    const std::string header = (logViewerCutByteOrderMark(read) ? logViewerBase.text.substr(0, 3) : std::string()) +
                               logHeaderRow();
    if (DWORD error = logFileReplace(logFilePath, header)) {
        msgBox("Unable to open log file.  Error = " + errorPart(error), "Error Opening Log File");
        return;
    }
    {
        BulkChange bulk;
        forgetRowsRead();
        listSend(LVM_DELETEALLITEMS);
    }
    logViewerBase = {header, {}, {}};
}

void logViewerCancel()
{
    if (logViewerModified && msgBox("Are you sure you wish to lose your changes?", "Cancel Log Edits",
                                    MB_YESNOCANCEL | MB_ICONQUESTION, logViewerWindow) != IDYES)
        return;
    stopReading();
    formClose(logViewerWindow, 0);
}

void logViewerSelectAll()
{
    const int rows = rowCount();
    if (rows == 0)
        return;
    // All at once; the last row ends with the focus and the selection mark,
    // as when each row is selected in turn.
    BulkChange bulk;
    setRowState(-1, LVIS_SELECTED, LVIS_SELECTED);
    listSend(LVM_SETSELECTIONMARK, 0, rows - 1);
    setRowState(rows - 1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void logViewerClearSelection() { setRowState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED); }

void logViewerCut()
{
    if (logViewerLoading || selectedCount() == 0)
        return;
    const std::vector<int> rows = selectedIndexes();
    const std::string text = logViewerRowsClipboardText(logViewerBase.text, rowsOf(rows), logViewerNotes, true);
    deleteRows(rows);
    clipboardSetText(text, logViewerWindow);
    logViewerModified = 1;
}

void logViewerCopyWithHeaders()
{
    clipboardSetText(logViewerRowsClipboardText(logViewerBase.text, rowsOf(selectedIndexes()), logViewerNotes, true),
                     logViewerWindow);
}

void logViewerCopyWithoutHeaders()
{
    clipboardSetText(logViewerRowsClipboardText(logViewerBase.text, rowsOf(selectedIndexes()), logViewerNotes, false),
                     logViewerWindow);
}

void logViewerDeleteSelected()
{
    if (logViewerLoading || selectedCount() == 0)
        return;
    deleteRows(selectedIndexes());
    logViewerModified = 1;
}

void logViewerEditNote()
{
    if (logViewerLoading || selectedCount() == 0)
        return;
    const std::vector<int> rows = selectedIndexes();
    LogNoteRows selected;
    selected.count = rows.size();
    if (rows.size() == 1)
        selected.note = cellsOfRow(rows[0])[kLogViewerNotesColumn];
    if (logNoteShow(logViewerWindow, 1, reinterpret_cast<INT_PTR>(&selected))) {
        // One note for all the rows it was given to.
        logViewerNotes.push_back(selected.note);
        const int note = static_cast<int>(logViewerNotes.size() - 1);
        for (int row : rows)
            logViewerRows[static_cast<std::size_t>(row)].note = note;
        logViewerModified = 1;
        InvalidateRect(logViewerList, nullptr, TRUE);
    }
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
