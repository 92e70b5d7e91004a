// EDITLOG, the small modal window in which the note for the rows selected in
// the log viewer is typed.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

enum : int {
    IDC_EDITLOG_OK = IDOK,
    IDC_EDITLOG_CANCEL = IDCANCEL,
    IDC_EDITLOG_NOTE = 1000,
    IDC_EDITLOG_PROMPT = 1001,
};

inline constexpr const char* kLogNoteCaption = " Log Note Editor";
// The most characters a person may type into a note.
inline constexpr int kLogNoteLimit = 180;

// The open editor; 0 while none is open.
extern HWND logNoteWindow;

// The rows selected in the caller's list: how many, the note of the one
// when there is one, and, after Ok, the note for all of them.
struct LogNoteRows {
    std::size_t count = 0;
    std::string note;
};

// userValue is the LogNoteRows to edit; with one row the editor starts with
// that row's note. 1 after Ok, which wrote the note typed into it; 0 after
// Cancel, Esc or the close box, which changed nothing.
INT_PTR logNoteShow(HWND owner, int modal, INT_PTR userValue);
LRESULT CALLBACK logNoteWndProc(HWND window, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK logNoteControlProc(HWND window, UINT msg, WPARAM wp, LPARAM lp);
LRESULT logNoteOnCreate(HWND form, INT_PTR userValue);
void logNoteOk();
void logNoteCancel();
