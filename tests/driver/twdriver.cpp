#include "twdriver.h"

#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A program that stops answering must not hang the test that drives it.
constexpr UINT sendTimeoutMs = 5000;
constexpr DWORD pollMs = 20;

std::optional<LRESULT> sendTo(HWND wnd, UINT msg, WPARAM wp = 0, LPARAM lp = 0, bool wide = false) {
    DWORD_PTR result = 0;
    const auto send = wide ? SendMessageTimeoutW : SendMessageTimeoutA;
    // Not SMTO_ABORTIFHUNG: Wine counts a thread as hung when it has not asked
    // for a message for 5 s and is not waiting for one at that moment, so the
    // flag fails a send at once to a program that was busy for 5 s, or that
    // idled that long and was just woken and has not yet run.
    if (!send(wnd, msg, wp, lp, SMTO_NORMAL, sendTimeoutMs, &result)) return std::nullopt;
    return static_cast<LRESULT>(result);
}

int sendInt(HWND wnd, UINT msg, WPARAM wp = 0, LPARAM lp = 0, bool wide = false) {
    return static_cast<int>(sendTo(wnd, msg, wp, lp, wide).value_or(-1));
}

// Common controls do not marshal their structures across processes, so the
// structure and its text buffer must live in the target's address space.
class RemoteBuffer {
public:
    static constexpr SIZE_T size = 4096;
    static constexpr SIZE_T textOffset = 256;  // past any item structure
    static constexpr int textMax = static_cast<int>(size - textOffset);

    explicit RemoteBuffer(HWND wnd, SIZE_T bytes = size) {
        DWORD pid = 0;
        GetWindowThreadProcessId(wnd, &pid);
        process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
        if (process_)
            base_ = static_cast<char*>(VirtualAllocEx(process_, nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    }
    ~RemoteBuffer() {
        if (base_) VirtualFreeEx(process_, base_, 0, MEM_RELEASE);
        if (process_) CloseHandle(process_);
    }
    RemoteBuffer(const RemoteBuffer&) = delete;
    RemoteBuffer& operator=(const RemoteBuffer&) = delete;

    explicit operator bool() const { return base_ != nullptr; }
    char* at(SIZE_T offset) const { return base_ + offset; }
    bool write(const void* data, SIZE_T n, SIZE_T offset = 0) {
        return base_ && WriteProcessMemory(process_, base_ + offset, data, n, nullptr);
    }
    bool read(const void* remote, void* data, SIZE_T n) const {
        return base_ && ReadProcessMemory(process_, remote, data, n, nullptr);
    }
    // The structure travels in lParam; wParam is the message's own.
    std::optional<LRESULT> send(HWND wnd, UINT msg, WPARAM wp, const void* item, SIZE_T n) {
        if (!write(item, n)) return std::nullopt;
        return sendTo(wnd, msg, wp, reinterpret_cast<LPARAM>(base_));
    }
    // The same with a structure already written at OFFSET.
    std::optional<LRESULT> sendAt(HWND wnd, UINT msg, WPARAM wp, SIZE_T offset) {
        if (!base_) return std::nullopt;
        return sendTo(wnd, msg, wp, reinterpret_cast<LPARAM>(base_ + offset));
    }

private:
    HANDLE process_ = nullptr;
    char* base_ = nullptr;
};

// Item must have pszText and cchTextMax (LVITEMA, LVCOLUMNA, TVITEMA, TCITEMA).
template <class Item>
std::string remoteItemText(RemoteBuffer& buf, HWND wnd, UINT msg, WPARAM wp, Item item) {
    static_assert(sizeof(Item) <= RemoteBuffer::textOffset);
    item.pszText = buf.at(RemoteBuffer::textOffset);
    item.cchTextMax = RemoteBuffer::textMax;
    const char nul = 0;
    if (!buf.write(&nul, 1, RemoteBuffer::textOffset) || !buf.send(wnd, msg, wp, &item, sizeof item))
        return {};
    // The control may answer with a pointer to its own copy of the text.
    std::string text(RemoteBuffer::textMax, '\0');
    if (!buf.read(buf.at(0), &item, sizeof item) || !buf.read(item.pszText, text.data(), text.size()))
        return {};
    text.resize(std::strlen(text.c_str()));
    return text;
}

std::vector<HWND>* collecting(LPARAM lp) { return reinterpret_cast<std::vector<HWND>*>(lp); }

BOOL CALLBACK collectWindow(HWND wnd, LPARAM lp) {
    collecting(lp)->push_back(wnd);
    return TRUE;
}

DWORD processOf(HWND wnd) {
    DWORD pid = 0;
    GetWindowThreadProcessId(wnd, &pid);
    return pid;
}

// What a person reads on a control: "&Save" shows as "Save", "&&" as "&".
std::string withoutMnemonic(const std::string& text) {
    std::string shown;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) ++i;
        shown += text[i];
    }
    return shown;
}

bool textMatches(const std::string& actual, const std::string& wanted) {
    return actual == wanted || withoutMnemonic(actual) == wanted;
}

