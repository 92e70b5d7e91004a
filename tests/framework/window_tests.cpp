// Real windows in this process: the form run-time, the modal loop, keyboard
// handling, colours, DPI scaling and class registration.
#include "controls.h"
#include "cwindow.h"
#include "form.h"
#include "fw_base.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Dialog ids for the probe controls, numbered upward from 1000: IDC_LINK is 1001 and IDC_COMBO is
// 1005.
enum : int { IDC_LABEL = 1000, IDC_LINK, IDC_EDIT, IDC_MEMO, IDC_OTHER, IDC_COMBO };
constexpr UINT WM_PROBE_CLOSE = WM_USER + 5;  // formClose with result 5
constexpr UINT WM_PROBE_RUN = WM_USER + 6;    // runs probeAction after the form is shown

// The form run-time fills these handles through the pointers in the control specs. They are
// thread_local so that a form shown on another thread does not overwrite this thread's handles.
thread_local HWND probeWindow, probeLabel, probeLink, probeEdit, probeMemo, probeOther, probeOk, probeCancel,
    probeCombo;
// Only trivially destructible values may be thread-local here: the runtime's
// clean-up of others hangs the exit of a process whose threads came from
// CreateThread.
std::map<int, int> probeClicks;
// Not thread_local. Probe forms shown on any thread append their class names here.
std::vector<std::string> probeClassNames;
// A pointer rather than a vector, so that the thread_local value stays trivially destructible.
// Each thread that shows plain forms must point it at its own list first, because plainOnCreate
// uses it without checking.
thread_local std::vector<std::string>* plainClassNames;
// probeOnMessage clears this before calling it, so an action may install a new one and post
// WM_PROBE_RUN again to run it on a later turn of the loop.
thread_local void (*probeAction)(HWND form) = nullptr;  // run once the loop runs
// When set, every probe form closes itself with result 5 as soon as its loop runs. The tests that
// set it also clear it afterwards.
thread_local bool probeCloseAtCreate = false;

LRESULT CALLBACK probeWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK probeControlProc(HWND, UINT, WPARAM, LPARAM);

// Longer than the tooltip's limit, so that the cut can be checked.
const std::string longTip(100, 't');
constexpr DWORD kEditStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
// Fields used by the tests: class, handle slot, id, text, position, size, styles, font spec and
// colours, with the tooltip text last. The link's blue text, the edit's system colour indices and
// the combo box's RGB(1, 2, 3) are what the colour test reads back. Only the Other button carries
// a tooltip.
const ControlSpec probeControls[] = {
    {"STATIC", &probeLabel, IDC_LABEL, "Label", 8, 8, 90, 16, SS_NOTIFY, 0, "Tahoma,8,0", true, kLabelColours, "", ""},
    {"STATIC", &probeLink, IDC_LINK, "Link", 8, 28, 90, 16, SS_NOTIFY, 0, "Tahoma,8,4", true, kLinkColours, "", ""},
    {"EDIT", &probeEdit, IDC_EDIT, "text", 8, 48, 120, 20, kEditStyle, WS_EX_CLIENTEDGE, "Tahoma,8,0", true,
     {true, true, true, COLOR_WINDOWTEXT, COLOR_WINDOW}, "", ""},
    {"EDIT", &probeMemo, IDC_MEMO, "memo", 8, 72, 120, 40, kEditStyle | ES_MULTILINE | ES_READONLY, 0, "Tahoma,8,0",
     true, kNoColours, "", ""},
    {"BUTTON", &probeOther, IDC_OTHER, "Other", 140, 8, 60, 22, 0xFFFFFFFF, 0xFFFFFFFF, "Tahoma,8,0", true,
     kNoColours, "", longTip.c_str()},
    {"BUTTON", &probeOk, IDOK, "Ok", 140, 36, 60, 22, 0xFFFFFFFF, 0xFFFFFFFF, "Tahoma,8,0", true, kNoColours, "", ""},
    {"BUTTON", &probeCancel, IDCANCEL, "Cancel", 140, 64, 60, 22, 0xFFFFFFFF, 0xFFFFFFFF, "Tahoma,8,0", true,
     kNoColours, "", ""},
    {"COMBOBOX", &probeCombo, IDC_COMBO, "", 8, 120, 120, 100, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWN, 0,
     "Tahoma,8,0", true, {true, false, true, RGB(1, 2, 3), COLOR_WINDOW}, "", ""},
};

