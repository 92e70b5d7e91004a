// A small program built on the framework the way Tarnwell and TWL_Server are,
// for tests that drive it from outside.
//   fw_demo.exe              the demo form, modal; the exit code is its result
//   fw_demo.exe edition F    writes the Windows edition text to file F
#include "demo_ids.h"

#include "controls.h"
#include "form.h"
#include "sysinfo.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Builds a demo form and a tool form from tables. Each ControlSpec row names a control class, the
// global HWND that receives its handle, and its id, text and place. Each FormSpec ties a window
// class to its controls, to its window and control procedures, and to optional callbacks for
// filling, creation, events and messages. WinMain either writes the Windows edition text to a file
// or shows the demo form and returns the form's result as the exit code.
HWND demoWindow, demoLabel, demoEdit, demoCombo, demoList, demoListView, demoTree, demoTab, demoCheck, demoOk,
    demoCancel, demoOpenTool, demoCount, demoDisableCancel;
HWND toolWindow, toolLabel;

// Declared ahead because the specs below point at these procedures, while the procedures, defined
// last, read the specs.
LRESULT CALLBACK demoWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK demoControlProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK toolWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK toolControlProc(HWND, UINT, WPARAM, LPARAM);

constexpr const char* kFont = "Tahoma,8,0";
constexpr DWORD kChild = WS_VISIBLE | WS_TABSTOP;

// Handles land in the globals named in each row, so demoFill and demoOnEvent reach the controls by
// name; the combo's height of 100 includes its dropped-down list.
const ControlSpec demoControls[] = {
    {"STATIC", &demoLabel, IDC_DEMO_LABEL, kDemoLabelText, 8, 8, 200, 16, SS_NOTIFY, 0, kFont, true, kLabelColours, "", ""},
    {"EDIT", &demoEdit, IDC_DEMO_EDIT, kDemoEditText, 8, 28, 150, 20, kChild | WS_BORDER | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE,
     kFont, true, kNoColours, "", ""},
    {"COMBOBOX", &demoCombo, IDC_DEMO_COMBO, "", 8, 54, 150, 100, kChild | CBS_DROPDOWNLIST, 0, kFont, true, kNoColours, "", ""},
    {"LISTBOX", &demoList, IDC_DEMO_LIST, "", 8, 80, 150, 60, kChild | WS_BORDER | LBS_NOTIFY, 0, kFont, true, kNoColours, "", ""},
    {WC_LISTVIEWA, &demoListView, IDC_DEMO_LISTVIEW, "", 170, 8, 200, 80, kChild | WS_BORDER | LVS_REPORT, 0, kFont, true,
     kNoColours, "", ""},
    {WC_TREEVIEWA, &demoTree, IDC_DEMO_TREE, "", 170, 94, 200, 80, kChild | WS_BORDER | TVS_HASLINES, 0, kFont, true,
     kNoColours, "", ""},
    {WC_TABCONTROLA, &demoTab, IDC_DEMO_TAB, "", 8, 180, 362, 40, kChild, 0, kFont, true, kNoColours, "", ""},
    {"BUTTON", &demoCheck, IDC_DEMO_CHECK, "Check me", 8, 146, 100, 20, kChild | BS_AUTOCHECKBOX, 0, kFont, true,
     kNoColours, "", ""},
    {"BUTTON", &demoOpenTool, IDC_DEMO_OPEN_TOOL, "Open tool", 8, 228, 80, 24, 0xFFFFFFFF, 0xFFFFFFFF, kFont, true, kNoColours, "", ""},
    {"BUTTON", &demoCount, IDC_DEMO_COUNT, "Count", 96, 228, 80, 24, 0xFFFFFFFF, 0xFFFFFFFF, kFont, true, kNoColours, "", ""},
    {"BUTTON", &demoDisableCancel, IDC_DEMO_DISABLE_CANCEL, "No cancel", 184, 228, 80, 24, 0xFFFFFFFF, 0xFFFFFFFF, kFont,
     true, kNoColours, "", ""},
    {"BUTTON", &demoOk, IDOK, "Ok", 290, 228, 40, 24, 0xFFFFFFFF, 0xFFFFFFFF, kFont, true, kNoColours, "", ""},
    {"BUTTON", &demoCancel, IDCANCEL, "Cancel", 334, 228, 40, 24, 0xFFFFFFFF, 0xFFFFFFFF, kFont, true, kNoColours, "", ""},
};