// Wine hands another process's list and combo items to SendMessageA as raw
// UTF-16, so ask in UTF-16 and convert.
std::vector<std::string> itemStrings(HWND wnd, UINT countMsg, UINT lengthMsg, UINT textMsg) {
    std::vector<std::string> items;
    const int count = sendInt(wnd, countMsg);
    for (int i = 0; i < count; ++i) {
        const int length = sendInt(wnd, lengthMsg, i, 0, true);
        std::wstring wide(length > 0 ? length + 1 : 1, L'\0');
        if (length > 0 && sendInt(wnd, textMsg, i, reinterpret_cast<LPARAM>(wide.data()), true) < 0) wide[0] = 0;
        std::string text(WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr), '\0');
        WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, text.data(), static_cast<int>(text.size()), nullptr, nullptr);
        text.resize(std::strlen(text.c_str()));
        items.push_back(text);
    }
    return items;
}

// A user's selection changes the control, then the control tells its parent.
bool selectAndNotify(HWND ctl, bool selected, WORD code) {
    return selected && PostMessageA(GetParent(ctl), WM_COMMAND, MAKEWPARAM(driverControlId(ctl), code),
                                    reinterpret_cast<LPARAM>(ctl));
}

// A rectangle of the target, asked for with a message that fills a RECT at lParam.
std::optional<RECT> remoteRect(HWND wnd, UINT msg, WPARAM wp, const RECT& ask) {
    RemoteBuffer buf(wnd);
    RECT r = ask;
    if (!buf.send(wnd, msg, wp, &r, sizeof r).value_or(0) || !buf.read(buf.at(0), &r, sizeof r)) return std::nullopt;
    return r;
}

bool postClick(HWND wnd, const RECT& r, WPARAM keys) {
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    return PostMessageA(wnd, WM_MOUSEMOVE, keys, at) && PostMessageA(wnd, WM_LBUTTONDOWN, keys | MK_LBUTTON, at) &&
           PostMessageA(wnd, WM_LBUTTONUP, keys, at);
}

HWND listViewHeader(HWND view) { return reinterpret_cast<HWND>(sendTo(view, LVM_GETHEADER).value_or(0)); }

HTREEITEM treeNext(HWND tree, HTREEITEM item, UINT relation) {
    return reinterpret_cast<HTREEITEM>(
        sendTo(tree, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item)).value_or(0));
}

std::string treeText(RemoteBuffer& buf, HWND tree, HTREEITEM item) {
    TVITEMA tv{};
    tv.mask = TVIF_TEXT | TVIF_HANDLE;
    tv.hItem = item;
    return remoteItemText(buf, tree, TVM_GETITEMA, 0, tv);
}

void collectTree(RemoteBuffer& buf, HWND tree, HTREEITEM first, int depth, std::vector<DriverTreeItem>& out) {
    for (HTREEITEM item = first; item; item = treeNext(tree, item, TVGN_NEXT)) {
        TVITEMA tv{};
        tv.mask = TVIF_PARAM | TVIF_STATE | TVIF_HANDLE;
        tv.hItem = item;
        tv.stateMask = TVIS_EXPANDED;
        const bool read = buf.send(tree, TVM_GETITEMA, 0, &tv, sizeof tv).value_or(0) && buf.read(buf.at(0), &tv, sizeof tv);
        out.push_back({item, depth, treeText(buf, tree, item), read ? tv.lParam : 0,
                       read && (tv.state & TVIS_EXPANDED) != 0});
        collectTree(buf, tree, treeNext(tree, item, TVGN_CHILD), depth + 1, out);
    }
}

std::string tabText(RemoteBuffer& buf, HWND tab, int index) {
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    return remoteItemText(buf, tab, TCM_GETITEMA, index, item);
}

bool isExtendedKey(WORD vk) {
    switch (vk) {
    case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: case VK_HOME: case VK_END:
    case VK_PRIOR: case VK_NEXT: case VK_INSERT: case VK_DELETE:
        return true;
    default:
        return false;
    }
}

INPUT keyInput(WORD vk, bool up) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.wScan = static_cast<WORD>(MapVirtualKeyA(vk, MAPVK_VK_TO_VSC));
    in.ki.dwFlags = (up ? KEYEVENTF_KEYUP : 0) | (isExtendedKey(vk) ? KEYEVENTF_EXTENDEDKEY : 0);
    return in;
}

bool pressFirst(HWND dialog, const std::function<bool(const DriverButton&)>& wanted) {
    for (const DriverButton& button : driverDialogButtons(dialog))
        if (wanted(button)) return driverClick(button.wnd);
    return false;
}

}  // namespace

DriverProcess::DriverProcess(DriverProcess&& other) noexcept : process_(other.process_), pid_(other.pid_) {
    other.process_ = nullptr;
    other.pid_ = 0;
}

DriverProcess& DriverProcess::operator=(DriverProcess&& other) noexcept {
    if (this != &other) {
        release();
        process_ = other.process_;
        pid_ = other.pid_;
        other.process_ = nullptr;
        other.pid_ = 0;
    }
    return *this;
}

DriverProcess::~DriverProcess() { release(); }

void DriverProcess::release() {
    if (!process_) return;
    if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
        TerminateProcess(process_, 1);
        // Gone before the next test looks for its windows.
        WaitForSingleObject(process_, 5000);
    }
    CloseHandle(process_);
    process_ = nullptr;
    pid_ = 0;
}

