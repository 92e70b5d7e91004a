// twdrive: the driver for shell scripts. Windows are given and printed as hex
// HWNDs, control ids as numbers (decimal or 0x...), times in milliseconds.
// Exit code 0 on success, 1 when something was not found or timed out, 2 on
// wrong usage.
#include "twdriver.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using Args = std::vector<std::string>;
enum Exit { exitOk = 0, exitNotFound = 1, exitUsage = 2 };

int result(bool done) { return done ? exitOk : exitNotFound; }

unsigned long number(const std::string& text, int base = 0) { return std::strtoul(text.c_str(), nullptr, base); }
DWORD timeoutArg(const Args& a, size_t index) { return index < a.size() ? number(a[index]) : driverDefaultWait; }

// a[index] is a window, and a[index + 1], if there, the id of a control in it.
HWND windowArg(const Args& a, size_t index, bool withId) {
    HWND wnd = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(number(a[index], 16)));
    if (!IsWindow(wnd)) return nullptr;
    return withId && index + 1 < a.size() ? driverFindChild(wnd, static_cast<int>(number(a[index + 1]))) : wnd;
}

void printWindow(HWND wnd) { std::printf("0x%lx\n", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(wnd))); }

void describe(HWND wnd) {
    std::printf("0x%lx %d %s \"%s\"\n", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(wnd)),
                driverControlId(wnd), driverClassName(wnd).c_str(), driverText(wnd).c_str());
}

void printLines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) std::printf("%s\n", line.c_str());
}

int printFound(HWND wnd) {
    if (wnd) printWindow(wnd);
    return result(wnd != nullptr);
}

enum class Kind { listBox, comboBox, listView, treeView, tab, other };

Kind kindOf(HWND ctl) {
    static const struct { const char* cls; Kind kind; } kinds[] = {
        {"ListBox", Kind::listBox}, {"ComboBox", Kind::comboBox}, {WC_LISTVIEWA, Kind::listView},
        {WC_TREEVIEWA, Kind::treeView}, {WC_TABCONTROLA, Kind::tab},
    };
    for (const auto& k : kinds)
        if (lstrcmpiA(driverClassName(ctl).c_str(), k.cls) == 0) return k.kind;
    return Kind::other;
}

std::vector<std::string> itemLines(HWND ctl) {
    std::vector<std::string> lines;
    switch (kindOf(ctl)) {
    case Kind::listBox: return driverListItems(ctl);
    case Kind::comboBox: return driverComboItems(ctl);
    case Kind::tab: return driverTabItems(ctl);
    case Kind::listView:
        for (const std::vector<std::string>& cells : driverListViewRows(ctl)) {
            std::string line;
            for (std::size_t col = 0; col < cells.size(); ++col) {
                if (col) line += '\t';
                line += cells[col];
            }
            lines.push_back(line);
        }
        break;
    case Kind::treeView:
        for (const DriverTreeItem& item : driverTreeItems(ctl)) lines.push_back(std::string(item.depth * 2, ' ') + item.text);
        break;
    case Kind::other: break;
    }
    return lines;
}

bool selectItem(HWND ctl, int index) {
    switch (kindOf(ctl)) {
    case Kind::listBox: return driverListSelect(ctl, index);
    case Kind::comboBox: return driverComboSelect(ctl, index);
    case Kind::listView: return driverListViewSelect(ctl, index);
    case Kind::tab: return driverTabSelect(ctl, index);
    case Kind::treeView: {
        const std::vector<DriverTreeItem> items = driverTreeItems(ctl);
        return index >= 0 && index < static_cast<int>(items.size()) && driverTreeSelect(ctl, items[index].item);
    }
    case Kind::other: break;
    }
    return false;
}

// "RETURN", "shift+TAB", "ctrl+a", "F5".
bool parseKey(std::string name, WORD& vk, unsigned& modifiers) {
    static const struct { const char* prefix; unsigned modifier; } prefixes[] = {
        {"shift+", driverShift}, {"ctrl+", driverCtrl}, {"alt+", driverAlt}};
    static const struct { const char* name; WORD vk; } keys[] = {
        {"RETURN", VK_RETURN}, {"ENTER", VK_RETURN}, {"ESCAPE", VK_ESCAPE}, {"TAB", VK_TAB}, {"SPACE", VK_SPACE},
        {"BACK", VK_BACK}, {"DELETE", VK_DELETE}, {"INSERT", VK_INSERT}, {"HOME", VK_HOME}, {"END", VK_END},
        {"PRIOR", VK_PRIOR}, {"NEXT", VK_NEXT}, {"LEFT", VK_LEFT}, {"RIGHT", VK_RIGHT}, {"UP", VK_UP},
        {"DOWN", VK_DOWN},
    };
    modifiers = 0;
    for (bool again = true; again;) {
        again = false;
        for (const auto& p : prefixes)
            if (_strnicmp(name.c_str(), p.prefix, std::strlen(p.prefix)) == 0) {
                modifiers |= p.modifier;
                name.erase(0, std::strlen(p.prefix));
                again = true;
            }
    }
    for (const auto& k : keys)
        if (lstrcmpiA(name.c_str(), k.name) == 0) {
            vk = k.vk;
            return true;
        }
    if (name.size() > 1 && (name[0] == 'F' || name[0] == 'f')) {
        const unsigned long n = number(name.substr(1), 10);
        vk = static_cast<WORD>(VK_F1 + n - 1);
        return n >= 1 && n <= 24;
    }
    const SHORT key = name.size() == 1 ? VkKeyScanA(name[0]) : -1;
    vk = LOBYTE(key);
    return key != -1;
}

