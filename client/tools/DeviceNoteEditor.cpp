/*
 * The device note editor: formShow builds the form from deviceNoteSpec, filling the handle
 * variables through the control table. deviceNoteShow's value reaches deviceNoteOnCreate, which
 * keeps it as deviceNoteRows and, for a single row, fills both edits from that row's cells. Ok
 * copies the two edits into every listed row and closes with 1; Cancel closes with 0.
 * deviceNoteShow clears deviceNoteRows once formShow returns.
 */
#include "DeviceNoteEditor.h"

#include "controls.h"
#include "form.h"

#include <string>
#include <vector>

HWND deviceNoteWindow = nullptr;

namespace {

// Filled in by the form's creation through the pointers in deviceNoteControls; the later handlers
// use them directly.
HWND deviceNoteNameLabel, deviceNoteHint, deviceNoteName, deviceNoteNote, deviceNoteNoteLabel, deviceNoteOkButton,
    deviceNoteCancelButton;

constexpr const char* kFont = "MS Sans Serif,-11,0,0,0,400,0,0,0,0,1,2,1,34";
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kButton = kChild | WS_TABSTOP | BS_PUSHBUTTON | BS_NOTIFY | BS_CENTER;
constexpr DWORD kEdit = kChild | WS_TABSTOP | ES_AUTOHSCROLL;
constexpr ColourSpec kTextOnWindow{true, true, true, COLOR_WINDOWTEXT, COLOR_WINDOW};
constexpr const char* kHintText = "This information goes with the MAC address of the device - so even if the IP address "
                                  "changes, all will still display correctly.";

// Two label-and-edit pairs stacked at the top, the hint below them, Ok and Cancel side by side at
// the bottom right; Ok carries the default-button style.
const ControlSpec deviceNoteControls[] = {
    {"STATIC", &deviceNoteNameLabel, IDC_DEVNOTE_NAME_LABEL, "Device Name", 16, 8, 235, 12, kChild, 0, kFont, true, kLabelColours, "", nullptr},
    {"EDIT", &deviceNoteName, IDC_DEVNOTE_NAME, "", 16, 24, 323, 22, kEdit, WS_EX_STATICEDGE, kFont, true, kTextOnWindow, "", nullptr},
    {"STATIC", &deviceNoteNoteLabel, IDC_DEVNOTE_NOTE_LABEL, "Device Note", 16, 56, 235, 12, kChild, 0, kFont, true, kLabelColours, "", nullptr},
    {"EDIT", &deviceNoteNote, IDC_DEVNOTE_NOTE, "", 16, 72, 323, 22, kEdit, WS_EX_STATICEDGE, kFont, true, kTextOnWindow, "", nullptr},
    {"STATIC", &deviceNoteHint, IDC_DEVNOTE_HINT, kHintText, 16, 104, 324, 29, kChild, 0, kFont, true, kLabelColours, "", nullptr},
    {"BUTTON", &deviceNoteOkButton, IDC_DEVNOTE_OK, "Ok", 176, 144, 77, 25, kButton | BS_DEFPUSHBUTTON, 0, kFont, true, kNoColours, "", nullptr},
    {"BUTTON", &deviceNoteCancelButton, IDC_DEVNOTE_CANCEL, "Cancel", 264, 144, 77, 25, kButton, 0, kFont, true, kNoColours, "", nullptr},
};

// The rows being edited, from deviceNoteShow's caller; null while no editor is open.
const DeviceNoteRows* deviceNoteRows = nullptr;

// Only button clicks are acted on; every other event and any other button id gives 0.
LRESULT deviceNoteOnEvent(const FormEvent& e)
{
    if (e.msg != WM_COMMAND || e.code != BN_CLICKED)
        return 0;
    switch (e.id) {
    case IDC_DEVNOTE_OK:
        return deviceNoteOk(e.form);
    case IDC_DEVNOTE_CANCEL:
        return deviceNoteCancel(e.form);
    default:
        return 0;
    }
}

const FormSpec deviceNoteSpec = {
    "FORM_TARNWELL_NPEDIT_CLASS", " Network Note Editor", 0, 0, 360, 201,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
    WS_EX_CONTROLPARENT | WS_EX_WINDOWEDGE | WS_EX_TOOLWINDOW, nullptr, true, SW_SHOWNORMAL, deviceNoteControls,
    &deviceNoteWindow, deviceNoteWndProc, deviceNoteControlProc, deviceNoteBuildControls, deviceNoteOnCreate,
    deviceNoteOnEvent, nullptr, nullptr,
};

} // namespace

INT_PTR deviceNoteShow(HWND owner, int modal, INT_PTR value)
{
    const INT_PTR result = formShow(deviceNoteSpec, owner, modal, value);
    // The pointer is only valid during the show call, so it is dropped as soon as formShow
    // returns.
    deviceNoteRows = nullptr;
    return result;
}

LRESULT CALLBACK deviceNoteWndProc(HWND h, UINT m, WPARAM w, LPARAM l) { return formWindowProc(deviceNoteSpec, h, m, w, l); }
LRESULT CALLBACK deviceNoteControlProc(HWND h, UINT m, WPARAM w, LPARAM l) { return formControlProc(deviceNoteSpec, h, m, w, l); }

void deviceNoteBuildControls(HWND, CWindow&)
{
    for (HWND edit : {deviceNoteName, deviceNoteNote}) {
        // Both edits stop typing at 180 characters; a margins value of 0 sets both inner margins
        // to zero pixels.
        SendMessageA(edit, EM_LIMITTEXT, kDeviceNoteTextLimit, 0);
        SendMessageA(edit, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
    }
}

LRESULT deviceNoteOnCreate(HWND form, INT_PTR value)
{
    // value must point to a DeviceNoteRows; it is dereferenced without a check. With several rows
    // the edits start empty, so Ok then gives all of them whatever was typed, even nothing.
    deviceNoteRows = reinterpret_cast<const DeviceNoteRows*>(value);
    if (const DeviceNoteRows& r = *deviceNoteRows; r.rows.size() == 1) {
        editSetText(deviceNoteNote, listViewGetCellText(r.list, r.rows[0], r.noteColumn));
        editSetText(deviceNoteName, listViewGetCellText(r.list, r.rows[0], r.nameColumn));
    }
    if (WindowData* wd = windowDataOf(form))
        wd->lastFocused = deviceNoteName;
    return 0;
}

LRESULT deviceNoteOk(HWND form)
{
    // Both texts are read once before the loop, so every row gets the same name and note; an empty
    // edit clears the cells.
    const std::string name = editGetText(deviceNoteName), note = editGetText(deviceNoteNote);
    for (int row : deviceNoteRows->rows) {
        listViewSetSubItemText(deviceNoteRows->list, row, deviceNoteRows->nameColumn, name);
        listViewSetSubItemText(deviceNoteRows->list, row, deviceNoteRows->noteColumn, note);
    }
    // Result 1 tells deviceNoteShow's caller the rows' cells have changed and should be stored.
    formClose(form, 1);
    return 1;
}

LRESULT deviceNoteCancel(HWND form)
{
    formClose(form, 0);
    return 1;
}