DriverProcess driverStart(const std::string& commandLine, const std::string& workDir, const std::string& outputFile) {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    HANDLE output = nullptr;
    if (!outputFile.empty()) {
        SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
        output = CreateFileA(outputFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (output == INVALID_HANDLE_VALUE) return {};
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdOutput = si.hStdError = output;
    }
    std::string command = commandLine;  // CreateProcessA may write into it
    PROCESS_INFORMATION pi{};
    const BOOL started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, output != nullptr, 0, nullptr,
                                        workDir.empty() ? nullptr : workDir.c_str(), &si, &pi);
    const DWORD error = GetLastError();
    if (output) CloseHandle(output);
    if (!started) {
        SetLastError(error);  // for the caller to tell why
        return {};
    }
    CloseHandle(pi.hThread);
    return DriverProcess(pi.hProcess, pi.dwProcessId);
}

long long driverWaitExit(const DriverProcess& proc, DWORD timeoutMs) {
    DWORD code = 0;
    if (!proc || WaitForSingleObject(proc.handle(), timeoutMs) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(proc.handle(), &code))
        return driverNoExit;
    return code;
}

std::string driverProcessState(const DriverProcess& proc) {
    if (!proc) return "not started";
    DWORD code = 0;
    if (WaitForSingleObject(proc.handle(), 0) == WAIT_OBJECT_0 && GetExitCodeProcess(proc.handle(), &code))
        return "ended with " + std::to_string(code);
    std::string state = "running";
    int windows = 0;
    std::vector<HWND> all;
    EnumWindows(collectWindow, reinterpret_cast<LPARAM>(&all));
    for (HWND wnd : all) {
        if (processOf(wnd) != proc.pid()) continue;
        ++windows;
        char text[256] = {};
        GetWindowTextA(wnd, text, sizeof text);
        DWORD_PTR ignored = 0;
        const bool answers = SendMessageTimeoutA(wnd, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &ignored) != 0;
        state += "; " + driverClassName(wnd) + " \"" + text + "\" " + (IsWindowVisible(wnd) ? "shown" : "hidden") +
                 (answers ? "" : ", not answering");
    }
    return windows == 0 ? state + ", no window" : state;
}

std::string driverBinPath(const std::string& fileName) {
    char path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string dir(path, n);
    return dir.substr(0, dir.find_last_of("\\/") + 1) + fileName;
}

bool driverPinWindowsVersion(const std::string& exeName, const char* version) {
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, ("Software\\Wine\\AppDefaults\\" + exeName).c_str(), 0, nullptr, 0,
                        KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    const LONG rc = RegSetValueExA(key, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version),
                                   static_cast<DWORD>(std::strlen(version) + 1));
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

std::vector<HWND> driverTopWindows(DWORD pid) {
    std::vector<HWND> all, shown;
    EnumWindows(collectWindow, reinterpret_cast<LPARAM>(&all));
    for (HWND wnd : all)
        if (IsWindowVisible(wnd) && (pid == 0 || processOf(wnd) == pid)) shown.push_back(wnd);
    return shown;
}

HWND driverFindWindow(DWORD pid, const std::string& classPrefix, const std::string& caption) {
    for (HWND wnd : driverTopWindows(pid)) {
        // The stored caption: no message to a program that might not answer.
        char text[512] = {};
        GetWindowTextA(wnd, text, sizeof text);
        if (driverClassName(wnd).compare(0, classPrefix.size(), classPrefix) == 0 &&
            (caption.empty() || caption == text))
            return wnd;
    }
    return nullptr;
}

HWND driverWaitWindow(DWORD pid, const std::string& classPrefix, const std::string& caption, DWORD timeoutMs) {
    HWND found = nullptr;
    driverWaitFor([&] { return (found = driverFindWindow(pid, classPrefix, caption)) != nullptr; }, timeoutMs);
    return found;
}

std::vector<HWND> driverChildren(HWND parent) {
    std::vector<HWND> children;
    if (parent) EnumChildWindows(parent, collectWindow, reinterpret_cast<LPARAM>(&children));
    return children;
}

HWND driverFindChild(HWND parent, int id) {
    for (HWND child : driverChildren(parent))
        if (driverControlId(child) == id) return child;
    return nullptr;
}

HWND driverFindChild(HWND parent, const std::string& className, const std::string& text) {
    for (HWND child : driverChildren(parent))
        if ((className.empty() || lstrcmpiA(driverClassName(child).c_str(), className.c_str()) == 0) &&
            textMatches(driverText(child), text))
            return child;
    return nullptr;
}

std::string driverClassName(HWND wnd) {
    char name[256] = {};
    return std::string(name, GetClassNameA(wnd, name, sizeof name));
}

int driverControlId(HWND wnd) { return GetDlgCtrlID(wnd); }

std::string driverText(HWND wnd) {
    const int length = sendInt(wnd, WM_GETTEXTLENGTH);
    if (length <= 0) return {};
    std::string text(length + 1, '\0');
    const int got = sendInt(wnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(got > 0 ? std::strlen(text.c_str()) : 0);
    return text;
}

bool driverSetText(HWND wnd, const std::string& text) {
    return sendTo(wnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str())).value_or(FALSE) == TRUE;
}

bool driverIsEnabled(HWND wnd) { return IsWindow(wnd) && IsWindowEnabled(wnd); }
bool driverIsVisible(HWND wnd) { return IsWindowVisible(wnd); }
bool driverIsChecked(HWND button) { return sendInt(button, BM_GETCHECK) == BST_CHECKED; }

bool driverClick(HWND button) {
    if (!driverIsEnabled(button) || !driverIsVisible(button)) return false;
    if (lstrcmpiA(driverClassName(button).c_str(), "Static") != 0) return PostMessageA(button, BM_CLICK, 0, 0);
    RECT r{};
    GetClientRect(button, &r);
    const LPARAM at = MAKELPARAM(r.right / 2, r.bottom / 2);
    return PostMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, at) && PostMessageA(button, WM_LBUTTONUP, 0, at);
}

