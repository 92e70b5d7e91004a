/*
 * Builds forms and their controls from FormSpec and ControlSpec descriptions, then runs them.
 * formShow makes a CWindow and its window. On WM_CREATE, formWindowProc hangs a zeroed WindowData
 * record on the form as a property and builds the controls; each control gets its own record and
 * the spec's subclass procedure. Records carry colours, anchors, fonts and focus, which the
 * WM_CTLCOLOR, WM_SIZE and focus handlers read. A modal form runs its own message loop until
 * formClose destroys it, leaving the result in the thread-local formValue.
 */
#include "form.h"

#include "controls.h"
#include "fw_base.h"
#include "sysinfo.h"

#include <map>
#include <mutex>
#include <tuple>

// Per thread: carries the caller's value into WM_CREATE and the modal result back out of
// formShowAndRun.
thread_local INT_PTR formValue = 0;
// The form most recently activated on this thread, used to pick the window for dialog keyboard
// navigation.
thread_local HWND activeFormWindow = nullptr;
// When set, it is called first for every message of the modal loop, and a true result consumes the
// message.
MessagePumpHook messagePumpHookFn = nullptr;
FormFontFactory formFontFactory = fontFromSpec;

namespace {

std::string classNameOf(HWND window)
{
    char name[256] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

bool hasStyle(HWND window, LONG bits) { return (GetWindowLongA(window, GWL_STYLE) & bits) != 0; }
bool hasExStyle(HWND window, LONG bits) { return (GetWindowLongA(window, GWL_EXSTYLE) & bits) != 0; }

void releaseBrush(WindowData* wd)
{
    // Brushes from GetSysColorBrush belong to the system and must not be deleted.
    if (wd->brush && !wd->backIsSystem)
        DeleteObject(wd->brush);
    wd->brush = nullptr;
}

void freeRecord(HWND window, WindowData* wd)
{
    HeapFree(GetProcessHeap(), 0, wd);
    RemovePropA(window, WNDDATA_PTR);
}

bool isPushButton(HWND window)
{
    if (upperCase(classNameOf(window)) != "BUTTON")
        return false;
    LONG type = GetWindowLongA(window, GWL_STYLE) & BS_TYPEMASK;
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

// Enter on a focused push button presses that button, as a person expects,
// rather than the form's OK. True when the message was used up.
bool enterOnPushButton(const MSG& msg)
{
    if (msg.message != WM_KEYDOWN || msg.wParam != VK_RETURN)
        return false;
    HWND focus = GetFocus();
    // Acts only when the focused push button is the message's target; Enter on a disabled button
    // is consumed without a click.
    if (!focus || focus != msg.hwnd || !isPushButton(focus))
        return false;
    if (IsWindowEnabled(focus))
        SendMessageA(focus, BM_CLICK, 0, 0);
    return true;
}

bool isMultiLineEdit(HWND window)
{
    if (!window)
        return false;
    std::string cls = upperCase(classNameOf(window));
    // A rich edit counts only when richEditClassName has been set; both sides are upper-cased, so
    // case is ignored.
    bool editClass = cls == "EDIT" || (!richEditClassName.empty() && cls == upperCase(richEditClassName));
    return editClass && hasStyle(window, ES_MULTILINE);
}

LRESULT colourAnswer(HWND form, UINT msg, HDC dc, HWND control)
{
    // Picks the record whose colours apply: the control's own, then its parent's when that parent
    // is not the form, then the focused window's.
    WindowData* wd = control ? windowDataOf(control) : nullptr;
    // A combo box's inner edit has no record of its own: it paints as its combo box.
    if (!wd && control) {
        HWND parent = GetParent(control);
        if (parent && parent != form)
            wd = windowDataOf(parent);
    }
    if (!wd)
        wd = windowDataOf(GetFocus());
    // Without colours, the default handling paints the control.
    if (!wd || !wd->useColours)
        return DefWindowProcA(form, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control));
    SetTextColor(dc, wd->textIsSystem ? GetSysColor(static_cast<int>(wd->textColour)) : wd->textColour);
    COLORREF back = wd->backIsSystem ? GetSysColor(static_cast<int>(wd->backColour)) : wd->backColour;
    HBRUSH brush = wd->brush;
    // Edits paint their own background opaquely, and a disabled edit takes the button-face colour.
    // Other controls draw text transparently over the returned brush.
    if (control && upperCase(classNameOf(control)) == "EDIT") {
        SetBkMode(dc, OPAQUE);
        if (!IsWindowEnabled(control)) {
            back = GetSysColor(COLOR_BTNFACE);
            brush = GetSysColorBrush(COLOR_BTNFACE);
        }
    } else {
        SetBkMode(dc, TRANSPARENT);
    }
    SetBkColor(dc, back);
    return reinterpret_cast<LRESULT>(brush);
}

// Face (in upper case: faces match without case), size, weight, italic,
// underline, strike-out.
using FontKey = std::tuple<std::string, int, int, bool, bool, bool>;

// Every form's controls ask for the same few fonts, and making one asks the
// system to enumerate its face: each is made once, on whichever thread asks
// first (the update check builds its window on its own).
struct SharedFonts {
    // Held across font creation, so two threads asking for the same font make it only once.
    std::mutex lock;
    std::map<FontKey, HFONT> fonts;
    // Runs at static destruction and deletes every cached font; forms never delete these fonts
    // themselves.
    ~SharedFonts()
    {
        for (const auto& entry : fonts)
            DeleteObject(entry.second);
    }
};

SharedFonts& sharedFonts()
{
    static SharedFonts shared;
    return shared;
}

} // namespace

HFONT formFontFromSpec(const std::string& fontText)
{
    // A null factory turns fonts off altogether.
    if (!formFontFactory)
        return nullptr;
    const FontSpec f = fontSpecParse(fontText);
    // "arial,10" and "Arial,10" share one font, because the face is upper-cased in the key.
    const FontKey key{upperCase(f.face), f.size, f.weight, f.italic, f.underline, f.strikeOut};
    SharedFonts& shared = sharedFonts();
    std::lock_guard<std::mutex> hold(shared.lock);
    if (auto it = shared.fonts.find(key); it != shared.fonts.end())
        return it->second;
    HFONT font = formFontFactory(fontText);
    // A failed creation is not cached, so a later request tries again.
    if (font)
        shared.fonts.emplace(key, font);
    return font;
}

int formFontCount()
{
    SharedFonts& shared = sharedFonts();
    std::lock_guard<std::mutex> hold(shared.lock);
    return static_cast<int>(shared.fonts.size());
}

WindowData* windowDataOf(HWND window)
{
    if (!window)
        return nullptr;
    return static_cast<WindowData*>(GetPropA(window, WNDDATA_PTR));
}

WindowData* controlAttachWindowData(HWND window, int subclass, int fontFlag, const std::string& fontSpec,
                                    int userValue, int useColours, int textIsSystem, int backIsSystem,
                                    COLORREF textColour, COLORREF backColour, HBRUSH brush,
                                    WNDPROC subclassProc, const std::string& anchor, int defaultFace)
{
    auto* wd = static_cast<WindowData*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(WindowData)));
    if (!wd)
        return nullptr;
    // The property is set before subclassing, so the subclass procedure finds the record from its
    // first message.
    SetPropA(window, WNDDATA_PTR, wd);
    if (subclass && subclassProc)
        wd->previousProc = controlSubclass(window, subclassProc);
    if (fontFlag && !trimBlanks(fontSpec).empty()) {
        std::string fontText = fontSpec;
        // Replaces the text before the first comma: "Arial,10" becomes "Segoe UI,10" on 6.0 or
        // higher and "Tahoma,10" otherwise.
        if (defaultFace) {
            std::size_t comma = fontText.find(',');
            fontText = std::string(osVersionNumber() >= 6.0 ? "Segoe UI" : "Tahoma") +
                   (comma == std::string::npos ? std::string() : fontText.substr(comma));
        }
        wd->font = formFontFromSpec(fontText);
        if (wd->font) {
            SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(wd->font), TRUE);
            // A date picker's drop-down calendar takes its font separately.
            if (upperCase(classNameOf(window)) == "SYSDATETIMEPICK32")
                SendMessageA(window, DTM_SETMCFONT, reinterpret_cast<WPARAM>(wd->font), TRUE);
        }
    }
    wd->userValue = userValue;
    wd->isForm = 0;
    wd->window = window;
    copyCut(wd->anchor, sizeof wd->anchor, anchor);
    wd->useColours = useColours;
    if (useColours) {
        wd->textIsSystem = textIsSystem;
        wd->backIsSystem = backIsSystem;
        wd->textColour = textColour;
        wd->backColour = backColour;
        // -1 means the brush is derived: a shared system brush for a system colour, otherwise a
        // new solid brush that releaseBrush later deletes.
        if (brush != reinterpret_cast<HBRUSH>(-1))
            wd->brush = brush;
        else if (backIsSystem)
            wd->brush = GetSysColorBrush(static_cast<int>(backColour));
        else
            wd->brush = CreateSolidBrush(backColour);
    }
    return wd;
}

