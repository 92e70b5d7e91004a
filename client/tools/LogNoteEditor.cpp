#include "LogNoteEditor.h"

#include "CsvRow.h"

#include "controls.h"
#include "form.h"

HWND logNoteWindow = nullptr;

namespace {

HWND logNoteOkButton, logNoteCancelButton, logNoteEdit, logNotePrompt;
// The rows being edited, from logNoteShow's caller; null while no editor is open.
LogNoteRows* logNoteRows = nullptr;

constexpr const char* kFont = "MS Sans Serif,-11,0,0,0,400,0,0,0,0,1,2,1,34";
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kButton = kChild | WS_TABSTOP | BS_CENTER | BS_VCENTER | BS_NOTIFY;
constexpr ColourSpec kTextOnWindow{true, true, true, COLOR_WINDOWTEXT, COLOR_WINDOW};

// In the order of creation, which is the tab order.
const ControlSpec logNoteControls[] = {
    {"BUTTON", &logNoteOkButton, IDC_EDITLOG_OK, "Ok", 264, 8, 77, 25, kButton | BS_DEFPUSHBUTTON, 0, kFont, true,
     kNoColours, "", nullptr},
    {"BUTTON", &logNoteCancelButton, IDC_EDITLOG_CANCEL, "Cancel", 264, 40, 77, 25, kButton, 0, kFont, true,
     kNoColours, "", nullptr},
    {"EDIT", &logNoteEdit, IDC_EDITLOG_NOTE, "", 8, 80, 336, 22, kChild | WS_TABSTOP | ES_AUTOHSCROLL,
     WS_EX_STATICEDGE, kFont, true, kTextOnWindow, "", nullptr},
    {"STATIC", &logNotePrompt, IDC_EDITLOG_PROMPT, "Please enter the note for this log entry:", 16, 16, 235, 44,
     kChild | SS_NOTIFY | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, kFont, true, kLabelColours, "", nullptr},
};

void logNoteBuildExtra(HWND, CWindow&)
{
    // The limit is on typing only: a longer note already in a row is shown whole.
    SendMessageA(logNoteEdit, EM_LIMITTEXT, kLogNoteLimit, 0);
    SendMessageA(logNoteEdit, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
    controlSetFocus(logNoteOkButton);
}

LRESULT logNoteOnEvent(const FormEvent& e)
{
    if (e.msg != WM_COMMAND || e.code != BN_CLICKED)
        return 0;
    switch (e.id) {
    case IDC_EDITLOG_OK:
        logNoteOk();
        return 1;
    case IDC_EDITLOG_CANCEL:
        logNoteCancel();
        return 1;
    default:
        return 0;
    }
}

const FormSpec logNoteSpec = {
    "FORM_TARNWELL_EDITLOG_CLASS", kLogNoteCaption, 0, 0, 360, 134,
    WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU,
    WS_EX_CONTROLPARENT | WS_EX_WINDOWEDGE | WS_EX_TOOLWINDOW, nullptr, true, SW_SHOWNORMAL, logNoteControls,
    &logNoteWindow, logNoteWndProc, logNoteControlProc, logNoteBuildExtra, logNoteOnCreate, logNoteOnEvent, nullptr,
    nullptr,
};

} // namespace

INT_PTR logNoteShow(HWND owner, int modal, INT_PTR userValue)
{
    const INT_PTR result = formShow(logNoteSpec, owner, modal, userValue);
    logNoteRows = nullptr;
    return result;
}

LRESULT CALLBACK logNoteWndProc(HWND h, UINT m, WPARAM w, LPARAM l) { return formWindowProc(logNoteSpec, h, m, w, l); }
LRESULT CALLBACK logNoteControlProc(HWND h, UINT m, WPARAM w, LPARAM l) { return formControlProc(logNoteSpec, h, m, w, l); }

LRESULT logNoteOnCreate(HWND, INT_PTR userValue)
{
    logNoteRows = reinterpret_cast<LogNoteRows*>(userValue);
    if (logNoteRows->count == 1) {
        // The selected row itself, as the caller found it: after a Ctrl+click
        // that took a row out of the selection, the selection mark stands on
        // that other row.
        std::string note = logNoteRows->note;
        while (!note.empty() && note.back() == ' ')
            note.pop_back();
        editSetText(logNoteEdit, note);
    }
    controlSetFocus(logNoteEdit);
    return 0;
}

void logNoteOk()
{
    // A pasted control character would reach the log; it becomes a blank here already.
    std::string note = editGetText(logNoteEdit);
    for (char& c : note)
        c = logCellCharacter(c);
    logNoteRows->note = note;
    formClose(logNoteWindow, 1);
}

void logNoteCancel() { formClose(logNoteWindow, 0); }