// Records the class name and posts work instead of doing it here. A posted message waits until the
// loop runs, so a close or an action happens only once the form is fully shown. When both flags
// are set, the close is posted first.
LRESULT probeOnCreate(HWND form, INT_PTR)
{
    char name[256] = {};
    GetClassNameA(form, name, sizeof name);
    probeClassNames.push_back(name);
    if (probeCloseAtCreate)
        PostMessageA(form, WM_PROBE_CLOSE, 0, 0);
    if (probeAction)
        PostMessageA(form, WM_PROBE_RUN, 0, 0);
    return 0;
}

// Closes every plain form with 5. A modal showing therefore returns 5, which showManyForms checks.
LRESULT plainOnCreate(HWND form, INT_PTR)
{
    char name[256] = {};
    GetClassNameA(form, name, sizeof name);
    plainClassNames->push_back(name);
    PostMessageA(form, WM_PROBE_CLOSE, 0, 0);
    return 0;
}

// Counts each button click by id. Ok closes with 11 and Cancel with 22. Returning 1 marks the
// event as handled; other clicks, such as Other, are only counted.
LRESULT probeOnEvent(const FormEvent& e)
{
    if (e.msg != WM_COMMAND || e.code != BN_CLICKED)
        return 0;
    ++probeClicks[e.id];
    switch (e.id) {
    case IDOK:
        formClose(e.form, 11);
        return 1;
    case IDCANCEL:
        formClose(e.form, 22);
        return 1;
    }
    return 0;
}

// WM_PROBE_CLOSE ends the form with 5. WM_PROBE_RUN takes the pending action, clears it, then runs
// it, so that a second posted run cannot repeat the same action.
LRESULT probeOnMessage(HWND form, UINT msg, WPARAM, LPARAM)
{
    switch (msg) {
    case WM_PROBE_CLOSE:
        formClose(form, 5);
        return 1;
    case WM_PROBE_RUN:
        if (auto action = probeAction) {
            probeAction = nullptr;
            action(form);
        }
        return 1;
    }
    return 0;
}

// The probe form. Each showing registers its class under this base name followed by a colon and a
// number.
const FormSpec probeSpec = {
    "FORM_TWTEST_PROBE_CLASS", "Probe", 0, 0, 260, 200, 0x86CF0000, 0x00010100, nullptr, true, SW_SHOWNORMAL,
    probeControls, &probeWindow, probeWndProc, probeControlProc, nullptr, probeOnCreate, probeOnEvent,
    probeOnMessage, nullptr,
};

LRESULT CALLBACK probeWndProc(HWND h, UINT m, WPARAM w, LPARAM l) { return formWindowProc(probeSpec, h, m, w, l); }

// Labels and buttons only: the form that a second thread shows (Wine's edit
// control is not safe to build on two threads at once).
thread_local HWND plainWindow, plainLabel, plainButton;
LRESULT CALLBACK plainWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK plainControlProc(HWND, UINT, WPARAM, LPARAM);
// Only a label and an Ok button, so that the edit control is never built on two threads at once.
const ControlSpec plainControls[] = {
    {"STATIC", &plainLabel, IDC_LABEL, "Label", 8, 8, 90, 16, SS_NOTIFY, 0, "Tahoma,8,0", true, kLabelColours, "", ""},
    {"BUTTON", &plainButton, IDOK, "Ok", 8, 30, 60, 22, 0xFFFFFFFF, 0xFFFFFFFF, "Tahoma,8,0", true, kNoColours, "", ""},
};
// Shares the probe's event and message handlers. WM_PROBE_CLOSE posted by plainOnCreate therefore
// closes it with 5.
const FormSpec plainSpec = {
    "FORM_TWTEST_PLAIN_CLASS", "Plain", 0, 0, 200, 100, 0x86CF0000, 0x00010100, nullptr, false, SW_SHOWNORMAL,
    plainControls, &plainWindow, plainWndProc, plainControlProc, nullptr, plainOnCreate, probeOnEvent,
    probeOnMessage, nullptr,
};
LRESULT CALLBACK plainWndProc(HWND h, UINT m, WPARAM w, LPARAM l) { return formWindowProc(plainSpec, h, m, w, l); }
LRESULT CALLBACK plainControlProc(HWND h, UINT m, WPARAM w, LPARAM l) { return formControlProc(plainSpec, h, m, w, l); }
LRESULT CALLBACK probeControlProc(HWND h, UINT m, WPARAM w, LPARAM l) { return formControlProc(probeSpec, h, m, w, l); }