INT_PTR formShow(const FormSpec& def, HWND parent, int modal, INT_PTR userValue)
{
    CWindowRef cw(CWindow::create());
    if (!cw)
        return -1;
    cw->cwindowSetClassName(def.className);
    // Set before the window exists, because WM_CREATE reads it.
    formValue = userValue;
    cw->cwindowSetDpi(-1.0f);
    cw->cwindowCreateWindow(parent, def.caption, def.x, def.y, def.width, def.height, def.style,
                            def.exStyle, def.wndProc, false);
    HWND form = cw->cwindowGetHandle();
    if (!IsWindow(form))
        return -1;
    cw->cwindowSetClassStyle(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW);
    cw->cwindowSetClassBrush(reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    if (def.iconName) {
        HINSTANCE inst = GetModuleHandleA(nullptr);
        // LR_SHARED icons stay owned by the system, so the form never destroys them.
        cw->cwindowSetSmallIcon(static_cast<HICON>(LoadImageA(inst, def.iconName, IMAGE_ICON, 16, 16, LR_SHARED)));
        cw->cwindowSetBigIcon(static_cast<HICON>(LoadImageA(inst, def.iconName, IMAGE_ICON, 32, 32, LR_SHARED)));
    }
    if (def.centre)
        cw->cwindowCenter(nullptr, nullptr);
    // Returns the window handle for a modeless form and the formValue result for a modal one. When
    // cw releases on return, a modeless form's window still exists, so the destructor queues its
    // class for the sweep.
    return formShowAndRun(modal, form, parent, def.showCmd, 0);
}

void formBuildControlList(const FormSpec& def, HWND form, CWindow& cw, std::span<const ControlSpec> controls,
                          int yOffset)
{
    for (const ControlSpec& c : controls) {
        // yOffset moves the whole list down before scaling.
        HWND h = cw.cwindowAddControl(c.className, form, c.id, c.caption, c.x, c.y + yOffset, c.width, c.height,
                                      c.style, c.exStyle, nullptr, nullptr, false);
        if (!h)
            continue;
        std::string font = c.font ? c.font : "";
        // Each created control gets a record. It gets a font only when the spec names one, and its
        // brush is derived from the colour fields.
        controlAttachWindowData(h, 1, font.empty() ? 0 : 1, font, 0, c.colours.use, c.colours.textIsSystem,
                                c.colours.backIsSystem, c.colours.text, c.colours.back, reinterpret_cast<HBRUSH>(-1),
                                def.controlProc, c.anchor ? c.anchor : "", c.defaultFace);
        if (c.tip && !trimBlanks(c.tip).empty())
            cw.cwindowAddTooltip(h, c.tip, false, false);
        controlSetTag(h, "");
        controlSetTag2(h, "");
        if (c.handle)
            *c.handle = h;
    }
}

void formBuildControls(const FormSpec& def, HWND form, const CREATESTRUCTA* cs)
{
    // An MDI child's creation parameters point at an MDI structure rather than at the CWindow
    // pointer, so its object is found through its root owner instead.
    CWindowRef cw(hasExStyle(form, WS_EX_MDICHILD) ? cwindowFromWindow(form) : cwindowFromCreateParams(cs));
    if (!cw)
        return;
    formBuildControlList(def, form, *cw.get(), def.controls, 0);
    if (def.buildExtra)
        def.buildExtra(form, *cw.get());
}

LRESULT formWindowProc(const FormSpec& def, HWND window, UINT msg, WPARAM wp, LPARAM lp)
{
    // On WM_CREATE no record exists yet; the handler below makes it.
    WindowData* wd = msg == WM_CREATE ? nullptr : windowDataOf(window);

    switch (msg) {
    case WM_SIZE:
        // The first size message records every child's original layout. Anchors are then applied
        // against that layout, except when the form is minimized and its client area shrinks to
        // nothing.
        EnumChildWindows(window, geometryCaptureProc, 0);
        if (wp != SIZE_MINIMIZED)
            EnumChildWindows(window, anchorResizeProc, 0);
        break;
    case WM_ACTIVATE:
        // Cleared on deactivation, so an inactive form is not used for dialog navigation.
        activeFormWindow = LOWORD(wp) != WA_INACTIVE ? window : nullptr;
        break;
    }

    if (msg == WM_COMMAND || msg == WM_NOTIFY || msg == WM_HSCROLL || msg == WM_VSCROLL) {
        // The user value stays -1 when the control has no record.
        FormEvent e{msg, 0, 0, -1, window, nullptr, wp, lp};
        if (msg == WM_NOTIFY) {
            const NMHDR* n = reinterpret_cast<const NMHDR*>(lp);
            e.control = n->hwndFrom;
            e.id = static_cast<int>(n->idFrom);
            e.code = static_cast<int>(n->code);
        } else {
            e.control = reinterpret_cast<HWND>(lp);
            e.id = LOWORD(wp);
            e.code = HIWORD(wp);
        }
        if (e.control)
            if (WindowData* cd = windowDataOf(e.control))
                e.userValue = cd->userValue;
        // Enter and Esc reach the form as OK and Cancel: never press a disabled one.
        if (msg == WM_COMMAND && e.code == BN_CLICKED && (e.id == IDOK || e.id == IDCANCEL)) {
            // The button is looked up by id on the form; when there is no such button, the event
            // passes through.
            HWND button = GetDlgItem(window, e.id);
            if (button && !IsWindowEnabled(button))
                return 0;
        }
        // A nonzero answer from onEvent ends handling; zero falls through to onMessage and then to
        // the defaults.
        if (def.onEvent)
            if (LRESULT r = def.onEvent(e))
                return r;
    }

    if (def.onMessage)
        if (LRESULT r = def.onMessage(window, msg, wp, lp))
            return r;

    switch (msg) {
    case WM_SYSCOMMAND:
        if ((wp & 0xFFF0) == SC_CLOSE) {
            SendMessageA(window, WM_CLOSE, wp, lp);
            return 0;
        }
        break;
    case WM_SETFOCUS:
        // Focus returns to the control that last had it, provided that control still exists and
        // belongs to this form.
        if (wd && wd->lastFocused && IsWindow(wd->lastFocused) && IsChild(window, wd->lastFocused))
            SetFocus(wd->lastFocused);
        break;
    case WM_SYSCOLORCHANGE:
    case WM_THEMECHANGED:
        // System brushes are fetched again after the colours change.
        EnumChildWindows(window, sysColorRefreshProc, 0);
        break;
    case WM_CLOSE:
        // The owner is enabled and activated before the form hides, so activation goes back to it;
        // DefWindowProcA then destroys the form.
        if (wd && wd->shownModally) {
            if (wd->owner) {
                EnableWindow(wd->owner, TRUE);
                SetActiveWindow(wd->owner);
            }
            ShowWindow(window, SW_HIDE);
        }
        break;
    case WM_DESTROY:
        // The spec's handle is cleared so callers stop using the dying window.
        if (def.handle)
            *def.handle = nullptr;
        if (wd) {
            releaseBrush(wd);
            if (wd->accelerators)
                DestroyAcceleratorTable(wd->accelerators);
            if (wd->timerId)
                KillTimer(window, wd->timerId);
            freeRecord(window, wd);
        }
        controlFreeTags(window);
        RemovePropA(window, WNDDATA_PTR);
        return 0;
    case WM_NCDESTROY:
        // Wake this thread's loop: a modal loop must see that its form is
        // gone, and the form's class can be unregistered now.
        PostThreadMessageA(GetCurrentThreadId(), WM_NULL, 0, 0);
        break;
    case WM_CREATE: {
        auto* rec = static_cast<WindowData*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(WindowData)));
        if (!rec)
            return -1;
        SetPropA(window, WNDDATA_PTR, rec);
        rec->isForm = 1;
        rec->window = window;
        // The caller's value is taken before the controls are built and passed to onCreate.
        INT_PTR value = formValue;
        if (def.handle)
            *def.handle = window;
        controlSetTag(window, "");
        controlSetTag2(window, "");
        formBuildControls(def, window, reinterpret_cast<const CREATESTRUCTA*>(lp));
        if (def.onCreate)
            if (LRESULT r = def.onCreate(window, value))
                return r;
        formValue = 0;
        break;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
        // Controls ask the form for their colours, and the returned brush paints their background.
        return colourAnswer(window, msg, reinterpret_cast<HDC>(wp), reinterpret_cast<HWND>(lp));
    }
    return DefWindowProcA(window, msg, wp, lp);
}