bool driverClose(HWND top) { return PostMessageA(top, WM_SYSCOMMAND, SC_CLOSE, 0); }

HWND driverFocus(HWND top) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(GetWindowThreadProcessId(top, nullptr), &info) ? info.hwndFocus : nullptr;
}

int driverListCount(HWND list) { return sendInt(list, LB_GETCOUNT); }

std::vector<std::string> driverListItems(HWND list) {
    return itemStrings(list, LB_GETCOUNT, LB_GETTEXTLEN, LB_GETTEXT);
}

std::vector<int> driverListSelection(HWND list) {
    std::vector<int> selected;
    if (sendInt(list, LB_GETSELCOUNT) == LB_ERR) {  // single-selection box
        const int current = sendInt(list, LB_GETCURSEL);
        if (current >= 0) selected.push_back(current);
        return selected;
    }
    const int count = driverListCount(list);
    for (int i = 0; i < count; ++i)
        if (sendInt(list, LB_GETSEL, i) > 0) selected.push_back(i);
    return selected;
}

int driverListTopIndex(HWND list) { return sendInt(list, LB_GETTOPINDEX); }

int driverListVisibleRows(HWND list) {
    RECT client;
    const int itemHeight = sendInt(list, LB_GETITEMHEIGHT);
    if (itemHeight <= 0 || !GetClientRect(list, &client)) return -1;
    return (client.bottom - client.top) / itemHeight;
}

long long driverEditLimit(HWND edit) {
    const std::optional<LRESULT> limit = sendTo(edit, EM_GETLIMITTEXT);
    return limit ? static_cast<long long>(static_cast<DWORD>(*limit)) : -1;
}

bool driverListSelect(HWND list, int index) {
    bool selected;
    if (sendInt(list, LB_GETSELCOUNT) == LB_ERR)
        selected = sendInt(list, LB_SETCURSEL, index) == index;
    else  // a click in a multiple-selection box selects that item alone
        selected = sendInt(list, LB_SETSEL, FALSE, -1) != LB_ERR && sendInt(list, LB_SETSEL, TRUE, index) != LB_ERR;
    // Only a box with LBS_NOTIFY tells its parent about a click.
    if (!(GetWindowLongA(list, GWL_STYLE) & LBS_NOTIFY)) return selected;
    return selectAndNotify(list, selected, LBN_SELCHANGE);
}

int driverComboCount(HWND combo) { return sendInt(combo, CB_GETCOUNT); }

std::vector<std::string> driverComboItems(HWND combo) {
    return itemStrings(combo, CB_GETCOUNT, CB_GETLBTEXTLEN, CB_GETLBTEXT);
}

int driverComboSelection(HWND combo) { return sendInt(combo, CB_GETCURSEL); }

bool driverComboSelect(HWND combo, int index) {
    return selectAndNotify(combo, index >= 0 && sendInt(combo, CB_SETCURSEL, index) == index, CBN_SELCHANGE);
}

int driverListViewCount(HWND view) { return sendInt(view, LVM_GETITEMCOUNT); }

int driverListViewColumnCount(HWND view) {
    HWND header = listViewHeader(view);
    return header ? sendInt(header, HDM_GETITEMCOUNT) : 0;
}

std::string driverListViewColumn(HWND view, int column) {
    RemoteBuffer buf(view);
    LVCOLUMNA col{};
    col.mask = LVCF_TEXT;
    return remoteItemText(buf, view, LVM_GETCOLUMNA, column, col);
}

std::string driverListViewCell(HWND view, int row, int column) {
    RemoteBuffer buf(view);
    LVITEMA item{};
    item.iSubItem = column;
    return remoteItemText(buf, view, LVM_GETITEMTEXTA, row, item);
}

std::vector<std::vector<std::string>> driverListViewRows(HWND view) {
    // Each reading or writing of another process's memory stops that process
    // for a moment, which a loaded machine makes long: a whole list cell by
    // cell would take minutes. So the cells go a batch at a time, their items
    // written into the list's process at once and read back with their texts
    // at once, and each cell costs only its message.
    constexpr int batch = 64;
    constexpr SIZE_T itemRoom = 128, textRoom = RemoteBuffer::textMax;
    static_assert(sizeof(LVITEMA) <= itemRoom);
    constexpr SIZE_T textsAt = itemRoom * batch;
    const int rows = driverListViewCount(view), columns = driverListViewColumnCount(view);
    if (rows <= 0) return {};
    std::vector<std::vector<std::string>> out(rows);
    if (columns <= 0) return out;
    RemoteBuffer buf(view, textsAt + textRoom * batch);
    std::vector<char> items(textsAt), texts(textRoom * batch);
    const int cells = rows * columns;
    for (int first = 0; first < cells; first += batch) {
        const int n = std::min(batch, cells - first);
        for (int i = 0; i < n; ++i) {
            LVITEMA item{};
            item.iSubItem = (first + i) % columns;
            item.pszText = buf.at(textsAt + textRoom * i);
            item.cchTextMax = static_cast<int>(textRoom);
            std::memcpy(items.data() + itemRoom * i, &item, sizeof item);
        }
        if (!buf.write(items.data(), itemRoom * n)) return {};
        std::vector<int> lengths(n);
        for (int i = 0; i < n; ++i) {
            const std::optional<LRESULT> length =
                buf.sendAt(view, LVM_GETITEMTEXTA, static_cast<WPARAM>((first + i) / columns), itemRoom * i);
            if (!length) return {};
            lengths[i] = static_cast<int>(std::min<LRESULT>(std::max<LRESULT>(*length, 0), textRoom - 1));
        }
        if (!buf.read(buf.at(0), items.data(), itemRoom * n) || !buf.read(buf.at(textsAt), texts.data(), textRoom * n))
            return {};
        for (int i = 0; i < n; ++i) {
            LVITEMA item{};
            std::memcpy(&item, items.data() + itemRoom * i, sizeof item);
            std::string text(texts.data() + textRoom * i, static_cast<std::size_t>(lengths[i]));
            // The control may answer with a pointer to its own copy of the text.
            if (item.pszText != buf.at(textsAt + textRoom * i)) {
                text.assign(static_cast<std::size_t>(lengths[i]), '\0');
                if (!buf.read(item.pszText, text.data(), text.size())) return {};
            }
            out[static_cast<std::size_t>((first + i) / columns)].push_back(text.c_str());
        }
    }
    return out;
}