// A 1 in formShow's third argument runs the form modally and returns its result. The modeless
// calls elsewhere pass 0 and get the window handle back instead. Clicks are cleared so that each
// case counts only its own.
INT_PTR showProbeModal(void (*action)(HWND) = nullptr, HWND owner = nullptr)
{
    probeClicks.clear();
    probeAction = action;
    return formShow(probeSpec, owner, 1, 0);
}

// True while a window class of that name is still registered for this module.
bool classRegistered(const std::string& name)
{
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    return GetClassInfoExA(GetModuleHandleA(nullptr), name.c_str(), &wc) != 0;
}

// Posts a key to the control that has the focus, as the keyboard would.
void postKey(UINT msg, WPARAM key)
{
    // An lParam of 1 sets a repeat count of one. The message goes to the focused control, so the
    // form's key handling is reached through that control.
    PostMessageA(GetFocus(), msg, key, 1);
}

} // namespace

TEST(ModalForms, ResultComesBackOnceAndTheNextStartsAtZero)
{
    probeCloseAtCreate = true;
    // The self-close at creation gives result 5.
    EXPECT_EQ(showProbeModal(), 5);
    probeCloseAtCreate = false;
    // Once a result has been returned, formValue is back at 0 for the next showing.
    EXPECT_EQ(formValue, 0);

    // The close box returns 0 and gives the owner back.
    HWND owner = CreateWindowExA(0, "STATIC", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100, nullptr,
                                 nullptr, nullptr, nullptr);
    INT_PTR r = showProbeModal(
        [](HWND form) {
            // While the form runs modally its owner must be disabled; SC_CLOSE then acts like the
            // close box.
            EXPECT_FALSE(IsWindowEnabled(GetWindow(form, GW_OWNER)));
            PostMessageA(form, WM_SYSCOMMAND, SC_CLOSE, 0);
        },
        owner);
    EXPECT_EQ(r, 0);
    // After the modal form ends, the owner is enabled again.
    EXPECT_TRUE(IsWindowEnabled(owner));
    DestroyWindow(owner);
}

static DWORD WINAPI modalOnWorker(LPVOID)
{
    // This thread's thread_local action and close flag start out empty, so only a message from
    // outside ends this loop.
    formShow(probeSpec, nullptr, 1, 0);
    return 0;
}

TEST(ModalForms, LoopEndsWhenTheFormGoesWithoutAnotherMessage)
{
    HANDLE worker = CreateThread(nullptr, 1 << 20, modalOnWorker, nullptr, 0, nullptr);
    HWND form = nullptr;
    // Polls for a window titled "Probe" for up to 500 × 10 ms, five seconds in all.
    for (int i = 0; i < 500 && !form; ++i) {
        Sleep(10);
        form = FindWindowA(nullptr, "Probe");
    }
    ASSERT_NE(form, nullptr);
    // A sent message is taken only while the worker waits for messages: once
    // this one has been answered, the worker's loop has reached its wait.
    SendMessageA(form, WM_NULL, 0, 0);
    SendMessageA(form, WM_CLOSE, 0, 0);  // handled inside the worker's wait
    // The loop must notice that its window is gone without another message arriving; otherwise the
    // worker stays blocked and this wait times out.
    EXPECT_EQ(WaitForSingleObject(worker, 5000), WAIT_OBJECT_0);
    CloseHandle(worker);
}

TEST(ModalForms, QuitReachesTheOuterLoop)
{
    // WM_QUIT posted inside the modal loop ends it with result 0. The quit must still be queued
    // afterwards, so that the peek below finds it with code 7.
    INT_PTR r = showProbeModal([](HWND) { PostQuitMessage(7); });
    EXPECT_EQ(r, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 7u);
    // Destroys the form if ending the loop left it alive.
    if (probeWindow)
        DestroyWindow(probeWindow);

    PostQuitMessage(3);
    // pumpMessages returns false when it meets WM_QUIT and leaves the message in the queue, so the
    // peek below finds code 3.
    EXPECT_FALSE(pumpMessages());
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 3u);
}