LRESULT formControlProc(const FormSpec& def, HWND window, UINT msg, WPARAM wp, LPARAM lp)
{
    WindowData* wd = windowDataOf(window);
    // Without a record, the earlier procedure comes from the OLDWNDPROC property.
    WNDPROC previous = wd ? wd->previousProc : reinterpret_cast<WNDPROC>(GetPropA(window, OLDWNDPROC));

    if (msg == WM_DESTROY) {
        if (!wd)
            return previous ? CallWindowProcA(previous, window, msg, wp, lp) : 0;
        releaseBrush(wd);
        freeRecord(window, wd);
        controlFreeTags(window);
        if (previous) {
            // The earlier procedure is put back before WM_DESTROY is forwarded, so later messages
            // skip this subclass.
            SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
            CallWindowProcA(previous, window, msg, wp, lp);
        }
        return 0;
    }
    if (msg == WM_SETFOCUS && wd) {
        // Focus either selects all the text or, with selectAll clear, removes any selection.
        if (wd->selectAll)
            SendMessageA(window, EM_SETSEL, 0, -1);
        else
            SendMessageA(window, EM_SETSEL, static_cast<WPARAM>(-1), 0);
        HWND form = GetParent(window);
        // For a control inside a child window that itself has a parent, the form record is looked
        // up one level higher.
        if (form && hasStyle(form, WS_CHILD) && GetParent(form))
            form = GetParent(form);
        if (WindowData* fd = windowDataOf(form))
            fd->lastFocused = window;
    }
    if (def.onControlMessage)
        if (LRESULT r = def.onControlMessage(wd ? wd->userValue : -1, GetParent(window), window, msg, wp, lp))
            return r;
    return previous ? CallWindowProcA(previous, window, msg, wp, lp) : DefWindowProcA(window, msg, wp, lp);
}