std::vector<int> driverListViewSelection(HWND view) {
    std::vector<int> rows;
    for (int row = -1; (row = sendInt(view, LVM_GETNEXTITEM, row, LVNI_SELECTED)) >= 0;) rows.push_back(row);
    return rows;
}

bool driverListViewSelect(HWND view, int row) {
    if (row < 0 || row >= driverListViewCount(view)) return false;
    RemoteBuffer buf(view);
    LVITEMA item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    // A click leaves only the clicked row selected.
    const bool cleared = buf.send(view, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), &item, sizeof item).value_or(0);
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    return cleared && buf.send(view, LVM_SETITEMSTATE, row, &item, sizeof item).value_or(0) &&
           sendTo(view, LVM_ENSUREVISIBLE, row, FALSE);
}

namespace {

// Where a row's first cell shows, once the row is scrolled into sight.
std::optional<RECT> listViewRowLabel(HWND view, int row) {
    if (row < 0 || row >= driverListViewCount(view) || !sendTo(view, LVM_ENSUREVISIBLE, row, FALSE)) return std::nullopt;
    RECT ask{};
    ask.left = LVIR_LABEL;
    return remoteRect(view, LVM_GETITEMRECT, row, ask);
}

}

bool driverListViewClickRow(HWND view, int row, unsigned modifiers) {
    const std::optional<RECT> r = listViewRowLabel(view, row);
    const WPARAM keys = ((modifiers & driverShift) ? MK_SHIFT : 0) | ((modifiers & driverCtrl) ? MK_CONTROL : 0);
    return r && postClick(view, *r, keys);
}

bool driverListViewDoubleClickRow(HWND view, int row) {
    const std::optional<RECT> r = listViewRowLabel(view, row);
    if (!r || !postClick(view, *r, 0)) return false;
    // Posted clicks are not paired into a double click: the second comes as one.
    const LPARAM at = MAKELPARAM((r->left + r->right) / 2, (r->top + r->bottom) / 2);
    return PostMessageA(view, WM_LBUTTONDBLCLK, MK_LBUTTON, at) && PostMessageA(view, WM_LBUTTONUP, 0, at);
}

int driverListViewSelectionMark(HWND view) { return sendInt(view, LVM_GETSELECTIONMARK); }

bool driverListViewClickColumn(HWND view, int column) {
    HWND header = listViewHeader(view);
    const std::optional<RECT> r = header ? remoteRect(header, HDM_GETITEMRECT, column, RECT{}) : std::nullopt;
    return r && postClick(header, *r, 0);
}

int driverListViewSortArrow(HWND view, int column) {
    HWND header = listViewHeader(view);
    RemoteBuffer buf(view);
    HDITEMA item{};
    item.mask = HDI_FORMAT;
    if (!header || !buf.send(header, HDM_GETITEMA, column, &item, sizeof item).value_or(0) ||
        !buf.read(buf.at(0), &item, sizeof item))
        return -1;
    return item.fmt & (HDF_SORTUP | HDF_SORTDOWN);
}

std::vector<DriverTreeItem> driverTreeItems(HWND tree) {
    std::vector<DriverTreeItem> items;
    RemoteBuffer buf(tree);
    if (buf) collectTree(buf, tree, treeNext(tree, nullptr, TVGN_ROOT), 0, items);
    return items;
}

DriverTreeItem driverTreeSelection(HWND tree) {
    DriverTreeItem selected;
    selected.item = treeNext(tree, nullptr, TVGN_CARET);
    if (!selected.item) return selected;
    for (HTREEITEM up = treeNext(tree, selected.item, TVGN_PARENT); up; up = treeNext(tree, up, TVGN_PARENT))
        ++selected.depth;
    RemoteBuffer buf(tree);
    selected.text = treeText(buf, tree, selected.item);
    return selected;
}

bool driverTreeSelect(HWND tree, HTREEITEM item) {
    return item && PostMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
}

int driverTabCount(HWND tab) { return sendInt(tab, TCM_GETITEMCOUNT); }

std::vector<std::string> driverTabItems(HWND tab) {
    std::vector<std::string> items;
    RemoteBuffer buf(tab);
    const int count = buf ? driverTabCount(tab) : 0;
    for (int i = 0; i < count; ++i) items.push_back(tabText(buf, tab, i));
    return items;
}