TEST(Keyboard, EnterAndEscPressOnlyEnabledButtons)
{
    struct Case {
        const char* name;
        void (*action)(HWND);
        INT_PTR result;
        int okClicks, cancelClicks, otherClicks;
    } cases[] = {
        {"enter presses ok", [](HWND) { SetFocus(probeEdit); postKey(WM_KEYDOWN, VK_RETURN); }, 11, 1, 0, 0},
        {"esc presses cancel", [](HWND) { SetFocus(probeEdit); postKey(WM_KEYDOWN, VK_ESCAPE); }, 22, 0, 1, 0},
        {"enter with ok disabled",
         [](HWND f) {
             EnableWindow(probeOk, FALSE);
             SetFocus(probeEdit);
             postKey(WM_KEYDOWN, VK_RETURN);
             // With the button disabled the key does nothing, so a posted close ends the form with
             // 5 and no click is counted.
             PostMessageA(f, WM_PROBE_CLOSE, 0, 0);
         },
         5, 0, 0, 0},
        {"esc with cancel disabled",
         [](HWND f) {
             EnableWindow(probeCancel, FALSE);
             SetFocus(probeEdit);
             postKey(WM_KEYDOWN, VK_ESCAPE);
             PostMessageA(f, WM_PROBE_CLOSE, 0, 0);
         },
         5, 0, 0, 0},
        {"enter on a focused button presses it",
         [](HWND f) {
             SetFocus(probeOther);
             postKey(WM_KEYDOWN, VK_RETURN);
             // Enter on a focused button clicks that button rather than Ok; the later close gives
             // result 5.
             PostMessageA(f, WM_PROBE_CLOSE, 0, 0);
         },
         5, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(showProbeModal(c.action), c.result);
        // operator[] yields 0 for an id that was never clicked.
        EXPECT_EQ(probeClicks[IDOK], c.okClicks);
        EXPECT_EQ(probeClicks[IDCANCEL], c.cancelClicks);
        EXPECT_EQ(probeClicks[IDC_OTHER], c.otherClicks);
    }
}

TEST(Keyboard, TabLeavesAMultiLineEdit)
{
    // Static because a lambda that converts to a function pointer cannot capture.
    static HWND focusAfter;
    static std::string memoText;
    showProbeModal([](HWND f) {
        SetFocus(probeMemo);
        // Tab on a read-only multi-line edit must move the focus and leave the text unchanged, not
        // insert a tab character.
        postKey(WM_CHAR, VK_TAB);
        // Posted behind the tab, so the second action runs only after the tab has been handled.
        PostMessageA(f, WM_PROBE_RUN, 0, 0);
        probeAction = [](HWND f2) {
            focusAfter = GetFocus();
            memoText = controlGetText(probeMemo);
            formClose(f2, 1);
        };
    });
    EXPECT_NE(focusAfter, nullptr);
    EXPECT_NE(focusAfter, probeMemo);
    EXPECT_EQ(memoText, "memo");
}

class ModelessProbe : public ::testing::Test {
protected:
    HWND form = nullptr;
    void SetUp() override
    {
        probeAction = nullptr;
        // With 0 in the third argument formShow returns the window handle. Clearing probeAction
        // first keeps an action left over from an earlier test from firing on this form.
        form = reinterpret_cast<HWND>(formShow(probeSpec, nullptr, 0, 0));
        ASSERT_TRUE(IsWindow(form));
    }
    void TearDown() override
    {
        if (IsWindow(form))
            DestroyWindow(form);
        // Pumping after the destroy lets the form's class be released before the next test.
        pumpMessages();
    }
    // Answers a colour message with a memory DC: brush, text and back colour.
    struct Paint {
        HBRUSH brush;
        COLORREF text, back;
    };
    // Sends a colour message as the control itself would. The handler returns the brush and sets
    // the text and back colours on the DC, which are read back before the DC is deleted.
    Paint colour(UINT msg, HWND control)
    {
        HDC dc = CreateCompatibleDC(nullptr);
        auto brush = reinterpret_cast<HBRUSH>(SendMessageA(form, msg, reinterpret_cast<WPARAM>(dc),
                                                           reinterpret_cast<LPARAM>(control)));
        Paint p{brush, GetTextColor(dc), GetBkColor(dc)};
        DeleteDC(dc);
        return p;
    }
};

TEST_F(ModelessProbe, ColoursBySystemIndexAndRgb)
{
    Paint label = colour(WM_CTLCOLORSTATIC, probeLabel);
    EXPECT_EQ(label.brush, GetSysColorBrush(COLOR_BTNFACE));
    EXPECT_EQ(label.text, GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(colour(WM_CTLCOLORSTATIC, probeLink).text, RGB(0, 0, 255));
    EXPECT_EQ(colour(WM_CTLCOLOREDIT, probeEdit).brush, GetSysColorBrush(COLOR_WINDOW));
    EnableWindow(probeEdit, FALSE);
    Paint disabled = colour(WM_CTLCOLOREDIT, probeEdit);
    // A disabled edit paints on the button face, not on the window colour.
    EXPECT_EQ(disabled.brush, GetSysColorBrush(COLOR_BTNFACE));
    EXPECT_EQ(disabled.back, GetSysColor(COLOR_BTNFACE));
    // The combo box's inner edit paints in the combo box's colours.
    SetFocus(probeOk);
    HWND inner = GetWindow(probeCombo, GW_CHILD);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(colour(WM_CTLCOLOREDIT, inner).text, RGB(1, 2, 3));

    // After a system-colour change, system colours follow and RGB ones stay.
    int index = COLOR_BTNFACE;
    // The system colour is changed for the whole session. The failed checks here do not abort the
    // test, so the restore at the end runs regardless.
    COLORREF saved = GetSysColor(index), changed = RGB(10, 20, 30);
    SetSysColors(1, &index, &changed);
    // The form must rebuild its system-colour brushes on this message. RGB colours such as the
    // link's stay as they were.
    SendMessageA(form, WM_SYSCOLORCHANGE, 0, 0);
    EXPECT_EQ(colour(WM_CTLCOLORSTATIC, probeLabel).back, changed);
    EXPECT_EQ(colour(WM_CTLCOLORSTATIC, probeLink).text, RGB(0, 0, 255));
    SetSysColors(1, &index, &saved);
}

TEST_F(ModelessProbe, ControlHelpersAndTheirFailureValues)
{
    EXPECT_EQ(controlGetText(probeLabel), "Label");
    EXPECT_EQ(editSetText(probeEdit, ""), 0);
    EXPECT_EQ(controlGetText(probeEdit), "");
    comboAddItem(probeCombo, "one");
    comboAddItem(probeCombo, "two");
    EXPECT_EQ(comboGetCount(probeCombo), 2);
    EXPECT_EQ(comboGetItemText(probeCombo, 1), "two");
    // An index past the end gives an empty string.
    EXPECT_EQ(comboGetItemText(probeCombo, 5), "");
    // Items longer than the 511 characters that Wine passes between an ANSI
    // subclass and the control come back whole, accents and all.
    for (std::size_t length : {511u, 600u, 5000u}) {
        SCOPED_TRACE(length);
        // length - 1 copies of 'a' and one non-ASCII byte, so the item is exactly length bytes
        // long.
        const std::string item = std::string(length - 1, 'a') + "\xe9";
        int at = comboAddItem(probeCombo, item);
        EXPECT_EQ(comboGetItemText(probeCombo, at), item);
    }
    controlSetTag(probeEdit, "sorted");
    controlSetTag2(probeEdit, "3");
    EXPECT_EQ(controlGetTag(probeEdit), "sorted");
    EXPECT_EQ(controlGetTag2(probeEdit), "3");
    EXPECT_EQ(controlGetTag(probeLabel), "");

    // The tooltip text is cut to 79 characters.
    HWND tip = nullptr;
    // Looks through the top-level windows for the tooltip window that the form owns.
    for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
        char cls[64] = {};
        GetClassNameA(w, cls, sizeof cls);
        if (std::string(cls) == TOOLTIPS_CLASSA && GetWindow(w, GW_OWNER) == form)
            tip = w;
    }
    ASSERT_NE(tip, nullptr);
    char text[200] = {};
    TOOLINFOA ti{};
    // The version-2 size of TOOLINFOA is what the tooltip accepts for this query.
    ti.cbSize = TTTOOLINFOA_V2_SIZE;
    ti.hwnd = probeOther;
    ti.lpszText = text;
    SendMessageA(tip, TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&ti));
    // The 100-character tip comes back as its first 79 characters.
    EXPECT_EQ(std::string(text), std::string(79, 't'));

    HWND gone = probeLabel;
    DestroyWindow(form);
    // Once the window is gone, each helper returns its failure value: "", -1 or 0, as listed.
    EXPECT_EQ(controlGetText(gone), "");
    EXPECT_EQ(comboGetCount(gone), -1);
    EXPECT_EQ(comboGetCurSel(gone), -1);
    EXPECT_EQ(listBoxCount(gone), -1);
    EXPECT_EQ(listBoxItemText(gone, 0), "");
    EXPECT_EQ(listViewItemCount(gone), 0);
    EXPECT_EQ(checkBoxIsChecked(gone), 0);
    EXPECT_EQ(controlGetTag(gone), "");
    // Destroying the form also clears the handle slot the spec points at.
    EXPECT_EQ(probeWindow, nullptr);
}

