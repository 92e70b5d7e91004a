// VIEWLOG, the modal "View Log" window over the CSV log: its rows in 15
// columns, sorting, selection, copy, cut, delete, notes and Clear Log; Close
// writes the rows back when they were changed. Also the keyboard hook that
// the modal loop hands every message to first.
#pragma once

#include "LogViewerText.h"

#include <windows.h>

#include <string>
#include <vector>

enum : int {
    IDC_VIEWLOG_CLOSE = IDOK,
    IDC_VIEWLOG_CANCEL = IDCANCEL,
    IDC_VIEWLOG_LIST = 1000,
    IDC_VIEWLOG_CLEAR_LOG = 1001,
    IDC_VIEWLOG_HINT = 1002,
};

// The context menu's commands.
enum : int {
    IDM_VIEWLOG_SELECT_ALL = 1124,
    IDM_VIEWLOG_CLEAR_SELECTION = 1125,
    IDM_VIEWLOG_CUT = 1126,
    IDM_VIEWLOG_COPY_WITH_HEADERS = 1127,
    IDM_VIEWLOG_COPY_WITHOUT_HEADERS = 1128,
    IDM_VIEWLOG_DELETE = 1129,
    IDM_VIEWLOG_EDIT_NOTE = 1132,
};

inline constexpr const char* kLogViewerCaption = "View Log";

// The open viewer and its list (which the note editor works on); 0 while none is open.
extern HWND logViewerWindow;
extern HWND logViewerList;
// The context menu built last; destroyed when the next one is built.
extern HMENU logViewerMenu;
// 0 at opening; 1 after Cut, Delete or an Ok in the note editor. Close
// rewrites the log and Cancel asks first only when it is 1.
extern int logViewerModified;
// Set by a Ctrl key-down that the hook sees on the viewer's controls.
extern int logViewerCtrlDown;
// The list's rows, in its order (the list holds none itself: it asks for
// the cells it shows), each found in the text of logViewerBase. The viewer's
// own; emptied when it closes.
extern std::vector<LogViewerRow> logViewerRows;
// The notes given in the note editor, which the rows point into.
extern std::vector<std::string> logViewerNotes;
// The log as the viewer read it (or as Clear Log left it): Close applies the
// viewer's edits to the log as it is then, or tells that it cannot.
extern LogViewerBase logViewerBase;
// 1 while the log is still being read, on a thread of its own: the rows come
// into the list as they are read; sorting and the commands that change rows wait.
extern int logViewerLoading;

INT_PTR logViewerShow(HWND owner, int modal, INT_PTR userValue);
LRESULT CALLBACK logViewerWndProc(HWND window, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK logViewerControlProc(HWND window, UINT msg, WPARAM wp, LPARAM lp);
LRESULT logViewerOnCreate(HWND form, INT_PTR userValue);
LRESULT logViewerContextMenu(HWND form, UINT msg, WPARAM wp, LPARAM lp);
void logViewerOnSize(HWND form);
LRESULT logViewerOnNotify(const NMHDR* header);
LRESULT logViewerOnColumnClick(const NMHDR* header, int column);

void logViewerSaveAndClose();
void logViewerClearLog();
void logViewerCancel();
void logViewerSelectAll();
void logViewerClearSelection();
void logViewerCut();
void logViewerCopyWithHeaders();
void logViewerCopyWithoutHeaders();
void logViewerDeleteSelected();
void logViewerEditNote();

// Called by the modal loop with every message; the viewer's shortcuts act on
// key-downs to its own controls. Non-zero would tell the loop to drop the message.
int messagePumpHook(MSG* msg);