int driverTabSelection(HWND tab) { return sendInt(tab, TCM_GETCURSEL); }

bool driverTabSelect(HWND tab, int index) {
    // Moving the focus of a tab control without TCS_BUTTONS selects the tab
    // and notifies the parent, as a click does; TCM_SETCURSEL would not.
    return index >= 0 && index < driverTabCount(tab) && PostMessageA(tab, TCM_SETCURFOCUS, index, 0);
}

HWND driverFindMessageBox(DWORD pid, const std::string& caption) {
    return driverFindWindow(pid, "#32770", caption);
}

HWND driverWaitMessageBox(DWORD pid, const std::string& caption, DWORD timeoutMs) {
    return driverWaitWindow(pid, "#32770", caption, timeoutMs);
}

std::string driverMessageBoxText(HWND box) {
    HWND text = driverFindChild(box, 0xFFFF);
    return text ? driverText(text) : std::string();
}

std::vector<DriverButton> driverDialogButtons(HWND dialog) {
    std::vector<DriverButton> buttons;
    for (HWND child : driverChildren(dialog))
        if (driverIsVisible(child) && lstrcmpiA(driverClassName(child).c_str(), "Button") == 0)
            buttons.push_back({child, driverControlId(child), withoutMnemonic(driverText(child))});
    return buttons;
}

bool driverPressButton(HWND dialog, int id) {
    return pressFirst(dialog, [id](const DriverButton& b) { return b.id == id; });
}

bool driverPressButton(HWND dialog, const std::string& text) {
    return pressFirst(dialog, [&text](const DriverButton& b) { return b.text == text; });
}

std::optional<DriverScrollInfo> driverScrollInfo(HWND bar) {
    // The system carries a scroll bar's information across processes itself.
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    if (!IsWindow(bar) || !GetScrollInfo(bar, SB_CTL, &si))
        return std::nullopt;
    return DriverScrollInfo{si.nMin, si.nMax, static_cast<int>(si.nPage), si.nPos};
}

bool driverScroll(HWND bar, int code, int thumb) {
    HWND parent = GetParent(bar);
    const UINT msg = (GetWindowLongA(bar, GWL_STYLE) & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
    return parent && PostMessageA(parent, msg, MAKEWPARAM(code, thumb), reinterpret_cast<LPARAM>(bar));
}

bool driverToolbarEnabled(HWND toolbar, int buttonId) {
    return sendInt(toolbar, TB_ISBUTTONENABLED, buttonId) > 0;
}

bool driverToolbarClick(HWND toolbar, int buttonId) {
    if (!driverIsEnabled(toolbar) || !driverIsVisible(toolbar) || !driverToolbarEnabled(toolbar, buttonId) ||
        sendInt(toolbar, TB_ISBUTTONHIDDEN, buttonId) != 0)
        return false;
    RemoteBuffer buf(toolbar);
    RECT r{};
    if (!buf.send(toolbar, TB_GETRECT, buttonId, &r, sizeof r).value_or(0) || !buf.read(buf.at(0), &r, sizeof r))
        return false;
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    // Posted, so that a click that opens a modal dialog returns at once.
    return PostMessageA(toolbar, WM_MOUSEMOVE, 0, at) && PostMessageA(toolbar, WM_LBUTTONDOWN, MK_LBUTTON, at) &&
           PostMessageA(toolbar, WM_LBUTTONUP, 0, at);
}

HWND driverFileDialogNameBox(HWND dialog) {
    // edt1, or the edit of the combo cmb13 where the dialog offers recent names.
    constexpr int fileNameEdit = 0x480, fileNameCombo = 0x47c;
    for (HWND child : driverChildren(dialog)) {
        const int id = driverControlId(child);
        if ((id == fileNameEdit || id == fileNameCombo) && lstrcmpiA(driverClassName(child).c_str(), "Edit") == 0)
            return child;
    }
    return nullptr;
}

bool driverFileDialogChoose(HWND dialog, const std::string& fileName) {
    HWND name = driverFileDialogNameBox(dialog);
    return name && driverSetText(name, fileName) && driverPressButton(dialog, IDOK);
}

std::optional<std::string> driverClipboardText() {
    // Another program may hold the clipboard open for a moment.
    if (!driverWaitFor([] { return OpenClipboard(nullptr) != FALSE; }, 2000)) return std::nullopt;
    std::optional<std::string> text;
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        if (const char* chars = static_cast<const char*>(GlobalLock(data))) {
            text = std::string(chars, strnlen(chars, GlobalSize(data)));
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

bool driverForeground(HWND top, DWORD timeoutMs) {
    if (!IsWindow(top)) return false;
    if (IsIconic(top)) ShowWindow(top, SW_RESTORE);
    // A key goes to the focus of the foreground thread as it is queued, and
    // a window is active a moment before its thread moves the focus into it:
    // until then a key would still reach the window that was active before.
    const DWORD thread = GetWindowThreadProcessId(top, nullptr);
    return driverWaitFor(
        [top, thread] {
            if (GetForegroundWindow() != top) {
                SetForegroundWindow(top);
                return false;
            }
            GUITHREADINFO info{};
            info.cbSize = sizeof info;
            return GetGUIThreadInfo(thread, &info) && info.hwndActive == top &&
                   (info.hwndFocus == top || IsChild(top, info.hwndFocus));
        },
        timeoutMs);
}

namespace {

// The thread of the foreground window, stopped until the object goes; none
// when that window is the driver's own.
class ForegroundThreadHeld {
public:
    ForegroundThreadHeld() {
        DWORD pid = 0;
        const DWORD tid = GetWindowThreadProcessId(GetForegroundWindow(), &pid);
        if (!tid || pid == GetCurrentProcessId()) return;
        thread_ = OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT, FALSE, tid);
        if (thread_ && SuspendThread(thread_) == static_cast<DWORD>(-1)) {
            CloseHandle(thread_);
            thread_ = nullptr;
        }
        // The thread has stopped once its context can be read.
        CONTEXT context{};
        context.ContextFlags = CONTEXT_CONTROL;
        if (thread_) GetThreadContext(thread_, &context);
    }
    ~ForegroundThreadHeld() {
        if (!thread_) return;
        ResumeThread(thread_);
        CloseHandle(thread_);
    }
    ForegroundThreadHeld(const ForegroundThreadHeld&) = delete;
    ForegroundThreadHeld& operator=(const ForegroundThreadHeld&) = delete;

private:
    HANDLE thread_ = nullptr;
};

}  // namespace

bool driverKey(WORD vk, unsigned modifiers) {
    static const WORD modifierKeys[] = {VK_SHIFT, VK_CONTROL, VK_MENU};  // bit order of DriverModifier
    std::vector<INPUT> inputs;
    for (int i = 0; i < 3; ++i)
        if (modifiers & (1u << i)) inputs.push_back(keyInput(modifierKeys[i], false));
    inputs.push_back(keyInput(vk, false));
    inputs.push_back(keyInput(vk, true));
    for (int i = 2; i >= 0; --i)
        if (modifiers & (1u << i)) inputs.push_back(keyInput(modifierKeys[i], true));
    // A press with Shift, Ctrl or Alt reaches the program whole: its thread
    // waits while the keys are queued one by one. The driver's keys are held
    // by Wine alone, never by the X server, and when a window gets the X
    // keyboard focus Wine lets go of every key that the X server does not
    // hold. A program that took that focus event between the modifier and
    // the key would take the key without the modifier.
    std::optional<ForegroundThreadHeld> held;
    if (modifiers) held.emplace();
    return SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) == inputs.size();
}

bool driverKeyDown(WORD vk) {
    INPUT in = keyInput(vk, false);
    return SendInput(1, &in, sizeof in) == 1;
}

bool driverKeyUp(WORD vk) {
    INPUT in = keyInput(vk, true);
    return SendInput(1, &in, sizeof in) == 1;
}

bool driverType(const std::string& text) {
    for (char c : text) {
        // Low byte: the key; high byte: shift, ctrl, alt in DriverModifier's bit order.
        const SHORT key = VkKeyScanA(c);
        if (key == -1 || !driverKey(LOBYTE(key), HIBYTE(key) & 7u)) return false;
    }
    return true;
}

bool driverWaitFor(const std::function<bool()>& done, DWORD timeoutMs) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        if (done()) return true;
        if (GetTickCount64() >= deadline) return false;
        Sleep(pollMs);
    }
}