TEST(Dpi, ControlsAndFontsScaleWithTheRatio)
{
    struct Case {
        float dpi;
        RECT expected;  // left, top, width, height
        int fontPoints;
    } cases[] = {
        {96, {8, 8, 90, 16}, 9}, {120, {10, 10, 112, 20}, 11}, {144, {12, 12, 135, 24}, 13}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        CWindowRef cw(CWindow::create());
        ASSERT_TRUE(cw);
        cw->cwindowSetClassName("FORM_TWTEST_DPI_CLASS");
        cw->cwindowSetDpi(c.dpi);
        EXPECT_FLOAT_EQ(cw->cwindowGetScaleX(), c.dpi / 96.0f);
        HWND form = cw->cwindowCreateWindow(nullptr, "dpi", 0, 0, 300, 200, 0, 0, nullptr, false);
        ASSERT_NE(form, nullptr);
        HWND ctl = cw->cwindowAddControl("STATIC", nullptr, 1000, "x", 8, 8, 90, 16, 0xFFFFFFFF, 0xFFFFFFFF, nullptr,
                                         nullptr, false);
        RECT r;
        GetWindowRect(ctl, &r);
        MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&r), 2);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right - r.left, c.expected.right);
        EXPECT_EQ(r.bottom - r.top, c.expected.bottom);
        EXPECT_TRUE(GetWindowLongA(ctl, GWL_STYLE) & WS_CHILD);
        HFONT f = cw->cwindowCreateFont("Tahoma", 9, 400, false, false, false, DEFAULT_CHARSET, false);
        LOGFONTA lf{};
        GetObjectA(f, sizeof lf, &lf);
        // The height is the negative pixel height at 96 DPI of the scaled size: 11 points gives
        // -MulDiv(11, 96, 72) = -15.
        EXPECT_EQ(lf.lfHeight, -MulDiv(c.fontPoints, 96, 72));
        DeleteObject(f);
        // A second window from the same object is refused.
        EXPECT_EQ(cw->cwindowCreateWindow(nullptr, "again", 0, 0, 10, 10, 0, 0, nullptr, false), nullptr);
        DestroyWindow(form);
    }
}

