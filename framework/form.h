// The form run-time: the per-window record, the parts that every form's show
// function, control builder, window procedure and control procedure share,
// modal and modeless showing, the modal loop, closing and message pumping.
//
// A new window is one file pair named after it (client/StatusWindow.h and
// .cpp are a small example): the header holds its control identifiers, its
// window handle and its show function; the .cpp holds a table of ControlSpec
// rows, one FormSpec, and the show function, window procedure and control
// procedure, each a one-line call of formShow, formWindowProc and
// formControlProc with that FormSpec; the handlers go in one switch by
// control identifier, the FormSpec's onEvent. The FormSpec's class name
// begins with "FORM_" (FORM_TARNWELL_<NAME>_CLASS in the client,
// FORM_TWL_SERVER_<NAME>TWLS_CLASS in the server): formFromWindow finds a
// control's form by that prefix.
#pragma once

#include "cwindow.h"

#include <windows.h>

#include <span>
#include <string>

// The record attached to every form and to every control that a form builds.
struct WindowData {
    WNDPROC previousProc;     // a control's procedure before subclassing; 0 for a form
    HWND window;
    HWND owner;               // modal form: the window disabled while it runs
    int isForm;
    int shownModally;
    HFONT font;               // shared: made by formFontFromSpec
    HACCEL accelerators;      // released at destruction when set
    UINT_PTR timerId;         // killed at destruction when set
    int userValue;
    HWND lastFocused;         // form: the control that last had the focus
    int selectAll;            // edit: select the whole text on focus
    int useColours;
    int textIsSystem;
    int backIsSystem;
    HBRUSH brush;             // owned unless it is a system colour brush
    COLORREF textColour;      // RGB or system colour index
    COLORREF backColour;
    int geometryCaptured;
    RECT parentClient;
    RECT controlRect;
    char anchor[30];
};

inline constexpr const char* WNDDATA_PTR = "WNDDATA_PTR";
inline constexpr const char* WNDDATA_TAG = "WNDDATA_TAG";
inline constexpr const char* WNDDATA_TAG2 = "WNDDATA_TAG2";
inline constexpr const char* OLDWNDPROC = "OLDWNDPROC";

// Posted by a form to itself when its work starts after creation.
inline constexpr UINT WM_FORM_START = WM_USER + 1000;

// Carries a value into a form being created and a modal form's result out.
// Kept per thread: the update check runs its own modal form on its thread.
extern thread_local INT_PTR formValue;
// The form activated last on this thread; 0 after a deactivation.
extern thread_local HWND activeFormWindow;

// Called by the modal loop with every message first; non-zero = handled.
using MessagePumpHook = int (*)(MSG* msg);
extern MessagePumpHook messagePumpHookFn;

// Makes the font of a control from its font specification (the server
// scales its fonts its own way).
using FormFontFactory = HFONT (*)(const std::string& fontText);
extern FormFontFactory formFontFactory;

// The font of a font specification, made by formFontFactory once per face,
// size and style and shared by every control that names it; the fonts are
// deleted when the program ends. 0 when no font can be made.
HFONT formFontFromSpec(const std::string& fontText);
// How many fonts formFontFromSpec has made so far.
int formFontCount();

WindowData* windowDataOf(HWND window);

// ---- what a form is made of -------------------------------------------------

struct ColourSpec {
    bool use;
    bool textIsSystem;
    bool backIsSystem;
    COLORREF text;
    COLORREF back;
};
inline constexpr ColourSpec kNoColours{false, false, false, 0, 0};
// Label colours: window text on button face.
inline constexpr ColourSpec kLabelColours{true, true, true, COLOR_WINDOWTEXT, COLOR_BTNFACE};
// Link colours: blue on button face.
inline constexpr ColourSpec kLinkColours{true, false, true, RGB(0, 0, 255), COLOR_BTNFACE};

struct ControlSpec {
    const char* className;
    HWND* handle;             // the control's process-wide handle variable
    int id;
    const char* caption;
    int x, y, width, height;  // 96-DPI units
    DWORD style;
    DWORD exStyle;
    const char* font;         // font specification; "" for controls without text
    bool defaultFace;
    ColourSpec colours;
    const char* anchor;
    const char* tip;
};

// One notification from a control: WM_COMMAND, WM_NOTIFY, WM_HSCROLL or WM_VSCROLL.
struct FormEvent {
    UINT msg;
    int id;
    int code;
    int userValue;            // -1 when the control has no record
    HWND form;
    HWND control;
    WPARAM wp;
    LPARAM lp;
};

struct FormSpec {
    const char* className;
    const char* caption;
    int x, y, width, height;
    DWORD style;
    DWORD exStyle;
    const char* iconName;     // nullptr: the system's default icon
    bool centre;
    int showCmd;
    std::span<const ControlSpec> controls;
    HWND* handle;             // the form's process-wide handle variable
    WNDPROC wndProc;          // the form's named window procedure
    WNDPROC controlProc;      // the form's named control subclass procedure
    void (*buildExtra)(HWND form, CWindow& cw);                      // controls beyond the table
    LRESULT (*onCreate)(HWND form, INT_PTR userValue);               // non-zero ends WM_CREATE
    LRESULT (*onEvent)(const FormEvent& e);                          // non-zero is returned at once
    LRESULT (*onMessage)(HWND form, UINT msg, WPARAM wp, LPARAM lp); // non-zero is returned at once
    LRESULT (*onControlMessage)(int userValue, HWND parent, HWND control, UINT msg, WPARAM wp, LPARAM lp);
};

// The common parts, driven by a form's table.
INT_PTR formShow(const FormSpec& def, HWND parent, int modal, INT_PTR userValue);
void formBuildControls(const FormSpec& def, HWND form, const CREATESTRUCTA* cs);
// Builds a list of controls the way formBuildControls builds the table, with
// yOffset added to every y before scaling (a form whose toolbar comes first).
void formBuildControlList(const FormSpec& def, HWND form, CWindow& cw, std::span<const ControlSpec> controls,
                          int yOffset);
LRESULT formWindowProc(const FormSpec& def, HWND window, UINT msg, WPARAM wp, LPARAM lp);
LRESULT formControlProc(const FormSpec& def, HWND window, UINT msg, WPARAM wp, LPARAM lp);

// ---- shared functions ---------------------------------------------------------

WindowData* controlAttachWindowData(HWND window, int subclass, int fontFlag, const std::string& fontSpec,
                                    int userValue, int useColours, int textIsSystem, int backIsSystem,
                                    COLORREF textColour, COLORREF backColour, HBRUSH brush,
                                    WNDPROC subclassProc, const std::string& anchor, int defaultFace);
INT_PTR formShowAndRun(int modal, HWND form, HWND owner, int showCmd, int mdi);
void formClose(HWND form, INT_PTR result);
// Handles every message waiting in this thread's queue. A quit message is
// left for the outer loop; returns false when one was seen.
bool pumpMessages();
HWND formFromWindow(HWND window);
BOOL CALLBACK geometryCaptureProc(HWND window, LPARAM);
BOOL CALLBACK anchorResizeProc(HWND window, LPARAM);
BOOL CALLBACK sysColorRefreshProc(HWND window, LPARAM);

// One edge under an anchor rule: "S" scales with the parent, "F<share>" keeps
// its distance to the left/top (L, T = 0) or right/bottom (R, B = 100) edge,
// or moves by that percentage of the change; any other rule gives 0.
double anchorEdge(const std::string& rule, double c0, double p0, double p1);
