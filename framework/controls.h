// Thin helpers for every kind of control, the window tags, fonts, the common
// dialogs and the folder browser. Most check that the handle is a window and
// send one message; failure values are -1 for counts and indexes, 0 for list
// and tree results, "" for texts.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>

// Generic controls
void controlEnable(HWND window);
void controlDisable(HWND window);
BOOL controlShow(HWND window, int showCmd);
void controlSetFocus(HWND window);
// Gives the keyboard focus to `to` when `from` holds it. Called before `from`
// is disabled or hidden: such a control drops the focus, and the keys would
// then reach no control until a click.
void controlPassFocus(HWND from, HWND to);
BOOL controlMove(HWND window, int x, int y);
BOOL controlResize(HWND window, int width, int height);
BOOL controlGetSize(HWND window, int* width, int* height);
std::string controlGetText(HWND window);
std::string editGetText(HWND window);
void controlSetText(HWND window, const std::string& text);
int editSetText(HWND window, const std::string& text);
void controlSetCheck(HWND button, int flag);
int checkBoxIsChecked(HWND button);
int radioIsChecked(HWND button);
void radioGroupCheck(HWND dialog, int firstId, int lastId, int checkId);

// Installs an ANSI subclass procedure on a control; the procedure it replaces.
// A list or combo box then answers other programs' item reads in front of
// it, whatever the item's length. The program's own reads go through
// comboGetItemText and listBoxItemText: an ANSI SendMessage of a long item
// still passes Wine's fixed buffer.
WNDPROC controlSubclass(HWND control, WNDPROC subclassProc);

// Tags: two texts of a window's own
void controlSetTag(HWND window, const std::string& text);
void controlSetTag2(HWND window, const std::string& text);
std::string controlGetTag(HWND window);
std::string controlGetTag2(HWND window);
// Frees and removes both tag blocks (a window's destruction).
void controlFreeTags(HWND window);

// Combo boxes
LRESULT comboAddString(HWND combo, const std::string& text);
LRESULT comboSetCurSelRaw(HWND combo, int index);
LRESULT comboSetItemData(HWND combo, int index, LPARAM value);
int comboAddItem(HWND combo, const std::string& text);
int comboGetCount(HWND combo);
int comboGetCurSel(HWND combo);
int comboSetCurSel(HWND combo, int index);
std::string comboGetItemText(HWND combo, int index);
void comboReset(HWND combo);

// List boxes
int listBoxAdd(HWND list, const std::string& text);
int listBoxCount(HWND list);
std::string listBoxItemText(HWND list, int index);
int listBoxSetCurSel(HWND list, int index);
LRESULT listBoxSelect(HWND list, int index);

// Tab controls (no window check)
LRESULT tabAdjustRect(HWND tab, BOOL larger, RECT* rect);
LRESULT tabGetItem(HWND tab, int index, TCITEMA* item);
LRESULT tabInsertItem(HWND tab, int index, const TCITEMA* item);
LRESULT tabSetCurSel(HWND tab, int index);
LRESULT tabGetCurSel(HWND tab);
LRESULT tabSetItemSize(HWND tab, int width, int height);
LRESULT tabSetPadding(HWND tab, int x, int y);

// List views and headers
LRESULT listViewGetExStyle(HWND list);
LRESULT listViewSetExStyle(HWND list, DWORD styles);
LRESULT listViewSetBkColor(HWND list, COLORREF colour);
LRESULT listViewSetTextColor(HWND list, COLORREF colour);
LRESULT listViewGetItemText(HWND list, int item, int subItem, char* buffer, int bufferSize);
LRESULT listViewSetItemState(HWND list, int item, UINT state, UINT mask);
LRESULT listViewSortItems(HWND list, PFNLVCOMPARE compare, LPARAM param);
LRESULT listViewClear(HWND list);
LRESULT listViewDeleteItem(HWND list, int item);
int listViewItemCount(HWND list);
std::string listViewGetSubItemText(HWND list, int item, int subItem);
// A cell's whole text, however long (listViewGetSubItemText sees 259 characters).
std::string listViewGetCellText(HWND list, int item, int subItem);
int listViewGetSelectionMark(HWND list);
int listViewInsertColumn(HWND list, int column, const std::string& header, int format, int width);
int listViewSetItem(HWND list, int item, int subItem, const std::string& text, LPARAM userValue, int image);
LRESULT listViewSetSubItemText(HWND list, int item, int subItem, const std::string& text);
LRESULT listViewSelectItem(HWND list, int item);
LRESULT headerGetItem(HWND header, int index, HDITEMA* item);
LRESULT headerSetItem(HWND header, int index, const HDITEMA* item);