bool driverWaitText(HWND wnd, const std::string& text, DWORD timeoutMs) {
    return driverWaitFor([&] { return driverText(wnd) == text; }, timeoutMs);
}

std::vector<DriverToolbarButton> driverToolbarButtons(HWND toolbar) {
    std::vector<DriverToolbarButton> buttons;
    RemoteBuffer buf(toolbar);
    const int count = buf ? sendInt(toolbar, TB_BUTTONCOUNT) : 0;
    for (int i = 0; i < count; ++i) {
        TBBUTTON button{};
        if (!buf.send(toolbar, TB_GETBUTTON, i, &button, sizeof button).value_or(FALSE) ||
            !buf.read(buf.at(0), &button, sizeof button))
            break;
        DriverToolbarButton b;
        b.id = button.idCommand;
        b.enabled = sendInt(toolbar, TB_ISBUTTONENABLED, b.id) > 0;
        const char nul = 0;
        buf.write(&nul, 1, RemoteBuffer::textOffset);
        const int length =
            sendInt(toolbar, TB_GETBUTTONTEXTA, b.id, reinterpret_cast<LPARAM>(buf.at(RemoteBuffer::textOffset)));
        if (length > 0 && length < RemoteBuffer::textMax) {
            std::string text(length, '\0');
            if (buf.read(buf.at(RemoteBuffer::textOffset), text.data(), text.size())) b.text = text;
        }
        RECT r{};
        if (buf.send(toolbar, TB_GETITEMRECT, i, &r, sizeof r).value_or(FALSE) && buf.read(buf.at(0), &r, sizeof r)) {
            MapWindowPoints(toolbar, HWND_DESKTOP, reinterpret_cast<POINT*>(&r), 2);
            b.rect = r;
        }
        buttons.push_back(b);
    }
    return buttons;
}

bool driverAfterPosted(HWND edit, DWORD timeoutMs) {
    // The caret goes to the start or one character in, whichever it is not at now.
    const int length = sendInt(edit, WM_GETTEXTLENGTH);
    if (length < 1) return false;
    const int now = LOWORD(sendTo(edit, EM_GETSEL).value_or(0));
    const int mark = now == 0 ? 1 : 0;
    return PostMessageA(edit, EM_SETSEL, mark, mark) &&
           driverWaitFor([&] { return sendTo(edit, EM_GETSEL).value_or(-1) == MAKELONG(mark, mark); }, timeoutMs);
}