INT_PTR formShowAndRun(int modal, HWND form, HWND owner, int showCmd, int mdi)
{
    WindowData* wd = windowDataOf(form);
    if (!wd)
        return 0;
    // Modeless forms and MDI children are only shown, and their handle is returned at once.
    if (!modal || hasExStyle(form, WS_EX_MDICHILD)) {
        ShowWindow(form, showCmd);
        return reinterpret_cast<INT_PTR>(form);
    }
    // Climbs from a child control to a window that can be disabled as a whole: a top-level window
    // or an MDI child.
    while (owner && hasStyle(owner, WS_CHILD) && !hasExStyle(owner, WS_EX_MDICHILD))
        owner = GetParent(owner);
    wd->shownModally = 1;
    wd->owner = owner;
    if (owner)
        EnableWindow(owner, FALSE);
    ShowWindow(form, showCmd);
    UpdateWindow(form);

    MSG msg;
    // The form is checked before every wait, so the loop ends as soon as the
    // form is gone and never takes a message it would then drop.
    while (IsWindow(form)) {
        BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got == 0) {
            PostQuitMessage(static_cast<int>(msg.wParam)); // outer loops end too
            break;
        }
        if (got < 0)
            break;
        // Each message is a chance to unregister the classes of forms now gone; the WM_NULL posted
        // on WM_NCDESTROY makes sure one arrives.
        cwindowSweepClasses();
        if (messagePumpHookFn && messagePumpHookFn(&msg))
            continue;
        if (mdi && TranslateMDISysAccel(form, &msg))
            continue;
        if (WindowData* fd = windowDataOf(form); fd && fd->accelerators && TranslateAcceleratorA(form, fd->accelerators, &msg))
            continue;
        HWND focus = GetFocus();
        // Acts only on keys aimed at a focused multi-line edit.
        if (isMultiLineEdit(focus) && msg.hwnd == focus) {
            if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
                // Esc is rewritten as a Cancel command.
                msg.message = WM_COMMAND;
                msg.wParam = IDCANCEL;
                msg.lParam = 0;
            } else if (msg.message == WM_CHAR && msg.wParam == VK_TAB) {
                // Tab moves focus instead of typing a tab, and Shift held moves backwards. The
                // character becomes WM_NULL, so it does nothing.
                bool back = (GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0;
                if (HWND next = GetNextDlgTabItem(GetParent(focus), focus, back))
                    SetFocus(next);
                msg.message = WM_NULL;
            }
        }
        if (enterOnPushButton(msg))
            continue;
        // Dialog navigation uses the active form found from activeFormWindow, which may differ
        // from the modal form.
        HWND dialogForm = formFromWindow(activeFormWindow);
        if (dialogForm && IsDialogMessageA(dialogForm, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    // formClose stores the result after destroying the form; it is read once and cleared.
    INT_PTR result = formValue;
    formValue = 0;
    return result;
}

void formClose(HWND form, INT_PTR result)
{
    if (!IsWindow(form))
        return;
    WindowData* wd = windowDataOf(form);
    if (wd && wd->shownModally) {
        // For a top-level window this slot holds the owner. The owner is re-enabled before
        // destruction so that activation returns to it.
        HWND owner = reinterpret_cast<HWND>(GetWindowLongPtrA(form, GWLP_HWNDPARENT));
        if (IsWindow(owner)) {
            EnableWindow(owner, TRUE);
            SetActiveWindow(owner);
        }
    }
    DestroyWindow(form);
    // Set after destruction; the modal loop runs on this same thread, finds the form gone and then
    // reads this value.
    formValue = result;
}

bool pumpMessages()
{
    MSG msg;
    // Drains only what is queued now and never waits.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Leave it for the loop that owns the program's end.
            PostQuitMessage(static_cast<int>(msg.wParam));
            return false;
        }
        cwindowSweepClasses();
        if (enterOnPushButton(msg))
            continue;
        // Navigation uses whichever window is active, not a given form.
        HWND active = GetActiveWindow();
        if (active && IsDialogMessageA(active, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return true;
}

HWND formFromWindow(HWND window)
{
    HWND w = window;
    // Stops at a window whose class name starts with "FORM_", at a top-level window or at an MDI
    // child; null gives null.
    while (w && hasStyle(w, WS_CHILD) && !hasExStyle(w, WS_EX_MDICHILD)) {
        if (classNameOf(w).compare(0, 5, "FORM_") == 0)
            break;
        w = GetParent(w);
    }
    return w;
}

BOOL CALLBACK geometryCaptureProc(HWND window, LPARAM)
{
    WindowData* wd = windowDataOf(window);
    // Captured once per control, in the parent's client coordinates, as the base that every later
    // resize is computed from.
    if (wd && !wd->geometryCaptured) {
        HWND parent = GetParent(window);
        GetClientRect(parent, &wd->parentClient);
        GetWindowRect(window, &wd->controlRect);
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&wd->controlRect), 2);
        wd->geometryCaptured = 1;
    }
    return TRUE;
}

double anchorEdge(const std::string& rule, double c0, double p0, double p1)
{
    std::string r = upperCase(trimBlanks(rule));
    if (r.empty())
        return 0;
    // "S" scales the edge with the parent: left 100 in a width going from 400 to 600 gives 150. A
    // zero original size keeps the edge.
    if (r[0] == 'S')
        return p0 == 0 ? c0 : c0 * p1 / p0;
    // "F" keeps the edge and adds a share of the growth: "FL" or "FT" add 0%, "FR" or "FB" add
    // 100%, and anything else is read as a percent. Right 380 with width going from 400 to 600
    // gives 580 for "FR" and 480 for "F50".
    if (r[0] == 'F') {
        std::string rest = r.substr(1);
        double share;
        if (rest == "L" || rest == "T")
            share = 0;
        else if (rest == "R" || rest == "B")
            share = 100;
        else
            share = numberRead(rest);
        return c0 + (share / 100.0) * (p1 - p0);
    }
    // Any other rule puts the edge at 0.
    return 0;
}

BOOL CALLBACK anchorResizeProc(HWND window, LPARAM)
{
    WindowData* wd = windowDataOf(window);
    if (!wd || !wd->geometryCaptured)
        return TRUE;
    std::string anchor = upperCase(wd->anchor);
    // Seven characters is the shortest full anchor, four one-letter rules and three commas such as
    // "S,S,S,S"; shorter text leaves the control alone.
    if (anchor.size() < 7)
        return TRUE;
    std::vector<std::string> rules = splitCommas(anchor);
    // Missing rules are empty, and anchorEdge turns an empty rule into 0.
    rules.resize(4);
    RECT now;
    GetClientRect(GetParent(window), &now);
    const RECT& p = wd->parentClient;
    const RECT& c = wd->controlRect;
    double w0 = p.right - p.left, h0 = p.bottom - p.top;
    double w1 = now.right - now.left, h1 = now.bottom - now.top;
    // Horizontal rules use widths and vertical rules use heights, always from the captured layout,
    // so repeated resizes do not drift.
    long long left = roundHalfEven(anchorEdge(rules[0], c.left, w0, w1));
    long long top = roundHalfEven(anchorEdge(rules[1], c.top, h0, h1));
    long long right = roundHalfEven(anchorEdge(rules[2], c.right, w0, w1));
    long long bottom = roundHalfEven(anchorEdge(rules[3], c.bottom, h0, h1));
    SetWindowPos(window, nullptr, static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                 static_cast<int>(bottom - top), SWP_NOZORDER);
    return TRUE;
}

BOOL CALLBACK sysColorRefreshProc(HWND window, LPARAM)
{
    WindowData* wd = windowDataOf(window);
    if (wd && wd->useColours && wd->backIsSystem) {
        releaseBrush(wd);
        // After a colour change, the shared system brush for the index is fetched again.
        wd->brush = GetSysColorBrush(static_cast<int>(wd->backColour));
    }
    return TRUE;
}