// Tree views
LRESULT treeViewSetBkColor(HWND tree, COLORREF colour);
LRESULT treeViewSetTextColor(HWND tree, COLORREF colour);
HTREEITEM treeViewInsertItem(HWND tree, HTREEITEM parent, const std::string& text, LPARAM userValue,
                             int image, int selectedImage);
LRESULT treeViewExpand(HWND tree, HTREEITEM item, int expand);
LRESULT treeViewSelect(HWND tree, HTREEITEM item);
LPARAM treeViewGetItemParam(HWND tree, HTREEITEM item);
LRESULT treeViewSetItemParam(HWND tree, HTREEITEM item, LPARAM value);

// Other controls
int imageListAddIcon(HIMAGELIST list, HICON icon);
// Shows the program's icon resource in an icon control, loaded (shared) at the control's client size.
void iconControlLoad(HWND iconControl, const char* resourceName);
LRESULT progressSetPos(HWND bar, int position);
int scrollBarSetPos(HWND bar, int position, BOOL redraw);
BOOL scrollBarSetRange(HWND bar, int minimum, int maximum, BOOL redraw);
LRESULT richEditSetBackColor(HWND edit, BOOL useSystem, COLORREF colour);
LRESULT richEditSetScrollPos(HWND edit, POINT* point);
int richEditStreamIn(HWND edit, const std::string& text, int plainText);

// Fonts
struct FontSpec {
    std::string face;
    int size = 0;          // points
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    int styleBits = 0;     // 1 bold, 2 italic, 4 underline, 8 strike-out
};
// Parses a short ("Tahoma,8,4") or long (more than 10 fields) font text;
// a long form's pixel height becomes points at the given vertical DPI.
FontSpec fontSpecParse(const std::string& fontText, int logPixelsY);
FontSpec fontSpecParse(const std::string& fontText);
HFONT fontCreateScaled(const std::string& face, int size, int weight, bool italic, bool underline, bool strikeOut);
// The same, scaled to the screen's DPI only when asked; otherwise at the size given.
HFONT fontCreateAtDpi(const std::string& face, int size, int weight, bool italic, bool underline, bool strikeOut,
                      bool screenDpi);
HFONT fontFromSpec(const std::string& fontText);
int CALLBACK fontCharsetEnumProc(const LOGFONTA* font, const TEXTMETRICA*, DWORD, LPARAM charsetOut);
int pixelsToPoints(int pixelHeight);

// Dialogs
BOOL fileOpenDialog(HWND owner, const std::string& title, std::string& fileName, const std::string& initialFolder,
                    const std::string& filter, const std::string& defaultExtension, DWORD flags, bool centre);
BOOL fileSaveDialog(HWND owner, const std::string& title, std::string& fileName, const std::string& initialFolder,
                    const std::string& filter, const std::string& defaultExtension, DWORD flags, bool centre);
UINT_PTR CALLBACK fileDialogCenterHook(HWND hook, UINT msg, WPARAM wp, LPARAM lp);
UINT_PTR CALLBACK fileSaveDialogCenterHook(HWND hook, UINT msg, WPARAM wp, LPARAM lp);
std::string browseForFolder(HWND owner, const std::string& title, const std::string& initialFolder);
int CALLBACK browseForFolderCallback(HWND browser, UINT msg, LPARAM lp, LPARAM data);
// Whether the folder browser may offer OK for this path.
bool browseForFolderAcceptable(const std::string& path);
// The file dialogs' filter text: every "|" a zero, then one more zero.
std::string fileDialogFilter(const std::string& filter);
// A default extension the dialogs can use: "*.CSV" and ".CSV" become "CSV", cut to 9.
std::string fileDialogDefaultExtension(const std::string& extension);