// Each font is made once per face, size and style and shared, whoever asks.
TEST(Fonts, EachIsMadeOnceAndShared)
{
    // Counts the distinct fonts made so far, so the checks below look only at the change.
    const int before = formFontCount();
    HFONT bold = formFontFromSpec("Tahoma,11,1");
    ASSERT_NE(bold, nullptr);
    // Case and spaces in the spec do not make a new font.
    EXPECT_EQ(formFontFromSpec("tahoma, 11,1"), bold);
    // A long form with the same face, size and style: the same font.
    EXPECT_EQ(formFontFromSpec("Tahoma,-15,0,0,0,700,0,0,0,0,3,2,1,34"), bold);
    HFONT italic = formFontFromSpec("Tahoma,11,2");
    EXPECT_NE(italic, bold);
    EXPECT_NE(formFontFromSpec("Tahoma,12,1"), bold);
    // An empty spec yields no font and makes none.
    EXPECT_EQ(formFontFromSpec(""), nullptr);
    // Three fonts were made: the bold 11, the italic 11 and the bold 12.
    EXPECT_EQ(formFontCount(), before + 3);

    // Two showings of a form: every control that names a font shows the one
    // font, and the first window's end leaves it to the second.
    HWND first = reinterpret_cast<HWND>(formShow(plainSpec, nullptr, 0, 0));
    ASSERT_TRUE(IsWindow(first));
    auto fontOf = [](HWND w) { return reinterpret_cast<HFONT>(SendMessageA(w, WM_GETFONT, 0, 0)); };
    HFONT shared = fontOf(plainLabel);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(fontOf(plainButton), shared);
    const int made = formFontCount();
    DestroyWindow(first);
    HWND second = reinterpret_cast<HWND>(formShow(plainSpec, nullptr, 0, 0));
    ASSERT_TRUE(IsWindow(second));
    EXPECT_EQ(fontOf(plainLabel), shared);
    // The second showing reuses the shared font and makes no new one.
    EXPECT_EQ(formFontCount(), made);
    LOGFONTA lf{};
    // GetObjectA still reads the font after the first window has gone, so destroying a window does
    // not delete its shared font.
    EXPECT_EQ(GetObjectA(shared, sizeof lf, &lf), static_cast<int>(sizeof lf));
    DestroyWindow(second);
    pumpMessages();
}