namespace {

// The pointer moved to a point of the screen, with the buttons given pressed or let go there.
INPUT mouseInput(POINT screen, DWORD buttons) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    // Absolute positions run from 0 to 65535 across the primary screen.
    in.mi.dx = MulDiv(screen.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
    in.mi.dy = MulDiv(screen.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
    in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | buttons;
    return in;
}

}  // namespace

bool driverMouseMove(POINT screen) {
    INPUT in = mouseInput(screen, 0);
    return SendInput(1, &in, sizeof in) == 1;
}

HCURSOR driverCursor() {
    CURSORINFO info{};
    info.cbSize = sizeof info;
    return GetCursorInfo(&info) ? info.hCursor : nullptr;
}

DWORD driverWindowThread(HWND wnd) { return IsWindow(wnd) ? GetWindowThreadProcessId(wnd, nullptr) : 0; }

DWORD driverNewestThread(HWND wnd) {
    const DWORD pid = processOf(wnd);
    HANDLE snapshot = pid ? CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0) : INVALID_HANDLE_VALUE;
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    DWORD newest = 0;
    ULONGLONG newestTime = 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != pid) continue;
        HANDLE thread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, entry.th32ThreadID);
        FILETIME created{}, exited{}, kernel{}, user{};
        if (thread && GetThreadTimes(thread, &created, &exited, &kernel, &user)) {
            const ULONGLONG t = (static_cast<ULONGLONG>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
            if (t >= newestTime) {
                newestTime = t;
                newest = entry.th32ThreadID;
            }
        }
        if (thread) CloseHandle(thread);
    }
    CloseHandle(snapshot);
    return newest;
}

bool driverWaitThreadEnd(DWORD threadId, DWORD timeoutMs) {
    HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, threadId);
    if (!thread) return true;
    const bool ended = WaitForSingleObject(thread, timeoutMs) == WAIT_OBJECT_0;
    CloseHandle(thread);
    return ended;
}

bool driverMouseClick(POINT screen) {
    // The press and the release each carry the point. Each move of ours also
    // moves the X pointer, and a program hears of that from the X server, as
    // a move or as the pointer entering a window just shown under it, in its
    // own time: one it took between our move and a press without a point
    // would put the press back where the pointer had been before.
    INPUT in[3] = {mouseInput(screen, 0), mouseInput(screen, MOUSEEVENTF_LEFTDOWN),
                   mouseInput(screen, MOUSEEVENTF_LEFTUP)};
    return SendInput(3, in, sizeof in[0]) == 3;
}

std::string driverWaitToolTip(DWORD pid, DWORD timeoutMs) {
    std::string text;
    driverWaitFor([&] {
        for (HWND wnd : driverTopWindows(pid))
            if (lstrcmpiA(driverClassName(wnd).c_str(), TOOLTIPS_CLASSA) == 0 && !(text = driverText(wnd)).empty())
                return true;
        return false;
    }, timeoutMs);
    return text;
}

std::string driverHoverToolTip(DWORD pid, POINT screen, DWORD timeoutMs) {
    // One move may come before the control is ready to time its tip; the next one starts it again.
    std::string text;
    LONG stir = 0;
    driverWaitFor([&] {
        driverMouseMove({screen.x + stir, screen.y});
        stir = 1 - stir;
        return !(text = driverWaitToolTip(pid, 1000)).empty();
    }, timeoutMs);
    return text;
}

std::vector<std::string> driverLabelsCut(HWND top, int& measured, DWORD timeoutMs) {
    measured = -1;
    std::vector<std::string> cut;
    HMODULE dll = LoadLibraryA(driverBinPath("label_fit_hook.dll").c_str());
    HOOKPROC proc =
        dll ? reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(GetProcAddress(dll, "labelFitHook"))) : nullptr;
    DWORD pid = 0, thread = GetWindowThreadProcessId(top, &pid);
    HHOOK hook = proc && thread ? SetWindowsHookExA(WH_GETMESSAGE, proc, dll, thread) : nullptr;
    if (!hook) {
        if (dll) FreeLibrary(dll);
        return cut;
    }
    char temp[MAX_PATH] = {};
    GetTempPathA(sizeof temp, temp);
    const std::string path = std::string(temp) + "tw_label_fit_" + std::to_string(pid) + "_" +
                             std::to_string(GetTickCount64()) + ".txt";
    DeleteFileA(path.c_str());
    ATOM atom = GlobalAddAtomA(path.c_str());
    PostMessageA(top, RegisterWindowMessageA("TW_LABEL_FIT_MEASURE"), reinterpret_cast<WPARAM>(top), atom);
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    while (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES && GetTickCount64() < deadline)
        Sleep(50);
    UnhookWindowsHookEx(hook);
    GlobalDeleteAtom(atom);
    if (FILE* in = std::fopen(path.c_str(), "r")) {
        char line[2048];
        while (std::fgets(line, sizeof line, in)) {
            std::string l(line);
            while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
            if (l.rfind("measured ", 0) == 0)
                measured = std::atoi(l.c_str() + 9);
            else
                cut.push_back(l);
        }
        std::fclose(in);
    }
    DeleteFileA(path.c_str());
    FreeLibrary(dll);
    return cut;
}