// Puts the fixed items from demo_ids.h into the controls that the tests read back; it works
// through the global handles, which must already hold the created controls.
void demoFill(HWND, CWindow&)
{
    for (const char* item : kDemoComboItems)
        comboAddItem(demoCombo, item);
    comboSetCurSel(demoCombo, 1);
    for (const char* item : kDemoListItems)
        listBoxAdd(demoList, item);
    listViewInsertColumn(demoListView, 0, kDemoColumns[0], LVCFMT_LEFT, 90);
    listViewInsertColumn(demoListView, 1, kDemoColumns[1], LVCFMT_LEFT, 90);
    // Two rows, matching the dimensions of kDemoCells; column 1 of each row is set as a sub-item
    // after the row exists.
    for (int r = 0; r < 2; ++r) {
        listViewSetItem(demoListView, r, 0, kDemoCells[r][0], r, 0);
        listViewSetSubItemText(demoListView, r, 1, kDemoCells[r][1]);
    }
    HTREEITEM root = treeViewInsertItem(demoTree, TVI_ROOT, kDemoTree[0], 1, 0, 0);
    treeViewInsertItem(demoTree, root, kDemoTree[1], 2, 0, 0);
    treeViewInsertItem(demoTree, root, kDemoTree[2], 3, 0, 0);
    treeViewExpand(demoTree, root, 1);
    // Three tabs, one for each entry of kDemoTabs; the const_cast only meets the non-const type of
    // TCITEMA's text field.
    for (int i = 0; i < 3; ++i) {
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<char*>(kDemoTabs[i]);
        tabInsertItem(demoTab, i, &item);
    }
    controlSetCheck(demoCheck, 1);
}

LRESULT demoOnCreate(HWND, INT_PTR)
{
    controlSetFocus(demoEdit);
    return 0;
}

// Acts only on button clicks and returns 1 for the five ids it handles, 0 for anything else; Ok
// and Cancel close the form with 7 and 2, which WinMain returns as the exit code.
LRESULT demoOnEvent(const FormEvent& e)
{
    if (e.msg != WM_COMMAND || e.code != BN_CLICKED)
        return 0;
    switch (e.id) {
    case IDOK:
        formClose(e.form, kDemoOkResult);
        return 1;
    case IDCANCEL:
        formClose(e.form, kDemoCancelResult);
        return 1;
    case IDC_DEMO_OPEN_TOOL:
        // toolSpec is defined below this function, so its address comes from toolSpecRef, declared
        // in demo_ids.h.
        formShow(*toolSpecRef(), e.form, 0, 0);
        return 1;
    case IDC_DEMO_COUNT:
        controlSetText(demoLabel, "classes: " + std::to_string(cwindowLiveClassCount()));
        return 1;
    case IDC_DEMO_DISABLE_CANCEL:
        controlDisable(demoCancel);
        controlSetFocus(demoEdit);
        return 1;
    }
    return 0;
}

// Only the demo form ends the message loop when it is destroyed; the tool form has no message
// callback, so closing it leaves the program running.
LRESULT demoOnMessage(HWND, UINT msg, WPARAM, LPARAM)
{
    if (msg == WM_DESTROY)
        PostQuitMessage(0);
    return 0;
}

const FormSpec demoSpec = {
    "FORM_TWDEMO_DEMO_CLASS", kDemoCaption, 0, 0, 390, 290, 0x86CF0000, 0x00010100, "IMAGE_GENERAL", true,
    SW_SHOWNORMAL, demoControls, &demoWindow, demoWndProc, demoControlProc, demoFill, demoOnCreate, demoOnEvent,
    demoOnMessage, nullptr,
};

const ControlSpec toolControls[] = {
    {"STATIC", &toolLabel, IDC_TOOL_LABEL, kToolLabelText, 8, 8, 150, 16, SS_NOTIFY, 0, kFont, true, kLabelColours, "", ""},
};

const FormSpec toolSpec = {
    "FORM_TWDEMO_TOOL_CLASS", kToolCaption, 0, 0, 200, 80, 0x86CF0000, 0x00010100, nullptr, false, SW_SHOWNORMAL,
    toolControls, &toolWindow, toolWndProc, toolControlProc, nullptr, nullptr, nullptr, nullptr, nullptr,
};

// A WNDPROC carries no spec, so each form gets a pair of procedures that forward to the framework
// with that form's own spec.
LRESULT CALLBACK demoWndProc(HWND h, UINT m, WPARAM w, LPARAM l) { return formWindowProc(demoSpec, h, m, w, l); }
LRESULT CALLBACK demoControlProc(HWND h, UINT m, WPARAM w, LPARAM l) { return formControlProc(demoSpec, h, m, w, l); }
LRESULT CALLBACK toolWndProc(HWND h, UINT m, WPARAM w, LPARAM l) { return formWindowProc(toolSpec, h, m, w, l); }
LRESULT CALLBACK toolControlProc(HWND h, UINT m, WPARAM w, LPARAM l) { return formControlProc(toolSpec, h, m, w, l); }

} // namespace

const FormSpec* toolSpecRef() { return &toolSpec; }

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int)
{
    const char* edition = "edition ";
    // lpCmdLine holds only the arguments, so "edition C:\out.txt" matches the 8-character prefix,
    // and everything after the prefix, quotes included, is taken as the file name.
    if (std::strncmp(commandLine, edition, std::strlen(edition)) == 0) {
        // Binary mode writes the edition text without newline translation; a file that cannot be
        // opened gives exit code 3.
        FILE* out = std::fopen(commandLine + std::strlen(edition), "wb");
        if (!out)
            return 3;
        std::fputs(windowsEditionText().c_str(), out);
        std::fclose(out);
        return 0;
    }
    INT_PTR result = formShow(demoSpec, nullptr, 1, 0);
    // A result of -1 becomes 99; any other result, such as 7 from Ok, is the exit code as it
    // stands.
    return result == -1 ? 99 : static_cast<int>(result);
}
