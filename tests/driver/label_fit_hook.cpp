// Loaded into a program under test by a message hook (label_fit_tests.cpp):
// there it measures the text of every label, check box, radio button, push
// button and group box of a top-level window with the control's own font,
// and writes each one that does not fit its box to a file. A font handle
// means nothing outside the process that made it, so this must run inside.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

UINT measureMessage() { return RegisterWindowMessageA("TW_LABEL_FIT_MEASURE"); }

// The room a control's own parts take beside its text, in pixels at 96 DPI.
struct Room {
    int width;
    bool wraps;  // a static text that breaks its lines at the box's width
};

bool roomFor(HWND control, Room& room)
{
    char cls[64] = {};
    GetClassNameA(control, cls, sizeof cls);
    const LONG style = GetWindowLongA(control, GWL_STYLE);
    RECT r;
    GetClientRect(control, &r);
    room = {r.right - r.left, false};
    if (lstrcmpiA(cls, "Static") == 0) {
        switch (style & SS_TYPEMASK) {
        case SS_LEFT:
        case SS_CENTER:
        case SS_RIGHT:
            room.wraps = true;
            return true;
        case SS_LEFTNOWORDWRAP:
        case SS_SIMPLE:
            return true;
        default:
            return false;  // icons, bitmaps, frames
        }
    }
    if (lstrcmpiA(cls, "Button") != 0)
        return false;
    switch (style & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
        // The mark and the gap after it.
        room.width -= 13 + 4;
        break;
    case BS_GROUPBOX:
        // The frame's corner before the caption and after it.
        room.width -= 2 * 8;
        break;
    case BS_PUSHBUTTON:
    case BS_DEFPUSHBUTTON:
        // The raised edges and the focus frame inside them.
        room.width -= 2 * 3;
        break;
    default:
        return false;
    }
    if (style & (BS_ICON | BS_BITMAP))
        return false;
    room.wraps = (style & BS_MULTILINE) != 0;
    return true;
}

struct Report {
    FILE* out;
    int measured;
};

BOOL CALLBACK measureOne(HWND control, LPARAM lp)
{
    Report& report = *reinterpret_cast<Report*>(lp);
    char text[1024] = {};
    GetWindowTextA(control, text, sizeof text);
    Room room;
    if (!text[0] || !roomFor(control, room))
        return TRUE;
    RECT box;
    GetClientRect(control, &box);
    HDC dc = GetDC(control);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
    const LONG style = GetWindowLongA(control, GWL_STYLE);
    char cls[64] = {};
    GetClassNameA(control, cls, sizeof cls);
    UINT format = DT_CALCRECT | DT_EXPANDTABS;
    if (lstrcmpiA(cls, "Static") == 0 && (style & SS_NOPREFIX))
        format |= DT_NOPREFIX;
    RECT line{0, 0, 0, 0}, wrapped{0, 0, room.width, 0};
    DrawTextA(dc, text, -1, &line, format | DT_SINGLELINE);
    if (room.wraps)
        DrawTextA(dc, text, -1, &wrapped, format | DT_WORDBREAK);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    ++report.measured;
    // The first line always shows, though a box a pixel or two lower than
    // the font's line takes the bottom of its leading; a text cut is one that
    // runs past the box's side or onto a line below the box.
    const int lineW = line.right - line.left, lineH = line.bottom - line.top > 0 ? line.bottom - line.top : 1;
    const int boxH = box.bottom - box.top, linesRoom = boxH / lineH > 1 ? boxH / lineH : 1;
    const int lines = room.wraps ? (wrapped.bottom - wrapped.top + lineH - 1) / lineH : 1;
    const bool cut = room.wraps ? wrapped.right - wrapped.left > room.width || lines > linesRoom : lineW > room.width;
    if (cut) {
        std::string out = std::to_string(GetDlgCtrlID(control)) + "\t" + cls + "\t" + text + "\tneeds " +
                          std::to_string(lineW) + " x " + std::to_string(lineH) + " on one line (" +
                          std::to_string(lines) + " at its width), has " + std::to_string(room.width) + " x " +
                          std::to_string(boxH);
        for (char& c : out)
            if (c == '\r' || c == '\n')
                c = ' ';
        std::fprintf(report.out, "%s\n", out.c_str());
    }
    return TRUE;
}

} // namespace

// The message hook: the measurement message names the window in its wParam
// and the report's file by a global atom in its lParam.
extern "C" __declspec(dllexport) LRESULT CALLBACK labelFitHook(int code, WPARAM wp, LPARAM lp)
{
    MSG* m = reinterpret_cast<MSG*>(lp);
    if (code == HC_ACTION && wp == PM_REMOVE && m->message == measureMessage()) {
        char path[MAX_PATH] = {};
        GlobalGetAtomNameA(static_cast<ATOM>(m->lParam), path, sizeof path);
        std::string part = std::string(path) + ".part";
        if (FILE* out = std::fopen(part.c_str(), "w")) {
            Report report{out, 0};
            EnumChildWindows(reinterpret_cast<HWND>(m->wParam), measureOne, reinterpret_cast<LPARAM>(&report));
            std::fprintf(out, "measured %d\n", report.measured);
            std::fclose(out);
            MoveFileExA(part.c_str(), path, MOVEFILE_REPLACE_EXISTING);
        }
        m->message = WM_NULL;
    }
    return CallNextHookEx(nullptr, code, wp, lp);
}