int cmdWindows(const Args& a) {
    for (HWND wnd : driverTopWindows(0))
        if (a.empty() || driverClassName(wnd).rfind(a[0], 0) == 0) describe(wnd);
    return exitOk;
}

int cmdWaitWindow(const Args& a) { return printFound(driverWaitWindow(0, a[0], {}, timeoutArg(a, 1))); }
int cmdWaitCaption(const Args& a) { return printFound(driverWaitWindow(0, {}, a[0], timeoutArg(a, 1))); }

int cmdChildren(const Args& a) {
    HWND wnd = windowArg(a, 0, false);
    for (HWND child : driverChildren(wnd)) describe(child);
    return result(wnd != nullptr);
}

int cmdText(const Args& a) {
    HWND ctl = windowArg(a, 0, true);
    if (ctl) std::printf("%s\n", driverText(ctl).c_str());
    return result(ctl != nullptr);
}

int cmdSetText(const Args& a) { return result(driverSetText(windowArg(a, 0, true), a[2])); }
int cmdWaitText(const Args& a) { return result(driverWaitText(windowArg(a, 0, true), a[2], timeoutArg(a, 3))); }
int cmdClick(const Args& a) { return result(driverClick(windowArg(a, 0, true))); }
int cmdClose(const Args& a) { return result(driverClose(windowArg(a, 0, false))); }

int cmdItems(const Args& a) {
    HWND ctl = windowArg(a, 0, true);
    printLines(itemLines(ctl));
    return result(ctl && kindOf(ctl) != Kind::other);
}

int cmdCount(const Args& a) {
    HWND ctl = windowArg(a, 0, true);
    int count = -1;
    switch (ctl ? kindOf(ctl) : Kind::other) {
    case Kind::listBox: count = driverListCount(ctl); break;
    case Kind::comboBox: count = driverComboCount(ctl); break;
    case Kind::listView: count = driverListViewCount(ctl); break;
    case Kind::tab: count = driverTabCount(ctl); break;
    case Kind::treeView: count = static_cast<int>(driverTreeItems(ctl).size()); break;
    case Kind::other: break;
    }
    if (count >= 0) std::printf("%d\n", count);
    return result(count >= 0);
}

int cmdChecked(const Args& a) {
    HWND ctl = windowArg(a, 0, true);
    if (ctl) std::printf("%d\n", driverIsChecked(ctl) ? 1 : 0);
    return result(ctl != nullptr);
}

int cmdVisible(const Args& a) {
    HWND ctl = windowArg(a, 0, true);
    const int rows = ctl ? driverListVisibleRows(ctl) : -1;
    if (rows >= 0) std::printf("%d %d\n", driverListTopIndex(ctl), rows);
    return result(rows >= 0);
}

int cmdLimit(const Args& a) {
    HWND ctl = windowArg(a, 0, true);
    const long long limit = ctl ? driverEditLimit(ctl) : -1;
    if (limit >= 0) std::printf("%lld\n", limit);
    return result(limit >= 0);
}

int cmdSelect(const Args& a) { return result(selectItem(windowArg(a, 0, true), static_cast<int>(number(a[2])))); }

int cmdMessageBox(const Args& a) {
    HWND box = driverWaitMessageBox(0, a.empty() ? std::string() : a[0], timeoutArg(a, 1));
    if (!box) return exitNotFound;
    std::printf("%s\n%s\n", driverText(box).c_str(), driverMessageBoxText(box).c_str());
    for (const DriverButton& button : driverDialogButtons(box)) std::printf("%d %s\n", button.id, button.text.c_str());
    return exitOk;
}

int cmdPressMessageBox(const Args& a) {
    HWND box = driverWaitMessageBox(0, a[0], timeoutArg(a, 2));
    const bool isId = !a[1].empty() && a[1].find_first_not_of("0123456789") == std::string::npos;
    return result(box && (isId ? driverPressButton(box, static_cast<int>(number(a[1]))) : driverPressButton(box, a[1])));
}