TEST(Classes, EachShowingRegistersANewNameAndLeavesNoneBehind)
{
    probeClassNames.clear();
    probeCloseAtCreate = true;
    showProbeModal();
    showProbeModal();
    probeCloseAtCreate = false;
    ASSERT_EQ(probeClassNames.size(), 2u);
    auto suffix = [](const std::string& n) { return std::stoi(n.substr(n.rfind(':') + 1)); };
    EXPECT_EQ(probeClassNames[0].substr(0, probeClassNames[0].rfind(':')), "FORM_TWTEST_PROBE_CLASS");
    // Consecutive showings get consecutive numbers after the colon.
    EXPECT_EQ(suffix(probeClassNames[1]), suffix(probeClassNames[0]) + 1);
    // A modal form's class is unregistered by the time formShow returns.
    EXPECT_FALSE(classRegistered(probeClassNames[0]));

    // A modeless form's class goes as soon as its window is gone.
    HWND form = reinterpret_cast<HWND>(formShow(probeSpec, nullptr, 0, 0));
    // The class name of the form just shown.
    std::string name = probeClassNames.back();
    EXPECT_TRUE(classRegistered(name));
    DestroyWindow(form);
    pumpMessages();
    EXPECT_FALSE(classRegistered(name));
}

// Per-thread results. names is filled through plainClassNames by each plain form's create handler.
struct FormsWork {
    int failures = 0;
    std::vector<std::string> names;
};

static DWORD WINAPI showManyForms(LPVOID param)
{
    auto* work = static_cast<FormsWork*>(param);
    plainClassNames = &work->names;
    // Each turn shows one modal and one modeless plain form: 150 turns give 300 class names per
    // thread.
    for (int i = 0; i < 150; ++i) {
        if (formShow(plainSpec, nullptr, 1, 0) != 5)
            ++work->failures;
        HWND modeless = reinterpret_cast<HWND>(formShow(plainSpec, nullptr, 0, 0));
        if (!IsWindow(modeless))
            ++work->failures;
        DestroyWindow(modeless);
        // Lets the destroyed modeless form's class be released before the next turn.
        pumpMessages();
    }
    return 0;
}

TEST(Classes, TwoThreadsGetDistinctNames)
{
    int before = cwindowLiveClassCount();
    FormsWork work[2];
    HANDLE t[2];
    for (int i = 0; i < 2; ++i)
        t[i] = CreateThread(nullptr, 1 << 20, showManyForms, &work[i], 0, nullptr);
    // Waits up to two minutes for both threads; the return value is not checked.
    WaitForMultipleObjects(2, t, TRUE, 120000);
    CloseHandle(t[0]);
    CloseHandle(t[1]);
    EXPECT_EQ(work[0].failures, 0);
    EXPECT_EQ(work[1].failures, 0);
    std::set<std::string> all(work[0].names.begin(), work[0].names.end());
    all.insert(work[1].names.begin(), work[1].names.end());
    // Two threads × 150 turns × 2 forms give 600 names. A set of the same size shows that no name
    // was handed out twice.
    EXPECT_EQ(work[0].names.size() + work[1].names.size(), 600u);
    EXPECT_EQ(all.size(), 600u);
    cwindowSweepClasses();
    // After the sweep, the number of live classes must be back to where it was before the threads
    // started.
    EXPECT_EQ(cwindowLiveClassCount(), before);
    for (const std::string& n : all)
        ASSERT_FALSE(classRegistered(n)) << n;
}