int cmdKeys(const Args& a) {
    if (!driverForeground(windowArg(a, 0, false))) return exitNotFound;
    for (size_t i = 1; i < a.size(); ++i) {
        WORD vk = 0;
        unsigned modifiers = 0;
        if (!parseKey(a[i], vk, modifiers)) {
            std::fprintf(stderr, "twdrive: unknown key %s\n", a[i].c_str());
            return exitUsage;
        }
        if (!driverKey(vk, modifiers)) return exitNotFound;
    }
    return exitOk;
}

int cmdType(const Args& a) { return result(driverForeground(windowArg(a, 0, false)) && driverType(a[1])); }

int cmdState(const Args& a) {
    HWND ctl = windowArg(a, 0, true);
    if (ctl)
        std::printf("%s %s%s\n", driverIsEnabled(ctl) ? "enabled" : "disabled", driverIsVisible(ctl) ? "visible" : "hidden",
                    driverIsChecked(ctl) ? " checked" : "");
    return result(ctl != nullptr);
}

int cmdFocus(const Args& a) {
    HWND focus = driverFocus(windowArg(a, 0, false));
    if (focus) describe(focus);
    return result(focus != nullptr);
}

int cmdToolbarClick(const Args& a) {
    return result(driverToolbarClick(windowArg(a, 0, true), static_cast<int>(number(a[2]))));
}

int cmdFileDialog(const Args& a) {
    HWND dialog = driverWaitWindow(0, "#32770", a[0], timeoutArg(a, 2));
    return result(dialog && driverFileDialogChoose(dialog, a[1]));
}

int cmdClipboard(const Args&) {
    const std::optional<std::string> text = driverClipboardText();
    if (text) std::printf("%s\n", text->c_str());
    return result(text.has_value());
}

struct Command {
    const char* name;
    size_t minArgs, maxArgs;
    int (*run)(const Args&);
    const char* help;
};

const Command commands[] = {
    {"windows", 0, 1, cmdWindows, "[CLASSPREFIX]          visible top-level windows"},
    {"wait-window", 1, 2, cmdWaitWindow, "CLASSPREFIX [MS]   print the first such window"},
    {"wait-caption", 1, 2, cmdWaitCaption, "CAPTION [MS]      print the first window so captioned"},
    {"children", 1, 1, cmdChildren, "HWND                  its controls: hwnd id class \"text\""},
    {"text", 1, 2, cmdText, "HWND [ID]                 text of the window or of its control ID"},
    {"set-text", 3, 3, cmdSetText, "HWND ID TEXT"},
    {"wait-text", 3, 4, cmdWaitText, "HWND ID TEXT [MS]    until the control shows TEXT"},
    {"click", 2, 2, cmdClick, "HWND ID"},
    {"items", 2, 2, cmdItems, "HWND ID                  items of a list, combo, list view, tree or tab"},
    {"count", 2, 2, cmdCount, "HWND ID                  how many items a list, combo, list view, tree or tab holds"},
    {"checked", 2, 2, cmdChecked, "HWND ID                1 when the check box is ticked, else 0"},
    {"visible", 2, 2, cmdVisible, "HWND ID                list box: first item shown, items that fit"},
    {"limit", 2, 2, cmdLimit, "HWND ID                  edit: the most characters it takes"},
    {"select", 3, 3, cmdSelect, "HWND ID INDEX           select as a user would (tree: index in items)"},
    {"msgbox", 0, 2, cmdMessageBox, "[CAPTION] [MS]          print caption, text, then buttons: id text"},
    {"press-msgbox", 2, 3, cmdPressMessageBox, "CAPTION BUTTON [MS] BUTTON: an id (1 = OK) or its text"},
    {"keys", 2, 64, cmdKeys, "HWND KEY...               e.g. RETURN ESCAPE shift+TAB ctrl+c F5"},
    {"type", 2, 2, cmdType, "HWND TEXT"},
    {"state", 2, 2, cmdState, "HWND ID                  enabled|disabled visible|hidden [checked]"},
    {"focus", 1, 1, cmdFocus, "HWND                     the control with the keyboard focus in HWND's thread"},
    {"toolbar-click", 3, 3, cmdToolbarClick, "HWND ID BUTTON   press toolbar ID's button BUTTON"},
    {"file-dialog", 2, 3, cmdFileDialog, "CAPTION NAME [MS]   type NAME into that file dialog, press OK"},
    {"clipboard", 0, 0, cmdClipboard, "                   text on the clipboard"},
    {"close", 1, 1, cmdClose, "HWND"},
};

int usage() {
    std::fprintf(stderr, "usage: twdrive COMMAND ARGS...\n");
    for (const Command& c : commands) std::fprintf(stderr, "  %s %s\n", c.name, c.help);
    return exitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const Args args(argv + 2, argv + argc);
    for (const Command& c : commands)
        if (args.size() >= c.minArgs && args.size() <= c.maxArgs && std::string(argv[1]) == c.name)
            return c.run(args);
    return usage();
}
